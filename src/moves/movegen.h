// Bitboard move generators. Each writes ScoredMove entries (move only; the
// score is left to the caller) into a caller-supplied array of MAX_MOVES
// entries and returns the end of what it wrote. The write order is fixed:
// move ordering keeps generation order among equal scores, so search node
// counts depend on it.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "core/types.h"

// ---------------------------------------------------------------- types

enum GenKind {
  GEN_CAPTURES,  // captures, queen promotions, en passant; not in check
  GEN_QUIETS,    // moves to empty squares, under-promotions, castling; not in check
  GEN_EVASIONS,  // moves that may answer a check; in check
  GEN_ALL,       // captures and quiets in one pass; not in check
  GEN_CHECKS,    // quiet checking moves and checking knight promotions; not in check
  GEN_LEGAL      // every legal move; any position
};

// ---------------------------------------------------------------- functions

// Pseudo-legal moves of the given kind (legal ones for GEN_LEGAL); pins and,
// outside evasions, king safety are left to legal_given_pins. The position is
// only read.
template <GenKind K>
ScoredMove* generate(const Position& pos, ScoredMove* list);

// The draws the search scores: Position::is_draw_by_rule, and the
// fifty-move rule for a side in check that has a legal move (one without
// is mated on that ply, which is no draw).
bool is_draw(const Position& pos, bool skip_repetition);

// Whether m, a move that may come from another position (a table move, a
// killer), is among the moves generated here (evasions when in check) and
// legal.
bool in_legal_list(const Position& pos, Move m);

// Whether m may be played here as far as pins allow: pseudo-legal and, in
// check, answering it. Castling, en passant and promotions, whose rules are
// the generator's, are looked up with in_legal_list.
inline bool is_plausible_move(const Position& pos, Move m) {
  return move_special(m) != 0 ? in_legal_list(pos, m) : pos.is_plausible_ordinary_move(m);
}

// Leaf count of the legal-move tree; depth in half-plies. The last ply is
// counted without making its moves. A depth below ONE_PLY is answered without
// recursing: the root alone is one leaf, so the result is 1.
std::uint64_t perft(Position& pos, Depth depth);
