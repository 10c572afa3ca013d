// The fixed key table of the Polyglot book format. Every book on disk is keyed
// with exactly these 781 numbers, so they are data, not a choice of ours.
//
// Layout: 64 x piece index + square for pieces (black pawn 0, white pawn 1,
// black knight 2, ... white king 11; a1 = 0 .. h8 = 63), then four castling
// rights, eight en-passant files and one entry for White to move.
#pragma once

#include "core/types.h"

// ---------------------------------------------------------------- constants

constexpr int POLYGLOT_RANDOM_COUNT = 781;
constexpr int POLYGLOT_CASTLE_OFFSET = 768;  // White K, White Q, Black K, Black Q
constexpr int POLYGLOT_EP_OFFSET = 772;      // + file of the en-passant square
constexpr int POLYGLOT_TURN_OFFSET = 780;    // XORed in when White is to move

// ---------------------------------------------------------------- tables

extern const Key POLYGLOT_RANDOM[POLYGLOT_RANDOM_COUNT];
