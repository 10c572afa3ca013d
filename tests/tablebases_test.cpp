// Endgame tablebases: the scores the search gives their results, and the
// built engine on the 3- and 4-piece tables in tests/data/syzygy: moves that
// keep the tables' result, the fifty-move rule, MultiPV and "searchmoves"
// within the kept moves, "tbhits", the answers to bad folders and files, and
// an engine whose tables are off searching exactly as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "engine_session.h"
#include "uci_words.h"

#if BRUNVOLT_SYZYGY
#include "search/tablebases.h"

namespace {

const std::string TABLES = std::string(BRUNVOLT_TEST_DATA) + "/syzygy";

// The tables are the project's own fixture: their absence is a failure, never a skip.
#define REQUIRE_TABLES() ASSERT_TRUE(std::filesystem::exists(TABLES + "/KQvK.rtbw")) << "no tablebases in " << TABLES

// The lines the engine answers, waiting for the end of each "go" and for
// each "isready" (so a "setoption" answers before the next command).
std::vector<std::string> session(const std::vector<std::string>& commands) {
  const auto lines = session_answers(commands);
  EXPECT_TRUE(lines.has_value()) << "no answer, or no clean exit, after " << commands.back();
  std::vector<std::string> out;
  for (const std::string& l : lines.value_or(std::vector<std::string>{}))
    if (l + "\n" != BANNER) out.push_back(l);
  return out;
}

std::vector<std::string> with_tables(const std::vector<std::string>& commands) {
  std::vector<std::string> all{"setoption name SyzygyPath value " + TABLES, "isready"};
  all.insert(all.end(), commands.begin(), commands.end());
  return all;
}

std::string bestmove_of(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.rfind("bestmove", 0) == 0) return value_after(l, "bestmove");
  return "";
}

// The first moves of the lines printed at the deepest depth.
std::set<std::string> last_depth_moves(const std::vector<std::string>& lines) {
  std::string depth;
  std::set<std::string> moves;
  for (const std::string& l : lines) {
    if (l.rfind("info depth", 0) != 0 || l.find(" pv ") == std::string::npos) continue;
    if (value_after(l, "depth") != depth) moves.clear();
    depth = value_after(l, "depth");
    moves.insert(value_after(l, "pv"));
  }
  return moves;
}

// ---------------------------------------------------------------- scores

TEST(TablebaseValue, WinsAndLossesAreBoundsByPlyAndTheFiftyMoveRuleDraws) {
  struct Case {
    TablebaseResult result;
    int ply;
    bool rule50;
    Value value;
    Bound bound;
  } const cases[] = {
      {WDL_WIN, 1, true, 29798, BOUND_LOWER},
      {WDL_WIN, 100, false, 29699, BOUND_LOWER},
      {WDL_LOSS, 7, true, -29792, BOUND_UPPER},
      {WDL_DRAW, 3, true, 0, BOUND_EXACT},
      {WDL_DRAW, 3, false, 0, BOUND_EXACT},
      {WDL_CURSED_WIN, 5, true, 1, BOUND_EXACT},
      {WDL_CURSED_WIN, 5, false, 29794, BOUND_LOWER},
      {WDL_BLESSED_LOSS, 5, true, -1, BOUND_EXACT},
      {WDL_BLESSED_LOSS, 5, false, -29794, BOUND_UPPER},
  };
  for (const Case& c : cases) {
    const TablebaseValue v = tablebase_value(c.result, c.ply, c.rule50);
    EXPECT_EQ(v.value, c.value) << c.result << " at ply " << c.ply;
    EXPECT_EQ(v.bound, c.bound) << c.result << " at ply " << c.ply;
  }
  // Between every evaluation and the mate band, and kept by the table's
  // ply conversion: found at ply 9, read back at ply 3.
  EXPECT_EQ(VALUE_TB_WIN, 29799);
  EXPECT_EQ(from_table_value(to_table_value(VALUE_TB_WIN - 9, 9), 3), VALUE_TB_WIN - 3);
  EXPECT_EQ(from_table_value(to_table_value(-VALUE_TB_WIN + 9, 9), 3), -VALUE_TB_WIN + 3);
}

// ---------------------------------------------------------------- moves

