#include "board/bitboard.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "board/random.h"

std::uint8_t BYTE_POPCOUNT[256];
Bitboard SQUARE_MASK[64];
Bitboard NOT_SQUARE_MASK[65];
Bitboard RANK_MASK[8];
Bitboard FILE_MASK[8];
Bitboard NEIGHBOUR_FILES[8];
Bitboard FILE_AND_NEIGHBOURS[8];
Bitboard RANKS_AHEAD[2][8];
Bitboard FILE_AHEAD[2][64];
Bitboard PASSER_SPAN[2][64];
Bitboard PAWN_ATTACK_SPAN[2][64];
int KING_DISTANCE[64][64];
Bitboard STEP_ATTACKS[16][64];
Bitboard EMPTY_BOARD_ATTACKS[QUEEN + 1][64];
Bitboard SQUARES_BETWEEN[64][64];

Bitboard ROOK_MASKS[64];
int ROOK_SHIFTS[64];
Bitboard* ROOK_ATTACKS[64];
Bitboard BISHOP_MASKS[64];
int BISHOP_SHIFTS[64];
Bitboard* BISHOP_ATTACKS[64];

namespace {

Bitboard ROOK_TABLE[ROOK_ATTACK_TABLE_SIZE];
Bitboard BISHOP_TABLE[BISHOP_ATTACK_TABLE_SIZE];

// Two rotation amounts per rank (low six bits, next six bits) that steer the
// sparse random candidates of the magic search.
constexpr int MAGIC_ROTATIONS[8] = {1059, 3608, 605, 3234, 3326, 38, 2029, 3043};

constexpr int ROOK_DELTAS[4] = {8, 1, -8, -1};
constexpr int BISHOP_DELTAS[4] = {9, -7, -9, 7};

// Slider attacks by walking each direction until the edge or the first blocker.
Bitboard ray_attacks(const int deltas[4], Square s, Bitboard occ) {
  Bitboard attack = 0;
  for (int i = 0; i < 4; ++i) {
    for (int w = s + deltas[i]; is_square(w) && KING_DISTANCE[w][w - deltas[i]] == 1; w += deltas[i]) {
      attack |= SQUARE_MASK[w];
      if (occ & SQUARE_MASK[w]) break;
    }
  }
  return attack;
}

// The relevant-occupancy mask of a square: its empty-board attacks without
// the board edges that s does not stand on.
Bitboard occupancy_mask(const int deltas[4], Square s) {
  return ray_attacks(deltas, s, 0) & (FILE_MASK[file_of(s)] | 0x7e7e7e7e7e7e7e7eULL) &
         (RANK_MASK[rank_of(s)] | 0x00ffffffffffff00ULL);
}

unsigned magic_index(Bitboard occ, Bitboard mask, Bitboard magic, int shift) {
  return unsigned(((occ & mask) * magic) >> shift);
}

// Every subset of the mask (carry-rippler order) with its attack set; the
// return value is the number of subsets, which is the square's slice size.
int enumerate_subsets(const int deltas[4], Square s, Bitboard mask, Bitboard* occupancy, Bitboard* reference) {
  int size = 0;
  Bitboard b = 0;
  do {
    occupancy[size] = b;
    reference[size] = ray_attacks(deltas, s, b);
    ++size;
    b = (b - mask) & mask;
  } while (b);
  return size;
}

// For every square, the first sparse random multiplier that maps every subset
// of its mask to a slot without a conflicting attack set. One generator runs
// through all 64 squares, so each magic depends on the ones before it.
void search_magics(const int deltas[4], Bitboard magics[64]) {
  std::vector<Bitboard> occupancy(4096), reference(4096), slice(4096);
  std::vector<int> attempt_of_slot(4096, 0);
  RandomGenerator rng;
  int attempt = 0;

  for (int si = SQ_A1; si <= SQ_H8; ++si) {
    const Square s = Square(si);
    const Bitboard mask = occupancy_mask(deltas, s);
    const int shift = 64 - popcount(mask);
    const int size = enumerate_subsets(deltas, s, mask, occupancy.data(), reference.data());
    const int s1 = MAGIC_ROTATIONS[rank_of(s)] & 63;
    const int s2 = (MAGIC_ROTATIONS[rank_of(s)] >> 6) & 63;
    for (;;) {
      Bitboard magic;
      do magic = rng.sparse_rand(s1, s2);
      while (BYTE_POPCOUNT[(mask * magic) >> 56] < 6);

      // A slot counts as empty unless it was written during this attempt,
      // which is the same as clearing the slice before every candidate.
      ++attempt;
      int i = 0;
      for (; i < size; ++i) {
        const unsigned idx = magic_index(occupancy[i], mask, magic, shift);
        if (attempt_of_slot[idx] != attempt) {
          attempt_of_slot[idx] = attempt;
          slice[idx] = reference[i];
        } else if (slice[idx] != reference[i]) {
          break;
        }
      }
      if (i == size) {
        magics[s] = magic;
        break;
      }
    }
  }
}

struct SliderTables {
  const int* deltas;
  Bitboard* table;
  const Bitboard* magics;
  Bitboard* masks;
  int* shifts;
  Bitboard** attacks;
};

// Masks, shifts and the attack slices for known magics. Slices follow each
// other in square order; slots no subset maps to stay zero.
void fill_slider_tables(const SliderTables& t) {
  std::vector<Bitboard> occupancy(4096), reference(4096);
  t.attacks[0] = t.table;
  for (int si = SQ_A1; si <= SQ_H8; ++si) {
    const Square s = Square(si);
    const Bitboard mask = occupancy_mask(t.deltas, s);
    t.masks[s] = mask;
    t.shifts[s] = 64 - popcount(mask);
    const int size = enumerate_subsets(t.deltas, s, mask, occupancy.data(), reference.data());
    if (s < SQ_H8) t.attacks[s + 1] = t.attacks[s] + size;

    Bitboard* slice = t.attacks[s];
    std::fill(slice, slice + size, Bitboard(0));
    for (int i = 0; i < size; ++i) {
      Bitboard& slot = slice[magic_index(occupancy[i], mask, t.magics[s], t.shifts[s])];
      assert(slot == 0 || slot == reference[i]);  // the magic places every subset
      slot = reference[i];
    }
  }
}

}  // namespace

