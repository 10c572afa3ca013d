// Booking slaves into split points and the cut-off chain, on the pool's
// thread records without running threads.
#include <gtest/gtest.h>

#include "eval_test_init.h"
#include "moves/move_selector.h"
#include "search/search.h"
#include "threads/signals.h"
#include "threads/split_point.h"
#include "threads/thread_pool.h"

namespace {

// A pool of `n` threads with the master (slot 0) busy and the rest idle.
void reset_pool(int n, int max_per_split_point) {
  thread_pool.thread_count = n;
  thread_pool.max_threads_per_split_point = max_per_split_point;
  for (int i = 0; i <= MAX_THREADS; ++i) {
    SearchThread& t = thread_pool.threads[i];
    t.thread_id = i;
    t.busy = i == 0;
    t.open_split_points = 0;
    t.current_split_point = nullptr;
  }
}

std::vector<int> booked(const SplitPoint& sp) {
  std::vector<int> slots;
  for (int i = 0; i < MAX_THREADS; ++i)
    if (sp.slaves[i]) slots.push_back(i);
  return slots;
}

TEST(SplitPoints, SlavesAreBookedLowestFirstUpToTheMaximum) {
  reset_pool(8, 4);
  SplitPoint sp;
  for (auto& s : sp.slaves) s = false;
  EXPECT_EQ(book_slaves(sp, thread_pool.threads[0]), 4);
  EXPECT_EQ(booked(sp), (std::vector<int>{1, 2, 3}));
  for (int i : {1, 2, 3}) {
    EXPECT_TRUE(thread_pool.threads[i].busy);
    EXPECT_EQ(thread_pool.threads[i].current_split_point.load(), &sp);
  }
  EXPECT_FALSE(thread_pool.threads[4].busy);

  // Busy threads are skipped; the count stops at the active threads.
  reset_pool(3, 8);
  thread_pool.threads[1].busy = true;
  SplitPoint sp2;
  for (auto& s : sp2.slaves) s = false;
  EXPECT_EQ(book_slaves(sp2, thread_pool.threads[0]), 2);
  EXPECT_EQ(booked(sp2), (std::vector<int>{2}));
}

TEST(SplitPoints, OneThreadNeverFindsASlave) {
  reset_pool(1, 5);
  EXPECT_FALSE(any_slave_available(thread_pool.threads[0]));
  reset_pool(2, 5);
  EXPECT_TRUE(any_slave_available(thread_pool.threads[0]));
}

TEST(SplitPoints, AWaitingMasterHelpsOnlyItsOwnSlaves) {
  reset_pool(4, 5);
  // Thread 2 waits at its own split point, where thread 1 is its slave.
  SearchThread& waiting = thread_pool.threads[2];
  waiting.busy = false;
  waiting.open_split_points = 1;
  for (auto& s : waiting.split_point_stack[0].slaves) s = false;
  waiting.split_point_stack[0].slaves[1] = true;
  thread_pool.threads[1].busy = true;
  thread_pool.threads[3].busy = true;

  EXPECT_TRUE(any_slave_available(thread_pool.threads[1]));   // its slave may book it
  EXPECT_FALSE(any_slave_available(thread_pool.threads[0]));  // nobody else
  SplitPoint sp;
  for (auto& s : sp.slaves) s = false;
  EXPECT_EQ(book_slaves(sp, thread_pool.threads[0]), 1);
  EXPECT_EQ(book_slaves(sp, thread_pool.threads[1]), 2);
  EXPECT_EQ(booked(sp), (std::vector<int>{2}));
}

TEST(SplitPoints, ACutoffAnywhereUpTheChainIsSeen) {
  reset_pool(4, 5);
  SplitPoint outer, middle, inner;
  outer.parent = nullptr;
  middle.parent = &outer;
  inner.parent = &middle;
  for (SplitPoint* sp : {&outer, &middle, &inner}) sp->cutoff = false;
  SearchThread& t = thread_pool.threads[3];
  t.current_split_point = &inner;
  EXPECT_FALSE(cutoff_in_chain(t));
  outer.cutoff = true;
  EXPECT_TRUE(cutoff_in_chain(t));
  t.current_split_point = nullptr;
  EXPECT_FALSE(cutoff_in_chain(t));
}

TEST(SplitPoints, AMasterWithEightOpenSplitPointsDoesNotSplit) {
  init_eval_test_engine();
  reset_pool(4, 5);
  SearchThread& master = thread_pool.threads[0];
  master.open_split_points = MAX_OPEN_SPLIT_POINTS;
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  SearchFrame frames[8] = {};
  const Move killers[2] = {MOVE_NONE, MOVE_NONE};
  MoveSelector selector(pos, MOVE_NONE, 20, search_history, killers, 0, -VALUE_INFINITE);
  EXPECT_EQ(open_split_point(pos, frames + 2, -50, 50, -20, 20, MOVE_NONE, 1, selector, PV_NODE), -20);
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(thread_pool.threads[i].busy) << i;
  EXPECT_EQ(master.open_split_points.load(), MAX_OPEN_SPLIT_POINTS);
}

// A singular or easy-move test search that splits excludes a move at the
// split node; every worker, master included, must skip it. Here the excluded
// move is the only good one (the rook takes the queen that attacks it), so
// searching it would fail high at once.
TEST(SplitPoints, TheWorkersSkipTheMoveTheNodeExcludes) {
  init_eval_test_engine();
  thread_pool.threads[0].tables.init();  // the worker's evaluation caches
  reset_pool(1, 5);
  signals.stop = false;
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("3q2k1/8/8/8/8/8/8/3R2K1 w - - 0 1", false));
  const Move rook_takes_queen = make_ordinary(SQ_D1, SQ_D8);

  SearchFrame frames[SEARCH_STACK_SIZE] = {};
  SearchFrame* f = frames + 2;
  f->ply = 2;
  f->current_move = (f - 1)->current_move = MOVE_NONE;
  f->excluded_move = rook_takes_queen;
  f->static_eval = f->eval_margin = 0;
  const Depth depth = 4 * ONE_PLY;
  const Value alpha = 0, beta = 1;
  MoveSelector selector(pos, MOVE_NONE, depth, search_history, f->killers, f->static_eval, beta);

  SplitPoint sp;
  sp.parent = nullptr;
  sp.pos = &pos;
  sp.depth = depth;
  sp.beta = beta;
  sp.node_type = NON_PV_NODE;
  sp.master = 0;
  sp.threat_move = MOVE_NONE;
  sp.move_selector = &selector;
  sp.frame = f;
  sp.nodes = 0;
  sp.alpha = alpha;
  sp.best_value = -VALUE_INFINITE;
  sp.move_count = 0;
  sp.cutoff = false;
  for (auto& s : sp.slaves) s = false;
  sp.slaves[0] = true;
  thread_pool.threads[0].current_split_point = &sp;

  work_at_split_point(thread_pool.threads[0], sp, nullptr);
  thread_pool.threads[0].current_split_point = nullptr;

  EXPECT_GT(sp.move_count, 0);
  EXPECT_NE(f->best_move, rook_takes_queen);
  EXPECT_LT(sp.best_value.load(), alpha);  // a queen against a rook
  EXPECT_FALSE(sp.cutoff.load());
}

}  // namespace
