// Start-up for the fuzz targets: the global tables in the entry point's
// order, built once per process before the first input.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/kpk.h"
#include "search/search.h"
#include "threads/thread_pool.h"

inline void build_tables_once(bool with_threads) {
  static const bool built = [with_threads] {
    init_bitboards();
    init_zobrist();
    init_piece_square_table();
    build_kpk_bitbase();
    init_search();
    if (with_threads) thread_pool.start_up();
    return true;
  }();
  (void)built;
}

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)
