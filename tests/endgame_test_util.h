// Helpers shared by the endgame and material tests: one-time start-up
// tables, and FEN transformations for symmetry checks.
#pragma once

#include <cctype>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "board/position.h"
#include "engine_init.h"
#include "eval/kpk.h"

// The KPK bitbase the endgames probe is compiled in.
inline void init_endgame_test_tables() { init_engine_tables(); }

inline std::unique_ptr<Position> position_from(std::string_view fen) {
  init_endgame_test_tables();
  auto pos = std::make_unique<Position>();
  EXPECT_TRUE(pos->set_from_fen(fen, false)) << "refused: " << fen;
  return pos;
}

// The same position with files a..h mirrored (castling and en passant are
// dropped; the endgame positions used here have neither).
inline std::string mirror_files(std::string_view fen) {
  const std::size_t end = fen.find(' ');
  std::string placement(fen.substr(0, end)), out, rank;
  auto flush = [&] {
    std::string squares;
    for (char c : rank)
      squares += std::isdigit(static_cast<unsigned char>(c)) ? std::string(c - '0', '.') : std::string(1, c);
    std::string reversed(squares.rbegin(), squares.rend());
    int empty = 0;
    for (char c : reversed) {
      if (c == '.') { ++empty; continue; }
      if (empty) out += char('0' + empty), empty = 0;
      out += c;
    }
    if (empty) out += char('0' + empty);
    rank.clear();
  };
  for (char c : placement) {
    if (c == '/') { flush(); out += '/'; } else rank += c;
  }
  flush();
  const char side = fen.substr(end + 1, 1) == "w" ? 'w' : 'b';
  return out + " " + side + " - - 0 1";
}
