// Start-up table building for test binaries: every global table the engine
// fills at launch, built exactly once however many tests ask for it.
#pragma once

#include <mutex>

#include "board/bitboard.h"
#include "board/position.h"

inline void init_engine_tables() {
  static std::once_flag once;
  std::call_once(once, [] {
    init_bitboards();
    init_zobrist();
    init_piece_square_table();
  });
}
