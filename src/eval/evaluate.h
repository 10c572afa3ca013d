// The static evaluation: the value of a position for the side to move,
// blended from packed middlegame/endgame terms by the game phase, plus the
// king-danger margin of the side to move that widens the search's pruning
// margins.
#pragma once

#include "core/types.h"

class Position;
struct ThreadTables;

// ---------------------------------------------------------------- functions

// Reads the position only; caches in `tables`, the initialised tables of
// the calling thread. margin = 0 when a specialised endgame evaluation
// applies.
Value evaluate_position(const Position& pos, ThreadTables& tables, Value& margin);
