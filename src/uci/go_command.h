// The words of a "go" command turned into search limits and search moves.
#pragma once

#include <istream>
#include <vector>

#include "board/position.h"
#include "core/types.h"
#include "search/search_limits.h"

// ---------------------------------------------------------------- types

struct GoRequest {
  SearchLimits limits;
  // Distinct legal moves named after "searchmoves", in the order given
  // (build_root_moves decides what a list naming none of them searches).
  std::vector<Move> search_moves;
};

// ---------------------------------------------------------------- functions

// Reads the words after "go" until they run out, in any order:
// "infinite" and "ponder" set their flag; "wtime", "btime", "winc", "binc",
// "movestogo", "movetime", "depth" and "nodes" take the integer in the next
// word, and the side to move's clock and increment become limits.time and
// limits.increment; "mate" takes a number of moves N >= 1 from the next word
// (with a word that is no number, or a number below 1, "mate" is skipped like
// an unknown word, and so is its number); "searchmoves" takes every remaining
// word as a move text read against pos; any other word is skipped.
//
// A number is the word's leading integer (an optional sign, then digits;
// whatever follows in the word is ignored), clamped to the int range; a
// negative clock or increment counts as 0. A missing number, or a word that
// does not start with one, ends the reading and keeps what was read so far.
GoRequest parse_go(std::istream& words, const Position& pos);
