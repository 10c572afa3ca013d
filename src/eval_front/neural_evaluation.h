// The evaluation with the network: what the network borrows from the
// classical side (the specialised endgame functions and the endgame scale
// factor) applied to the network's own value (nnue/nnue_evaluate.h).
#pragma once

#include "core/types.h"

class Position;
struct ThreadTables;

// ---------------------------------------------------------------- functions

// The specialised endgame functions keep their values; otherwise the
// network's value times the material's scale factor for the side it
// favours, kept below VALUE_SURE_WIN. margin = 0. Caches in `tables`, the
// initialised tables of the calling thread; without accumulators the
// network's sums are computed from the board.
Value evaluate_neural(const Position& pos, ThreadTables& tables, Value& margin);
