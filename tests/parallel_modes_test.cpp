// The rules a search keeps whatever its parallel mode and thread count,
// through the built engine: "searchmoves", MultiPV and the tablebases'
// kept root moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_session.h"
#include "uci_words.h"

namespace {

const char* const MODES[] = {"SplitPoints", "SharedTable"};
const int THREAD_COUNTS[] = {2, 4};
const char KIWIPETE[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

bool is_pv_line(const std::string& l) { return l.rfind("info depth", 0) == 0 && l.find(" pv ") != std::string::npos; }

// The answer to `go`, after `setup`, from an engine with the mode and
// thread count set (and no book).
std::vector<std::string> search(const char* mode, int threads, const std::vector<std::string>& setup,
                                const std::string& go) {
  EngineSession engine;
  engine.send("setoption name OwnBook value false");
  engine.send("setoption name Threads value " + std::to_string(threads));
  engine.send(std::string("setoption name Parallel Search value ") + mode);
  for (const std::string& line : setup) engine.send(line);
  engine.send(go);
  const auto lines = engine.read_until("bestmove");
  EXPECT_TRUE(lines.has_value()) << mode << ", " << threads << " threads: no answer to " << go;
  EXPECT_EQ(engine.close_and_wait(), 0);
  return lines.value_or(std::vector<std::string>{});
}

std::string bestmove_of(const std::vector<std::string>& lines) {
  return lines.empty() ? "" : value_after(lines.back(), "bestmove");
}

TEST(ParallelModes, OnlyTheMovesSearchmovesNamesAreSearchedAndPlayed) {
  const std::set<std::string> named{"e2a6", "d5e6", "g2h3"};
  for (const char* mode : MODES)
    for (int threads : THREAD_COUNTS) {
      const auto out =
          search(mode, threads, {std::string("position fen ") + KIWIPETE}, "go depth 10 searchmoves e2a6 d5e6 g2h3");
      EXPECT_EQ(named.count(bestmove_of(out)), 1u) << mode << " " << threads << ": " << bestmove_of(out);
      for (const std::string& l : out)
        if (is_pv_line(l)) {
          EXPECT_EQ(named.count(value_after(l, "pv")), 1u) << mode << " " << threads << ": " << l;
        }
    }
}

// Every depth shows its three lines, with three different first moves, and
// the move played is the first line's of the deepest depth.
TEST(ParallelModes, MultiPvShowsEveryLineAndPlaysTheFirst) {
  for (const char* mode : MODES)
    for (int threads : THREAD_COUNTS) {
      const auto out = search(
          mode, threads, {"setoption name MultiPV value 3", std::string("position fen ") + KIWIPETE}, "go depth 9");
      std::string last_first_line;
      std::vector<std::set<std::string>> moves(10);
      for (const std::string& l : out) {
        if (!is_pv_line(l) || l.find(" upperbound") != std::string::npos || l.find(" lowerbound") != std::string::npos)
          continue;
        const int depth = std::stoi(value_after(l, "depth"));
        ASSERT_LE(depth, 9) << l;
        moves[depth].insert(value_after(l, "pv"));
        if (value_after(l, "multipv") == "1") last_first_line = value_after(l, "pv");
      }
      for (int d = 1; d <= 9; ++d) EXPECT_EQ(moves[d].size(), 3u) << mode << " " << threads << ", depth " << d;
      EXPECT_EQ(bestmove_of(out), last_first_line) << mode << " " << threads;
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
      const auto out = search(
          mode, 4, {"setoption name SyzygyPath value " + tables, std::string("position fen ") + c.fen}, "go depth 12");
      EXPECT_EQ(c.keeping.count(bestmove_of(out)), 1u) << c.fen << ", " << mode << ": " << bestmove_of(out);
      for (const std::string& l : out)
        if (is_pv_line(l)) {
          EXPECT_EQ(c.keeping.count(value_after(l, "pv")), 1u) << c.fen << ", " << mode << ": " << l;
        }
    }
}
#endif

}  // namespace
