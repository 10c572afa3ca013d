// "Hash", "Threads" and "Clear Hash" take effect where the command loop
// receives them, before its next "readyok", and never inside a search:
// a change made during a search waits until that search has answered.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine_process.h"
#include "eval_test_init.h"
#include "search/search.h"
#include "search/tt.h"
#include "threads/thread_pool.h"
#include "uci/command_loop.h"
#include "uci/engine_settings.h"
#include "uci/options.h"

namespace {

// The pool's threads run for the whole suite; the options it changes go
// back to their defaults afterwards.
class TableSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_eval_test_engine();
    init_search();
    thread_pool.start_up();
    options.set_value("OwnBook", "false");
  }
  static void TearDownTestSuite() {
    for (const char* name : {"Hash", "Threads", "OwnBook", "Parallel Search"})
      options.set_value(name, options.find(name)->default_value);
    request_table_options();
    thread_pool.shut_down();
  }

  // Runs one line of the command loop and returns what it printed.
  std::string run(const std::string& line) {
    testing::internal::CaptureStdout();
    run_command(state, line);
    return testing::internal::GetCapturedStdout();
  }

  LoopState state;
};

std::uint64_t clusters_of(int mb) { return (std::uint64_t(mb) << 20) / sizeof(TTBucket); }

bool start_position_in_table(const LoopState& state) {
  TTData data;
  return TT.probe(state.game.position().key(), data) != nullptr;
}

TEST_F(TableSettings, TablesHaveTheirNewSizeBeforeTheNextReadyok) {
  struct Case {
    const char* line;
    int hash_mb;  // in force afterwards
    int threads;
  };
  const Case cases[] = {
      {"setoption name Threads value 1", 32, 1},
      {"setoption name Hash value 64", 64, 1},
      {"setoption name hash value 2", 64, 1},  // below the range: refused
      {"setoption name Hash value 1024", 1024, 1},
      {"setoption name Hash value 9000", 1024, 1},  // above it
      {"setoption name Threads value 3", 1024, 3},
      {"setoption name THREADS value 33", 1024, 3},
      {"setoption name Threads value 0", 1024, 3},
      {"setoption name Hash value 16", 16, 3},
      {"setoption name Hash value 16MB", 16, 3},
      {"setoption name Threads value 2", 16, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.line), "") << c.line;
    EXPECT_EQ(run("isready"), "readyok\n") << c.line;
    EXPECT_EQ(TT.cluster_count(), clusters_of(c.hash_mb)) << c.line;
    EXPECT_EQ(thread_pool.thread_count, c.threads) << c.line;
    for (int i = 0; i < c.threads; ++i)
      EXPECT_TRUE(thread_pool.threads[i].tables.is_initialised()) << c.line << ", thread " << i;
  }
}

// The threads' own records of a shared-table search are there before the
// next "readyok", and a change during a search waits for its answer.
TEST_F(TableSettings, ParallelSearchSetsUpTheThreadsBeforeTheNextReadyok) {
  const auto helpers_have_own_records = [] {
    for (int i = 1; i < thread_pool.thread_count; ++i)
      if (!thread_pool.threads[i].search || thread_pool.threads[i].history == &search_history) return false;
    return true;
  };
  run("setoption name Threads value 3");
  EXPECT_EQ(run("setoption name Parallel Search value shared TABLE"), "");
  EXPECT_EQ(run("isready"), "readyok\n");
  EXPECT_TRUE(shared_table_search_in_force());
  EXPECT_TRUE(helpers_have_own_records());
  EXPECT_EQ(option_text("Parallel Search"), "SharedTable");

  run("setoption name Parallel Search value Lazy");  // not listed: refused
  run("setoption name Threads value 4");
  EXPECT_EQ(run("isready"), "readyok\n");
  EXPECT_TRUE(shared_table_search_in_force());
  EXPECT_TRUE(helpers_have_own_records());

  run("go infinite");
  run("setoption name Parallel Search value SplitPoints");
  run("isready");
  EXPECT_TRUE(shared_table_search_in_force());
  const std::string answer = run("stop");
  EXPECT_NE(answer.find("bestmove"), std::string::npos) << answer;
  EXPECT_EQ(run("isready"), "readyok\n");
  EXPECT_FALSE(shared_table_search_in_force());
  for (int i = 1; i < 4; ++i) EXPECT_EQ(thread_pool.threads[i].history, &search_history) << i;
}

