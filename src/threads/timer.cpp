// The timer thread: wakes every period during a search and stops it when
// the clock or the node limit says so.
#include <chrono>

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
  if (timer_says_stop(s.limits, s.time_budget, s.elapsed_ms(), progress, nodes_of_active_threads()))
    signals.stop = true;
}

}  // namespace

std::uint64_t nodes_of_active_threads() {
  std::uint64_t sum = 0;
  const int n = thread_pool.thread_count;
  for (int i = 0; i < n; ++i) sum += thread_pool.threads[i].published_nodes.load(std::memory_order_relaxed);
  return sum;
}

// The timer is woken after the unlock (it reads the period under the lock
// at the top of its loop, so a wake-up it misses changes nothing).
void set_timer_period(int ms) {
  SearchThread& timer = thread_pool.threads[TIMER_SLOT];
  {
    std::lock_guard<std::mutex> guard(timer.wake_lock);
    timer.timer_period = ms;
  }
  timer.wake_cond.notify_all();
}

void timer_loop(SearchThread& timer) {
  std::unique_lock<std::mutex> lock(timer.wake_lock);
  while (!timer.exit_requested) {
    const int period = timer.timer_period;
    if (period == 0)
      timer.wake_cond.wait(lock);
    else
      timer.wake_cond.wait_for(lock, std::chrono::milliseconds(period));
    // Between searches (period 0) there is nothing to check.
    if (!timer.exit_requested && timer.timer_period != 0) time_check();
  }
}
