// The fixed pool of search threads and the timer, created once at start-up,
// and the hand-over of a search from the command loop to the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "core/types.h"
#include "core/work_shares.h"
#include "eval_front/thread_tables.h"
#include "moves/history.h"
#include "search/search_state.h"
#include "threads/signals.h"
#include "threads/split_point.h"

class Position;

// Work handed to idle threads between searches: each runs its share and
// counts itself off.
struct PoolTask {
  const ShareWork* work = nullptr;
  int shares = 0;
  std::mutex lock;
  std::condition_variable done_cond;
  int unfinished = 0;  // guarded by lock
};

// Under a "nodes" limit each thread adds up all threads' nodes once per
// this many of its own: the search overshoots the limit by at most this
// much a thread, and the sum costs nothing at the other nodes.
constexpr std::uint64_t NODE_CHECK_INTERVAL = 1024;

// One thread of the pool and everything that belongs to it alone. The
// search finds the record of the thread it runs on through the position's
// thread id; state a thread keeps for itself goes here (the evaluation's in
// `tables`), each field with a word on who writes and who reads it.
struct SearchThread {
  SplitPoint split_point_stack[MAX_OPEN_SPLIT_POINTS];
  int thread_id = 0;
  std::atomic<int> deepest_ply{0};  // of this search, for the selective depth
  int timer_period = 0;             // timer only: ms between checks, 0 = until signalled; under wake_lock
  std::int64_t timer_deadline_us = 0;  // timer only: also check then (now_us), 0 = none; under wake_lock
  std::mutex wake_lock;
  std::condition_variable wake_cond;
  std::atomic<SplitPoint*> current_split_point{nullptr};
  std::atomic<int> open_split_points{0};
  std::atomic<bool> busy{false};
  std::atomic<bool> sleep_requested{false};
  std::atomic<bool> exit_requested{false};
  pthread_t handle{};
  bool started = false;
  PoolTask* task = nullptr;  // guarded by wake_lock; run while asleep between searches
  // The main search thread's (slot 0) record of the search it runs; in the
  // other slots the record of the thread's own root in a shared-table
  // search, null otherwise (root split points then use the main one's).
  std::unique_ptr<SearchState> search;
  // The evaluation's caches of this thread, allocated by the thread itself
  // when a thread count first includes it (the main thread's at start-up).
  ThreadTables tables;
  // The quiet-move statistics this thread orders by: the table all threads
  // share, or in a shared-table search the thread's own (`own_history`).
  // Both set only while no search runs.
  HistoryTable* history = &search_history;
  std::unique_ptr<HistoryTable> own_history;
  // The last iteration this thread completed in a shared-table search
  // (depth 0: none yet); written by the thread, read by the main thread
  // once the thread has finished.
  int completed_depth = 0;
  Value completed_score = VALUE_NONE;
  std::vector<Move> completed_pv;

  // Nodes of this search for the timer's node limit: `node_base` (touched
  // only by the thread itself) plus the node count of the position it is
  // searching, published at every node.
  // On a cache line of their own: written at every node, while the
  // thread's flags nearby are read by the other threads.
  alignas(64) std::atomic<std::uint64_t> published_nodes{0};
  std::int64_t node_base = 0;
  // Tablebase probes that answered in this search; read for the info lines.
  std::atomic<std::uint64_t> tb_hits{0};
  // The thread's own count (node_base + its position's) at which it next
  // looks at the node limit, 0 = no limit; on the same line since it is read
  // at every node too. Under SearchLimits::exact_nodes (the data generator's
  // one-thread searches) it is that limit and stops there exactly; under
  // "nodes" it steps by NODE_CHECK_INTERVAL and the sum of all threads
  // decides. Set by think.
  std::uint64_t node_check_at = 0;
  bool exact_node_limit = false;
  char padding[64 - 2 * sizeof(std::atomic<std::uint64_t>) - sizeof(std::int64_t) - sizeof(std::uint64_t) -
               sizeof(bool)];

