// The move a shared-table search plays: a vote over the last iteration each
// thread completed, where deeper searches and higher scores weigh more.
#pragma once

#include <vector>

#include "core/types.h"

struct SearchState;

struct Ballot {
  Move move = MOVE_NONE;
  int depth = 0;  // the thread's last completed iteration; 0 = none, no vote
  Value score = VALUE_NONE;
};

// The index of the ballot to play: among those naming the move with the
// largest sum of weights depth * (score - lowest score + 10), the deepest
// (the earliest of equals). Ballot 0 (the main thread's) when no ballot has
// a depth.
int winning_ballot(const std::vector<Ballot>& ballots);

// After a shared-table search: puts the move to play first in the root
// moves of `s`, with the line and score of the thread it comes from, and
// prints that line when it is not the main thread's. The main thread's
// move stays with several lines shown, a skill handicap or a mate score,
// and while the vote is switched off (as measured, see the .cpp).
void choose_shared_table_move(SearchState& s);
