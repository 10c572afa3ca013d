#include "threads/shared_table_search.h"

#include <algorithm>
#include <cstdlib>

#include "search/root_moves.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "search/search_state.h"
#include "threads/signals.h"
#include "threads/thread_pool.h"

namespace {

// What sets the helpers apart from the main thread and from each other,
// besides their own history: the depths they search, and which root move
// each puts first in its iterations. In games at 4 threads each paid
// against helpers that differ only in their history, and both together
// too.
constexpr bool SKIP_DEPTHS = true;
constexpr bool OWN_FIRST_ROOT_MOVE = true;

// Helper k searches the (k mod 3)-th best root move of its last iteration
// first (the best for every third helper).
void bring_own_first_move_forward(RootMoves& moves, int helper) {
  const int pick = helper % std::min<int>(3, int(moves.size()));
  std::rotate(moves.begin(), moves.begin() + pick, moves.begin() + pick + 1);
}

// The main thread's root, moves and clock, copied into the helper's record
// before any thread searches.
void prepare_helper(SearchThread& t, const SearchState& s) {
  SearchState& h = *t.search;
  h.root.copy_for_thread(s.root, t.thread_id);
  h.root_moves = s.root_moves;
  h.start_us = s.start_us;
  h.chess960_output = s.chess960_output;
  h.multi_pv = h.line_count = 1;
  h.skill_enabled = false;
  h.line_index = 0;
  h.pv_changes = 0;
  t.completed_depth = 0;
  t.completed_score = VALUE_NONE;
  t.completed_pv.clear();
  t.history->clear();
}

}  // namespace

bool helper_skips_depth(int helper, int depth) {
  int phase = helper - 1;
  int cycle = 1;
  while (phase >= 2 * cycle) phase -= 2 * cycle++;
  return (depth + phase) / cycle % 2 != 0;
}

void helper_iterative_deepening(SearchThread& t) {
  SearchState& h = *t.search;
  Position& pos = h.root;
  RootMoves& moves = h.root_moves;
  const int helper = t.thread_id;

  SearchFrame frames[SEARCH_STACK_SIZE] = {};
  frames[0].current_move = MOVE_NULL;
  SearchFrame* root = frames + 1;

  for (int depth = 1; depth <= MAX_SEARCH_PLY && !signals.stop.load(std::memory_order_relaxed); ++depth) {
    if (SKIP_DEPTHS && helper_skips_depth(helper, depth)) continue;

    for (RootMove& r : moves) {
      r.prev_score = r.score;
      r.searched = false;
    }
    Value alpha = -VALUE_INFINITE, beta = VALUE_INFINITE, delta = SEARCH_CONSTANTS.aspiration_delta;
    const Value p = moves[0].prev_score;
    if (depth >= 5 && std::abs(p) < VALUE_SURE_WIN) {
      alpha = p - delta;
      beta = p + delta;
    }
    if (OWN_FIRST_ROOT_MOVE && t.completed_depth > 0) bring_own_first_move_forward(moves, helper);

    for (;;) {
      const Value v = search<ROOT_NODE, false>(pos, root, alpha, beta, depth * ONE_PLY);
      if (signals.stop.load(std::memory_order_relaxed)) break;
      sort_root_moves(moves, 0, int(moves.size()));
      pv_into_table(moves[0], pos, t.tables);
      if (v >= beta)
        beta += delta;
      else if (v <= alpha)
        alpha -= delta;
      else
        break;
      delta += delta / 2;
      if (std::abs(v) >= VALUE_SURE_WIN) break;  // accepted with its bound
    }
    if (signals.stop.load(std::memory_order_relaxed)) break;

    t.completed_depth = depth;
    t.completed_score = moves[0].score;
    t.completed_pv = moves[0].pv;
  }

  t.publish_nodes(pos.nodes_searched());
}

void run_shared_table_search(SearchState& s, const std::function<void()>& main_share) {
  const int n = thread_pool.thread_count;
  for (int i = 1; i < n; ++i) prepare_helper(thread_pool.threads[i], s);
  run_on_search_threads(n, [&](int share, int) {
    if (share != 0) {
      helper_iterative_deepening(thread_pool.threads[share]);
      return;
    }
    main_share();
    signals.stop = true;  // the answer may go: the helpers end their searches
  });
}

std::uint64_t search_nodes(const SearchState& s) {
  std::uint64_t nodes = s.root.nodes_searched();
  if (shared_table_search_in_force())
    for (int i = 1; i < thread_pool.thread_count; ++i)
      nodes += thread_pool.threads[i].published_nodes.load(std::memory_order_relaxed);
  return nodes;
}
