// Win/draw/loss chances: the model's numbers, the scores that need no model,
// and the "wdl" words of the info lines with UCI_ShowWDL on.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_init.h"
#include "engine_process.h"
#include "engine_session.h"
#include "search/wdl_model.h"

namespace {

std::string text_of(const Wdl& w) {
  return std::to_string(w.win) + " " + std::to_string(w.draw) + " " + std::to_string(w.loss);
}

TEST(WdlModel, SumsTo1000AndMovesWithTheScoreSymmetrically) {
  // A fit at the edge of the model: no draws at all.
  const WdlFit no_draws = {{0, 0, 0, 0}, {100, 0, 0, 0}};
  for (const WdlFit* fit : {&CLASSICAL_WDL_FIT, &NEURAL_WDL_FIT, &no_draws})
    for (int material : {0, 5, 17, 30, 45, 60, 78, 90}) {
      Wdl previous{0, 0, 1000};
      for (Value v = -6000; v <= 6000; v += 7) {
        SCOPED_TRACE(std::to_string(material) + " " + std::to_string(v));
        const Wdl w = model_wdl(v, material, *fit);
        ASSERT_EQ(w.win + w.draw + w.loss, 1000);
        ASSERT_GE(w.win, 0);
        ASSERT_GE(w.draw, 0);
        ASSERT_GE(w.loss, 0);
        ASSERT_GE(w.win, previous.win);
        ASSERT_LE(w.loss, previous.loss);
        const Wdl mirrored = model_wdl(-v, material, *fit);
        ASSERT_EQ(w.win, mirrored.loss);
        ASSERT_EQ(w.loss, mirrored.win);
        previous = w;
      }
      // Far ahead is a win, level is often a draw.
      EXPECT_EQ(text_of(model_wdl(6000, material, *fit)), "1000 0 0");
      const Wdl level = model_wdl(0, material, *fit);
      EXPECT_EQ(level.win, level.loss);
      if (fit != &no_draws) {
        EXPECT_GT(level.draw, 250);
      }
    }
}

TEST(WdlModel, MatesTablebaseResultsAndKnownRootOutcomesNeedNoModel) {
  const WdlView plain{&CLASSICAL_WDL_FIT, 40, std::nullopt};
  struct Case {
    Value v;
    const char* wdl;
  } const cases[] = {
      {mate_in(1), "1000 0 0"},
      {mate_in(99), "1000 0 0"},
      {VALUE_TB_WIN - 3, "1000 0 0"},
      {VALUE_TB_WIN_IN_MAX_PLY, "1000 0 0"},
      {mated_in(2), "0 0 1000"},
      {-VALUE_TB_WIN + 7, "0 0 1000"},
      {-VALUE_TB_WIN_IN_MAX_PLY, "0 0 1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(score_wdl(c.v, plain)), c.wdl) << c.v;
  // Just below the band the model answers, not yet a certain result.
  EXPECT_EQ(text_of(score_wdl(400, plain)), text_of(model_wdl(400, 40, CLASSICAL_WDL_FIT)));

  // The tables' verdict at the root, whatever the search's score.
  for (Value v : {Value(-300), Value(0), Value(1), Value(450)}) {
    EXPECT_EQ(text_of(score_wdl(v, WdlView{&CLASSICAL_WDL_FIT, 10, 1})), "1000 0 0") << v;
    EXPECT_EQ(text_of(score_wdl(v, WdlView{&CLASSICAL_WDL_FIT, 10, 0})), "0 1000 0") << v;
    EXPECT_EQ(text_of(score_wdl(v, WdlView{&CLASSICAL_WDL_FIT, 10, -1})), "0 0 1000") << v;
  }
}

TEST(WdlModel, MaterialCountsPawnsOneMinorsThreeRooksFiveQueensNine) {
  init_engine_tables();
  struct Case {
    const char* fen;
    int material;
  } const cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
      {"8/8/8/4k3/8/8/8/3RK3 w - - 0 1", 5},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 16},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false)) << c.fen;
    EXPECT_EQ(wdl_material(pos), c.material) << c.fen;
  }
}

// ---------------------------------------------------------------- info lines