void init_bitboards() {
  for (int i = 0; i < 256; ++i) BYTE_POPCOUNT[i] = std::uint8_t(std::popcount(unsigned(i)));
  for (int s = 0; s < 64; ++s) {
    SQUARE_MASK[s] = 1ULL << s;
    NOT_SQUARE_MASK[s] = ~SQUARE_MASK[s];
  }
  NOT_SQUARE_MASK[SQ_NONE] = ~0ULL;
  for (int i = 0; i < 8; ++i) {
    RANK_MASK[i] = 0xFFULL << (8 * i);
    FILE_MASK[i] = FILE_A_BB << i;
  }

  for (int f = 0; f < 8; ++f) {
    NEIGHBOUR_FILES[f] = (f > FILE_A ? FILE_MASK[f - 1] : 0) | (f < FILE_H ? FILE_MASK[f + 1] : 0);
    FILE_AND_NEIGHBOURS[f] = FILE_MASK[f] | NEIGHBOUR_FILES[f];
  }
  for (int r = 0; r < 8; ++r) {
    RANKS_AHEAD[WHITE][r] = RANKS_AHEAD[BLACK][r] = 0;
    for (int i = r + 1; i < 8; ++i) RANKS_AHEAD[WHITE][r] |= RANK_MASK[i];
    for (int i = r - 1; i >= 0; --i) RANKS_AHEAD[BLACK][r] |= RANK_MASK[i];
  }
  for (int c = WHITE; c <= BLACK; ++c)
    for (int s = 0; s < 64; ++s) {
      const Bitboard ahead = RANKS_AHEAD[c][rank_of(Square(s))];
      FILE_AHEAD[c][s] = ahead & FILE_MASK[file_of(Square(s))];
      PASSER_SPAN[c][s] = ahead & FILE_AND_NEIGHBOURS[file_of(Square(s))];
      PAWN_ATTACK_SPAN[c][s] = ahead & NEIGHBOUR_FILES[file_of(Square(s))];
    }

  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      const int fd = file_distance(Square(a), Square(b));
      const int rd = rank_distance(Square(a), Square(b));
      KING_DISTANCE[a][b] = fd > rd ? fd : rd;
    }

  // Step attacks; a target further than two king steps away wrapped round an edge.
  const int steps[16][9] = {{}, {7, 9}, {17, 15, 10, 6, -6, -10, -15, -17}, {}, {}, {}, {9, 7, -7, -9, 8, 1, -1, -8}};
  std::memset(STEP_ATTACKS, 0, sizeof(STEP_ATTACKS));
  for (int c = WHITE; c <= BLACK; ++c)
    for (PieceType pt : {PAWN, KNIGHT, KING})
      for (int s = 0; s < 64; ++s)
        for (int k = 0; steps[pt][k]; ++k) {
          const int to = c == WHITE ? s + steps[pt][k] : s - steps[pt][k];
          if (is_square(to) && KING_DISTANCE[s][to] <= 2)
            STEP_ATTACKS[make_piece(Color(c), pt)][s] |= SQUARE_MASK[to];
        }

  // The magics come from the table generated by search_rook_magics and
  // search_bishop_magics; searching them here would dominate start-up.
  fill_slider_tables({ROOK_DELTAS, ROOK_TABLE, ROOK_MAGICS, ROOK_MASKS, ROOK_SHIFTS, ROOK_ATTACKS});
  fill_slider_tables({BISHOP_DELTAS, BISHOP_TABLE, BISHOP_MAGICS, BISHOP_MASKS, BISHOP_SHIFTS, BISHOP_ATTACKS});

  for (int s = 0; s < 64; ++s) {
    EMPTY_BOARD_ATTACKS[BISHOP][s] = BISHOP_ATTACKS[s][0];
    EMPTY_BOARD_ATTACKS[ROOK][s] = ROOK_ATTACKS[s][0];
    EMPTY_BOARD_ATTACKS[QUEEN][s] = BISHOP_ATTACKS[s][0] | ROOK_ATTACKS[s][0];
  }

  std::memset(SQUARES_BETWEEN, 0, sizeof(SQUARES_BETWEEN));
  for (int s1 = 0; s1 < 64; ++s1)
    for (int s2 = 0; s2 < 64; ++s2)
      if (EMPTY_BOARD_ATTACKS[QUEEN][s1] & SQUARE_MASK[s2]) {
        const int step = (s2 - s1) / KING_DISTANCE[s1][s2];
        for (int s = s1 + step; s != s2; s += step) SQUARES_BETWEEN[s1][s2] |= SQUARE_MASK[s];
      }
}

void search_rook_magics(Bitboard magics[64]) { search_magics(ROOK_DELTAS, magics); }
void search_bishop_magics(Bitboard magics[64]) { search_magics(BISHOP_DELTAS, magics); }
