// Constant tables of the static evaluation: mobility, outposts, threats and
// the king-danger base by square. All are compile-time data.
#pragma once

#include "core/types.h"

namespace eval_tables {

constexpr Score S(int mg, int eg) { return pack_score(mg, eg); }

// ---------------------------------------------------------------- mobility

// [kind][reachable squares]; rows KNIGHT, BISHOP, ROOK, QUEEN are used.
constexpr Score MOBILITY_TABLE[QUEEN + 1][32] = {
    {},
    {},
    {S(-38, -33), S(-25, -23), S(-12, -13), S(0, -3), S(12, 7), S(25, 17), S(31, 22), S(38, 27), S(38, 27)},
    {S(-25, -30), S(-11, -16), S(3, -2), S(17, 12), S(31, 26), S(45, 40), S(57, 52), S(65, 60), S(71, 65),
     S(74, 69), S(76, 71), S(78, 73), S(79, 74), S(80, 75), S(81, 76), S(81, 76)},
    {S(-20, -36), S(-14, -19), S(-8, -3), S(-2, 13), S(4, 29), S(10, 46), S(14, 62), S(19, 79), S(23, 95),
     S(26, 106), S(27, 111), S(28, 114), S(29, 116), S(30, 117), S(31, 118), S(32, 118)},
    {S(-10, -18), S(-8, -13), S(-6, -7), S(-3, -2), S(-1, 3), S(1, 8),   S(3, 13),  S(5, 19),
     S(8, 23),    S(10, 27), S(12, 32), S(15, 34), S(16, 35), S(17, 35), S(18, 35), S(20, 35),
     S(20, 35),   S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35),
     S(20, 35),   S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35), S(20, 35)},
};

// ---------------------------------------------------------------- outposts

// [kind][relative square], White's side, rank 1 first; rows KNIGHT, BISHOP.
// clang-format off
constexpr Value OUTPOST_TABLE[BISHOP + 1][64] = {
    {}, {},
    {0, 0, 0,  0,  0,  0, 0, 0,
     0, 0, 0,  0,  0,  0, 0, 0,
     0, 0, 4,  8,  8,  4, 0, 0,
     0, 4, 17, 26, 26, 17, 4, 0,
     0, 8, 26, 35, 35, 26, 8, 0,
     0, 4, 17, 17, 17, 17, 4, 0,
     0, 0, 0,  0,  0,  0, 0, 0,
     0, 0, 0,  0,  0,  0, 0, 0},
    {0, 0,  0,  0,  0,  0,  0,  0,
     0, 0,  0,  0,  0,  0,  0,  0,
     0, 0,  5,  5,  5,  5,  0,  0,
     0, 5,  10, 10, 10, 10, 5,  0,
     0, 10, 21, 21, 21, 21, 10, 0,
     0, 5,  8,  8,  8,  8,  5,  0,
     0, 0,  0,  0,  0,  0,  0,  0,
     0, 0,  0,  0,  0,  0,  0,  0},
};

// Attack units of the king's own square, by relative square.
constexpr int KING_ZONE_BASE_DANGER[64] = {
     2,  0,  2,  5,  5,  2,  0,  2,
     2,  2,  4,  8,  8,  4,  2,  2,
     7, 10, 12, 12, 12, 12, 10,  7,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15};
// clang-format on

// ---------------------------------------------------------------- threats

// [attacking kind][attacked kind].
constexpr Score THREAT_TABLE[QUEEN + 1][QUEEN + 1] = {
    {},
    {},
    {0, S(7, 39), S(0, 0), S(24, 49), S(41, 100), S(41, 100)},
    {0, S(7, 39), S(24, 49), S(0, 0), S(41, 100), S(41, 100)},
    {0, S(-1, 29), S(15, 49), S(15, 49), S(0, 0), S(24, 49)},
    {0, S(15, 39), S(15, 39), S(15, 39), S(15, 39), S(0, 0)},
};

// By kind of a piece attacked by an enemy pawn.
constexpr Score PAWN_THREAT_PENALTY[QUEEN + 1] = {0, 0, S(56, 70), S(56, 70), S(76, 99), S(86, 118)};

// ---------------------------------------------------------------- single terms

constexpr Score ROOK_ON_SEVENTH = S(47, 98);
constexpr Score QUEEN_ON_SEVENTH = S(27, 54);
constexpr Score ROOK_OPEN_FILE = S(43, 43);
constexpr Score ROOK_HALF_OPEN_FILE = S(19, 19);
constexpr Score CORNERED_BISHOP_PENALTY = S(100, 100);
constexpr int TRAPPED_ROOK_BASE = 180;

constexpr int ATTACKER_WEIGHT[QUEEN + 1] = {0, 0, 2, 2, 3, 5};

// Attack units per safe checking square.
constexpr int QUEEN_CONTACT_CHECK = 6;
constexpr int ROOK_CONTACT_CHECK = 4;
constexpr int QUEEN_CHECK = 3;
constexpr int ROOK_CHECK = 2;
constexpr int BISHOP_CHECK = 1;
constexpr int KNIGHT_CHECK = 1;

// A king zone is only tracked against a queen with at least a rook beside it.
constexpr int KING_ATTACK_MIN_MATERIAL = QUEEN_MG + ROOK_MG;

// Files c to f on ranks 2 to 4 (White) and 5 to 7 (Black).
constexpr Bitboard SPACE_AREA[2] = {0x3C3C3C00ULL, 0x3C3C3C00000000ULL};

constexpr Bitboard DARK_SQUARES = 0xAA55AA55AA55AA55ULL;

}  // namespace eval_tables
