// Move text: coordinate notation for the protocol, SAN and the PV line for the
// human-readable search log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/position.h"
#include "core/types.h"

// Origin, destination and a lower-case promotion letter; "(none)" and "0000"
// for MOVE_NONE and MOVE_NULL. Castling (king takes rook) keeps the rook's
// square in Chess960 and is written as the king's two-square step otherwise.
std::string format_move(Move m, bool chess960);

// The legal move whose coordinate text (with the position's Chess960 flag)
// equals text exactly, or MOVE_NONE. Case matters: "e7e8Q" is not a move.
Move parse_move(const Position& pos, std::string_view text);

// SAN of a move legal in pos, with disambiguation and the check or mate mark.
// The move is played and taken back to find the mark, so pos is unchanged
// afterwards, its node counter included.
std::string format_san(Position& pos, Move m);

// The search-log PV line, without the trailing newline: depth, score, time and
// the root's node count, then the SAN of each move of pv (ended by MOVE_NONE),
// wrapped before column 80 and indented by the header's width. root is
// unchanged afterwards, its node counter included. At most MAX_SEARCH_PLY + 2
// moves are written.
std::string format_pv_line(Position& root, int depth, Value value, std::int64_t time_ms, const Move* pv);
