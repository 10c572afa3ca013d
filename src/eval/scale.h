// Endgame scale factors and the game phase: the two small value types that
// the material table, the endgame functions and the evaluation share.
#pragma once

// A fraction of 64 applied to the endgame half of the evaluation. Values up
// to 128 occur (one rook endgame rule enlarges the endgame half); entries
// store it in 8 bits.
using ScaleFactor = int;

constexpr ScaleFactor SCALE_ZERO = 0;
constexpr ScaleFactor SCALE_NORMAL = 64;
// The largest factor any rule gives; the network's loader refuses a file
// whose value times NNUE_MAX_VALUE_FACTOR would leave int, which the
// network's evaluation checks is at least this.
constexpr ScaleFactor SCALE_MAX = 128;
// Returned by a scaling function whose rules do not apply; the caller then
// falls back to the factor stored in the material entry.
constexpr ScaleFactor SCALE_NO_OPINION = 255;

// Middlegame share, in 128ths, of the blended evaluation.
constexpr int PHASE_ENDING = 0;
constexpr int PHASE_MIDDLEGAME = 128;