TEST(TablebaseSearch, ShortSearchesKeepTheTablesResult) {
  REQUIRE_TABLES();
  struct Case {
    const char* fen;
    std::set<std::string> keeping;  // the moves that keep the result, by the prober
  } const cases[] = {
      // Drawn defences that a short search without the tables loses.
      {"k7/8/1Q6/3r4/8/8/7K/8 b - - 0 1", {"d5h5"}},
      {"8/6n1/8/8/8/4R3/k4K2/8 b - - 0 1", {"g7f5"}},
      {"6n1/8/8/8/8/8/2R4K/5k2 b - - 0 1", {"g8h6", "g8e7"}},
      {"8/3K4/8/3k4/8/p7/8/3N4 w - - 0 1", {"d1c3"}},
      // Wins that it throws away.
      {"8/8/3K2R1/8/3p4/8/8/3k4 w - - 0 1", {"d6c5", "d6d5", "d6e5"}},
      {"3K4/8/6p1/8/8/8/6k1/7R w - - 0 1", {"h1h6", "h1h7", "h1h8"}},
      // Only the king step wins the pawn ending.
      {"8/8/8/4k3/8/8/3PK3/8 w - - 0 1", {"e2e3"}},
      // After 86 plies without a capture or pawn move only one of the 18
      // winning queen and king moves still wins within the fifty moves.
      {"8/8/8/4k3/8/8/8/3QK3 w - - 86 1", {"d1d7"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> out = session(with_tables({"position fen " + std::string(c.fen), "go depth 6"}));
    EXPECT_EQ(c.keeping.count(bestmove_of(out)), 1u) << c.fen << ": " << bestmove_of(out);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) {
      return l.rfind("info depth", 0) == 0 && !value_after(l, "tbhits").empty();
    })) << c.fen;
  }
}

TEST(TablebaseSearch, ACaptureIntoTheTablesScoresTheirWin) {
  REQUIRE_TABLES();
  // Five pieces, beyond the root filter: the queen takes the pawn into a
  // won queen against rook ending, which the search finds in the tables
  // right after the capture (ply 2: VALUE_TB_WIN - 2 is 15048 centipawns).
  // Without them a search to depth 20 prefers Qe5+ at about +7.
  const std::vector<std::string> out =
      session(with_tables({"position fen 8/4k3/3r4/5Q2/5p2/K7/8/8 w - - 0 1", "go depth 8"}));
  EXPECT_EQ(bestmove_of(out), "f5f4");
  std::string last_info;
  for (const std::string& l : out)
    if (l.rfind("info depth", 0) == 0) last_info = l;
  EXPECT_EQ(value_after(last_info, "score") + " " + value_after(last_info, "cp"), "cp 15048") << last_info;
  EXPECT_FALSE(value_after(last_info, "tbhits").empty()) << last_info;
}

TEST(TablebaseSearch, TheFiftyMoveRuleMultiPvAndSearchMovesWorkWithinTheKeptMoves) {
  REQUIRE_TABLES();
  const std::string fen85 = "position fen 8/8/8/4k3/8/8/8/3QK3 w - - 85 1";
  const std::string fen86 = "position fen 8/8/8/4k3/8/8/8/3QK3 w - - 86 1";

  // Five moves still win after 85 plies; only the shortest way to mate
  // (13 plies by the tables, the other four 15) is kept.
  std::vector<std::string> out = session(with_tables({"setoption name MultiPV value 8", fen85, "go depth 5"}));
  EXPECT_EQ(last_depth_moves(out), (std::set<std::string>{"d1d7"}));

  // MultiPV shows every move of the shortest distance: three of KBN-K's
  // first moves bring the mate to 58 plies.
  out = session(with_tables({"setoption name MultiPV value 8", "position fen 8/8/8/8/8/2k5/8/KBN5 w - - 0 1", "go depth 5"}));
  EXPECT_EQ(last_depth_moves(out), (std::set<std::string>{"c1e2", "c1d3", "b1f5"}));

  // After 86 plies one win is left, with the rule on or off.
  for (const char* rule : {"true", "false"}) {
    out = session(with_tables({std::string("setoption name Syzygy50MoveRule value ") + rule,
                               "setoption name MultiPV value 30", fen86, "go depth 5"}));
    EXPECT_EQ(last_depth_moves(out), (std::set<std::string>{"d1d7"})) << rule;
  }

  // "searchmoves": the best result among the moves named.
  out = session(with_tables({fen85, "go depth 5 searchmoves d1a1 d1d8"}));
  EXPECT_EQ(bestmove_of(out), "d1d8");
  out = session(with_tables({fen85, "go depth 5 searchmoves d1a1 d1b1"}));
  const std::string drawn = bestmove_of(out);
  EXPECT_TRUE(drawn == "d1a1" || drawn == "d1b1") << drawn;
}

// ---------------------------------------------------------------- folders and files

