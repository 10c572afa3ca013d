#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/eval_caches.h"
#include "eval/eval_weights.h"
#include "eval/evaluate_detail.h"
#include "eval/trace.h"
#include "eval_front/evaluate_position.h"
#include "eval_position_set.h"
#include "eval_test_init.h"

namespace {

class Evaluate : public ::testing::Test {
 protected:
  void SetUp() override {
    init_eval_test_engine();
    set_evaluation_weights(WHITE, EvalOptionValues{});
  }

  Position pos;

  void set(const std::string& fen, bool chess960 = false) { ASSERT_TRUE(pos.set_from_fen(fen, chess960)) << fen; }

  Value eval(Value& margin) { return evaluate_position(pos, test_tables(), margin); }
  Value eval() {
    Value margin;
    return evaluate_position(pos, test_tables(), margin);
  }
  // The traced per-colour term of a slot, after a report on the position.
  Score traced(Color c, int slot) {
    evaluation_report(pos, test_tables().eval);
    return TRACED_TERMS[c][slot];
  }
};

TEST_F(Evaluate, StartPositionIsTheTempoShareForEitherSideToMove) {
  for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                          "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
    set(fen);
    Value margin = 99;
    EXPECT_EQ(eval(margin), 24) << fen;
    EXPECT_EQ(margin, 0) << fen;
  }
}

