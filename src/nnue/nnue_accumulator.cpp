#include "nnue/nnue_accumulator.h"

#include <cassert>
#include <cstring>

#include "board/position.h"
#include "nnue/nnue_evaluate.h"

namespace {

int slot_index(const PositionState* s) { return int(unsigned(s->ply) & (NNUE_ACCUMULATOR_SLOTS - 1)); }

// The state's key without its en-passant term: the pieces, the castling
// rights and the side to move. The null move changes the key in place by
// the side (and the en-passant square), not the pieces, so a slot holds a
// state whose key it has with either side to move: the null move's subtree
// then needs no update of its own.
Key slot_key(const PositionState* s) { return s->key ^ (s->ep_square != SQ_NONE ? ZOBRIST_EP[s->ep_square] : 0); }

bool holds_position(const NnueCacheSlot& slot, const PositionState* s, std::uint32_t network) {
  const Key difference = slot.key ^ slot_key(s);
  return (difference == 0 || difference == ZOBRIST_SIDE) && slot.network == network;
}

// The slot of `s`, claimed for it (its perspectives dropped) if it held
// another position.
NnueCacheSlot& claim(NnueAccumulatorCache& cache, const PositionState* s, std::uint32_t network) {
  NnueCacheSlot& slot = cache.slots[slot_index(s)];
  if (!holds_position(slot, s, network)) slot = {slot_key(s), network, 0};
  return slot;
}

std::int16_t* sums_of(NnueAccumulatorCache& cache, const PositionState* s, Color perspective) {
  return cache.sums.data() + (std::size_t(slot_index(s)) * 2 + perspective) * cache.width;
}

// Whether the move into `s` took the perspective's own king to where it
// reads the board otherwise.
bool changes_view(const NnueNetwork& net, const DirtyPieces& dirty, Color perspective) {
  if (net.king_buckets == 1 && !net.mirrored) return false;  // one view only
  const Piece king = make_piece(perspective, KING);
  for (int i = 0; i < dirty.count; ++i)
    if (Piece(dirty.piece[i]) == king)
      return nnue_view(net, perspective, Square(dirty.from[i])) != nnue_view(net, perspective, Square(dirty.to[i]));
  return false;
}

void refresh_perspective(const Position& pos, Color perspective, std::int16_t* out, const NnueNetwork& net,
                         const NnueKernels& k) {
  const NnueView view = nnue_view(net, perspective, pos.king_square(perspective));
  const std::int16_t* rows[NNUE_MAX_PIECES];
  int count = 0;
  for (Bitboard b = pos.pieces(); b;) {
    const Square s = pop_lsb(b);
    rows[count++] = net.row(nnue_feature(view, perspective, pos.piece_on(s), s));
  }
  k.apply_rows(net.feature_biases.data(), out, rows, count, nullptr, 0);
}

// A refresh from the perspective's last sums in the same view: the rows of
// the pieces gone since taken off, of the pieces come added.
void refresh_from_view(const Position& pos, Color perspective, std::int16_t* out, NnueAccumulatorCache& cache,
                       const NnueNetwork& net, const NnueKernels& k, std::uint32_t network) {
  const NnueView view = nnue_view(net, perspective, pos.king_square(perspective));
  const int index = perspective * cache.views + view.offset / NNUE_INPUTS * 2 + ((view.flip & 7) ? 1 : 0);
  NnueViewBoards& boards = cache.view_boards[std::size_t(index)];
  std::int16_t* sums = cache.view_sums.data() + std::size_t(index) * cache.width;
  if (boards.network != network) {
    boards = {};
    boards.network = network;
    std::memcpy(sums, net.feature_biases.data(), sizeof(std::int16_t) * cache.width);
  }
  const std::int16_t* add[2 * NNUE_MAX_PIECES];
  const std::int16_t* sub[2 * NNUE_MAX_PIECES];
  int added = 0, removed = 0;
  for (Color c : {WHITE, BLACK}) {
    for (PieceType kind = PAWN; kind <= KING; kind = PieceType(kind + 1)) {
      const Bitboard now = pos.pieces(kind, c), before = boards.pieces[c][kind];
      const Piece p = make_piece(c, kind);
      for (Bitboard b = before & ~now; b;) {
        const Square s = pop_lsb(b);
        sub[removed++] = net.row(nnue_feature(view, perspective, p, s));
      }
      for (Bitboard b = now & ~before; b;) {
        const Square s = pop_lsb(b);
        add[added++] = net.row(nnue_feature(view, perspective, p, s));
      }
      boards.pieces[c][kind] = now;
    }
  }
  k.apply_rows(sums, sums, add, added, sub, removed);
  std::memcpy(out, sums, sizeof(std::int16_t) * cache.width);
}

void update_perspective(const std::int16_t* parent, std::int16_t* child, const DirtyPieces& dirty,
                        Color perspective, const NnueView& view, const NnueNetwork& net, const NnueKernels& k) {
  const std::int16_t* add[2];
  const std::int16_t* sub[2];
  int added = 0, removed = 0;
  for (int i = 0; i < dirty.count; ++i) {
    const Piece p = Piece(dirty.piece[i]);
    const Square from = Square(dirty.from[i]), to = Square(dirty.to[i]);
    if (from != SQ_NONE) sub[removed++] = net.row(nnue_feature(view, perspective, p, from));
    if (to != SQ_NONE) add[added++] = net.row(nnue_feature(view, perspective, p, to));
  }
  assert(added <= 2 && removed <= 2);
  k.add_rows(parent, child, add, added, sub, removed);
}

// One perspective of pos's sums into its (claimed) slot: from the nearest
// state back along the line whose slot has it, with no change of view on
// the way, or from the board.
void bring_up_to_date(const Position& pos, Color perspective, NnueAccumulatorCache& cache, const NnueNetwork& net,
                      const NnueKernels& k, std::uint32_t network) {
  const std::uint8_t bit = std::uint8_t(1 << perspective);
  const PositionState* line[NNUE_MAX_UPDATE_STEPS];
  int steps = 0;
  const PositionState* s = pos.state();
  for (;;) {
    if (steps == NNUE_MAX_UPDATE_STEPS || !s->previous || changes_view(net, s->dirty, perspective)) {
      refresh_from_view(pos, perspective, sums_of(cache, pos.state(), perspective), cache, net, k, network);
      cache.slots[slot_index(pos.state())].perspectives |= bit;
      return;
    }
    line[steps++] = s;
    s = s->previous;
    const NnueCacheSlot& slot = cache.slots[slot_index(s)];
    if (holds_position(slot, s, network) && (slot.perspectives & bit)) break;
  }
  // Forward again, each state's sums from its parent's and its changes.
  const NnueView view = nnue_view(net, perspective, pos.king_square(perspective));
  while (steps > 0) {
    const PositionState* child = line[--steps];
    update_perspective(sums_of(cache, s, perspective), sums_of(cache, child, perspective), child->dirty,
                       perspective, view, net, k);
    claim(cache, child, network).perspectives |= bit;
    s = child;
  }
}

}  // namespace

