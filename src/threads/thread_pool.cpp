#include "threads/thread_pool.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "board/position.h"
#include "core/processors.h"
#include "search/search.h"
#include "search/search_state.h"
#include "threads/signals.h"
#include "threads/table_settings.h"

ThreadPool thread_pool;
SearchSignals signals;

namespace {

// The slot of the pool thread running here; -1 on any other thread.
thread_local int own_slot = -1;

void main_thread_loop(SearchThread& self) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(self.wake_lock);
      self.sleep_requested = true;
      self.busy = false;
      // Told once the lock is let go: a waiter woken under it would only
      // block on it again, a hand-off that cost two context switches per
      // search. A "go" in between is seen by the loop's test.
      lock.unlock();
      thread_pool.main_asleep_cond.notify_all();
      lock.lock();
      while (self.sleep_requested && !self.exit_requested) {
        if (self.task) {
          run_posted_task(self, lock);
          continue;
        }
        self.wake_cond.wait(lock);
      }
      self.busy = true;
    }
    if (self.exit_requested) return;
    think();
  }
}

void* thread_entry(void* arg) {
  SearchThread* self = static_cast<SearchThread*>(arg);
  own_slot = self->thread_id;
  if (self->thread_id == 0)
    main_thread_loop(*self);
  else if (self->thread_id == TIMER_SLOT)
    timer_loop(*self);
  else
    slave_loop(*self, nullptr);
  return nullptr;
}

}  // namespace

ThreadPool::ThreadPool() { threads[0].search = std::make_unique<SearchState>(); }

void ThreadPool::start_up() {
  threads[0].tables.init();
  for (int i = 0; i <= MAX_THREADS; ++i) {
    SearchThread& t = threads[i];
    t.thread_id = i;
    t.exit_requested = false;  // a pool that was shut down may start again
    t.busy = false;
    t.sleep_requested = i != 0;
  }
  for (int i = 0; i <= MAX_THREADS; ++i) {
    SearchThread& t = threads[i];
    t.started = pthread_create(&t.handle, nullptr, thread_entry, &t) == 0;
    if (!t.started) {
      std::cerr << "Failed to create thread number " << i << std::endl;
      // Not exit(): the static pool's destructor would wait forever on the
      // condition variables the threads already started are sleeping on.
      std::_Exit(1);
    }
  }
}

// Every thread is told first and joined afterwards, so they all wind down
// at the same time instead of one after the other.
void ThreadPool::shut_down() {
  for (int i = 0; i <= MAX_THREADS; ++i) {
    SearchThread& t = threads[i];
    std::lock_guard<std::mutex> guard(t.wake_lock);
    t.exit_requested = true;
    t.wake_cond.notify_all();
  }
  for (int i = 0; i <= MAX_THREADS; ++i) {
    SearchThread& t = threads[i];
    if (t.started) pthread_join(t.handle, nullptr);
    t.started = false;
  }
}

// Each thread allocates its own tables, so their pages lie near it.
void set_thread_count(int n, ParallelSearch parallel) {
  thread_pool.thread_count = n;
  thread_pool.parallel = parallel;
  const bool own_records = parallel == ParallelSearch::SHARED_TABLE && n > 1;
  run_on_search_threads(n, [own_records](int share, int) {
    SearchThread& t = thread_pool.threads[share];
    t.tables.init();
    if (share == 0) return;
    if (own_records && !t.own_history) {
      t.own_history = std::make_unique<HistoryTable>();
      t.search = std::make_unique<SearchState>();
    }
  });
  // The split points' threads go back to the shared statistics and the
  // main thread's root; the records of threads no longer used are freed.
  for (int i = 1; i < MAX_THREADS; ++i) {
    SearchThread& t = thread_pool.threads[i];
    if (!own_records || i >= n) {
      t.search.reset();
      t.own_history.reset();
    }
    t.history = t.own_history ? t.own_history.get() : &search_history;
  }
}

