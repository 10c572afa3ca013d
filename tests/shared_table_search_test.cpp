// The shared-table search inside the engine: what each mode allocates, one
// thread searching alike in both modes, every thread's nodes counted and
// the node limit met; the helpers' depths and the vote on the move.
#include "threads/shared_table_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "eval_test_init.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "threads/shared_table_vote.h"
#include "threads/table_settings.h"
#include "threads/thread_pool.h"

namespace {

const char KIWIPETE[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The pool and the tables are global and set up once for the suite, so settings outlive a test;
// each test therefore requests its own before it looks at anything.
class SharedTableSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    init_eval_test_engine();
    init_search();
    thread_pool.start_up();
  }
  static void TearDownTestSuite() {
    request_table_settings(TableSettings{});
    thread_pool.shut_down();
  }

  // A search of KIWIPETE from an empty table with the given tables and
  // limits; the nodes it reports.
  static std::uint64_t search_from_empty_table(int threads, ParallelSearch mode, const SearchLimits& limits) {
    request_table_settings(TableSettings{16, threads, true, mode});
    SearchSettings settings;
    // A book move could answer in place of a search and leave no meaningful node count.
    settings.book.own_book = false;
    Position pos;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns void;
    // after a bad FEN the search would still run.
    EXPECT_TRUE(pos.set_from_fen(KIWIPETE, false));
    start_search(pos, limits, {}, settings, false);
    return search_nodes(main_search());
  }
};

// True only when the slot's history pointer also leads to its own history; having one allocated
// but not in use does not count.
bool has_own_records(int slot) {
  const SearchThread& t = thread_pool.threads[slot];
  return t.search && t.own_history && t.history == t.own_history.get();
}

TEST_F(SharedTableSearch, OnlyTheSharedTableModeWithHelpersHasRecordsPerThread) {
  struct Case {
    int threads;
    ParallelSearch mode;
    bool own;  // slots 1 .. threads - 1 have their own records
  } const cases[] = {
      {4, ParallelSearch::SPLIT_POINTS, false}, {4, ParallelSearch::SHARED_TABLE, true},
      {1, ParallelSearch::SHARED_TABLE, false}, {3, ParallelSearch::SHARED_TABLE, true},
      {3, ParallelSearch::SPLIT_POINTS, false},
  };
  // The cases run in order on one pool, so they also cover the changes between settings: records
  // appear at the second case, go at the third, return at the fourth and go again at the last.
  for (const Case& c : cases) {
    request_table_settings(TableSettings{16, c.threads, false, c.mode});
    EXPECT_EQ(shared_table_search_in_force(), c.own) << c.threads;
    EXPECT_TRUE(thread_pool.threads[0].search && thread_pool.threads[0].history == &search_history);
    // Runs past the active threads: with 3 threads, slots 1 and 2 need their own records and slot
    // 3 upwards must have none.
    for (int i = 1; i < MAX_THREADS; ++i) {
      const bool own = c.own && i < c.threads;
      EXPECT_EQ(has_own_records(i), own) << c.threads << " threads, slot " << i;
      if (!own) {
        // A false has_own_records() could still mean half a set, so both parts are checked: no
        // search, and the history back on the global one.
        EXPECT_TRUE(!thread_pool.threads[i].search && thread_pool.threads[i].history == &search_history);
      }
    }
  }
}

TEST_F(SharedTableSearch, OneThreadSearchesAlikeInBothModes) {
  SearchLimits limits;
  // A depth limit, unlike a time limit, lets the node counts of two runs be compared exactly.
  limits.max_depth = 11;
  const std::uint64_t split = search_from_empty_table(1, ParallelSearch::SPLIT_POINTS, limits);
  // Copied now, because the next search reports through the same main_search().
  const Move split_move = main_search().root_moves[0].pv[0];
  EXPECT_EQ(search_from_empty_table(1, ParallelSearch::SHARED_TABLE, limits), split);
  EXPECT_EQ(main_search().root_moves[0].pv[0], split_move);
}

