// The rules a search keeps whatever its parallel mode, thread count and
// evaluation, through the built engine: "searchmoves", MultiPV, node
// limits, "stop", legal answers and the tablebases' kept root moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_init.h"
#include "engine_process.h"
#include "engine_session.h"
#include "moves/notation.h"
#include "uci_words.h"

namespace {

const char* const MODES[] = {"SplitPoints", "SharedTable"};
const char KIWIPETE[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Each case runs with the classical evaluation and with the network (the
// accumulators and their caches are per thread). The network's searches
// go less deep under the sanitizers, where every network node is slow.
struct Evaluation {
  const char* name;
  bool network;
  int depth(int classical) const { return network && !RELEASE_BUILD ? classical - 4 : classical; }
};
const Evaluation EVALUATIONS[] = {{"classical", false}, {"network", true}};

// 2 and 4 threads everywhere; 8 only where the sanitizers do not slow
// every thread down.
std::vector<int> thread_counts() {
  std::vector<int> counts{2, 4};
  if (RELEASE_BUILD) counts.push_back(8);
  return counts;
}

// The blanks around "pv" keep the "multipv" field from matching, and rfind from position 0 is a
// plain prefix test.
bool is_pv_line(const std::string& l) { return l.rfind("info depth", 0) == 0 && l.find(" pv ") != std::string::npos; }

// The answer to `go` (then `then`, if any), after `setup`, from an engine
// with the mode, thread count and evaluation set (and no book).
std::vector<std::string> search(const char* mode, int threads, const Evaluation& eval,
                                const std::vector<std::string>& setup, const std::string& go,
                                const std::string& then = "") {
  EngineSession engine;
  engine.send("setoption name OwnBook value false");
  engine.send("setoption name Threads value " + std::to_string(threads));
  engine.send(std::string("setoption name Parallel Search value ") + mode);
  if (eval.network) engine.send("setoption name Use Neural Evaluation value true");
  for (const std::string& line : setup) engine.send(line);
  engine.send(go);
  if (!then.empty()) engine.send(then);
  const auto lines = engine.read_until("bestmove");
  EXPECT_TRUE(lines.has_value()) << mode << ", " << threads << " threads, " << eval.name << ": no answer to " << go;
  EXPECT_EQ(engine.close_and_wait(), 0);
  return lines.value_or(std::vector<std::string>{});
}

// Without an answer this gives an empty string, which is in none of the move sets, so the callers'
// membership checks fail too.
std::string bestmove_of(const std::vector<std::string>& lines) {
  return lines.empty() ? "" : value_after(lines.back(), "bestmove");
}

std::string label(const char* mode, int threads, const Evaluation& eval) {
  return std::string(mode) + " " + std::to_string(threads) + " " + eval.name;
}

TEST(ParallelModes, OnlyTheMovesSearchmovesNamesAreSearchedAndPlayed) {
  const std::set<std::string> named{"e2a6", "d5e6", "g2h3"};
  for (const Evaluation& eval : EVALUATIONS)
    for (const char* mode : MODES)
      for (int threads : thread_counts()) {
        const auto out = search(mode, threads, eval, {std::string("position fen ") + KIWIPETE},
                                "go depth " + std::to_string(eval.depth(10)) + " searchmoves e2a6 d5e6 g2h3");
        const std::string what = label(mode, threads, eval);
        EXPECT_EQ(named.count(bestmove_of(out)), 1u) << what << ": " << bestmove_of(out);
        for (const std::string& l : out)
          if (is_pv_line(l)) {
            EXPECT_EQ(named.count(value_after(l, "pv")), 1u) << what << ": " << l;
          }
      }
}

// Every depth shows its three lines, with three different first moves, and
// the move played is the first line's of the deepest depth.
TEST(ParallelModes, MultiPvShowsEveryLineAndPlaysTheFirst) {
  for (const Evaluation& eval : EVALUATIONS)
    for (const char* mode : MODES)
      for (int threads : thread_counts()) {
        const int depth_limit = eval.depth(9);
        const auto out = search(mode, threads, eval,
                                {"setoption name MultiPV value 3", std::string("position fen ") + KIWIPETE},
                                "go depth " + std::to_string(depth_limit));
        const std::string what = label(mode, threads, eval);
        std::string last_first_line;
        std::vector<std::set<std::string>> moves(10);
        for (const std::string& l : out) {
          if (!is_pv_line(l) || l.find(" upperbound") != std::string::npos ||
              l.find(" lowerbound") != std::string::npos)
            continue;
          const int depth = std::stoi(value_after(l, "depth"));
          ASSERT_LE(depth, depth_limit) << l;
          moves[depth].insert(value_after(l, "pv"));
          if (value_after(l, "multipv") == "1") last_first_line = value_after(l, "pv");
        }
        for (int d = 1; d <= depth_limit; ++d) EXPECT_EQ(moves[d].size(), 3u) << what << ", depth " << d;
        EXPECT_EQ(bestmove_of(out), last_first_line) << what;
      }
}

// A node limit counts every thread's nodes (N to N + 4096 a thread on the
// last line), and "stop" right after "go" still answers a searched, legal
// move: the first move of the last line, legal in the position.
TEST(ParallelModes, NodeLimitsAndStopGiveLegalSearchedMoves) {
  init_engine_tables();
  constexpr std::uint64_t LIMIT = 20000;
  for (const Evaluation& eval : EVALUATIONS)
    for (const char* mode : MODES)
      for (int threads : thread_counts())
        for (const bool stop : {false, true}) {
          const std::string what = label(mode, threads, eval) + (stop ? ", stop" : ", nodes");
          const auto out = stop ? search(mode, threads, eval, {std::string("position fen ") + KIWIPETE}, "go infinite",
                                         "stop")
                                : search(mode, threads, eval, {std::string("position fen ") + KIWIPETE},
                                         "go nodes " + std::to_string(LIMIT));
          std::string last;
          for (const std::string& l : out)
            if (is_pv_line(l)) last = l;
          ASSERT_FALSE(last.empty()) << what;
          EXPECT_EQ(value_after(last, "pv"), bestmove_of(out)) << what;
          Position pos;
          ASSERT_TRUE(pos.set_from_fen(KIWIPETE, false));
          EXPECT_NE(parse_move(pos, bestmove_of(out)), MOVE_NONE) << what << ": " << bestmove_of(out);
          if (!stop) {
            const std::uint64_t nodes = std::stoull(value_after(last, "nodes"));
            EXPECT_GE(nodes, LIMIT) << what;
            EXPECT_LE(nodes, LIMIT + 4096u * std::uint64_t(threads)) << what;
          }
        }
}

#if BRUNVOLT_SYZYGY
TEST(ParallelModes, ATablebaseRootSearchesOnlyTheMovesThatKeepTheResult) {
  const std::string tables = std::string(BRUNVOLT_TEST_DATA) + "/syzygy";
  ASSERT_TRUE(std::filesystem::exists(tables + "/KRvKP.rtbw")) << "no tablebases in " << tables;
  struct Case {
    const char* fen;
    std::set<std::string> keeping;
  } const cases[] = {
      {"8/8/3K2R1/8/3p4/8/8/3k4 w - - 0 1", {"d6c5", "d6d5", "d6e5"}},
      {"k7/8/1Q6/3r4/8/8/7K/8 b - - 0 1", {"d5h5"}},
  };
  for (const Case& c : cases)
    for (const char* mode : MODES) {
      const auto out = search(mode, 4, EVALUATIONS[0],
                              {"setoption name SyzygyPath value " + tables, std::string("position fen ") + c.fen},
                              "go depth 12");
      EXPECT_EQ(c.keeping.count(bestmove_of(out)), 1u) << c.fen << ", " << mode << ": " << bestmove_of(out);
      for (const std::string& l : out)
        if (is_pv_line(l)) {
          EXPECT_EQ(c.keeping.count(value_after(l, "pv")), 1u) << c.fen << ", " << mode << ": " << l;
        }
    }
}
#endif

}  // namespace
