// The classical static evaluation: the value of a position for the side to
// move, blended from packed middlegame/endgame terms by the game phase, plus
// the king-danger margin of the side to move that widens the search's
// pruning margins. The search reaches it through the evaluation front
// (eval_front/evaluate_position.h), which keeps it below the proven scores.
#pragma once

#include "core/types.h"
#include "eval/scale.h"

class Position;
class MaterialInfo;
struct EvalBreakdown;
struct EvalCaches;

// ---------------------------------------------------------------- functions

// The one evaluation routine. Reads the position only; caches in `caches`,
// the initialised caches of the calling thread. margin = 0 when a
// specialised endgame evaluation applies. TRACE also records every term
// into the trace (eval/trace.h); out, when not null, receives the breakdown
// (eval/evaluate_detail.h). Both instantiations compute the same value.
template <bool TRACE>
Value evaluate_generic(const Position& pos, EvalCaches& caches, Value& margin, EvalBreakdown* out);

// The factor for the endgame half of the side `strong` (the side the
// evaluation favours): the material's scale factor, and the damping of
// opposite-coloured bishops. The network's evaluation scales by it too.
ScaleFactor scale_factor_of(const Position& pos, const MaterialInfo& mi, Color strong);
