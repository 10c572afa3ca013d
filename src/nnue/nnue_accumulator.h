// The network's first layer, both perspectives' H sums of a position, and
// the per-thread cache that keeps them up to date lazily. make_move only
// records which pieces changed (DirtyPieces in the board's state); when the
// evaluation needs a position's sums it walks back along the states to the
// nearest one whose sums the cache holds and applies the recorded changes
// from there, so a node cut off before it evaluates costs nothing. Each
// perspective walks on its own: a move of its own king into another king
// bucket (or across the mirror line) changes every one of its features, so
// that perspective alone is refreshed from the board, and the other keeps
// updating. The null move changes no feature (the perspectives are by
// colour; the side to move only orders them at the output).
//
// A position's sums are 2 * H int16 values, White's perspective first.
#pragma once

#include <cstdint>
#include <vector>

#include "core/types.h"
#include "nnue/nnue_kernels.h"
#include "nnue/nnue_network.h"

class Position;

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

// A slot holds the sums of the position with this key (without its
// en-passant term; either side to move) under the network of this identity
// (0: none yet), for the perspectives whose bit (1 << colour) is set. The
// key stands for the pieces: two states with one key have the same pieces,
// whatever line led to them.
struct NnueCacheSlot {
  Key key;
  std::uint32_t network;
  std::uint8_t perspectives;
};

// The last sums a perspective had in one of its views (king bucket and
// mirror side), with the pieces they were of: a refresh in that view starts
// from them and applies the difference in pieces, a few rows where the
// board has about 32.
struct NnueViewBoards {
  Bitboard pieces[2][KING + 1];  // [colour][kind]
  std::uint32_t network;  // 0: none
};

// One search thread's cache (ThreadTables::accumulators). Its slots start
// zeroed and never need clearing: a slot counts only for its key and
// network. The sums' storage is sized for the shape of the network in use
// when it changes (between searches).
struct NnueAccumulatorCache {
  NnueCacheSlot slots[NNUE_ACCUMULATOR_SLOTS];
  NnueWeights sums;  // [slot][2][width]
  int width = 0;
  int views = 0;  // per perspective: 2 per king bucket (mirrored or not)
  NnueWeights view_sums;  // [perspective][view][width]
  std::vector<NnueViewBoards> view_boards;  // [perspective][view]
};

// How one perspective reads the board: its features' offset (the king
// bucket's) and the square's xor (vertical for Black, left-right too when
// its king stands on files e-h of a mirrored network).
struct NnueView {
  int offset;
  int flip;
  bool operator==(const NnueView&) const = default;
};

// ---------------------------------------------------------------- functions

inline NnueView nnue_view(const NnueNetwork& net, Color perspective, Square own_king) {
  const int vertical = perspective == WHITE ? 0 : 56;
  const int seen = int(own_king) ^ vertical;
  const int mirror = net.mirrored && (seen & 7) >= 4 ? 7 : 0;
  return {net.king_bucket[seen] * NNUE_INPUTS, vertical ^ mirror};
}

inline int nnue_feature(const NnueView& view, Color perspective, Piece p, Square s) {
  const int theirs = color_of(p) == perspective ? 0 : 1;
  return view.offset + theirs * 384 + (kind_of(p) - 1) * 64 + (int(s) ^ view.flip);
}

// Both perspectives from the pieces on the board (2 * H values).
void refresh_accumulator(const Position& pos, std::int16_t* sums, const NnueNetwork& net, const NnueKernels& k);
// The same with the network in use.
void refresh_accumulator(const Position& pos, std::int16_t* sums);

// The sums of pos, from the cache or brought up to date in it.
const std::int16_t* current_accumulator(const Position& pos, NnueAccumulatorCache& cache, const NnueNetwork& net,
                                        const NnueKernels& k, std::uint32_t network_id);
// The same with the network in use.
const std::int16_t* current_accumulator(const Position& pos, NnueAccumulatorCache& cache);
