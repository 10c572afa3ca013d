// The moves of the root with their scores and principal variations.
#pragma once

#include <vector>

#include "core/types.h"

class Position;
struct ThreadTables;

struct RootMove {
  Value score = -VALUE_INFINITE;
  Value prev_score = -VALUE_INFINITE;
  std::vector<Move> pv;  // starts with the move itself, ends with MOVE_NONE
  bool searched = false;  // has a score from the current iteration
  // The score of the move's last search that gave it one (a move that does
  // not raise alpha gets none), and that iteration's depth (0: none yet):
  // what its line shows until this iteration's score arrives.
  Value last_score = -VALUE_INFINITE;
  int last_depth = 0;
  // The tables' score of the move when they ranked the root, else
  // VALUE_NONE: what its line prints unless the search proves a mate.
  Value tb_score = VALUE_NONE;
};

using RootMoves = std::vector<RootMove>;

// The root moves of a search: the legal moves of pos in generation order,
// each with the score -VALUE_INFINITE, kept only when search_moves names it;
// a search_moves list that names no legal move (an empty one among them)
// keeps them all, since a search of no move would answer as if the side to
// move were mated or stalemated.
RootMoves build_root_moves(const Position& pos, const std::vector<Move>& search_moves);

// After a root search at `depth`: the moves it gave a score keep it as
// their last searched score.
void note_searched_scores(RootMoves& moves, int depth);

// Stable insertion sort of moves[first, last) by score, highest first.
void sort_root_moves(RootMoves& moves, int first, int last);

// The root move whose first move is `m`, searched from `first` on, or null.
RootMove* find_root_move(RootMoves& moves, Move m, int first = 0);

// The line of the root move read back from the table's moves, as far as
// they are legal and the game goes on; pos is unchanged afterwards.
void pv_from_table(RootMove& r, Position& pos);
// Stores the line's moves as the table moves of its positions (where the
// table has another), so the next iteration searches it first; evaluations
// cache in `tables`.
void pv_into_table(const RootMove& r, Position& pos, ThreadTables& tables);
