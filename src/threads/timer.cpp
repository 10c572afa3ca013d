// The timer thread: wakes every period during a search and stops it when
// the clock or the node limit says so.
#include <algorithm>
#include <chrono>

#include "core/clock.h"
#include "search/search_state.h"
#include "search/time_budget.h"
#include "threads/signals.h"
#include "threads/thread_pool.h"

namespace {

// Runs under the timer's lock, so think can change the period, and the
// next search can be set up, only while no check is running.
void time_check() {
  const SearchState& s = main_search();
  const RootProgress progress{signals.on_first_root_move, signals.root_failed_low, s.in_first_iteration};
  if (timer_says_stop(s.limits, s.time_budget, s.elapsed_us(), progress, nodes_of_active_threads()))
    signals.stop = true;
}

}  // namespace

std::uint64_t nodes_of_active_threads() {
  std::uint64_t sum = 0;
  const int n = thread_pool.thread_count;
  for (int i = 0; i < n; ++i) sum += thread_pool.threads[i].published_nodes.load(std::memory_order_relaxed);
  return sum;
}

namespace {

// A helper that finds the node limit reached while the main thread is
// still on depth 1 waits for it: searching on would only add nodes beyond
// the limit, and stopping now would cut that depth short. The wait is
// timed, so a stop that comes without a notification is seen too.
void wait_for_first_iteration(const SearchState& s) {
  SearchThread& main = thread_pool.threads[0];
  std::unique_lock<std::mutex> lock(main.wake_lock);
  while (s.in_first_iteration && !signals.stop)
    thread_pool.main_asleep_cond.wait_for(lock, std::chrono::milliseconds(1));
}

}  // namespace

bool SearchThread::node_limit_check(std::uint64_t own_nodes) {
  if (!exact_node_limit) {
    // All threads' nodes decide, and depth 1 is completed whatever it costs.
    const SearchState& s = main_search();
    const bool reached = nodes_of_active_threads() >= s.limits.node_limit();
    if (!reached || (s.in_first_iteration && thread_id == 0)) {
      node_check_at = own_nodes + NODE_CHECK_INTERVAL;
      return false;
    }
    if (s.in_first_iteration) wait_for_first_iteration(s);
  }
  signals.stop.store(true, std::memory_order_relaxed);
  return true;
}

// The timer is woken after the unlock (it reads the period under the lock
// at the top of its loop, so a wake-up it misses changes nothing).
void set_timer_period(int ms, std::int64_t deadline_us) {
  SearchThread& timer = thread_pool.threads[TIMER_SLOT];
  {
    std::lock_guard<std::mutex> guard(timer.wake_lock);
    timer.timer_period = ms;
    timer.timer_deadline_us = deadline_us;
  }
  timer.wake_cond.notify_all();
}

namespace {

// How long the timer sleeps: a period, or less when its deadline comes
// first. Past the deadline (depth 1 still running) it looks every
// millisecond, so the search stops soon after depth 1 ends.
std::chrono::microseconds timer_wait(const SearchThread& timer) {
  const std::int64_t period_us = std::int64_t(timer.timer_period) * 1000;
  if (!timer.timer_deadline_us) return std::chrono::microseconds(period_us);
  const std::int64_t left = timer.timer_deadline_us - now_us();
  return std::chrono::microseconds(std::min(period_us, left > 0 ? left : 1000));
}

}  // namespace

void timer_loop(SearchThread& timer) {
  std::unique_lock<std::mutex> lock(timer.wake_lock);
  while (!timer.exit_requested) {
    if (timer.timer_period == 0)
      timer.wake_cond.wait(lock);
    else
      timer.wake_cond.wait_for(lock, timer_wait(timer));
    // Between searches (period 0) there is nothing to check.
    if (!timer.exit_requested && timer.timer_period != 0) time_check();
  }
}
