// Syzygy endgame tablebases, probed through the Fathom library: opening the
// tables, the win/draw/loss probe of the search, and the root filter that
// keeps only the moves holding the best result.
//
// The library opens each table lazily on its first probe, without locks, so
// that two threads opening one table at once can crash it. Hence every table
// is opened once, by open_tablebases, before any search can probe; the
// distance-to-zero tables are only probed at the root, by the main search
// thread, before the other threads search.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/position.h"
#include "core/types.h"
#include "search/tt.h"

struct RootMove;

// ---------------------------------------------------------------- types

// What one search probes, from the options at its start.
struct TablebaseLimits {
  int pieces = 0;          // the largest piece count probed; 0 = no probes
  Depth depth = ONE_PLY;   // the smallest depth probed at that count
  bool rule50 = true;      // a win or loss beyond the fifty-move rule is a draw
};

// The library's win/draw/loss codes, from the side to move's point of view.
enum TablebaseResult : unsigned {
  WDL_LOSS = 0,
  WDL_BLESSED_LOSS = 1,  // lost, but drawn by the fifty-move rule
  WDL_DRAW = 2,
  WDL_CURSED_WIN = 3,    // won, but drawn by the fifty-move rule
  WDL_WIN = 4
};

struct TablebaseValue {
  Value value;
  Bound bound;
};

// ---------------------------------------------------------------- functions

// (Re)initialises the library with `path` (folders joined with ':') and opens
// every table it finds from the calling thread. Returns the number of
// win/draw/loss tables opened, or nothing for "<empty>", which switches the
// tables off. Only while no search runs.
std::optional<int> open_tablebases(const std::string& path);

// Set by think at each search start, read by every search thread.
extern TablebaseLimits tb_limits;
void set_tablebase_limits(int probe_limit, int probe_depth_plies, bool rule50);

// The search's score and bound of a win/draw/loss result at `ply`.
TablebaseValue tablebase_value(TablebaseResult result, int ply, bool rule50);

// Whether the search probes a node below the root: few enough pieces, a
// zero fifty-move counter (the tables know nothing of the counter), no
// castling right, and deep enough unless below the largest count.
inline bool tablebase_probe_wanted(const Position& pos, Depth depth) {
  const int pieces = popcount(pos.pieces());
  return pieces <= tb_limits.pieces && pos.halfmove_clock() == 0 && !pos.castling_rights() &&
         (pieces < tb_limits.pieces || depth >= tb_limits.depth);
}

// Probes win/draw/loss for a position with no castling right and a zero
// fifty-move counter. False when the tables do not know it.
bool probe_wdl(const Position& pos, TablebaseResult& result);

// Ranks the root moves by distance to zero (falling back to win/draw/loss)
// and keeps only those that hold the best result, when the root is small
// enough for the tables and has no castling right. A win keeps only its
// moves of the shortest distance to the next capture, pawn move or mate, so
// it is converted within the fifty moves against every defence. Each kept
// move gets the score its line prints (RootMove::tb_score). Returns the
// number of moves probed (0 when the root was not ranked); the kept moves'
// result (1 won, 0 drawn, -1 lost) goes to best_outcome if given.
int rank_root_moves(const Position& pos, std::vector<RootMove>& moves, int* best_outcome = nullptr);
