// The generators against brute-force filters over many positions: the suite
// positions and every position up to two legal moves away from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine_init.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "perft_suite.h"

namespace {

class MovegenFilters : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

template <GenKind K>
std::vector<Move> sorted_moves(const Position& pos) {
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<K>(pos, list);
  std::vector<Move> moves;
  for (const ScoredMove* m = list; m != end; ++m) moves.push_back(m->move);
  std::sort(moves.begin(), moves.end());
  return moves;
}

// Calls visit on pos and on every position up to plies legal moves further,
// each made on the same object.
void walk(Position& pos, int plies, const std::function<void(Position&)>& visit) {
  visit(pos);
  if (plies == 0) return;
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  const CheckContext ci(pos);
  for (const ScoredMove* m = list; m != end; ++m) {
    PositionState state;
    pos.make_move(m->move, state, ci, pos.gives_check(m->move, ci));
    walk(pos, plies - 1, visit);
    pos.unmake_move(m->move);
  }
}

// The suite positions and every position two plies from them.
void for_each_test_position(const std::function<void(Position&)>& visit) {
  for (const bool chess960 : {false, true}) {
    for (const PerftCase& c : load_perft_suite(chess960 ? "chess960.epd" : "standard.epd")) {
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(c.fen, chess960)) << c.fen;
      walk(pos, 2, visit);
    }
  }
}

// Quiet checking moves and checking knight promotions, found by testing every
// non-evasion with gives_check. A king uncovering a check is not sent onto a
// line through the enemy king, where it might close another line (the rule
// the generator applies); the rest of its checking moves must all be there.
std::vector<Move> brute_force_checks(const Position& pos) {
  const CheckContext ci(pos);
  const Square enemy_king = pos.king_square(opposite(pos.side_to_move()));
  std::vector<Move> checks;
  for (const Move m : sorted_moves<GEN_ALL>(pos)) {
    if (is_promotion(m)) {
      if (promotion_kind(m) == KNIGHT && (STEP_ATTACKS[W_KNIGHT][move_to(m)] & SQUARE_MASK[enemy_king]))
        checks.push_back(m);
      continue;
    }
    const bool capture = is_en_passant(m) || (!is_castling(m) && !pos.is_empty(move_to(m)));
    const bool king_onto_line = !is_castling(m) && move_from(m) == pos.king_square(pos.side_to_move()) &&
                                (EMPTY_BOARD_ATTACKS[QUEEN][enemy_king] & SQUARE_MASK[move_to(m)]);
    if (!capture && !king_onto_line && pos.gives_check(m, ci)) checks.push_back(m);
  }
  return checks;
}

TEST_F(MovegenFilters, ChecksAreExactlyTheCheckingQuietMoves) {
  int positions = 0, with_checks = 0;
  for_each_test_position([&](Position& pos) {
    if (pos.in_check()) return;
    ++positions;
    const std::vector<Move> checks = sorted_moves<GEN_CHECKS>(pos);
    with_checks += !checks.empty();
    EXPECT_EQ(checks, brute_force_checks(pos)) << pos.to_fen();
  });
  // The walk must really have covered checking moves, not only quiet positions.
  EXPECT_GT(positions, 20000);
  EXPECT_GT(with_checks, positions / 4);
}

TEST_F(MovegenFilters, CapturesAndQuietsTogetherAreAll) {
  for_each_test_position([](Position& pos) {
    if (pos.in_check()) return;
    std::vector<Move> both = sorted_moves<GEN_CAPTURES>(pos);
    const std::vector<Move> quiets = sorted_moves<GEN_QUIETS>(pos);
    both.insert(both.end(), quiets.begin(), quiets.end());
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, sorted_moves<GEN_ALL>(pos)) << pos.to_fen();
  });
}

// The legal list is the pseudo-legal one without the moves legal_given_pins
// refuses; the generator skips the test for moves that cannot fail it.
TEST_F(MovegenFilters, LegalIsThePseudoLegalListFilteredByPins) {
  for_each_test_position([](Position& pos) {
    const std::vector<Move> legal = sorted_moves<GEN_LEGAL>(pos);
    const std::vector<Move> pseudo =
        pos.in_check() ? sorted_moves<GEN_EVASIONS>(pos) : sorted_moves<GEN_ALL>(pos);
    std::vector<Move> expected;
    for (const Move m : pseudo)
      if (pos.legal_given_pins(m, pos.pinned_pieces())) expected.push_back(m);
    EXPECT_EQ(legal, expected) << pos.to_fen();
  });
}

}  // namespace
