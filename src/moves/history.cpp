/*
 * Defines the one shared statistics table and zeroes it counter by counter.
 */
#include "moves/history.h"

HistoryTable search_history;

void HistoryTable::clear() {
  for (int p = 0; p < 16; ++p)
    for (int s = 0; s < 64; ++s) {
      history[p][s].store(0, std::memory_order_relaxed);
      gains[p][s].store(0, std::memory_order_relaxed);
    }
}
