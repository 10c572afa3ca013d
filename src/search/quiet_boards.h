// Boards of two given armies on which no piece attacks an enemy piece:
// neither side is in check and neither can capture, so a tablebase probe of
// such a board reads the table of exactly that material. The tables'
// warm-up opens every table with them before any search can probe.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/types.h"

// The pieces of one side besides its king.
using Army = std::vector<PieceType>;

using Board = std::array<Piece, 64>;

// Every army of at most `size` pieces, kinds in falling order (the empty
// army first).
std::vector<Army> armies_up_to(int size);

// A board of the two armies (kings added), the white king first; pawns on
// ranks 3 to 6 (no promotion, no double step). `attempt` picks where the
// search for squares starts, so that attempts give different boards.
// Nothing when the armies cannot be placed so (never for 7 pieces or fewer).
std::optional<Board> place_armies(const Army& white, const Army& black, int attempt);
