// The moves of the root with their scores and principal variations.
#pragma once

#include <vector>

#include "core/types.h"

class Position;

struct RootMove {
  Value score = -VALUE_INFINITE;
  Value prev_score = -VALUE_INFINITE;
  std::vector<Move> pv;  // starts with the move itself, ends with MOVE_NONE
  bool searched = false;  // has a score from the current iteration
};

extern std::vector<RootMove> root_moves;

// Stable insertion sort of root_moves[first, last) by score, highest first.
void sort_root_moves(int first, int last);

// The root move whose first move is `m`, searched from `first` on, or null.
RootMove* find_root_move(Move m, int first = 0);

void pv_from_table(RootMove& r, Position& pos);
void pv_into_table(const RootMove& r, Position& pos);
