// One record per ply of the search stack, and the node kinds.
#pragma once

#include "core/types.h"

struct SplitPoint;

// ---------------------------------------------------------------- constants

// A node at ply p uses frame p and writes frames p + 1 and p + 2; the
// deepest node that still runs is at ply MAX_SEARCH_PLY + 1 (it returns at
// once, after clearing its two successors), so the stack needs frames
// 0 .. MAX_SEARCH_PLY + 3.
constexpr int SEARCH_STACK_SIZE = MAX_SEARCH_PLY + 4;

// ---------------------------------------------------------------- types

enum NodeType : int { ROOT_NODE = 0, PV_NODE = 1, NON_PV_NODE = 2 };

struct SearchFrame {
  SplitPoint* split_point;  // set in a slave's copy of a split node's frame
  int ply;                  // the root's frame has ply 1
  Move current_move;        // MOVE_NULL while the null move is searched
  Move excluded_move;       // singular-extension and easy-move test searches
  Move best_move;           // also the threat the parent reads after a null move
  Move killers[2];          // most recent first
  Depth reduction;          // of the move being searched
  Value static_eval;        // VALUE_NONE when in check
  Value eval_margin;
  int skip_null_move;
};
