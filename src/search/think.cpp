// What the main search thread does for every "go": options, time budget,
// book, table and threads, the search itself, and the answer.
#include <algorithm>
#include <limits>
#include <string>

#include "core/clock.h"
#include "core/console.h"
#include "eval/eval_weights.h"
#include "moves/history.h"
#include "moves/notation.h"
#include "eval_front/evaluation_choice.h"
#include "search/book.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "search/search_log.h"
#include "search/search_output.h"
#include "search/search_state.h"
#include "search/search_tables.h"
#include "search/time_budget.h"
#include "search/tt.h"
#if BRUNVOLT_SYZYGY
#include "search/tablebases.h"
#endif
#include "threads/shared_table_search.h"
#include "threads/shared_table_vote.h"
#include "threads/signals.h"
#include "threads/table_settings.h"
#include "threads/thread_pool.h"

namespace {

// The book move, when "OwnBook" is on and the book knows one of the root
// moves: it goes first and is played without a search.
bool try_book_move(SearchState& s) {
  const Move m = book_move(s.root, s.settings.book);
  if (m == MOVE_NONE) return false;
  for (RootMove& r : s.root_moves)
    if (r.pv[0] == m) {
      std::swap(r, s.root_moves[0]);
      return true;
    }
  return false;
}

// The timer's period: coarse for fixed limits, else a sixteenth of the
// time the search may take, within 5..100 ms.
int timer_period(const SearchState& s) {
  if (s.limits.fixed_limit()) return 100;
  return int(std::clamp<std::int64_t>(s.time_budget.available_time() / 16, 5, 100));
}

// A ponder or infinite search answers only after "stop" or "ponderhit".
void wait_for_stop_or_ponderhit(const SearchState& s) {
  SearchThread& main = thread_pool.threads[0];
  std::unique_lock<std::mutex> lock(main.wake_lock);
  if (!signals.stop && (s.limits.ponder || s.limits.infinite)) {
    signals.stop_at_ponderhit = true;
    while (!signals.stop) main.wake_cond.wait(lock);
  }
}

}  // namespace

void think() {
  SearchState& s = main_search();
  engine_book();  // created on the first call, its generator seeded from the clock
  s.chess960_output = s.root.is_chess960();
  // The clock runs from the moment the "go" arrived.
  s.start_us = s.limits.received_us ? s.limits.received_us : now_us();

  s.time_budget = compute_time_budget(s.limits, s.root.game_setup_ply() + s.root.plies_since_null(), s.settings.time);
  TT.next_generation();
  search_history.clear();

  s.wdl = WdlView{neural_evaluation_on() ? &NEURAL_WDL_FIT : &CLASSICAL_WDL_FIT, wdl_material(s.root), std::nullopt};

  if (s.root_moves.empty()) {
    // Mated or stalemated: the answer needs no search.
    const Value v = s.root.in_check() ? -VALUE_MATE : VALUE_DRAW;
    s.wdl.root_outcome = s.root.in_check() ? -1 : 0;
    std::string line = "info depth 0 score " + uci_score_text(v, -VALUE_INFINITE, VALUE_INFINITE);
    if (s.settings.show_wdl) line += ' ' + wdl_text(v, s.wdl);
    send_line(line);
    RootMove none;
    none.pv = {MOVE_NONE, MOVE_NONE};
    s.root_moves.push_back(none);
  } else if (!try_book_move(s)) {
    const SearchSettings& settings = s.settings;
    std::uint64_t root_tb_hits = 0;
#if BRUNVOLT_SYZYGY
    // Only the moves that keep the tables' best result are searched. Ranked
    // here, before the other threads search: the root probe may open a
    // table, which is not safe beside other probes.
    set_tablebase_limits(settings.tablebases.probe_limit, settings.tablebases.probe_depth, settings.tablebases.rule50);
    int root_outcome = 0;
    root_tb_hits = rank_root_moves(s.root, s.root_moves, &root_outcome);
    if (root_tb_hits) s.wdl.root_outcome = root_outcome;
#endif

    // The search's settings, threads and timer. The table and the threads
    // were sized when their options were set, off the clock
    // (threads/table_settings.h).
    set_evaluation_weights(s.root.side_to_move(), settings.eval);
    // Each evaluation has its record; no thread searches yet.
    apply_search_constants(neural_evaluation_on() ? settings.network_search : CLASSICAL_SEARCH_CONSTANTS);

    const bool shared_table = shared_table_search_in_force();
    thread_pool.max_threads_per_split_point = settings.split.max_threads_per_split_point;
    // Threads that search the whole tree are never free to split with.
    thread_pool.min_split_depth =
        shared_table ? std::numeric_limits<Depth>::max() : settings.split.min_split_depth * ONE_PLY;
    thread_pool.use_sleeping_threads = settings.split.use_sleeping_threads;
    if (!shared_table) wake_slaves();

    s.multi_pv = settings.multi_pv;
    s.skill_level = settings.skill_level;
    s.skill_enabled = s.skill_level < 20;
    s.line_count = s.skill_enabled ? std::max(s.multi_pv, 4) : s.multi_pv;

    if (const SearchLogSettings log = settings.log_settings(); log.enabled) log_header(log.file_name, s.root, s.limits);

    for (int i = 0; i < thread_pool.thread_count; ++i) {
      SearchThread& t = thread_pool.threads[i];
      std::lock_guard<std::mutex> guard(t.wake_lock);
      t.deepest_ply = 0;
      t.node_base = 0;
      t.published_nodes = 0;
      t.tb_hits = i == 0 ? root_tb_hits : 0;
      // The data generator's exact limit (one thread), else "nodes".
      t.exact_node_limit = i == 0 && s.limits.exact_nodes;
      t.node_check_at = t.exact_node_limit ? s.limits.exact_nodes : s.limits.node_limit() ? NODE_CHECK_INTERVAL : 0;
      t.wake_cond.notify_all();
    }
    // "movetime" is kept to the millisecond: the timer also wakes then.
    set_timer_period(timer_period(s), s.limits.max_time ? s.start_us + movetime_stop_us(s.limits.max_time) : 0);

    const auto main_search_and_clock = [&s] {
      iterative_deepening(s);
      // The moves of the root's lines count too.
      thread_pool.threads[0].publish_nodes(s.root.nodes_searched());
      set_timer_period(0);
    };
    if (shared_table) {
      // The other threads search on while the answer waits.
      run_shared_table_search(s, [&] {
        main_search_and_clock();
        wait_for_stop_or_ponderhit(s);
      });
      choose_shared_table_move(s);
    } else {
      main_search_and_clock();
    }

    send_slaves_to_sleep();
    if (const SearchLogSettings log = settings.log_settings(); log.enabled)
      log_summary(log.file_name, s.root, s.root_moves[0], s.elapsed_ms());
  }

  end_first_iteration(s);  // a book move or no legal move: nothing for "stop" to wait for
  wait_for_stop_or_ponderhit(s);
  const RootMove& best = s.root_moves[0];
  answer_and_apply_table_settings("bestmove " + format_move(best.pv[0], s.chess960_output) + " ponder " +
                                  format_move(best.pv.size() > 1 ? best.pv[1] : MOVE_NONE, s.chess960_output));
}

void init_search() { init_search_tables(); }
