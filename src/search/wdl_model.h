// Win, draw and loss chances of a search score, in per mille, from a
// logistic model fitted on the engine's own games (tools/network/fit_wdl.py;
// doc/win-draw-loss.md says when and how to refit it).
#pragma once

#include <optional>

#include "core/types.h"

class Position;

// ---------------------------------------------------------------- types

// The model of one evaluation: in engine units and from the side to move's
// view, with x = material (both sides, pawn 1 to queen 9, within 17..78) / 58,
// a(x) = a[0] + a[1] x + a[2] x^2 + a[3] x^3 and b(x) alike,
// win = 1 / (1 + exp(-(v - a) / b)) and loss the same for -v.
struct WdlFit {
  double a[4];
  double b[4];
};

struct Wdl {
  int win, draw, loss;  // per mille, summing to 1000
};

// What the scores of one search are turned into WDL with.
struct WdlView {
  const WdlFit* fit = nullptr;
  int material = 0;
  // Known for the root: 1 won, 0 drawn, -1 lost (the tablebases' verdict
  // under the fifty-move rule setting, or mate and stalemate at the root).
  std::optional<int> root_outcome;
};

// ---------------------------------------------------------------- constants

extern const WdlFit CLASSICAL_WDL_FIT;
extern const WdlFit NEURAL_WDL_FIT;  // the built-in network's; also used for a network file

// ---------------------------------------------------------------- functions

// Material of pos as the model counts it.
int wdl_material(const Position& pos);

// The model's chances for v (not a mate or tablebase score) at `material`.
Wdl model_wdl(Value v, int material, const WdlFit& fit);

// The chances a search score stands for: a known root outcome decides; a mate
// or tablebase win is 1000 0 0 and the loss 0 0 1000; anything else is the
// model's.
Wdl score_wdl(Value v, const WdlView& view);