TEST_F(Evaluate, SpecialisedEndgameValueIsReturnedUnchangedWithZeroMargin) {
  // Rook a1 and king e1 against king e8: 1270 + edge 70 + distance 10 + sure win.
  set("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  Value margin = 99;
  EXPECT_EQ(eval(margin), 16350);
  EXPECT_EQ(margin, 0);
  set("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
  margin = 99;
  EXPECT_EQ(eval(margin), -16350);
  EXPECT_EQ(margin, 0);
}

TEST_F(Evaluate, AHeapOfPiecesAgainstABareKingStaysBelowTheProvenScores) {
  // Three queens, two rooks, four bishops and two knights: the material and
  // the sure-win bonus add up past the mate value.
  set("6k1/8/5Q2/5BBQ/Q7/RRBBNN2/K7/8 w - - 0 1");
  EXPECT_EQ(eval(), VALUE_TB_WIN_IN_MAX_PLY - 1);
  set("6k1/8/5Q2/5BBQ/Q7/RRBBNN2/K7/8 b - - 0 1");
  EXPECT_EQ(eval(), -(VALUE_TB_WIN_IN_MAX_PLY - 1));
}

TEST_F(Evaluate, KnightOutpostBonusDependsOnSupportAndEnemyMinors) {
  struct Case {
    const char* fen;
    Value knights;  // both halves of White's Knights row
  };
  // A white knight on e5 (a dark square) with no black pawn on d6-d7 or f6-f7.
  const Case cases[] = {
      {"r3k3/7p/8/4N3/3P4/8/7P/4K3 w - - 0 1", 87},    // pawn-defended, no enemy minor: 35 * 2 + 17
      {"rn2k3/7p/8/4N3/3P4/8/7P/4K3 w - - 0 1", 52},   // a black knight can challenge: 35 + 17
      {"r3k3/2b4p/8/4N3/3P4/8/7P/4K3 w - - 0 1", 52},  // a black bishop on dark squares (c7)
      {"r3k3/1b5p/8/4N3/3P4/8/7P/4K3 w - - 0 1", 87},  // a black bishop on light squares (b7) cannot
      {"r3k3/7p/8/4N3/8/8/7P/4K3 w - - 0 1", 35},      // not defended by a pawn
      {"r3k3/5p1p/8/4N3/3P4/8/7P/4K3 w - - 0 1", 0},   // f7 can still chase it away
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(traced(WHITE, KNIGHT), pack_score(c.knights, c.knights)) << c.fen;
  }
}

TEST_F(Evaluate, RookOnSeventhNeedsTheEnemyKingOnItsLastRank) {
  // Rook d7 on an open file: (43, 43), plus (47, 98) only with the king on rank 8.
  set("6k1/3R4/8/8/8/8/r7/6K1 w - - 0 1");
  EXPECT_EQ(traced(WHITE, ROOK), pack_score(43 + 47, 43 + 98));
  set("8/3R4/5k2/8/8/8/r7/6K1 w - - 0 1");
  EXPECT_EQ(traced(WHITE, ROOK), pack_score(43, 43));
}

TEST_F(Evaluate, RookMobilitySeesThroughItsOwnRooks) {
  // Rook a1: a3-a8 through the a2 rook, b1-d1 = 9 squares; rook a2: a3-a8 and b2-h2 = 13.
  // (26, 106) + (30, 117) = (56, 223), weighted by (252, 344) / 256.
  set("r3k3/8/8/8/8/8/R7/R3K3 w - - 0 1");
  EXPECT_EQ(traced(WHITE, TRACE_MOBILITY), pack_score(56 * 252 / 256, 223 * 344 / 256));
}

TEST_F(Evaluate, ThreatsCountOncePerPairOfKinds) {
  // The e3 knight forks two undefended rooks: knight-on-rook once.
  set("4k3/8/8/3r1r2/8/4N3/8/4K3 w - - 0 1");
  EXPECT_EQ(traced(WHITE, TRACE_THREATS), pack_score(41, 100));
  EXPECT_EQ(TRACED_TERMS[BLACK][TRACE_THREATS], SCORE_ZERO);
}

TEST_F(Evaluate, CorneredBishopPenaltyInChess960Only) {
  struct Case {
    const char* fen;
    bool chess960;
    Value penalty;  // both halves of White's Bishops row
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/1P6/1P6/B3K3 w - - 0 1", true, -200},  // b2 pawn cannot move: twice
      {"4k3/8/8/8/8/2P5/1P6/B3K3 w - - 0 1", true, -100},  // c3 pawn behind it
      {"4k3/8/8/8/8/8/1P6/B3K3 w - - 0 1", true, -50},     // only b2: half
      {"4k3/8/8/8/8/1P6/1P6/B3K3 w - - 0 1", false, 0},    // standard chess
  };
  for (const Case& c : cases) {
    set(c.fen, c.chess960);
    EXPECT_EQ(traced(WHITE, BISHOP), pack_score(c.penalty, c.penalty)) << c.fen << " " << c.chess960;
  }
}

TEST_F(Evaluate, PassedPawnBonusByKingsAndPath) {
  // White d6 passer: r = 4, rr = 12; mg 20 * 12 = 240; eg 10 * 17 = 170, + 5 * 12 * dist(h8, d7) 4
  // - 2 * 12 * dist(e1, d7) 6 - 12 * dist(e1, d8) 7 = 182, then the path bonus:
  // d8 attacked by the a8 rook and undefended: + 12 * 8; the path free: + 12 * 15.
  struct Case {
    const char* fen;
    int eg;
  };
  const Case cases[] = {
      {"r6k/7p/3P4/8/8/8/8/4K3 w - - 0 1", 182 + 96},
      {"7k/7p/3P4/8/8/8/8/r3K3 w - - 0 1", 182 + 180},
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(traced(WHITE, TRACE_PASSED_PAWNS), pack_score(240 * 216 / 256, c.eg * 266 / 256)) << c.fen;
  }
}

TEST_F(Evaluate, KingDangerNeedsAQueenWithARooksWorthBesideIt) {
  // Knight g4 and queen h4 both reach the squares around White's king g1,
  // whose shelter is f2, g2, h2: 3 x 64 = 192.
  set("r5k1/5ppp/8/8/6nq/8/5PPP/6K1 w - - 0 1");
  Value margin;
  eval(margin);
  EXPECT_GT(margin, 0);
  // The margin is exactly the danger taken off the shelter.
  EXPECT_EQ(score_mg(traced(WHITE, TRACE_KING_SAFETY)), 192 - margin);

  // Without the rook Black's pieces (3338) fall short of 3791: no danger at all.
  set("6k1/5ppp/8/8/6nq/8/5PPP/6K1 w - - 0 1");
  eval(margin);
  EXPECT_EQ(margin, 0);
  EXPECT_EQ(traced(WHITE, TRACE_KING_SAFETY), pack_score(192, 0));
}

TEST_F(Evaluate, OppositeBishopsScaleTheEndgameHalf) {
  struct Case {
    const char* fen;
    ScaleFactor expected;
  };
  const Case cases[] = {
      {"6k1/3b1ppp/8/8/8/8/PPP5/2B3K1 w - - 0 1", 32},       // bishops alone, several pawns
      {"r5k1/3b1ppp/8/8/8/8/PPP5/2B1R1K1 w - - 0 1", 50},    // other pieces beside them
      {"6k1/4bppp/8/8/8/8/PPP5/2B3K1 w - - 0 1", SCALE_NORMAL},  // same-coloured bishops
  };
  for (const Case& c : cases) {
    set(c.fen);
    Value margin;
    EvalBreakdown d;
    evaluate_with_breakdown(pos, test_tables().eval, margin, d);
    EXPECT_FALSE(d.specialised) << c.fen;
    EXPECT_EQ(d.scale_factor, c.expected) << c.fen;
  }
}

TEST_F(Evaluate, PawnRaceCountsOnlyAgainstASideWithoutPieces) {
  // White's a6 pawn queens in 3 plies; Black's h5 pawn needs 8 and cannot catch up.
  set("7k/8/P7/7p/8/8/8/2K5 w - - 0 1");
  EXPECT_EQ(traced(WHITE, TRACE_PAWN_RACE), pack_score(0, 1280 - 32 * 3));
  // The same race with a black knight on the board is no longer a pure race.
  set("7k/8/P7/7p/8/8/8/2K4n w - - 0 1");
  EXPECT_EQ(traced(WHITE, TRACE_PAWN_RACE), SCORE_ZERO);
}

// A never-written table slot reads key 0, the pawn key of every pawnless
// position and the material key of bare kings: it must not pass for them.
TEST_F(Evaluate, FreshTablesNeverAnswerWithAZeroFilledEntry) {
  // Pawnless: both files stay open, so the rook earns its open-file bonus.
  EvalCaches fresh;
  fresh.init();
  set("r3k3/8/8/8/8/8/8/4K2R w - - 0 1");
  evaluation_report(pos, fresh);
  EXPECT_EQ(TRACED_TERMS[WHITE][ROOK], pack_score(43, 43));

  // Bare kings have a specialised evaluation, not an all-zero material entry.
  EvalCaches other;
  other.init();
  set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  Value margin;
  EvalBreakdown d;
  evaluate_with_breakdown(pos, other, margin, d);
  EXPECT_TRUE(d.specialised);
}

// With equal king-danger weights a position and its colour flip must get the
// same evaluation; any difference is a bug in one colour's code path.
TEST_F(Evaluate, ColourFlipGivesTheSameEvaluationInAnalysisMode) {
  EvalOptionValues analysis;
  analysis.analyse_mode = true;
  set_evaluation_weights(WHITE, analysis);

  const std::vector<EvalCase> cases = eval_test_positions(BRUNVOLT_TEST_DATA);
  ASSERT_GT(cases.size(), 5000u);

  int tie_breaks = 0;
  for (const EvalCase& c : cases) {
    Position flipped;
    set(c.fen, c.chess960);
    ASSERT_TRUE(flipped.set_from_fen(c.fen, c.chess960));
    flipped.flip();

    Value m1, m2;
    EvalBreakdown a, b;
    const Value v1 = evaluate_with_breakdown(pos, test_tables().eval, m1, a);
    const Value v2 = evaluate_with_breakdown(flipped, test_tables().eval, m2, b);
    ASSERT_EQ(a.specialised, b.specialised) << c.fen;
    EXPECT_EQ(m1, m2) << c.fen;
    if (a.specialised) {
      EXPECT_EQ(v1, v2) << c.fen;
      continue;
    }
    ASSERT_EQ(a.total, -b.total) << c.fen;
    // With a zero endgame half both sides pick Black's factor, which then
    // differs between the twins but scales nothing.
    if (score_eg(a.total) != 0) {
      EXPECT_EQ(a.scale_factor, b.scale_factor) << c.fen;
    }
    EXPECT_EQ(a.blended, -b.blended) << c.fen;
    EXPECT_EQ(a.white_value % 8, 0) << c.fen;
    if (v1 != v2) {
      // Only a tie at the rounding to a multiple of 8 may separate them.
      EXPECT_EQ(((a.blended % 8) + 8) % 8, 4) << c.fen;
      EXPECT_EQ(std::abs(v1 - v2), 8) << c.fen;
      ++tie_breaks;
    }
  }
  RecordProperty("tie_breaks", tie_breaks);
}

}  // namespace
