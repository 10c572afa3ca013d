/*
 * Packs a position into a fixed-size record and turns a record back into a FEN. Both directions
 * walk the occupied squares from the lowest bit up, so the n-th nibble belongs to the n-th
 * occupied square and the two loops must keep the same order.
 */
#include "datagen/training_data.h"

#include <bit>

#include "board/position.h"

TrainingRecord make_training_record(const Position& pos, int score, int ply, int best_move) {
  TrainingRecord r{};
  r.occupied = pos.pieces();
  int n = 0;
  for (Bitboard b = r.occupied; b; b &= b - 1, ++n) {
    const Piece p = pos.piece_on(Square(std::countr_zero(b)));
    // A black knight gives 1 * 6 + 2 - 1 = 7; as the fourth piece (n = 3) it goes into the high
    // half of pieces[1].
    const int code = color_of(p) * 6 + kind_of(p) - 1;
    r.pieces[n / 2] |= std::uint8_t(code << (4 * (n % 2)));
  }
  r.score = std::int16_t(score);
  r.side_to_move = std::uint8_t(pos.side_to_move());
  r.result = RESULT_DRAW;
  r.ply = std::uint16_t(ply);
  r.best_move = std::uint16_t(best_move);
  return r;
}

std::string training_record_fen(const TrainingRecord& r) {
  static constexpr char LETTERS[] = "PNBRQKpnbrqk";
  char board[64] = {};
  int n = 0;
  for (std::uint64_t b = r.occupied; b && n < 32; b &= b - 1, ++n) {
    const int code = (r.pieces[n / 2] >> (4 * (n % 2))) & 15;
    board[std::countr_zero(b)] = code < 12 ? LETTERS[code] : '?';
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char c = board[rank * 8 + file];
      if (!c) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += c;
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += r.side_to_move ? " b - - 0 1" : " w - - 0 1";
  return fen;
}
