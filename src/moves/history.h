// Quiet-move statistics shared by every search thread: a success score per
// (piece, destination) that orders quiet moves, and the largest recent gain
// of static evaluation per (piece, destination) that futility pruning reads.
//
// Threads read and write the counters without a lock. Each counter is an
// atomic accessed with relaxed ordering, so concurrent updates are
// well-defined; an update racing with another may be lost, which the
// ordering tolerates.
#pragma once

#include <atomic>
#include <cassert>

#include "core/types.h"

// ---------------------------------------------------------------- constants

// History entries stay strictly inside (-HISTORY_MAX, HISTORY_MAX).
constexpr int HISTORY_MAX = 2000;

// ---------------------------------------------------------------- types

class HistoryTable {
 public:
  HistoryTable() = default;
  HistoryTable(const HistoryTable&) = delete;
  HistoryTable& operator=(const HistoryTable&) = delete;

  // Both tables to zero; only while no search runs.
  void clear();

  int value(Piece p, Square to) const { return history[index(p)][to].load(std::memory_order_relaxed); }

  // An update that would reach HISTORY_MAX in magnitude is dropped, so the
  // entry keeps its old value instead of saturating.
  void update(Piece p, Square to, int bonus) {
    std::atomic<int>& entry = history[index(p)][to];
    const int updated = entry.load(std::memory_order_relaxed) + bonus;
    if (updated < HISTORY_MAX && updated > -HISTORY_MAX) entry.store(updated, std::memory_order_relaxed);
  }

  int gain(Piece p, Square to) const { return gains[index(p)][to].load(std::memory_order_relaxed); }

  // The remembered gain decays by one per visit unless a larger one comes.
  void record_gain(Piece p, Square to, int g) {
    std::atomic<int>& entry = gains[index(p)][to];
    const int decayed = entry.load(std::memory_order_relaxed) - 1;
    entry.store(decayed > g ? decayed : g, std::memory_order_relaxed);
  }

 private:
  static int index(Piece p) {
    assert(p >= 0 && p < 16);
    return p;
  }

  std::atomic<int> history[16][64] = {};
  std::atomic<int> gains[16][64] = {};
};

// The one table all search threads share.
extern HistoryTable search_history;
