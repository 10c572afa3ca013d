// The training records the data generator writes and the trainer reads:
// 32 bytes a position, little-endian, so that a file is an array of them.
//
//   bytes  0- 7  occupied squares, bit i = square i (a1 = 0)
//   bytes  8-23  one nibble per occupied square in ascending square order,
//                low nibble first: colour * 6 + kind - 1 (0..11), unused 0
//   bytes 24-25  search score, engine units, side to move's point of view
//   byte  26     side to move (0 White, 1 Black)
//   byte  27     game result for White: 0 loss, 1 draw, 2 win
//   bytes 28-29  game ply of the position, counted from the opening line
//   bytes 30-31  the searched best move (the engine's 16-bit move)
//
// Castling rights and the en-passant square are not kept: the network reads
// the pieces and the side to move only.
#pragma once

#include <cstdint>
#include <string>

class Position;

// ---------------------------------------------------------------- types

struct TrainingRecord {
  std::uint64_t occupied;
  std::uint8_t pieces[16];
  std::int16_t score;
  std::uint8_t side_to_move;
  std::uint8_t result;
  std::uint16_t ply;
  std::uint16_t best_move;
};
static_assert(sizeof(TrainingRecord) == 32, "a training record is 32 bytes");

// ---------------------------------------------------------------- constants

constexpr std::uint8_t RESULT_BLACK_WINS = 0, RESULT_DRAW = 1, RESULT_WHITE_WINS = 2;

// ---------------------------------------------------------------- functions

// The record of pos; the result is filled in when the game has ended.
TrainingRecord make_training_record(const Position& pos, int score, int ply, int best_move);

// A FEN of the record's pieces and side to move (no castling, no en passant,
// clocks 0 1), for tests and inspection.
std::string training_record_fen(const TrainingRecord& r);