// The session's answers; a missing answer fails the test.
std::vector<std::string> session(const std::vector<std::string>& commands) {
  const auto lines = session_answers(commands);
  EXPECT_TRUE(lines.has_value()) << commands.back();
  return lines.value_or(std::vector<std::string>{});
}

const std::regex WDL_SCORE(R"(info depth \d+ (seldepth \d+ )?score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)? )"
                           R"(wdl (\d+) (\d+) (\d+)( nodes .*)?)");

// "W D L" of the last info line with a score; every such line must carry
// the three numbers right after the score and its bound, summing to 1000.
std::string last_wdl(const std::vector<std::string>& lines) {
  std::string last;
  for (const std::string& l : lines) {
    if (l.rfind("info", 0) != 0 || l.find(" score ") == std::string::npos) continue;
    std::smatch m;
    EXPECT_TRUE(std::regex_match(l, m, WDL_SCORE)) << l;
    if (m.empty()) continue;
    EXPECT_EQ(std::stoi(m[4]) + std::stoi(m[5]) + std::stoi(m[6]), 1000) << l;
    last = std::string(m[4]) + " " + std::string(m[5]) + " " + std::string(m[6]);
  }
  return last;
}

TEST(WdlInfo, ShownOnlyWhenAskedAndCertainForMatesAtTheRoot) {
  const std::string on = "setoption name UCI_ShowWDL value true";
  // Off (the default): no "wdl" anywhere.
  for (const std::string& l : session({"position startpos", "go depth 6"}))
    EXPECT_EQ(l.find("wdl"), std::string::npos) << l;

  struct Case {
    const char* fen;
    const char* wdl;  // of the last line; "" for the model's numbers
  } const cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "1000 0 0"},  // mates in 1
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "0 0 1000"},  // is mated in 1
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "0 0 1000"},  // mated: answered without a search
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "0 1000 0"},  // stalemated
  };
  for (const Case& c : cases) {
    const std::vector<std::string> out = session({on, "position fen " + std::string(c.fen), "go depth 6"});
    const std::string wdl = last_wdl(out);
    ASSERT_FALSE(wdl.empty()) << c.fen;
    if (*c.wdl) {
      EXPECT_EQ(wdl, c.wdl) << c.fen;
    }
  }
}

#if BRUNVOLT_SYZYGY
TEST(WdlInfo, TheTablesDecideAtTheRootWithTheFiftyMoveRuleAsSet) {
  const std::string tables = std::string(BRUNVOLT_TEST_DATA) + "/syzygy";
  ASSERT_TRUE(std::filesystem::exists(tables + "/KQvK.rtbw")) << "no tablebases in " << tables;
  struct Case {
    const char* fen;
    bool rule50;
    const char* wdl;
  } const cases[] = {
      // Won by the tables, though the search's score is the evaluation's.
      {"8/8/8/8/3k4/8/3KR3/8 w - - 20 60", true, "1000 0 0"},
      {"8/8/8/8/3k4/8/3KR3/8 b - - 20 60", true, "0 0 1000"},
      {"8/8/8/8/3k4/8/3K4/3N4 w - - 0 60", true, "0 1000 0"},
      // After 95 plies the queen's win comes too late: a cursed win, and
      // for the other side a blessed loss, unless the rule is off.
      {"8/8/8/4k3/8/8/8/3QK3 w - - 95 1", true, "0 1000 0"},
      {"8/8/8/4k3/8/8/8/3QK3 w - - 95 1", false, "1000 0 0"},
      {"8/8/8/4k3/8/8/8/3QK3 b - - 95 1", true, "0 1000 0"},
      {"8/8/8/4k3/8/8/8/3QK3 b - - 95 1", false, "0 0 1000"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> out =
        session({"setoption name SyzygyPath value " + tables, "setoption name UCI_ShowWDL value true",
                 std::string("setoption name Syzygy50MoveRule value ") + (c.rule50 ? "true" : "false"), "isready",
                 "position fen " + std::string(c.fen), "go depth 6"});
    EXPECT_EQ(last_wdl(out), c.wdl) << c.fen << (c.rule50 ? "" : " without the rule");
  }
}
#endif

}  // namespace