void refresh_accumulator(const Position& pos, std::int16_t* sums, const NnueNetwork& net, const NnueKernels& k) {
  for (Color perspective : {WHITE, BLACK}) refresh_perspective(pos, perspective, sums + perspective * net.hidden, net, k);
}

void refresh_accumulator(const Position& pos, std::int16_t* sums) {
  const NnueNetwork& net = active_network();
  refresh_accumulator(pos, sums, net, nnue_kernels(net.hidden, net.activation));
}

const std::int16_t* current_accumulator(const Position& pos, NnueAccumulatorCache& cache, const NnueNetwork& net,
                                        const NnueKernels& k, std::uint32_t network) {
  if (cache.width != net.hidden || cache.views != 2 * net.king_buckets) {
    // Another shape came into use: storage for it, and nothing counts.
    cache.width = net.hidden;
    cache.views = 2 * net.king_buckets;
    cache.sums.assign(std::size_t(NNUE_ACCUMULATOR_SLOTS) * 2 * net.hidden, 0);
    cache.view_sums.assign(std::size_t(2) * cache.views * net.hidden, 0);
    cache.view_boards.assign(std::size_t(2) * cache.views, NnueViewBoards{});
    for (NnueCacheSlot& slot : cache.slots) slot.network = 0;
  }
  const PositionState* s = pos.state();
  NnueCacheSlot& slot = claim(cache, s, network);
  if (slot.perspectives == 3) return sums_of(cache, s, WHITE);
  // Most often the parent has both perspectives: one step for both.
  const PositionState* parent = s->previous;
  if (slot.perspectives == 0 && parent && cache.slots[slot_index(parent)].perspectives == 3 &&
      holds_position(cache.slots[slot_index(parent)], parent, network) && !changes_view(net, s->dirty, WHITE) &&
      !changes_view(net, s->dirty, BLACK)) {
    for (Color perspective : {WHITE, BLACK})
      update_perspective(sums_of(cache, parent, perspective), sums_of(cache, s, perspective), s->dirty, perspective,
                         nnue_view(net, perspective, pos.king_square(perspective)), net, k);
    slot.perspectives = 3;
  } else {
    for (Color perspective : {WHITE, BLACK})
      if (!(slot.perspectives & (1 << perspective))) bring_up_to_date(pos, perspective, cache, net, k, network);
  }
  return sums_of(cache, s, WHITE);
}

const std::int16_t* current_accumulator(const Position& pos, NnueAccumulatorCache& cache) {
  const NnueNetwork& net = active_network();
  return current_accumulator(pos, cache, net, nnue_kernels(net.hidden, net.activation), active_network_id());
}
