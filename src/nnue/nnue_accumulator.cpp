#include "nnue/nnue_accumulator.h"

#include <cassert>
#include <cstring>

#include "board/position.h"
#include "nnue/nnue_evaluate.h"
#include "nnue/nnue_kernels.h"

namespace {

NnueCacheSlot& slot_of(NnueAccumulatorCache& cache, const PositionState* s) {
  return cache.slots[unsigned(s->ply) & (NNUE_ACCUMULATOR_SLOTS - 1)];
}

// The state's key without its en-passant term: the pieces, the castling
// rights and the side to move. The null move changes the key in place by
// the side (and the en-passant square), not the pieces, so a slot holds a
// state whose key it has with either side to move: the null move's subtree
// then needs no update of its own.
Key slot_key(const PositionState* s) { return s->key ^ (s->ep_square != SQ_NONE ? ZOBRIST_EP[s->ep_square] : 0); }

bool holds(const NnueCacheSlot& slot, const PositionState* s, std::uint32_t network) {
  const Key difference = slot.key ^ slot_key(s);
  return (difference == 0 || difference == ZOBRIST_SIDE) && slot.network == network;
}

}  // namespace

void refresh_accumulator(const Position& pos, NnueAccumulator& acc) {
  const NnueNetwork& net = active_network();
  for (Color perspective : {WHITE, BLACK}) {
    std::int16_t* v = acc.values[perspective];
    std::memcpy(v, net.feature_biases, sizeof(net.feature_biases));
    for (Bitboard b = pos.pieces(); b;) {
      const Square s = pop_lsb(b);
      const std::int16_t* row = net.feature_weights[nnue_feature(perspective, pos.piece_on(s), s)];
      nnue_add_rows(v, v, &row, 1, nullptr, 0);
    }
  }
}

void update_accumulator(const NnueAccumulator& parent, NnueAccumulator& child, const DirtyPieces& dirty) {
  const NnueNetwork& net = active_network();
  for (Color perspective : {WHITE, BLACK}) {
    const std::int16_t* add[2];
    const std::int16_t* sub[2];
    int added = 0, removed = 0;
    for (int i = 0; i < dirty.count; ++i) {
      const Piece p = Piece(dirty.piece[i]);
      const Square from = Square(dirty.from[i]), to = Square(dirty.to[i]);
      if (from != SQ_NONE) sub[removed++] = net.feature_weights[nnue_feature(perspective, p, from)];
      if (to != SQ_NONE) add[added++] = net.feature_weights[nnue_feature(perspective, p, to)];
    }
    assert(added <= 2 && removed <= 2);
    nnue_add_rows(parent.values[perspective], child.values[perspective], add, added, sub, removed);
  }
}

const NnueAccumulator& current_accumulator(const Position& pos, NnueAccumulatorCache& cache) {
  const std::uint32_t network = active_network_id();
  const PositionState* s = pos.state();
  NnueCacheSlot* slot = &slot_of(cache, s);
  if (holds(*slot, s, network)) return slot->accumulator;

  // Back along the line to the nearest state the cache holds.
  const PositionState* line[NNUE_MAX_UPDATE_STEPS];
  int steps = 0;
  while (!holds(*slot, s, network)) {
    if (steps == NNUE_MAX_UPDATE_STEPS || !s->previous) {
      NnueCacheSlot& own = slot_of(cache, pos.state());
      refresh_accumulator(pos, own.accumulator);
      own.key = slot_key(pos.state());
      own.network = network;
      return own.accumulator;
    }
    line[steps++] = s;
    s = s->previous;
    slot = &slot_of(cache, s);
  }
  // Forward again, each state's sums from its parent's and its changes.
  while (steps > 0) {
    const PositionState* child = line[--steps];
    NnueCacheSlot& next = slot_of(cache, child);
    update_accumulator(slot->accumulator, next.accumulator, child->dirty);
    next.key = slot_key(child);
    next.network = network;
    slot = &next;
  }
  return slot->accumulator;
}
