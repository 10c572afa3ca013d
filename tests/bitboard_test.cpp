/*
 * Checks the precomputed attack tables, masks and distances against squares worked out by hand,
 * and the magic slider lookups against a plain walk over the board. The fixture fills the tables
 * once before its first test, and the tests then only read them. The compiled multipliers are also
 * compared with a fresh run of the search that produces them, which relies on the random generator
 * repeating its sequence.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "board/bitboard.h"
#include "board/random.h"

namespace {

struct BitboardTables : ::testing::Test {
  static void SetUpTestSuite() { init_bitboards(); }
};

Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= 1ULL << s;
  return b;
}

// Reference slider attacks by walking the board square by square.
Bitboard walk(Square s, Bitboard occ, const int (*dirs)[2]) {
  Bitboard b = 0;
  for (int d = 0; d < 4; ++d) {
    // Starts one step away from s, so the slider's own square is never in the result.
    int f = file_of(s) + dirs[d][0], r = rank_of(s) + dirs[d][1];
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += dirs[d][0], r += dirs[d][1]) {
      b |= 1ULL << (r * 8 + f);
      // The blocker is added before the walk stops, so an attack includes the first occupied
      // square: a rook on a1 with a piece on a3 gets a2 and a3 on that file, but not a4.
      if (occ & (1ULL << (r * 8 + f))) break;
    }
  }
  return b;
}

}  // namespace

TEST_F(BitboardTables, EmptyBoardSliderAttacks) {
  EXPECT_EQ(popcount(EMPTY_BOARD_ATTACKS[ROOK][SQ_A1]), 14);
  // From d4 the four diagonals hold 4, 3, 3 and 3 squares.
  EXPECT_EQ(popcount(EMPTY_BOARD_ATTACKS[BISHOP][SQ_D4]), 13);
  EXPECT_EQ(EMPTY_BOARD_ATTACKS[QUEEN][SQ_D4], EMPTY_BOARD_ATTACKS[ROOK][SQ_D4] | EMPTY_BOARD_ATTACKS[BISHOP][SQ_D4]);
}

TEST_F(BitboardTables, SquaresBetween) {
  EXPECT_EQ(SQUARES_BETWEEN[SQ_A1][SQ_H8], squares({SQ_B2, SQ_C3, SQ_D4, SQ_E5, SQ_F6, SQ_G7}));
  // Squares that share no rank, file or diagonal have nothing between them, and neither do
  // neighbours.
  EXPECT_EQ(SQUARES_BETWEEN[SQ_A1][SQ_B3], 0u);
  EXPECT_EQ(SQUARES_BETWEEN[SQ_E4][SQ_E5], 0u);
  EXPECT_EQ(SQUARES_BETWEEN[SQ_H1][SQ_A1], squares({SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1}));
}

TEST_F(BitboardTables, StepAttacksDoNotWrap) {
  EXPECT_EQ(STEP_ATTACKS[W_KNIGHT][SQ_A1], squares({SQ_B3, SQ_C2}));
  EXPECT_EQ(STEP_ATTACKS[W_PAWN][SQ_H2], squares({SQ_G3}));
  EXPECT_EQ(STEP_ATTACKS[B_PAWN][SQ_A7], squares({SQ_B6}));
  EXPECT_EQ(STEP_ATTACKS[W_KING][SQ_H1], squares({SQ_G1, SQ_G2, SQ_H2}));
  // Sliders have no step attacks; their entries stay empty.
  EXPECT_EQ(STEP_ATTACKS[W_BISHOP][SQ_D4], 0u);
}

TEST_F(BitboardTables, AttackSlicesFillTheirArraysExactly) {
  int rook_total = 0, bishop_total = 0;
  for (int s = 0; s < 64; ++s) {
    // A square needs one entry for each subset of its mask, which is 2 to the number of mask bits.
    rook_total += 1 << popcount(ROOK_MASKS[s]);
    bishop_total += 1 << popcount(BISHOP_MASKS[s]);
  }
  EXPECT_EQ(rook_total, ROOK_ATTACK_TABLE_SIZE);
  EXPECT_EQ(bishop_total, BISHOP_ATTACK_TABLE_SIZE);
  // The end of h8's slice lies exactly one table size after the start of a1's.
  EXPECT_EQ(ROOK_ATTACKS[SQ_H8] + (1 << popcount(ROOK_MASKS[SQ_H8])) - ROOK_ATTACKS[SQ_A1], ROOK_ATTACK_TABLE_SIZE);
}

TEST_F(BitboardTables, MagicLookupMatchesWalkingForRandomOccupancies) {
  const int rook_dirs[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  const int bishop_dirs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  RandomGenerator rng;
  for (int i = 0; i < 20000; ++i) {
    // The low six bits of i run through the 64 squares again and again, so each is tried at least
    // 312 times.
    const Square s = Square(i & 63);
    // Combining two random numbers with AND leaves about a quarter of the bits set, around 16
    // occupied squares, so sliders often get past their first step.
    const Bitboard occ = rng.rand() & rng.rand();
    ASSERT_EQ(rook_attacks(s, occ), walk(s, occ, rook_dirs)) << s;
    ASSERT_EQ(bishop_attacks(s, occ), walk(s, occ, bishop_dirs)) << s;
  }
}

// The compiled-in multipliers must be the ones the deterministic search
// finds; a change to the search without regenerating the table fails here.
TEST_F(BitboardTables, CompiledMagicsEqualTheSearchResult) {
  Bitboard rook[64], bishop[64];
  search_rook_magics(rook);
  search_bishop_magics(bishop);
  for (int s = 0; s < 64; ++s) {
    EXPECT_EQ(ROOK_MAGICS[s], rook[s]) << "rook, square " << s << ": rebuild with the regenerate_tables target";
    EXPECT_EQ(BISHOP_MAGICS[s], bishop[s]) << "bishop, square " << s;
  }
}

TEST_F(BitboardTables, PawnMasksAndDistances) {
  EXPECT_EQ(FILE_AHEAD[WHITE][SQ_E6], squares({SQ_E7, SQ_E8}));
  EXPECT_EQ(FILE_AHEAD[BLACK][SQ_E3], squares({SQ_E2, SQ_E1}));
  EXPECT_EQ(PAWN_ATTACK_SPAN[WHITE][SQ_A6], squares({SQ_B7, SQ_B8}));
  EXPECT_EQ(PASSER_SPAN[WHITE][SQ_H8], 0u);
  EXPECT_EQ(RANKS_AHEAD[BLACK][RANK_1], 0u);
  EXPECT_EQ(KING_DISTANCE[SQ_A1][SQ_H8], 7);
  // The distance is the larger of the file and rank differences: 1 and 2 here, so 2.
  EXPECT_EQ(KING_DISTANCE[SQ_B2][SQ_C4], 2);
  // Masking with SQ_NONE removes nothing, so the lookup needs no special case.
  EXPECT_EQ(NOT_SQUARE_MASK[SQ_NONE], ~0ULL);
}

TEST(RandomGeneratorTest, EveryGeneratorProducesTheSameSequence) {
  RandomGenerator a, b;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.rand(), b.rand());
}
