// The history table's bounded updates, decaying gains, clearing, and
// lock-free updates from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "moves/history.h"

namespace {

TEST(HistoryTable, UpdatesThatWouldReachTheLimitAreDropped) {
  HistoryTable h;
  struct Step {
    int bonus;
    int expected;
  };
  const Step steps[] = {
      {1999, 1999}, {1, 1999},     // 2000 is not stored
      {-1999, 0},   {-1999, -1999},
      {-1, -1999},                 // nor is -2000
      {-5000, -1999}, {3998, 1999},
  };
  for (const Step& s : steps) {
    h.update(W_KNIGHT, SQ_F3, s.bonus);
    EXPECT_EQ(h.value(W_KNIGHT, SQ_F3), s.expected) << "after bonus " << s.bonus;
  }
  // Entries are per piece and destination.
  EXPECT_EQ(h.value(B_KNIGHT, SQ_F3), 0);
  EXPECT_EQ(h.value(W_KNIGHT, SQ_F6), 0);
}

TEST(HistoryTable, GainsDecayByOneUnlessALargerGainComes) {
  HistoryTable h;
  h.record_gain(B_QUEEN, SQ_D4, -5);
  EXPECT_EQ(h.gain(B_QUEEN, SQ_D4), -1);  // max(0 - 1, -5)
  h.record_gain(B_QUEEN, SQ_D4, 50);
  EXPECT_EQ(h.gain(B_QUEEN, SQ_D4), 50);
  h.record_gain(B_QUEEN, SQ_D4, 10);
  EXPECT_EQ(h.gain(B_QUEEN, SQ_D4), 49);
  EXPECT_EQ(h.value(B_QUEEN, SQ_D4), 0);  // the two tables are separate
}

TEST(HistoryTable, ClearEmptiesBothTables) {
  HistoryTable h;
  h.update(W_PAWN, SQ_E4, 300);
  h.record_gain(B_KING, SQ_H8, 70);
  h.clear();
  EXPECT_EQ(h.value(W_PAWN, SQ_E4), 0);
  EXPECT_EQ(h.gain(B_KING, SQ_H8), 0);
}

// Run under ThreadSanitizer this shows the shared table is race-free; updates
// may be lost, but no entry ever leaves the allowed range.
TEST(HistoryTable, ConcurrentUpdatesStayInRange) {
  HistoryTable& h = search_history;
  h.clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&h, t] {
      for (int i = 0; i < 20000; ++i) {
        const Square s = Square(i % 4);
        h.update(W_ROOK, s, (i + t) % 3 == 0 ? -49 : 81);
        h.record_gain(W_ROOK, s, i % 100 - 50);
        (void)h.value(W_ROOK, s);
      }
    });
  for (std::thread& th : threads) th.join();
  for (Square s = SQ_A1; s <= SQ_D1; ++s) {
    EXPECT_LT(h.value(W_ROOK, s), HISTORY_MAX);
    EXPECT_GT(h.value(W_ROOK, s), -HISTORY_MAX);
  }
  h.clear();
}

}  // namespace
