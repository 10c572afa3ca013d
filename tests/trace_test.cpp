#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/eval_weights.h"
#include "eval/evaluate_detail.h"
#include "eval/trace.h"
#include "eval_front/evaluate_position.h"
#include "eval_position_set.h"
#include "eval_test_init.h"

namespace {

class Trace : public ::testing::Test {
 protected:
  void SetUp() override {
    init_eval_test_engine();
    set_evaluation_weights(WHITE, EvalOptionValues{});
  }
  Position pos;
};

const std::string HEADER =
    "           Eval term |    White    |    Black    |     Total     \n"
    "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
    "---------------------+-------------+-------------+---------------\n";
const std::string SEPARATOR = "---------------------+-------------+-------------+---------------\n";

// The start position, worked out by hand (values in pawns of 198):
// - tempo share (24, 11) = 0.12, 0.06; imbalance and pawn structure cancel;
// - each h-rook is shut in by its king: (180 - 16 * 0) / 2 with castling rights = -90 = -0.45;
// - mobility per side: knights 2 x (-12, -13), bishops 2 x (-25, -30), rooks 2 x (-20, -36),
//   queen (-10, -18) = (-124, -176), weighted by (252, 344)/256 = (-122, -236) = -0.62, -1.19;
// - shelter 3 pawns x 64 = 192 = 0.97, no attackers; space 8 safe squares x weight 64 x 46/256 = 92 = 0.46;
// - the totals text leaves the plus sign off, so the first three rows print without it.
TEST_F(Trace, StartPositionReportByteForByte) {
  ASSERT_TRUE(pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  const std::string expected =
      HEADER +
      "Material, PST, Tempo |   ---   --- |   ---   --- |   0.12   0.06 \n"
      "  Material imbalance |   ---   --- |   ---   --- |   0.00   0.00 \n"
      "               Pawns |   ---   --- |   ---   --- |   0.00   0.00 \n"
      "             Knights |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "             Bishops |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "               Rooks | -0.45  0.00 | -0.45  0.00 |  +0.00  +0.00 \n"
      "              Queens |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "            Mobility | -0.62 -1.19 | -0.62 -1.19 |  +0.00  +0.00 \n"
      "         King safety |  0.97  0.00 |  0.97  0.00 |  +0.00  +0.00 \n"
      "             Threats |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "        Passed pawns |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "   Unstoppable pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "               Space |  0.46  0.00 |  0.46  0.00 |  +0.00  +0.00 \n" +
      SEPARATOR +
      "               Total |   ---   --- |   ---   --- |  +0.12  +0.06 \n"
      "\n"
      "Uncertainty margin: White: +0.00, Black: +0.00\n"
      "Scaling: 100.00% MG,   0.00% * 100.00% EG.\n"
      "Total evaluation: 0.12";
  EXPECT_EQ(evaluation_report(pos, test_tables().eval), expected);
  // A second report starts from a clean slate.
  EXPECT_EQ(evaluation_report(pos, test_tables().eval), expected);
}

// A specialised endgame ends the traced run before anything is recorded.
TEST_F(Trace, SpecialisedEndgameShowsOnlyZerosAndNothingAfterTheTable) {
  ASSERT_TRUE(pos.set_from_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false));
  const std::string report = evaluation_report(pos, test_tables().eval);
  ASSERT_EQ(report.compare(0, HEADER.size(), HEADER), 0);
  const std::string last_row = SEPARATOR + "               Total |   ---   --- |   ---   --- |  +0.00  +0.00 \n";
  ASSERT_GE(report.size(), last_row.size());
  EXPECT_EQ(report.substr(report.size() - last_row.size()), last_row);

  std::istringstream body(report.substr(HEADER.size()));
  int numbers = 0;
  for (std::string word; body >> word;) {
    double v;
    char rest;
    if (std::sscanf(word.c_str(), "%lf%c", &v, &rest) == 1) {
      EXPECT_EQ(v, 0.0) << word;
      ++numbers;
    }
  }
  EXPECT_EQ(numbers, 5 * 2 + 9 * 6);  // 5 single-score rows show 2 numbers, the other 9 rows 6
}

std::string pawns_text(Value v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", double(v) / PAWN_MG);
  return buf;
}

// The report's total is the evaluation from White's point of view, and its
// Total row is the packed score before scaling.
TEST_F(Trace, ReportTotalEqualsTheEvaluationFromWhitesView) {
  const std::vector<EvalCase> cases = eval_test_positions(BRUNVOLT_TEST_DATA);
  ASSERT_GT(cases.size(), 5000u);

  int specialised = 0;
  for (const EvalCase& c : cases) {
    ASSERT_TRUE(pos.set_from_fen(c.fen, c.chess960));
    Value margin, traced_margin;
    EvalBreakdown d;
    const Value v = evaluate_position(pos, test_tables(), margin);
    evaluate_with_breakdown(pos, test_tables().eval, traced_margin, d);
    ASSERT_EQ(v, pos.side_to_move() == WHITE ? d.white_value : -d.white_value);

    const std::string report = evaluation_report(pos, test_tables().eval);
    const std::size_t at = report.find("Total evaluation: ");
    if (d.specialised) {
      EXPECT_EQ(at, std::string::npos) << c.fen;
      ++specialised;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << c.fen;
    EXPECT_EQ(report.substr(at + 18), pawns_text(pos.side_to_move() == WHITE ? v : -v)) << c.fen;
    EXPECT_EQ(TRACED_TERMS[WHITE][TRACE_TOTAL], d.total) << c.fen;
  }
  RecordProperty("specialised", specialised);
}

}  // namespace
