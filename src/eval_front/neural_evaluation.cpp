#include "eval_front/neural_evaluation.h"

#include <algorithm>
#include <cassert>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/scale.h"
#include "eval_front/thread_tables.h"
#include "nnue/nnue_evaluate.h"
#include "nnue/nnue_network.h"

namespace {

// Kept below the specialised endgames' sure wins, which must stay the larger.
constexpr Value NETWORK_VALUE_LIMIT = VALUE_SURE_WIN - 1;

// The loader bounds the network's value for factors up to its own limit.
static_assert(SCALE_MAX <= NNUE_MAX_VALUE_FACTOR, "a scale factor could take the network's value out of int");

}  // namespace

Value evaluate_neural(const Position& pos, ThreadTables& tables, Value& margin) {
  margin = 0;
  const MaterialInfo* mi = tables.eval.material_table.probe(pos);
  if (mi->has_evaluation_function()) return mi->evaluate(pos);

  const Value v = tables.accumulators ? network_value(pos, *tables.accumulators) : network_value(pos);
  const Value white_v = pos.side_to_move() == WHITE ? v : -v;
  const ScaleFactor sf = scale_factor_of(pos, *mi, white_v > 0 ? WHITE : BLACK);
  assert(sf >= SCALE_ZERO && sf <= SCALE_MAX);  // the loader keeps v * SCALE_MAX within int
  const Value scaled = std::clamp(v * sf / SCALE_NORMAL, -NETWORK_VALUE_LIMIT, NETWORK_VALUE_LIMIT);
  return scaled;
}
