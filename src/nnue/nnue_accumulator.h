// The network's first layer, both perspectives' 256 sums of a position, and
// the per-thread cache that keeps them up to date lazily. make_move only
// records which pieces changed (DirtyPieces in the board's state); when the
// evaluation needs a position's sums it walks back along the states to the
// nearest one whose sums the cache holds and applies the recorded changes
// from there, so a node cut off before it evaluates costs nothing. The null
// move changes no feature (the perspectives are by colour; the side to move
// only orders them at the output).
#pragma once

#include <cstdint>

#include "core/types.h"
#include "nnue/nnue_network.h"

class Position;
struct PositionState;
struct DirtyPieces;

// ---------------------------------------------------------------- constants

// Cache slots, by a state's ply modulo the count: more than the longest
// search line, so that a line's states never share a slot.
constexpr int NNUE_ACCUMULATOR_SLOTS = 256;
static_assert(NNUE_ACCUMULATOR_SLOTS > MAX_SEARCH_PLY + 32 &&
              (NNUE_ACCUMULATOR_SLOTS & (NNUE_ACCUMULATOR_SLOTS - 1)) == 0);
// Beyond this many states back to a cached one, a refresh from the board
// (about 32 rows a perspective) is the cheaper way.
constexpr int NNUE_MAX_UPDATE_STEPS = 12;

// ---------------------------------------------------------------- types

struct NnueAccumulator {
  alignas(64) std::int16_t values[2][NNUE_HIDDEN];  // [perspective]
};

// A slot holds the sums of the position with this key (without its
// en-passant term; either side to move) under the network of this identity
// (0: none yet). The key stands for the pieces: two states with one key
// have the same pieces, whatever line led to them.
struct NnueCacheSlot {
  NnueAccumulator accumulator;
  Key key;
  std::uint32_t network;
};

// One search thread's cache (ThreadTables::accumulators). Zeroed when made;
// never needs clearing: a slot counts only for its key and network.
struct NnueAccumulatorCache {
  NnueCacheSlot slots[NNUE_ACCUMULATOR_SLOTS];
};

// ---------------------------------------------------------------- functions

inline int nnue_feature(Color perspective, Piece p, Square s) {
  const int theirs = color_of(p) == perspective ? 0 : 1;
  const int square = perspective == WHITE ? int(s) : int(s) ^ 56;
  return theirs * 384 + (kind_of(p) - 1) * 64 + square;
}

// Both perspectives from the pieces on the board, with the active network.
void refresh_accumulator(const Position& pos, NnueAccumulator& acc);

// child = parent with the recorded changes applied, with the active network.
void update_accumulator(const NnueAccumulator& parent, NnueAccumulator& child, const DirtyPieces& dirty);

// The sums of pos, from the cache or brought up to date in it.
const NnueAccumulator& current_accumulator(const Position& pos, NnueAccumulatorCache& cache);
