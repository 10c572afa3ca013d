// Precomputed board geometry and the magic attack tables. Everything here is
// filled once by init_bitboards() before any thread starts and is read-only
// afterwards, so it is read without locks.
#pragma once

#include <bit>

#include "core/types.h"

// ---------------------------------------------------------------- tables

extern std::uint8_t BYTE_POPCOUNT[256];
extern Bitboard SQUARE_MASK[64];
extern Bitboard NOT_SQUARE_MASK[65];  // entry SQ_NONE is all ones
extern Bitboard RANK_MASK[8];
extern Bitboard FILE_MASK[8];
extern Bitboard NEIGHBOUR_FILES[8];
extern Bitboard FILE_AND_NEIGHBOURS[8];
extern Bitboard RANKS_AHEAD[2][8];
extern Bitboard FILE_AHEAD[2][64];
extern Bitboard PASSER_SPAN[2][64];
extern Bitboard PAWN_ATTACK_SPAN[2][64];
extern int KING_DISTANCE[64][64];
extern Bitboard STEP_ATTACKS[16][64];  // by piece code; zero for sliders
extern Bitboard EMPTY_BOARD_ATTACKS[QUEEN + 1][64];  // rows BISHOP, ROOK, QUEEN used
extern Bitboard SQUARES_BETWEEN[64][64];

extern Bitboard ROOK_MASKS[64];
extern const Bitboard ROOK_MAGICS[64];  // generated: board/magics.cpp
extern int ROOK_SHIFTS[64];
extern Bitboard* ROOK_ATTACKS[64];
extern Bitboard BISHOP_MASKS[64];
extern const Bitboard BISHOP_MAGICS[64];
extern int BISHOP_SHIFTS[64];
extern Bitboard* BISHOP_ATTACKS[64];

constexpr int ROOK_ATTACK_TABLE_SIZE = 102400;
constexpr int BISHOP_ATTACK_TABLE_SIZE = 5248;

// ---------------------------------------------------------------- functions

// Fills every table above. The magic multipliers are constants found once by
// the search below; only the attack slices are filled from them here.
void init_bitboards();

// The deterministic magic search: one fresh RandomGenerator per slider, run
// through squares a1..h8. Needs init_bitboards() for the geometry tables. The
// table generator writes its result into board/magics.cpp, and a test checks
// that the two agree.
void search_rook_magics(Bitboard magics[64]);
void search_bishop_magics(Bitboard magics[64]);

inline int popcount(Bitboard b) { return std::popcount(b); }
inline Square lsb(Bitboard b) { return Square(std::countr_zero(b)); }
inline Square pop_lsb(Bitboard& b) {
  const Square s = lsb(b);
  b &= b - 1;
  return s;
}
inline bool more_than_one(Bitboard b) { return (b & (b - 1)) != 0; }

inline Bitboard rook_attacks(Square s, Bitboard occ) {
  return ROOK_ATTACKS[s][unsigned(((occ & ROOK_MASKS[s]) * ROOK_MAGICS[s]) >> ROOK_SHIFTS[s])];
}
inline Bitboard bishop_attacks(Square s, Bitboard occ) {
  return BISHOP_ATTACKS[s][unsigned(((occ & BISHOP_MASKS[s]) * BISHOP_MAGICS[s]) >> BISHOP_SHIFTS[s])];
}
inline Bitboard queen_attacks(Square s, Bitboard occ) { return rook_attacks(s, occ) | bishop_attacks(s, occ); }

// Sliders use the magic lookup; every other kind its step attacks, so a
// pawn's attacks follow its colour through the piece code.
inline Bitboard attacks_from_piece(Piece p, Square s, Bitboard occ) {
  switch (kind_of(p)) {
    case BISHOP: return bishop_attacks(s, occ);
    case ROOK: return rook_attacks(s, occ);
    case QUEEN: return queen_attacks(s, occ);
    default: return STEP_ATTACKS[p][s];
  }
}

inline int king_distance(Square a, Square b) { return KING_DISTANCE[a][b]; }
inline int file_distance(Square a, Square b) { return file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a); }
inline int rank_distance(Square a, Square b) { return rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a); }

// True when one of the three squares lies between the other two on a line.
inline bool aligned(Square a, Square b, Square c) {
  return ((SQUARES_BETWEEN[a][b] | SQUARES_BETWEEN[b][c] | SQUARES_BETWEEN[a][c]) &
          (SQUARE_MASK[a] | SQUARE_MASK[b] | SQUARE_MASK[c])) != 0;
}

// Whole-board shifts by one step; the file masks stop wrapping at the edges.
constexpr Bitboard FILE_A_BB = 0x0101010101010101ULL;
constexpr Bitboard FILE_H_BB = FILE_A_BB << 7;

inline Bitboard shift_up(Bitboard b) { return b << 8; }
inline Bitboard shift_down(Bitboard b) { return b >> 8; }

inline bool opposite_colors(Square a, Square b) { return ((a ^ (a >> 3) ^ b ^ (b >> 3)) & 1) != 0; }
