/*
 * Puts the plan's hash, threads and evaluation in force, then searches or perft-counts its
 * positions one after another. Node or leaf counts add up to one total, which the closing summary
 * sets against the time of the whole loop. A bad plan or evaluation returns 1 before any position
 * is set up.
 */
#include "uci/bench.h"

#include <iostream>

#include "board/position.h"
#include "core/clock.h"
#include "moves/movegen.h"
#include "search/search_state.h"
#include "threads/shared_table_search.h"
#include "threads/thread_pool.h"
#include "uci/bench_plan.h"
#include "uci/engine_settings.h"
#include "uci/neural_options.h"
#include "uci/options.h"

int benchmark(int argc, const char* const argv[]) {
  const BenchPlan plan = make_bench_plan(argc, argv);
  if (!plan.ok()) {
    std::cerr << plan.error << std::endl;
    return 1;
  }

  // Values the options reject are ignored.
  options.set_value(OPTION_HASH, plan.hash);
  options.set_value(OPTION_THREADS, plan.threads);
  options.set_value(OPTION_OWN_BOOK, "false");
  std::string reason;
  if (!choose_evaluation(plan.evaluation, reason)) {
    std::cerr << reason << std::endl;
    return 1;
  }
  // Sized before the clock starts, so the figures are the search's.
  request_table_options();
  const SearchSettings settings = engine_settings();

  const int count = int(plan.fens.size());
  std::uint64_t total = 0;
  const std::int64_t start = now_ms();

  for (int i = 0; i < count; ++i) {
    std::cerr << bench_position_line(i + 1, count) << std::flush;

    Position pos;
    // An invalid FEN is reported with its line and skipped; it adds nothing to the total and
    // leaves the exit status at 0.
    if (!pos.set_from_fen(plan.fens[i], false)) {
      std::cerr << bench_invalid_fen_line(plan.fen_lines[i], plan.fens[i]) << std::flush;
      continue;
    }
    pos.set_thread_id(0);

    if (plan.perft) {
      const int depth = plan.limits.max_depth;
      const std::uint64_t leaves = perft(pos, depth * ONE_PLY);
      std::cerr << bench_perft_line(depth, leaves) << std::flush;
      total += leaves;
    } else {
      // Not asynchronous: the call returns once the search has ended, so the count read next is
      // final.
      start_search(pos, plan.limits, {}, settings, false);
      total += search_nodes(main_search());
    }
  }

  std::cerr << bench_summary(now_ms() - start, total) << std::flush;
  return 0;
}