  void publish_nodes(std::uint64_t position_nodes) {
    published_nodes.store(std::uint64_t(node_base) + position_nodes, std::memory_order_relaxed);
  }
  // Only the thread itself counts, so a load and a store suffice.
  void count_tb_hit() { tb_hits.store(tb_hits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
  // True, with the stop signal set, once the node limit ends the search.
  // The hot path is one comparison; node_limit_check does the rest.
  bool node_limit_reached(std::uint64_t position_nodes) {
    const std::uint64_t own_nodes = std::uint64_t(node_base) + position_nodes;
    if (!node_check_at || own_nodes < node_check_at) return false;
    return node_limit_check(own_nodes);
  }
  bool node_limit_check(std::uint64_t own_nodes);
};

struct ThreadPool {
  SearchThread threads[MAX_THREADS + 1];
  std::mutex pool_lock;
  std::atomic<Depth> min_split_depth{4 * ONE_PLY};
  std::atomic<int> max_threads_per_split_point{5};
  std::atomic<int> thread_count{1};
  std::atomic<bool> use_sleeping_threads{false};
  // The kind of parallel search the threads' tables are set up for.
  std::atomic<ParallelSearch> parallel{ParallelSearch::SPLIT_POINTS};
  std::condition_variable main_asleep_cond;

  ThreadPool();
  void start_up();
  void shut_down();
};

extern ThreadPool thread_pool;

// Applies "Threads" and "Parallel Search": the number of search threads
// the next searches use and how they share the work, with their tables
// allocated (a shared-table search gives every thread but the main one a
// history and a root record of its own). Only while no search runs; the
// slaves keep sleeping until a search wakes them.
void set_thread_count(int n, ParallelSearch parallel = ParallelSearch::SPLIT_POINTS);

// True when the next search has more than one thread, each searching the
// whole tree.
bool shared_table_search_in_force();

// The record whose root moves a root node on `t` searches: the thread's
// own in a shared-table search, else the main search thread's.
inline SearchState& root_search_of(SearchThread& t, SearchThread& main) { return t.search ? *t.search : *main.search; }

// At a search's start the slaves in use leave their sleep and wait for
// split points; after it they all go back to sleep.
void wake_slaves();
void send_slaves_to_sleep();

// Runs share i of `work` on search thread i, for i < threads (at most
// MAX_THREADS), and returns when all are done; a search thread that calls
// it does its own share. Only while no search runs, or by the main search
// thread to run a shared-table search, whose other threads still sleep.
void run_on_search_threads(int threads, const ShareWork& work);

// run_on_search_threads as a ShareRunner, one share per processor.
void run_on_pool(const ShareWork& work);

// In a pool thread's sleep: runs the task posted to it and counts it off.
// `lock` holds the thread's wake_lock, and holds it again on return.
void run_posted_task(SearchThread& t, std::unique_lock<std::mutex>& lock);

// Waits until the main search thread sleeps, runs `prepare` (which fills
// its search record), clears the signals and wakes the thread to run think;
// unless asynchronous, then waits until it sleeps again (search/search_state.h
// has the search's start_search built on it).
void hand_over_search(const std::function<void()>& prepare, bool asynchronous);

// Releases a waiting ponder or infinite search and waits until the main
// thread sleeps again; the caller sets `signals.stop` first.
void wait_until_main_asleep();

bool main_thread_searching();
// Every line's depth 1 is searched before a search may be stopped, so that
// the move played was searched: iterative deepening marks the end of it
// (as does think when there is no search), and the command loop waits for
// that before it stops a search.
void end_first_iteration(SearchState& s);
void wait_until_first_iteration_done();

// The timer: sets its period (0 = sleep until signalled) and a moment
// (now_us, 0 = none) at which it checks besides, and runs.
void set_timer_period(int ms, std::int64_t deadline_us = 0);
void timer_loop(SearchThread& timer);
std::uint64_t nodes_of_active_threads();
