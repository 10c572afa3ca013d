// Start-up for the fuzz targets: the global tables in the entry point's
// order, built once per process before the first input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "board/bitboard.h"
#include "board/position.h"
#include "search/search.h"
#include "threads/thread_pool.h"

inline void build_tables_once(bool with_threads) {
  static const bool built = [with_threads] {
    init_bitboards();
    init_zobrist();
    init_piece_square_table();
    init_search();
    if (with_threads) {
      thread_pool.start_up();
      // As the entry point does before it returns: the pool's threads must
      // be gone before its static destructor runs at exit.
      std::atexit([] { thread_pool.shut_down(); });
    }
    return true;
  }();
  (void)built;
}

// The file a file-reading target writes each input to: one per process,
// memory-backed when the machine has /dev/shm (so the file system stays out
// of the measurement), and removed at exit.
inline const std::string& scratch_file(const char* name) {
  static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/brunvolt-" + std::to_string(getpid()) + "-" + name;
  static const bool cleanup = std::atexit([] { std::remove(path.c_str()); }) == 0;
  (void)cleanup;
  return path;
}

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)
