// The static evaluation the search calls: the value of a position for the
// side to move by the evaluation in use (eval_front/evaluation_choice.h),
// the classical one (eval/evaluate.h) or the network's
// (eval_front/neural_evaluation.h), kept below every proven score, and the
// king-danger margin of the side to move that widens the search's pruning
// margins.
#pragma once

#include <algorithm>

#include "core/types.h"
#include "eval/evaluate.h"
#include "eval_front/evaluation_choice.h"
#include "eval_front/neural_evaluation.h"
#include "eval_front/thread_tables.h"

class Position;

// ---------------------------------------------------------------- functions

// Reads the position only; caches in `tables`, the initialised tables of
// the calling thread. margin = 0 when a specialised endgame evaluation
// applies, and always with the network.
//
// Inline so that the door costs the search no call of its own: each node
// calls the chosen evaluation directly.
//
// Below every proven score (tablebase results and mates): a bare king
// against a heap of pieces scored past the mate value (the sure-win bonus on
// top of the material), which the search printed as being mated and which
// failed every full window of a root line.
inline Value evaluate_position(const Position& pos, ThreadTables& tables, Value& margin) {
  constexpr Value LIMIT = VALUE_TB_WIN_IN_MAX_PLY - 1;
  const Value v = neural_evaluation_on() ? evaluate_neural(pos, tables, margin)
                                         : evaluate_generic<false>(pos, tables.eval, margin, nullptr);
  return std::clamp(v, -LIMIT, LIMIT);
}
