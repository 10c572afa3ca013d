#include "threads/split_point.h"

#include <thread>

#include "board/position.h"
#include "search/search.h"
#include "threads/thread_pool.h"

namespace {

// A master waiting at its own split point may only help threads that are
// helping it there, so the split points stay a tree.
bool can_serve(const SearchThread& t, int master) {
  if (t.busy) return false;
  const int open = t.open_split_points;
  return open == 0 || t.split_point_stack[open - 1].slaves[master];
}

bool all_slaves_gone(const SplitPoint& sp) {
  const int n = thread_pool.thread_count;
  for (int i = 0; i < n; ++i)
    if (sp.slaves[i]) return false;
  return true;
}

void wake(SearchThread& t) {
  std::lock_guard<std::mutex> guard(t.wake_lock);
  t.wake_cond.notify_all();
}

}  // namespace

int book_slaves(SplitPoint& sp, const SearchThread& master) {
  std::lock_guard<std::mutex> guard(thread_pool.pool_lock);
  const int n = thread_pool.thread_count;
  const int max_workers = thread_pool.max_threads_per_split_point;
  if (n < 1 || max_workers < 2) return 1;
  int workers = 1;  // the master
  for (int i = 0; i < n && workers < max_workers; ++i) {
    SearchThread& t = thread_pool.threads[i];
    if (!can_serve(t, master.thread_id)) continue;
    sp.slaves[i] = true;
    t.current_split_point = &sp;
    t.busy = true;
    ++workers;
    // Always signalled: a booked slave may be asleep in either mode.
    wake(t);
  }
  return workers;
}

bool any_slave_available(const SearchThread& master) {
  const int n = thread_pool.thread_count;
  for (int i = 0; i < n; ++i)
    if (can_serve(thread_pool.threads[i], master.thread_id)) return true;
  return false;
}

bool cutoff_in_chain(const SearchThread& thread) {
  for (const SplitPoint* sp = thread.current_split_point; sp; sp = sp->parent)
    if (sp->cutoff) return true;
  return false;
}

Value open_split_point(Position& pos, SearchFrame* frame, Value alpha, Value beta, Value best_value, Depth depth,
                       Move threat_move, int move_count, MoveSelector& selector, NodeType node_type) {
  SearchThread& master = thread_pool.threads[pos.thread_id()];
  if (master.open_split_points >= MAX_OPEN_SPLIT_POINTS) return best_value;

  SplitPoint& sp = master.split_point_stack[master.open_split_points];
  sp.parent = master.current_split_point;
  sp.pos = &pos;
  sp.depth = depth;
  sp.beta = beta;
  sp.node_type = node_type;
  sp.master = master.thread_id;
  sp.threat_move = threat_move;
  sp.move_selector = &selector;
  sp.frame = frame;
  sp.nodes = 0;
  sp.alpha = alpha;
  sp.best_value = best_value;
  sp.move_count = move_count;
  sp.cutoff = false;
  for (int i = 0; i < MAX_THREADS; ++i) sp.slaves[i] = false;

  const int workers = book_slaves(sp, master);
  if (workers == 1) return best_value;

  master.current_split_point = &sp;
  ++master.open_split_points;

  slave_loop(master, &sp);

  {
    std::lock_guard<std::mutex> guard(thread_pool.pool_lock);
    master.busy = true;
    --master.open_split_points;
  }
  master.current_split_point = sp.parent;
  pos.set_nodes_searched(pos.nodes_searched() + sp.nodes);
  master.node_base -= std::int64_t(sp.nodes);
  return sp.best_value;
}

void slave_loop(SearchThread& t, SplitPoint* own_sp) {
  for (;;) {
    const bool sleeping_mode = thread_pool.use_sleeping_threads;
    if (t.sleep_requested || t.exit_requested || (sleeping_mode && !t.busy)) {
      if (t.exit_requested) return;
      std::unique_lock<std::mutex> lock(t.wake_lock);
      // The whole condition is tested again under the lock, so a wake-up
      // sent between the test above and the wait is never missed.
      while (!t.exit_requested && !t.task && !(own_sp && all_slaves_gone(*own_sp)) &&
             (t.sleep_requested || !t.busy))
        t.wake_cond.wait(lock);
      if (t.exit_requested) return;
      if (t.task) {  // between searches: a share of the tables' first touch
        run_posted_task(t, lock);
        continue;
      }
    }

    if (t.busy) {
      SplitPoint* sp = t.current_split_point;
      const int master = sp->master;
      work_at_split_point(t, *sp, own_sp);
      t.busy = false;
      if (master != t.thread_id) wake(thread_pool.threads[master]);
    }

    if (own_sp && all_slaves_gone(*own_sp)) {
      // The last slave may still be inside its critical section.
      std::lock_guard<std::mutex> guard(own_sp->lock);
      return;
    }

    // An idle slave spins: pauses keep it off the memory bus and off a
    // sibling core's pipeline, and a yield now and then lets the working
    // threads run where the machine has fewer cores than threads.
    if (!t.busy) {
      for (int i = 0; i < 64 && !t.busy; ++i) __builtin_ia32_pause();
      if (!t.busy) std::this_thread::yield();
    }
  }
}
