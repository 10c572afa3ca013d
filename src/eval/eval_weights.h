// Process-wide evaluation weights derived from the evaluation settings: the
// five weighted terms and the two king-danger curves. Written only by
// set_evaluation_weights (at the start of a search and before "eval"); the
// evaluation only reads them.
#pragma once

#include "core/types.h"

// ---------------------------------------------------------------- constants

enum WeightSlot : int {
  WEIGHT_MOBILITY = 0,
  WEIGHT_PASSED_PAWNS = 1,
  WEIGHT_SPACE = 2,
  WEIGHT_KING_DANGER_WHITE = 3,
  WEIGHT_KING_DANGER_BLACK = 4
};

constexpr int KING_DANGER_UNITS = 100;

// Fixed factors that the option percentages scale.
constexpr Score WEIGHT_FACTOR_MOBILITY = pack_score(252, 344);
constexpr Score WEIGHT_FACTOR_PASSED_PAWNS = pack_score(216, 266);
constexpr Score WEIGHT_FACTOR_SPACE = pack_score(46, 0);
constexpr Score WEIGHT_FACTOR_COWARDICE = pack_score(247, 0);
constexpr Score WEIGHT_FACTOR_AGGRESSIVENESS = pack_score(259, 0);

// ---------------------------------------------------------------- types

// The option values the weights are built from, in percent (analyse mode as a flag).
struct EvalOptionValues {
  int mobility_mg = 100;
  int mobility_eg = 100;
  int passed_pawns_mg = 100;
  int passed_pawns_eg = 100;
  int space = 100;
  int cowardice = 100;
  int aggressiveness = 100;
  bool analyse_mode = false;
};

// ---------------------------------------------------------------- tables

extern Score EVAL_WEIGHTS[5];
// [king colour][attack units]; only the midgame half is non-zero.
extern Score KING_DANGER_CURVE[2][KING_DANGER_UNITS];

// ---------------------------------------------------------------- functions

// Rewrites EVAL_WEIGHTS and KING_DANGER_CURVE for an engine playing `us`.
void set_evaluation_weights(Color us, const EvalOptionValues& values);
// The unweighted curve: 0.4 i^2, growing by at most 30 a step, capped at 1280.
int king_danger_base(int units);
