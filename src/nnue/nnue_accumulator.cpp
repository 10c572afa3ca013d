#include "nnue/nnue_accumulator.h"

#include <cstring>

#include "board/position.h"
#include "nnue/nnue_evaluate.h"
#include "nnue/nnue_kernels.h"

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

void update_accumulator(const NnueAccumulator& parent, NnueAccumulator& child, const FeatureChanges& changes) {
  const NnueNetwork& net = active_network();
  for (Color perspective : {WHITE, BLACK}) {
    const std::int16_t* add[2];
    const std::int16_t* sub[2];
    for (int i = 0; i < changes.added; ++i)
      add[i] = net.feature_weights[nnue_feature(perspective, changes.added_piece[i], changes.added_square[i])];
    for (int i = 0; i < changes.removed; ++i)
      sub[i] = net.feature_weights[nnue_feature(perspective, changes.removed_piece[i], changes.removed_square[i])];
    nnue_add_rows(parent.values[perspective], child.values[perspective], add, changes.added, sub, changes.removed);
  }
}
