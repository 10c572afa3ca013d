// King and pawn against king, solved exactly by retrograde iteration. One bit
// per placement (white king, white pawn on files a..d, black king, side to
// move): set when White wins. The solution never changes, so it is computed
// once by the table generator and compiled in (eval/kpk_table.cpp) rather
// than at every launch; a test checks that the two agree.
#pragma once

#include <cstdint>

#include "core/types.h"

// ---------------------------------------------------------------- constants

// 2 sides x 64 black king x 64 white king x 24 pawn squares (files a..d, ranks 2..7).
constexpr int KPK_INDEX_COUNT = 2 * 64 * 64 * 24;

constexpr int KPK_WORD_COUNT = KPK_INDEX_COUNT / 32;

extern const std::uint32_t KPK_BITBASE[KPK_WORD_COUNT];  // generated: eval/kpk_table.cpp

// ---------------------------------------------------------------- functions

// Index layout: bit 0 side to move, bits 1-6 black king, bits 7-12 white
// king, bits 13-14 pawn file (a..d), bits 15-17 pawn rank - 1 (ranks 2..7).
constexpr int kpk_index(Square white_king, Square pawn, Square black_king, Color side_to_move) {
  return int(side_to_move) + 2 * int(black_king) + 128 * int(white_king) +
         8192 * (4 * (int(rank_of(pawn)) - 1) + int(file_of(pawn)));
}

// The retrograde solution, written into words (KPK_BITBASE's layout). Needs
// init_bitboards().
void solve_kpk(std::uint32_t (&words)[KPK_WORD_COUNT]);

// The caller orients the board so that the pawn is White's and stands on
// files a..d, ranks 2..7.
inline bool probe_kpk(Square white_king, Square pawn, Square black_king, Color side_to_move) {
  const int i = kpk_index(white_king, pawn, black_king, side_to_move);
  return (KPK_BITBASE[i >> 5] >> (i & 31)) & 1;
}
