// The network's first layer kept up to date move by move: one accumulator
// per position of a search line, holding both perspectives' 256 sums.
// make_move writes the child's from the parent's and the at most four
// features the move changes; unmake_move steps back; the null move changes
// no feature (the perspectives are by colour, the side to move only orders
// them at the output), so it leaves the accumulator alone.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "nnue/nnue_network.h"

class Position;

// ---------------------------------------------------------------- constants

// Entries of a thread's accumulator stack: the search lines of the thread's
// nested split points follow one another in it, each deeper than the last,
// so twice the deepest line with room to spare is enough.
constexpr int NNUE_ACCUMULATOR_STACK = 2 * (MAX_SEARCH_PLY + 16);

// ---------------------------------------------------------------- types

struct NnueAccumulator {
  alignas(64) std::int16_t values[2][NNUE_HIDDEN];  // [perspective]
};

// The features a move changes: pieces put on and taken off squares.
struct FeatureChanges {
  int added = 0, removed = 0;
  Piece added_piece[2];
  Square added_square[2];
  Piece removed_piece[2];
  Square removed_square[2];
};

// ---------------------------------------------------------------- functions

inline int nnue_feature(Color perspective, Piece p, Square s) {
  const int theirs = color_of(p) == perspective ? 0 : 1;
  const int square = perspective == WHITE ? int(s) : int(s) ^ 56;
  return theirs * 384 + (kind_of(p) - 1) * 64 + square;
}

// Both perspectives from the pieces on the board, with the active network.
void refresh_accumulator(const Position& pos, NnueAccumulator& acc);

// child = parent with the changes applied, with the active network.
void update_accumulator(const NnueAccumulator& parent, NnueAccumulator& child, const FeatureChanges& changes);
