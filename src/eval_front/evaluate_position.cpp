#include "eval_front/evaluate_position.h"

#include <algorithm>

#include "eval/evaluate.h"
#include "eval_front/evaluation_choice.h"
#include "eval_front/neural_evaluation.h"
#include "eval_front/thread_tables.h"

// Below every proven score (tablebase results and mates): a bare king
// against a heap of pieces scored past the mate value (the sure-win bonus on
// top of the material), which the search printed as being mated and which
// failed every full window of a root line.
Value evaluate_position(const Position& pos, ThreadTables& tables, Value& margin) {
  constexpr Value LIMIT = VALUE_TB_WIN_IN_MAX_PLY - 1;
  const Value v = neural_evaluation_on() ? evaluate_neural(pos, tables, margin)
                                         : evaluate_generic<false>(pos, tables.eval, margin, nullptr);
  return std::clamp(v, -LIMIT, LIMIT);
}