// The pages of a new table are first touched by the pool's own threads,
// share i by search thread i; none is created for it.
TEST_F(TableSettings, EachShareRunsOnceOnItsOwnSearchThread) {
  for (int threads : {1, 4, MAX_THREADS}) {
    std::vector<pthread_t> ran_on(threads);
    std::vector<int> runs(threads, 0);
    run_on_search_threads(threads, [&](int share, int shares) {
      EXPECT_EQ(shares, threads);
      ran_on[share] = pthread_self();
      ++runs[share];
    });
    for (int i = 0; i < threads; ++i) {
      EXPECT_EQ(runs[i], 1) << i;
      EXPECT_TRUE(pthread_equal(ran_on[i], thread_pool.threads[i].handle)) << "share " << i;
    }
  }
}

TEST_F(TableSettings, ClearHashEmptiesTheTableAtOnceAndIsReleased) {
  run("setoption name Threads value 1");
  run("setoption name Hash value 8");
  TT.store(state.game.position().key(), 12, BOUND_EXACT, 8, MOVE_NONE, 10, 0);
  ASSERT_TRUE(start_position_in_table(state));
  EXPECT_EQ(run("setoption name clear hash"), "");
  EXPECT_FALSE(start_position_in_table(state));
  EXPECT_EQ(option_text("Clear Hash"), "false");
}

// A GUI may set options during a search; the search keeps its table and
// threads, and the change is in force once it has answered.
TEST_F(TableSettings, ChangesDuringASearchWaitForItsAnswer) {
  run("setoption name Threads value 2");
  run("setoption name Hash value 8");
  const std::string searching = run("go infinite") + run("isready");
  EXPECT_NE(searching.find("readyok"), std::string::npos);
  run("setoption name Hash value 16");
  run("setoption name Threads value 3");
  run("setoption name Clear Hash");
  // At once: the search goes on (its info lines may come in between).
  const std::string ready = run("isready");
  EXPECT_NE(ready.find("readyok\n"), std::string::npos) << ready;
  EXPECT_EQ(ready.find("bestmove"), std::string::npos) << ready;
  EXPECT_EQ(TT.cluster_count(), clusters_of(8));
  EXPECT_EQ(thread_pool.thread_count, 2);
  EXPECT_EQ(option_text("Clear Hash"), "false");

  const std::string answer = run("stop");
  EXPECT_NE(answer.find("bestmove"), std::string::npos) << answer;
  EXPECT_EQ(run("isready"), "readyok\n");
  EXPECT_EQ(TT.cluster_count(), clusters_of(16));
  EXPECT_EQ(thread_pool.thread_count, 3);

  // A "Clear Hash" during a search empties the table the search uses,
  // after its answer. (The search keeps the root's entry.)
  TT.store(state.game.position().key(), 12, BOUND_EXACT, 8, MOVE_NONE, 10, 0);
  run("go infinite");
  run("setoption name Clear Hash");
  EXPECT_TRUE(start_position_in_table(state));
  run("stop");
  EXPECT_FALSE(start_position_in_table(state));
}

// Under a 2 GB address-space limit a 4096 MB table cannot be had: the
// engine says so before "readyok" and still searches, with the old table.
TEST(TableSettingsSession, AFailedAllocationIsReportedAtOnceAndTheOldTableKept) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "address-space limits and sanitizers do not mix";
  const EngineRun run =
      run_engine("setoption name Hash value 4096\nisready\ngo depth 3\n", {}, ANSWER_WAIT_MS, std::size_t(2000) << 20);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0);
  // The end of the input stops the search at once, so it may answer
  // before its first iteration.
  const std::string expected = std::string(BANNER) +
                               "info string Failed to allocate 4096MB for transposition table; the previous table "
                               "is kept.\nreadyok\n";
  EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
  EXPECT_NE(run.out.find("\nbestmove "), std::string::npos) << run.out;
}

// The default table is made on a thread of its own while the loop answers
// "uci". Commands that touch the table or the threads, sent at once, wait
// for it (a race here is a thread-sanitizer finding), and a "quit" right
// after "uci" ends the engine cleanly before the table is ready.
TEST(TableSettingsSession, CommandsRightAfterStartWaitForTheStartUpTables) {
  const EngineRun quick = run_engine("uci\nquit\n");
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.exit_status, 0);
  EXPECT_GE(quick.out.size(), std::string("uciok\n").size());
  EXPECT_EQ(quick.out.substr(quick.out.size() - 6), "uciok\n") << quick.out;

  const EngineRun busy = run_engine(
      "ucinewgame\nsetoption name Clear Hash\nsetoption name Use Neural Evaluation value true\n"
      "setoption name Threads value 2\nsetoption name Hash value 8\ngo depth 2\nisready\n");
  EXPECT_FALSE(busy.timed_out);
  EXPECT_EQ(busy.exit_status, 0);
  EXPECT_NE(busy.out.find("\nbestmove "), std::string::npos) << busy.out;
  EXPECT_NE(busy.out.find("readyok\n"), std::string::npos) << busy.out;
}

}  // namespace
