// The search's evaluation with the network on: the network's evaluation
// (its margin 0), and a specialised endgame's sure win kept below every
// proven score as the classical evaluation's is.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval_front/evaluate_position.h"
#include "eval_front/evaluation_choice.h"
#include "eval_test_init.h"
#include "nnue/nnue_evaluate.h"
#include "uci/bench_plan.h"

namespace {

class EvaluatePosition : public ::testing::Test {
 protected:
  void SetUp() override {
    init_eval_test_engine();
    std::string reason;
    ASSERT_TRUE(select_network("", reason)) << reason;
    set_neural_evaluation(true);
  }
  void TearDown() override { set_neural_evaluation(false); }
};

TEST_F(EvaluatePosition, WithTheNetworkOnGivesTheNetworksValueBelowTheProvenScores) {
  Position pos;
  Value margin = 1;
  // A middlegame: the network's value, not the classical one.
  ASSERT_TRUE(pos.set_from_fen(BENCH_FENS[1], false));
  Value classical_margin;
  const Value classical = evaluate_generic<false>(pos, test_tables().eval, classical_margin, nullptr);
  const Value network = network_value(pos);
  ASSERT_NE(network, classical);
  EXPECT_EQ(evaluate_position(pos, test_tables(), margin), network);
  EXPECT_EQ(margin, 0);

  // A heap of pieces against a bare king: the specialised value is past the
  // mate value and is clamped like the classical evaluation's.
  ASSERT_TRUE(pos.set_from_fen("6k1/8/5Q2/5BBQ/Q7/RRBBNN2/K7/8 w - - 0 1", false));
  EXPECT_EQ(evaluate_position(pos, test_tables(), margin), VALUE_TB_WIN_IN_MAX_PLY - 1);
  ASSERT_TRUE(pos.set_from_fen("6k1/8/5Q2/5BBQ/Q7/RRBBNN2/K7/8 b - - 0 1", false));
  EXPECT_EQ(evaluate_position(pos, test_tables(), margin), -(VALUE_TB_WIN_IN_MAX_PLY - 1));
}

}  // namespace
