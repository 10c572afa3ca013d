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
  const SearchLimits& limits = s.limits;
  const TimeBudget& time_budget = s.time_budget;
  if (limits.ponder) return;

  const std::int64_t elapsed = s.elapsed_ms();
  const std::int64_t available = std::int64_t(time_budget.optimum_time) + time_budget.extra_time;
  const bool still_at_first_move = signals.on_first_root_move && !signals.root_failed_low && elapsed > available;
  const bool no_more_time = elapsed > std::int64_t(time_budget.maximum_time) - 10;

  if (limits.fixed_limit()) {
    if ((limits.max_time && elapsed >= limits.max_time) ||
        (limits.max_nodes && nodes_of_active_threads() >= std::uint64_t(limits.max_nodes)))
      signals.stop = true;
  } else if (still_at_first_move || no_more_time) {
    signals.stop = true;
  }
}

}  // namespace

std::uint64_t nodes_of_active_threads() {
  std::uint64_t sum = 0;
  const int n = thread_pool.thread_count;
  for (int i = 0; i < n; ++i) sum += thread_pool.threads[i].published_nodes.load(std::memory_order_relaxed);
  return sum;
}

void set_timer_period(int ms) {
  SearchThread& timer = thread_pool.threads[TIMER_SLOT];
  std::lock_guard<std::mutex> guard(timer.wake_lock);
  timer.deepest_ply = ms;
  timer.wake_cond.notify_all();
}

void timer_loop(SearchThread& timer) {
  std::unique_lock<std::mutex> lock(timer.wake_lock);
  while (!timer.exit_requested) {
    const int period = timer.deepest_ply;
    if (period == 0)
      timer.wake_cond.wait(lock);
    else
      timer.wake_cond.wait_for(lock, std::chrono::milliseconds(period));
    // Between searches (period 0) there is nothing to check.
    if (!timer.exit_requested && timer.deepest_ply != 0) time_check();
  }
}
