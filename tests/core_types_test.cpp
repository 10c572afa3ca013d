/*
 * Pins the exact integer encodings of packed scores, squares, pieces, moves and mate values, so a
 * change of layout or rounding fails here.
 */
#include <gtest/gtest.h>

#include "core/types.h"

TEST(PackedScore, PacksBothHalvesIntoOneInteger) {
  EXPECT_EQ(pack_score(48, 22), 3145750);
  // The first half counts in units of 65536 and the second is added with its sign, so a negative
  // second half borrows from the first: 8 * 65536 - 80 = 524208. Unpacking has to give that borrow
  // back.
  EXPECT_EQ(pack_score(8, -80), 524208);
}

TEST(PackedScore, NegativeHalvesSurviveUnpacking) {
  struct Case { int mg, eg; };
  // The second half reaches both ends of the signed 16-bit range, -32768 and 32767.
  for (Case c : {Case{5, -3}, Case{-5, -3}, Case{-5, 3}, Case{0, -1}, Case{-1, 0}, Case{2521, -32768}, Case{-30000, 32767}}) {
    const Score s = pack_score(c.mg, c.eg);
    EXPECT_EQ(score_mg(s), c.mg) << c.mg << "," << c.eg;
    EXPECT_EQ(score_eg(s), c.eg) << c.mg << "," << c.eg;
  }
}

TEST(PackedScore, SumsAndDifferencesWorkHalfByHalf) {
  const Score s = pack_score(10, -20) + pack_score(-15, 7) - pack_score(3, -40);
  EXPECT_EQ(score_mg(s), -8);
  EXPECT_EQ(score_eg(s), 27);
  EXPECT_EQ(score_mg(-pack_score(7, -9)), -7);
  EXPECT_EQ(score_eg(-pack_score(7, -9)), 9);
}

TEST(PackedScore, DivisionTruncatesEachHalfTowardZero) {
  // Dividing the packed integer itself would spill the odd first half's remainder into the second,
  // so each half is divided alone: -7 / 2 gives -3, not -4.
  const Score s = divide_score(pack_score(-7, 9), 2);
  EXPECT_EQ(score_mg(s), -3);
  EXPECT_EQ(score_eg(s), 4);
  EXPECT_EQ(divide_score(pack_score(48, 22), 2), pack_score(24, 11));
}

TEST(Squares, RelativeSquareMirrorsForBlack) {
  // Squares count from a1 = 0 along the ranks, so e2 is 12 and its mirror e7 is 6 * 8 + 4 = 52.
  EXPECT_EQ(relative_square(BLACK, SQ_E2), 52);
  EXPECT_EQ(relative_square(BLACK, SQ_A1), SQ_A8);
  EXPECT_EQ(relative_square(WHITE, SQ_E2), SQ_E2);
  EXPECT_EQ(relative_rank(BLACK, RANK_2), RANK_7);
  EXPECT_EQ(file_of(SQ_H8), FILE_H);
  EXPECT_EQ(rank_of(SQ_A8), RANK_8);
}

TEST(Pieces, CodesCombineKindAndColour) {
  EXPECT_EQ(make_piece(BLACK, QUEEN), B_QUEEN);
  EXPECT_EQ(kind_of(B_KNIGHT), KNIGHT);
  EXPECT_EQ(color_of(B_KNIGHT), BLACK);
  EXPECT_EQ(color_of(W_KING), WHITE);
  EXPECT_EQ(PIECE_CHARS[W_KING], 'K');
  EXPECT_EQ(PIECE_CHARS[B_PAWN], 'p');
  EXPECT_EQ(PIECE_CHARS[PIECE_NONE], ' ');
  EXPECT_EQ(PIECE_CHARS[17], '.');
  EXPECT_EQ(PIECE_VALUE_MG[B_ROOK], ROOK_MG);
  EXPECT_EQ(PIECE_VALUE_EG[PIECE_NONE], 0);
}

TEST(Moves, FieldsRoundTrip) {
  const Move m = make_promotion(SQ_E7, SQ_D8, KNIGHT);
  EXPECT_EQ(move_from(m), SQ_E7);
  EXPECT_EQ(move_to(m), SQ_D8);
  EXPECT_TRUE(is_promotion(m));
  EXPECT_EQ(promotion_kind(m), KNIGHT);
  EXPECT_EQ(promotion_kind(make_promotion(SQ_A7, SQ_A8, QUEEN)), QUEEN);
  EXPECT_TRUE(is_castling(make_castling(SQ_E1, SQ_H1)));
  EXPECT_TRUE(is_en_passant(make_en_passant(SQ_E5, SQ_D6)));
  EXPECT_EQ(move_special(make_ordinary(SQ_G1, SQ_F3)), 0);
  EXPECT_EQ(move_from(MOVE_NULL), move_to(MOVE_NULL));
}

TEST(MateValues, DistancesAndThresholds) {
  EXPECT_EQ(mate_in(1), 29999);
  EXPECT_EQ(mated_in(2), -29998);
  EXPECT_EQ(VALUE_MATE_THRESHOLD, 29900);
  EXPECT_EQ(VALUE_MATED_THRESHOLD, -29900);
  // Even the longest mate the search can reach must still score as a mate, which limits
  // MAX_SEARCH_PLY to 100.
  EXPECT_GE(mate_in(MAX_SEARCH_PLY), VALUE_MATE_THRESHOLD);
}
