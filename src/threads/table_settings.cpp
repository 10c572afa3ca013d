#include "threads/table_settings.h"

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/console.h"
#include "search/tt.h"
#include "threads/thread_pool.h"

namespace {

// Guards the fields below and every change of the tables' sizes. The main
// search thread holds it from its answer until the pending requests are in
// force, so a command that arrives after the answer waits for them.
std::mutex settings_lock;
bool search_running = false;
std::optional<TableSettings> pending;

// The start-up work; started and joined by the command loop's thread only.
std::thread start_up_worker;
std::atomic<bool> start_up_done{false};

void apply(const TableSettings& s) {
  set_thread_count(s.threads, s.parallel);
  if (!TT.set_size(s.hash_mb, run_on_pool))
    send_line("info string Failed to allocate " + std::to_string(s.hash_mb) +
              "MB for transposition table; the previous table is kept.");
  if (s.clear_hash) TT.clear(run_on_pool);
}

}  // namespace

void request_table_settings(const TableSettings& settings) {
  std::lock_guard<std::mutex> guard(settings_lock);
  if (!search_running) {
    apply(settings);
    return;
  }
  const bool clear = settings.clear_hash || (pending && pending->clear_hash);
  pending = settings;
  pending->clear_hash = clear;
}

void await_table_settings() { std::lock_guard<std::mutex> guard(settings_lock); }

void request_table_settings_at_start_up(const TableSettings& settings) {
  // The caller returns only once the worker holds the lock, so no command
  // can slip in before the work.
  std::promise<void> locked;
  std::future<void> holding = locked.get_future();
  start_up_worker = std::thread([settings, &locked] {
    std::lock_guard<std::mutex> guard(settings_lock);
    locked.set_value();
    apply(settings);
    start_up_done = true;
  });
  holding.wait();
}

bool start_up_tables_ready(bool wait) {
  if (!start_up_worker.joinable()) return true;
  if (!wait && !start_up_done) return false;
  start_up_worker.join();
  return true;
}

void mark_search_started() {
  std::lock_guard<std::mutex> guard(settings_lock);
  search_running = true;
}

void answer_and_apply_table_settings(std::string_view answer) {
  std::lock_guard<std::mutex> guard(settings_lock);
  send_line(answer);
  search_running = false;
  if (pending) apply(*pending);
  pending.reset();
}