bool shared_table_search_in_force() {
  return thread_pool.parallel == ParallelSearch::SHARED_TABLE && thread_pool.thread_count > 1;
}

void run_on_search_threads(int threads, const ShareWork& work) {
  const int n = std::clamp(threads, 1, MAX_THREADS);
  PoolTask task;
  task.work = &work;
  task.shares = n;
  task.unfinished = n;
  // Shares of threads that do not run (a pool that is not started, as in
  // tests) and the caller's own share are done here.
  bool here[MAX_THREADS] = {};
  for (int i = 0; i < n; ++i) {
    SearchThread& t = thread_pool.threads[i];
    here[i] = i == own_slot || !t.started;
    if (here[i]) continue;
    std::lock_guard<std::mutex> guard(t.wake_lock);
    t.task = &task;
    t.wake_cond.notify_all();
  }
  for (int i = 0; i < n; ++i) {
    if (!here[i]) continue;
    work(i, n);
    std::lock_guard<std::mutex> guard(task.lock);
    --task.unfinished;
  }
  std::unique_lock<std::mutex> lock(task.lock);
  while (task.unfinished > 0) task.done_cond.wait(lock);
}

void run_on_pool(const ShareWork& work) { run_on_search_threads(online_processors(), work); }

void run_posted_task(SearchThread& t, std::unique_lock<std::mutex>& lock) {
  PoolTask* const task = t.task;
  lock.unlock();
  (*task->work)(t.thread_id, task->shares);
  lock.lock();
  t.task = nullptr;
  // The poster may free the task as soon as the count reaches 0.
  std::lock_guard<std::mutex> guard(task->lock);
  if (--task->unfinished == 0) task->done_cond.notify_all();
}

void wake_slaves() {
  const int n = thread_pool.thread_count;
  for (int i = 1; i < n; ++i) thread_pool.threads[i].sleep_requested = false;
}

void send_slaves_to_sleep() {
  for (int i = 1; i < MAX_THREADS; ++i) thread_pool.threads[i].sleep_requested = true;
}

bool main_thread_searching() {
  SearchThread& main = thread_pool.threads[0];
  std::lock_guard<std::mutex> guard(main.wake_lock);
  return !main.sleep_requested;
}

void hand_over_search(const std::function<void()>& prepare, bool asynchronous) {
  SearchThread& main = thread_pool.threads[0];
  std::unique_lock<std::mutex> lock(main.wake_lock);
  while (!main.sleep_requested) thread_pool.main_asleep_cond.wait(lock);
  // Not nested in the main thread's lock: requests take the settings lock
  // first and may then wake the main thread.
  lock.unlock();
  mark_search_started();
  lock.lock();

  prepare();
  signals.clear();
  main.sleep_requested = false;
  // Woken after the unlock, so it does not wake only to wait for the lock.
  lock.unlock();
  main.wake_cond.notify_all();

  if (!asynchronous) {
    lock.lock();
    while (!main.sleep_requested) thread_pool.main_asleep_cond.wait(lock);
  }
}

void end_first_iteration(SearchState& s) {
  SearchThread& main = thread_pool.threads[0];
  {
    std::lock_guard<std::mutex> guard(main.wake_lock);
    s.in_first_iteration = false;
  }
  thread_pool.main_asleep_cond.notify_all();
}

void wait_until_first_iteration_done() {
  SearchThread& main = thread_pool.threads[0];
  std::unique_lock<std::mutex> lock(main.wake_lock);
  while (!main.sleep_requested && main.search->in_first_iteration) thread_pool.main_asleep_cond.wait(lock);
}

void wait_until_main_asleep() {
  SearchThread& main = thread_pool.threads[0];
  std::unique_lock<std::mutex> lock(main.wake_lock);
  main.wake_cond.notify_all();
  while (!main.sleep_requested) thread_pool.main_asleep_cond.wait(lock);
}
