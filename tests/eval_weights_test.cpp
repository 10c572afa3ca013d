/*
 * Checks the king danger curve and the weights worked out from the evaluation options against
 * numbers calculated by hand. Setting the weights fills two global tables, EVAL_WEIGHTS and
 * KING_DANGER_CURVE, and the tests then read those tables directly. Because the tables are shared
 * and keep their last contents, a test must apply its own side and options before it reads them.
 */
#include <gtest/gtest.h>

#include "eval/eval_weights.h"
#include "eval/evaluate.h"

namespace {

void apply(Color us, EvalOptionValues o = {}) { set_evaluation_weights(us, o); }

// At 38 units 0.4 * 38 * 38 gives 577, exactly 30 above 547. At 39 the square would give 608, so
// the step limit holds it to 607. From there 22 steps of 30 lead to 1267 at 61, and the next would
// pass the cap of 1280.
TEST(EvalWeights, BaseCurveGrowsQuadraticallyThenByThirtyThenCaps) {
  struct Case {
    int units, value;
  };
  // 0.4 i^2 truncated; the step limit takes over at 39; the cap at 62.
  const Case cases[] = {{0, 0},    {1, 0},    {2, 1},    {3, 3},     {4, 6},     {5, 10},    {10, 40},
                        {20, 160}, {37, 547}, {38, 577}, {39, 607},  {61, 1267}, {62, 1280}, {99, 1280}};
  for (const Case& c : cases) EXPECT_EQ(king_danger_base(c.units), c.value) << "units " << c.units;
  for (int i = 1; i < KING_DANGER_UNITS; ++i) {
    EXPECT_GE(king_danger_base(i), king_danger_base(i - 1));
    EXPECT_LE(king_danger_base(i) - king_danger_base(i - 1), 30);
  }
}

// With every option at 100 and White to move, each weight is its factor.
void expect_weights_equal_their_factors() {
  // Holds only straight after apply(WHITE) with default options; for Black the two king factors
  // change places.
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_MOBILITY], WEIGHT_FACTOR_MOBILITY);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_PASSED_PAWNS], WEIGHT_FACTOR_PASSED_PAWNS);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_SPACE], WEIGHT_FACTOR_SPACE);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_KING_DANGER_WHITE], WEIGHT_FACTOR_COWARDICE);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_KING_DANGER_BLACK], WEIGHT_FACTOR_AGGRESSIVENESS);
}

TEST(EvalWeights, DefaultOptionsGiveTheFactorsThemselves) {
  apply(WHITE);
  expect_weights_equal_their_factors();

  // Playing Black swaps which king is "our own".
  apply(BLACK);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_KING_DANGER_WHITE], WEIGHT_FACTOR_AGGRESSIVENESS);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_KING_DANGER_BLACK], WEIGHT_FACTOR_COWARDICE);
}

TEST(EvalWeights, OptionPercentagesScaleEachHalf) {
  EvalOptionValues o;
  o.mobility_mg = 50;   // 128/256 of 252
  o.mobility_eg = 200;  // 512/256 of 344
  o.passed_pawns_mg = 0;
  o.passed_pawns_eg = 33;  // 33 * 256 / 100 = 84; 84 * 266 / 256 = 87
  o.space = 150;           // 384 * 46 / 256 = 69
  apply(WHITE, o);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_MOBILITY], pack_score(126, 688));
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_PASSED_PAWNS], pack_score(0, 87));
  // Space has no endgame half, so that half stays 0.
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_SPACE], pack_score(69, 0));
}

TEST(EvalWeights, KingDangerCurvesFollowTheKingWeights) {
  apply(WHITE);
  // Own king t * 247 / 256, opponent's t * 259 / 256, midgame half only.
  EXPECT_EQ(KING_DANGER_CURVE[WHITE][20], pack_score(160 * 247 / 256, 0));
  EXPECT_EQ(KING_DANGER_CURVE[BLACK][20], pack_score(160 * 259 / 256, 0));
  EXPECT_EQ(KING_DANGER_CURVE[BLACK][99], pack_score(1280 * 259 / 256, 0));
  // The base at 50 units is 937, which gives 904 for White's king and 947 for Black's.
  EXPECT_NE(KING_DANGER_CURVE[WHITE][50], KING_DANGER_CURVE[BLACK][50]);

  // Analysis averages the two king weights, so both curves coincide.
  EvalOptionValues o;
  o.analyse_mode = true;
  o.cowardice = 40;
  o.aggressiveness = 180;
  // The side passed makes no difference to an average.
  apply(BLACK, o);
  EXPECT_EQ(EVAL_WEIGHTS[WEIGHT_KING_DANGER_WHITE], EVAL_WEIGHTS[WEIGHT_KING_DANGER_BLACK]);
  // (180 * 256 / 100 * 259 / 256 + 40 * 256 / 100 * 247 / 256) / 2 = (465 + 98) / 2
  EXPECT_EQ(score_mg(EVAL_WEIGHTS[WEIGHT_KING_DANGER_WHITE]), 281);
  for (int i = 0; i < KING_DANGER_UNITS; ++i) EXPECT_EQ(KING_DANGER_CURVE[WHITE][i], KING_DANGER_CURVE[BLACK][i]);
  // 577 * 281 / 256 truncates to 633.
  EXPECT_EQ(KING_DANGER_CURVE[WHITE][38], pack_score(577 * 281 / 256, 0));
}


}  // namespace