TEST(TablebaseFolders, BadFoldersAndFilesAnswerWithWhatWasRead) {
  REQUIRE_TABLES();
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("brunvolt-tb-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "header");
  fs::create_directories(dir / "length");
  const auto copy = [&](const fs::path& to) {
    fs::copy_file(TABLES + "/KQvK.rtbw", to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
  };
  copy(dir / "header" / "KQvK.rtbw");
  {
    std::fstream f(dir / "header" / "KQvK.rtbw", std::ios::in | std::ios::out | std::ios::binary);
    f.write("XXXX", 4);
  }
  copy(dir / "length" / "KQvK.rtbw");
  fs::resize_file(dir / "length" / "KQvK.rtbw", 100);

  const std::string d = dir.string();
  const std::string input = "setoption name SyzygyPath value " + d + "/none\n"
                            "setoption name SyzygyPath value " + d + "/empty\n"
                            "setoption name SyzygyPath value " + d + "/header\n"
                            "setoption name SyzygyPath value " + d + "/length\n"
                            "setoption name SyzygyPath value :\n"
                            "setoption name SyzygyPath value " + d + "/header:" + TABLES + ":\n"
                            "setoption name SyzygyPath value <empty>\n"
                            "setoption name SyzygyPath value " + TABLES + "\n"
                            "isready\n";
  const EngineRun run = run_engine(input);
  fs::remove_all(dir);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0);
  const std::string expected = std::string(BANNER) +
                         "info string Found 0 tablebases in " + d + "/none\n"
                         "info string Found 0 tablebases in " + d + "/empty\n"
                         "info string Found 0 tablebases in " + d + "/header\n"
                         "info string Incomplete tablebase file KQvK..rtbw\n"
                         "info string Found 0 tablebases in " + d + "/length\n"
                         "info string Found 0 tablebases in :\n"
                         "info string Found 34 tablebases in " + d + "/header:" + TABLES + ":\n"
                         "info string Found 35 tablebases in " + TABLES + "\n"
                         "readyok\n";
  EXPECT_EQ(run.out, expected);

  // "<empty>" among other entries is no folder: the tables are released
  // and no probe reads them (the library alone would keep their count).
  const EngineRun after = run_engine("setoption name SyzygyPath value " + TABLES +
                                     "\nisready\nsetoption name SyzygyPath value :<empty>\n"
                                     "position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1\ngo depth 4\nisready\n");
  EXPECT_EQ(after.exit_status, 0);
  EXPECT_NE(after.out.find("info string Found 0 tablebases in :<empty>\n"), std::string::npos) << after.out;
}

TEST(TablebaseFolders, SettingThePathEndsARunningSearchFirst) {
  REQUIRE_TABLES();
  EngineSession engine;
  engine.send("position startpos");
  engine.send("go infinite");
  engine.read_for(200);
  engine.send("setoption name SyzygyPath value " + TABLES);
  const auto lines = engine.read_until("info string Found");
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 2u);
  EXPECT_EQ(lines->back(), "info string Found 35 tablebases in " + TABLES);
  EXPECT_EQ((*lines)[lines->size() - 2].rfind("bestmove", 0), 0u) << (*lines)[lines->size() - 2];
  EXPECT_EQ(engine.close_and_wait(), 0);
}

// ---------------------------------------------------------------- tables off

TEST(TablebaseFolders, TablesSwitchedOffSearchExactlyAsWithout) {
  REQUIRE_TABLES();
  const std::vector<std::string> searches = {
      "setoption name Threads value 1",
      "position fen 8/8/3K2R1/8/3p4/8/8/3k4 w - - 0 1", "go depth 10",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go depth 8"};
  std::vector<std::string> toggled = with_tables({"setoption name SyzygyPath value <empty>", "isready"});
  toggled.insert(toggled.end(), searches.begin(), searches.end());

  // Depth, nodes and line of each iteration, and the moves played.
  const auto signature = [](const std::vector<std::string>& lines) {
    std::vector<std::string> s;
    for (const std::string& l : lines) {
      if (l == "info string Found 35 tablebases in " + TABLES) continue;  // the tables before "<empty>"
      // A slow build's search past 2 s names its root moves and reports its
      // window's fails; both depend on the clock, not on the tables.
      if (l.find(" currmove ") != std::string::npos) continue;
      if (l.find(" lowerbound ") != std::string::npos || l.find(" upperbound ") != std::string::npos) continue;
      EXPECT_EQ(l.find("tbhits"), std::string::npos) << l;
      if (l.rfind("info depth", 0) == 0 && l.find(" nodes ") != std::string::npos)
        s.push_back(value_after(l, "depth") + " " + value_after(l, "nodes") + l.substr(l.find(" pv ")));
      else if (l.rfind("bestmove", 0) == 0)
        s.push_back(l);
      else if (l != "readyok")
        ADD_FAILURE() << "unexpected line: " << l;
    }
    return s;
  };
  const std::vector<std::string> before = signature(session(searches));
  const std::vector<std::string> after = signature(session(toggled));
  EXPECT_EQ(before, after);
  EXPECT_EQ(std::count_if(before.begin(), before.end(), [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }),
            2);
}

}  // namespace
#endif
