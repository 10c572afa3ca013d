// Internal view of one classical evaluation for the trace and the tests:
// the packed total before scaling, the blending inputs and both margins.
// Not for the search, which calls evaluate_position
// (eval_front/evaluate_position.h).
#pragma once

#include "core/types.h"
#include "eval/evaluate.h"
#include "eval/scale.h"

class Position;
struct EvalCaches;

// ---------------------------------------------------------------- types

struct EvalBreakdown {
  bool specialised = false;   // a specialised endgame function gave the value
  Score total = SCORE_ZERO;   // White's point of view, before scaling
  ScaleFactor scale_factor = SCALE_NORMAL;
  int phase = 0;
  Value blended = VALUE_ZERO;      // White's point of view, before rounding to a multiple of 8
  Value white_value = VALUE_ZERO;  // blended and rounded, White's point of view
  Value margins[2] = {0, 0};
};

// ---------------------------------------------------------------- functions

inline Value evaluate_with_breakdown(const Position& pos, EvalCaches& caches, Value& margin, EvalBreakdown& out) {
  return evaluate_generic<false>(pos, caches, margin, &out);
}
