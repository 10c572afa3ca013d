/*
 * Checks a king-and-pawn against king win table, with White holding the pawn and the pawn kept on
 * files a to d. probe_kpk is compared with textbook positions, with placements that cannot arise,
 * and with its own answers after one more move. The table it reads is then compared word by word
 * with a fresh run of the solver, and the index layout is pinned last. The fixture sets up the
 * bitboard tables before the first probe.
 */
#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "eval/kpk.h"

namespace {

struct KpkBitbase : ::testing::Test {
  static void SetUpTestSuite() { init_bitboards(); }
};

bool pawn_attacks(Square pawn, Square s) {
  return rank_of(s) == rank_of(pawn) + 1 && file_distance(pawn, s) == 1;
}

// A placement that cannot occur in a game with this side to move.
bool impossible(Square wk, Square p, Square bk, Color side) {
  // Black may stand in check from the pawn only on Black's own move; with White to move the king
  // could have been captured.
  return wk == p || wk == bk || bk == p || king_distance(wk, bk) <= 1 ||
         (side == WHITE && pawn_attacks(p, bk));
}

struct Case {
  const char* what;
  Square wk, p, bk;
  // False means a draw, since a bare king cannot win.
  bool won_white_to_move, won_black_to_move;
};

TEST_F(KpkBitbase, KnownPositions) {
  // In the last row h5 is four king steps from d8 and the pawn needs three moves, so Black draws
  // only by moving first.
  const Case cases[] = {
      {"rook pawn, defender in the corner", SQ_B6, SQ_A6, SQ_A8, false, false},
      {"free promotion from the seventh", SQ_A1, SQ_C7, SQ_H1, true, true},
      {"defender blocks directly in front", SQ_A1, SQ_D5, SQ_D6, false, false},
      {"king on the sixth in front of its pawn", SQ_D6, SQ_D5, SQ_D8, true, true},
      {"opposition decides", SQ_D5, SQ_D4, SQ_D7, false, true},
      {"black king reaches the square only when to move", SQ_A1, SQ_D5, SQ_H5, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probe_kpk(c.wk, c.p, c.bk, WHITE), c.won_white_to_move) << c.what << ", White to move";
    EXPECT_EQ(probe_kpk(c.wk, c.p, c.bk, BLACK), c.won_black_to_move) << c.what << ", Black to move";
  }
}

TEST_F(KpkBitbase, ImpossiblePlacementsAreNeverWon) {
  int impossible_seen = 0;
  for (int r = RANK_2; r <= RANK_7; ++r)
    for (int f = FILE_A; f <= FILE_D; ++f) {
      const Square p = make_square(File(f), Rank(r));
      for (Square wk = SQ_A1; wk <= SQ_H8; ++wk)
        for (Square bk = SQ_A1; bk <= SQ_H8; ++bk)
          for (const Color side : {WHITE, BLACK})
            if (impossible(wk, p, bk, side)) {
              ++impossible_seen;
              EXPECT_FALSE(probe_kpk(wk, p, bk, side));
            }
    }
  // Guards against the loops passing without having tested anything.
  EXPECT_GT(impossible_seen, 0);
}

// Every win must be backed by the chess rules one move deeper: White to move
// has a winning move (or promotes safely), Black to move has at least one
// legal move, cannot take the pawn, and every move leaves a win.
bool white_win_is_justified(Square wk, Square p, Square bk) {
  if (rank_of(p) == RANK_7) {
    const Square q = p + 8;
    // The new queen survives if the black king is not next to q, or if the white king guards it.
    if (q != wk && (king_distance(bk, q) > 1 || king_distance(wk, q) == 1)) return true;
  }
  for (Bitboard b = STEP_ATTACKS[W_KING][wk]; b;) {
    const Square to = pop_lsb(b);
    if (to != p && king_distance(to, bk) > 1 && probe_kpk(to, p, bk, BLACK)) return true;
  }
  // A double step needs both squares empty, so it is tried only once p + 8 is known to be free.
  if (rank_of(p) < RANK_7 && p + 8 != wk && p + 8 != bk) {
    if (probe_kpk(wk, p + 8, bk, BLACK)) return true;
    if (rank_of(p) == RANK_2 && p + 16 != wk && p + 16 != bk && probe_kpk(wk, p + 16, bk, BLACK)) return true;
  }
  return false;
}

bool black_loss_is_justified(Square wk, Square p, Square bk) {
  int legal_moves = 0;
  for (Bitboard b = STEP_ATTACKS[B_KING][bk]; b;) {
    const Square to = pop_lsb(b);
    // This must come before the capture test: it skips a pawn guarded by the white king, so
    // reaching to == p means the pawn is undefended.
    if (king_distance(to, wk) <= 1 || pawn_attacks(p, to)) continue;
    if (to == p) return false;  // takes the undefended pawn
    ++legal_moves;
    if (!probe_kpk(wk, p, to, WHITE)) return false;
  }
  // Having no move is stalemate, not a loss: white king a6, pawn a7, black king a8.
  return legal_moves > 0;
}

TEST_F(KpkBitbase, EveryWinFollowsFromItsSuccessors) {
  int wins = 0;
  for (int r = RANK_2; r <= RANK_7; ++r)
    for (int f = FILE_A; f <= FILE_D; ++f) {
      const Square p = make_square(File(f), Rank(r));
      for (Square wk = SQ_A1; wk <= SQ_H8; ++wk)
        for (Square bk = SQ_A1; bk <= SQ_H8; ++bk) {
          if (probe_kpk(wk, p, bk, WHITE)) {
            ++wins;
            EXPECT_TRUE(white_win_is_justified(wk, p, bk)) << wk << " " << p << " " << bk << " white";
          }
          if (probe_kpk(wk, p, bk, BLACK)) {
            ++wins;
            EXPECT_TRUE(black_loss_is_justified(wk, p, bk)) << wk << " " << p << " " << bk << " black";
          }
        }
    }
  EXPECT_GT(wins, 0);
}

// The compiled-in table must be exactly what the retrograde iteration gives;
// a change to the solver without regenerating the table fails here.
TEST_F(KpkBitbase, CompiledTableEqualsTheSolution) {
  static std::uint32_t solved[KPK_WORD_COUNT];
  solve_kpk(solved);
  int differing_words = 0;
  for (int i = 0; i < KPK_WORD_COUNT; ++i) differing_words += solved[i] != KPK_BITBASE[i];
  EXPECT_EQ(differing_words, 0) << "rebuild the table with the regenerate_tables target";
}

// Bit 0 is the side, then six bits for each king, black first, then the pawn from bit 13 as 4 *
// (rank steps above the second) + file. For d7 that is 4 * 5 + 3 = 23, the highest pawn value.
TEST(KpkIndex, FieldsOccupyTheirBits) {
  EXPECT_EQ(kpk_index(SQ_A1, SQ_A2, SQ_A1, BLACK), 1);
  EXPECT_EQ(kpk_index(SQ_A1, SQ_A2, SQ_H8, WHITE), 2 * 63);
  EXPECT_EQ(kpk_index(SQ_H8, SQ_A2, SQ_A1, WHITE), 128 * 63);
  EXPECT_EQ(kpk_index(SQ_A1, SQ_D7, SQ_A1, WHITE), 8192 * (4 * 5 + 3));
  EXPECT_EQ(kpk_index(SQ_H8, SQ_D7, SQ_H8, BLACK), KPK_INDEX_COUNT - 1);
}

}  // namespace
