// The static evaluation the search calls: the value of a position for the
// side to move by the evaluation in use (eval_front/evaluation_choice.h),
// the classical one (eval/evaluate.h) or the network's
// (eval_front/neural_evaluation.h), kept below every proven score, and the
// king-danger margin of the side to move that widens the search's pruning
// margins.
#pragma once

#include "core/types.h"

class Position;
struct ThreadTables;

// ---------------------------------------------------------------- functions

// Reads the position only; caches in `tables`, the initialised tables of
// the calling thread. margin = 0 when a specialised endgame evaluation
// applies, and always with the network.
Value evaluate_position(const Position& pos, ThreadTables& tables, Value& margin);
