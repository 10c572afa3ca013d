// The alpha-beta search below the root, the quiescence search, and the
// drivers above them.
#pragma once

#include "core/types.h"
#include "search/search_frame.h"

class Position;
struct SplitPoint;
struct SearchThread;
struct SearchState;

// Searches `pos` with the node kind NT; SP selects the move loop shared
// through the frame's split point.
template <NodeType NT, bool SP>
Value search(Position& pos, SearchFrame* f, Value alpha, Value beta, Depth depth);

template <NodeType NT>
Value qsearch(Position& pos, SearchFrame* f, Value alpha, Value beta, Depth depth);

// Move relations for the null-move threat rules.
bool moves_related(const Position& pos, Move m1, Move m2);
bool answers_threat(const Position& pos, Move m, Move threat);

// A thread's work at a split point: private copies of position and frames,
// then the split-point move loop of the node's kind. `own_split_point` is
// the split point the thread waits at as master, if any.
void work_at_split_point(SearchThread& thread, SplitPoint& sp, const SplitPoint* own_split_point);

// Runs depth 1, 2, ... on the record's root until the search ends;
// afterwards its first root move holds the move to play.
void iterative_deepening(SearchState& s);

// What the main search thread runs for every "go".
void think();

void init_search();