// The summed count reaches the limit, the reported count is that sum, and
// every helper took part.
TEST_F(SharedTableSearch, EveryThreadsNodesCountAndTheNodeLimitIsMet) {
  for (int threads : {2, 4}) {
    SearchLimits limits;
    limits.max_nodes = 500000;
    const std::uint64_t reported = search_from_empty_table(threads, ParallelSearch::SHARED_TABLE, limits);
    EXPECT_EQ(reported, nodes_of_active_threads()) << threads;
    EXPECT_GE(reported, std::uint64_t(limits.max_nodes)) << threads;
    // Allows an overshoot of 4096 nodes per thread: up to 508192 with 2 threads and 516384 with 4.
    EXPECT_LE(reported, std::uint64_t(limits.max_nodes) + 4096u * std::uint64_t(threads)) << threads;
    for (int i = 1; i < threads; ++i) {
      EXPECT_GT(thread_pool.threads[i].published_nodes.load(), 0u) << "helper " << i;
      EXPECT_GT(thread_pool.threads[i].completed_depth, 0) << "helper " << i;
    }
  }
}

// The first two helpers take turns; every helper searches half of any
// 2c consecutive depths of its cycle c.
TEST(HelperDepths, HelpersSkipDifferentDepths) {
  for (int depth = 1; depth < 40; ++depth)
    EXPECT_NE(helper_skips_depth(1, depth), helper_skips_depth(2, depth)) << depth;
  // Indexed by helper, with entry 0 unused. Cycle c serves 2c helpers: 1-2 have cycle 1, 3-6 cycle
  // 2 and 7-12 cycle 3.
  const int cycle_of[] = {0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3};
  for (int helper = 1; helper <= 12; ++helper) {
    const int c = cycle_of[helper];
    int searched = 0;
    for (int depth = 10; depth < 10 + 2 * c; ++depth) searched += !helper_skips_depth(helper, depth);
    EXPECT_EQ(searched, c) << "helper " << helper;
  }
  // Pins the phase, which the count above leaves open: helper 3, of cycle 2, skips depths 2 and 3
  // and searches 4.
  EXPECT_TRUE(helper_skips_depth(3, 2) && helper_skips_depth(3, 3) && !helper_skips_depth(3, 4));
}

TEST(SharedTableVote, DeeperAndBetterBallotsWin) {
  const Move a = make_ordinary(SQ_E2, SQ_E4), b = make_ordinary(SQ_D2, SQ_D4), c = make_ordinary(SQ_G1, SQ_F3);
  struct Case {
    const char* what;
    std::vector<Ballot> ballots;
    // An index into ballots, not a move: where b wins with depths 12 and 14, the answer is 2, the
    // deeper of its two ballots. Index 0, the main thread, is also the answer when no ballot has a
    // depth.
    int winner;
  } const cases[] = {
      {"nobody completed an iteration", {{a, 0, 0}, {b, 0, 0}}, 0},
      {"only the main thread voted", {{a, 5, 10}, {b, 0, 0}}, 0},
      {"a helper alone has a depth", {{a, 0, VALUE_NONE}, {b, 7, 20}}, 1},
      {"equal depths and scores: the earliest", {{a, 10, 30}, {b, 10, 30}}, 0},
      {"two helpers outvote the main thread", {{a, 12, 30}, {b, 12, 30}, {b, 11, 30}}, 1},
      {"the deepest ballot of the winning move", {{a, 12, 30}, {b, 12, 30}, {b, 14, 30}}, 2},
      {"a much higher score outweighs depth", {{a, 14, 20}, {c, 12, 120}}, 1},
      {"a little deeper beats a little better", {{a, 16, 30}, {c, 12, 32}}, 0},
  };
  for (const Case& k : cases) EXPECT_EQ(winning_ballot(k.ballots), k.winner) << k.what;
}

}  // namespace
