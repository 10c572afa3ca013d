// The main search thread's driver: depth 1, 2, ... with aspiration windows,
// MultiPV lines, the info lines, the search log and the clock decisions.
// Depths here are whole plies (the iteration number, as "info depth"
// prints it); the search is given them times ONE_PLY.
#include <algorithm>
#include <cstdlib>

#include "search/root_moves.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "search/search_log.h"
#include "search/search_output.h"
#include "search/search_state.h"
#include "search/search_tables.h"
#include "search/skill.h"
#include "search/time_budget.h"
#include "threads/signals.h"
#include "threads/thread_pool.h"

namespace {

SearchFrame stack[SEARCH_STACK_SIZE];

// The clock says stop: a ponder search only notes it, so that "ponderhit"
// stops it at once. Tested and set under the main thread's lock, where
// "ponderhit" clears the ponder flag.
void stop_by_clock(const SearchState& s) {
  SearchThread& main = thread_pool.threads[0];
  std::lock_guard<std::mutex> guard(main.wake_lock);
  if (s.limits.ponder)
    signals.stop_at_ponderhit = true;
  else
    signals.stop = true;
}

// Whether v is a mate for the side to move in `moves` moves or fewer.
bool mates_within(Value v, int moves) { return v >= VALUE_MATE_THRESHOLD && (VALUE_MATE - v + 1) / 2 <= moves; }

}  // namespace

void iterative_deepening(SearchState& s) {
  Position& root_position = s.root;
  RootMoves& root_moves = s.root_moves;
  const SearchLimits& limits = s.limits;
  TimeBudget& time_budget = s.time_budget;
  s.pv_changes = 0;
  s.last_printed_best_move = MOVE_NONE;
  s.completed_depth = 0;
  Move skill_move = MOVE_NONE;
  Value best_value = -VALUE_INFINITE;
  bool best_move_never_changed = true;
  Value delta = SEARCH_CONSTANTS.aspiration_delta;

  for (int i = 0; i < 4; ++i) stack[i] = SearchFrame{};
  stack[0].ply = 0;
  stack[0].current_move = MOVE_NULL;
  SearchFrame* root = stack + 1;

  const int depth_limit = limits.depth_limit();
  int last_depth = 0;
  for (int depth = 1;; ++depth) {
    if (signals.stop || depth == MAX_SEARCH_PLY + 1 || (depth_limit && depth > depth_limit)) break;

    for (RootMove& r : root_moves) {
      r.prev_score = r.score;
      r.searched = false;
    }
    last_depth = depth;
    const int prev_changes = s.pv_changes;
    s.pv_changes = 0;
    s.line_index = 0;
    bool best_line_exact = false;

    while (s.line_index < std::min(s.line_count, int(root_moves.size()))) {
      const int line = s.line_index;
      Value alpha = -VALUE_INFINITE, beta = VALUE_INFINITE;
      const Value p = root_moves[line].prev_score;
      if (depth >= 5 && std::abs(p) < VALUE_SURE_WIN) {
        delta = SEARCH_CONSTANTS.aspiration_delta;
        alpha = p - delta;
        beta = p + delta;
      }

      for (;;) {
        best_value = search<ROOT_NODE, false>(root_position, root, alpha, beta, depth * ONE_PLY);

        // An interrupted iteration leaves the moves it did not reach with
        // scores of the previous one; they must not overtake the moves
        // searched at this depth.
        if (signals.stop && !s.skill_enabled)
          for (std::size_t i = line; i < root_moves.size(); ++i)
            if (!root_moves[i].searched) root_moves[i].score = -VALUE_INFINITE;
        note_searched_scores(root_moves, depth);

        sort_root_moves(root_moves, line, int(root_moves.size()));
        if (line > 0 && alpha < best_value && best_value < beta) sort_root_moves(root_moves, 0, line);
        for (int i = 0; i <= line; ++i) pv_into_table(root_moves[i], root_position, thread_pool.threads[0].tables);

        if (signals.stop) break;
        if (line == 0) best_line_exact = alpha < best_value && best_value < beta;

        if ((alpha < best_value && best_value < beta) || s.elapsed_ms() > 2000) pv_info(s, depth, alpha, beta);

        if (best_value >= beta) {
          beta += delta;
        } else if (best_value <= alpha) {
          alpha -= delta;
          signals.root_failed_low = true;
          signals.stop_at_ponderhit = false;
        } else {
          break;
        }
        delta += delta / 2;
        if (std::abs(best_value) >= VALUE_SURE_WIN) break;  // accepted with its bound
      }
      s.line_index = line + 1;
    }
    if (s.in_first_iteration) end_first_iteration(s);

    if (!signals.stop) s.completed_depth = depth;
    if (s.skill_enabled && depth == s.skill_level + 1) skill_move = pick_skill_move(s);

    if (const SearchLogSettings log = s.settings.log_settings(); log.enabled)
      log_pv_line(log.file_name, root_position, depth, best_value, s.elapsed_ms(), root_moves[0].pv.data());

    if (depth >= 3 && s.pv_changes != 0) best_move_never_changed = false;

    // "go mate N" has its answer once an iteration proves such a mate: it
    // ends like a depth-limited search (a ponder or infinite one still waits).
    if (limits.mate && !signals.stop && best_line_exact && mates_within(root_moves[0].score, limits.mate)) break;

    // Clock decisions.
    if (signals.stop || signals.stop_at_ponderhit || limits.fixed_limit()) continue;

    grant_extra_time(time_budget, depth, s.pv_changes, prev_changes);
    const IterationVerdict verdict = after_iteration(time_budget, s.elapsed_ms(), depth, best_move_never_changed,
                                                     root_position.captured_kind() != PIECE_TYPE_NONE);
    bool stop = verdict == IterationVerdict::STOP;
    if (verdict == IterationVerdict::TEST_EASY_MOVE) {
      // The easy-move test: does any other move come close to the best?
      const Value rbeta = best_value - QUICK_MOVE_MARGIN;
      root->excluded_move = root_moves[0].pv[0];
      root->skip_null_move = 1;
      const Value v = search<NON_PV_NODE, false>(root_position, root, rbeta - 1, rbeta, (depth - 3) * ONE_PLY);
      root->skip_null_move = 0;
      root->excluded_move = MOVE_NONE;
      stop = v < rbeta;
    }
    if (stop) stop_by_clock(s);
  }

  if (s.in_first_iteration) end_first_iteration(s);  // "quit" before depth 1: nobody may wait for it

  // The last line printed begins with the move played and counts every
  // node searched: after an iteration that was cut short, or when the best
  // move changed since the last line, the best move's line goes out with
  // its last searched score.
  const RootMove& best = root_moves[0];
  if (!s.skill_enabled && best.last_depth > 0 &&
      (s.completed_depth < last_depth || best.pv[0] != s.last_printed_best_move))
    pv_info_line(s, 0, best.last_depth, best.last_score, -VALUE_INFINITE, VALUE_INFINITE);

  if (s.skill_enabled) {
    if (skill_move == MOVE_NONE) skill_move = pick_skill_move(s);
    for (RootMove& r : root_moves)
      if (r.pv[0] == skill_move) {
        std::swap(r, root_moves[0]);
        break;
      }
  }
}
