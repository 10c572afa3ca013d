// Internal view of one evaluation for the trace and the tests: the packed
// total before scaling, the blending inputs and both margins. Not for the
// search, which calls evaluate_position.
#pragma once

#include "core/types.h"
#include "eval/scale.h"

class Position;
struct EvalCaches;
class MaterialInfo;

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

// The one evaluation routine. TRACE also records every term into the trace
// (eval/trace.h); out, when not null, receives the breakdown. Both
// instantiations compute the same value.
template <bool TRACE>
Value evaluate_generic(const Position& pos, EvalCaches& caches, Value& margin, EvalBreakdown* out);

// The factor for the endgame half of the side `strong` (the side the
// evaluation favours): the material's scale factor, and the damping of
// opposite-coloured bishops.
ScaleFactor scale_factor_of(const Position& pos, const MaterialInfo& mi, Color strong);

inline Value evaluate_with_breakdown(const Position& pos, EvalCaches& caches, Value& margin, EvalBreakdown& out) {
  return evaluate_generic<false>(pos, caches, margin, &out);
}
