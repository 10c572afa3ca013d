/*
 * Turns search results into the "info" lines sent to the GUI. pv_info walks the MultiPV lines and
 * picks for each the score, depth and window to report; pv_info_line adds the counters summed over
 * the threads, formats the score and moves, and sends the text. Both read the search record, and
 * the best line also leaves its first move there.
 */
#include "search/search_output.h"

#include <algorithm>
#include <cstdlib>

#include "core/console.h"
#include "moves/notation.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "threads/shared_table_search.h"
#include "threads/thread_pool.h"

std::string uci_score_text(Value v, Value alpha, Value beta) {
  std::string text;
  // Centipawns are truncated toward zero. Mate scores count plies and are halved into moves:
  // -VALUE_MATE + 4 gives -4 / 2, so "mate -2".
  if (std::abs(v) < VALUE_MATE_THRESHOLD)
    text = "cp " + std::to_string(v * 100 / PAWN_MG);
  else
    text = "mate " + std::to_string((v > 0 ? VALUE_INFINITE - v : -VALUE_MATE - v) / 2);
  if (v >= beta)
    text += " lowerbound";
  else if (v <= alpha)
    text += " upperbound";
  return text;
}

std::string wdl_text(Value v, const WdlView& view) {
  const Wdl wdl = score_wdl(v, view);
  return "wdl " + std::to_string(wdl.win) + ' ' + std::to_string(wdl.draw) + ' ' + std::to_string(wdl.loss);
}

void pv_info_line(SearchState& s, int i, int depth, Value v, Value alpha, Value beta) {
  const std::int64_t elapsed = s.elapsed_ms();
  const std::uint64_t nodes = search_nodes(s);
  // The speed is 0 during the first millisecond, which avoids a division by zero.
  const std::uint64_t nps = elapsed > 0 ? nodes * 1000 / std::uint64_t(elapsed) : 0;
  int sel_depth = 0;
  std::uint64_t tb_hits = 0;
  for (int t = 0; t < thread_pool.thread_count; ++t) {
    sel_depth = std::max(sel_depth, thread_pool.threads[t].deepest_ply.load(std::memory_order_relaxed));
    tb_hits += thread_pool.threads[t].tb_hits.load(std::memory_order_relaxed);
  }

  const RootMove& r = s.root_moves[i];
  // A proven mate keeps its own score. Otherwise the table score replaces v, and the window is
  // opened so that no bound suffix follows an exact result. This must come before the score and
  // WDL texts are built.
  if (r.tb_score != VALUE_NONE && std::abs(v) < VALUE_MATE_THRESHOLD) {
    v = r.tb_score;  // the tables' result, exact
    alpha = -VALUE_INFINITE;
    beta = VALUE_INFINITE;
  }
  std::string line = "info depth ";
  line += std::to_string(depth);
  line += " seldepth ";
  line += std::to_string(sel_depth);
  line += " score ";
  line += uci_score_text(v, alpha, beta);
  if (s.settings.show_wdl) {
    line += ' ';
    line += wdl_text(v, s.wdl);
  }
  line += " nodes ";
  line += std::to_string(nodes);
  line += " nps ";
  line += std::to_string(nps);
  line += " hashfull ";
  line += std::to_string(TT.hashfull());
  if (tb_hits) {
    line += " tbhits ";
    line += std::to_string(tb_hits);
  }
  line += " time ";
  line += std::to_string(elapsed);
  line += " multipv ";
  line += std::to_string(i + 1);
  line += " pv";
  for (std::size_t k = 0; k < r.pv.size() && r.pv[k] != MOVE_NONE; ++k) {
    line += ' ';
    line += format_move(r.pv[k], s.chess960_output);
  }
  // Needs a non-empty pv, unlike the loop above.
  if (i == 0) s.last_printed_best_move = r.pv[0];
  send_line(line);
}

void pv_info(SearchState& s, int depth, Value alpha, Value beta) {
  const int current = s.line_index.load(std::memory_order_relaxed);
  const int lines = std::min(s.multi_pv, int(s.root_moves.size()));
  for (int i = 0; i < lines; ++i) {
    const bool updated = i <= current;
    // Before depth 1 there is no earlier iteration to fall back on.
    if (depth == 1 && !updated) continue;
    const RootMove& r = s.root_moves[i];
    // A line shows only a score that a search returned: this iteration's,
    // the last one's, or, for a move that has just entered the lines, that
    // of its own last search. A line never searched to a score waits.
    if (updated && r.score != -VALUE_INFINITE) {
      const bool bounded = i == current;  // only the line just searched has a window
      pv_info_line(s, i, depth, r.score, bounded ? alpha : -VALUE_INFINITE, bounded ? beta : VALUE_INFINITE);
    } else if (!updated && r.prev_score != -VALUE_INFINITE) {
      pv_info_line(s, i, depth - 1, r.prev_score, -VALUE_INFINITE, VALUE_INFINITE);
    } else if (r.last_depth > 0) {
      pv_info_line(s, i, r.last_depth, r.last_score, -VALUE_INFINITE, VALUE_INFINITE);
    }
  }
}
