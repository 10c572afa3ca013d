/*
 * Gives access to the main thread's search record and fills it for a new search. The filling runs
 * as a callback inside the hand-over, and captures the arguments by reference, so it must finish
 * before start_search returns.
 */
#include "search/search_state.h"

#include "threads/thread_pool.h"

SearchState& main_search() { return *thread_pool.threads[0].search; }

void start_search(const Position& pos, const SearchLimits& limits, const std::vector<Move>& search_moves,
                  const SearchSettings& settings, bool asynchronous, std::shared_ptr<const void> keep_alive) {
  hand_over_search(
      [&] {
        SearchState& s = main_search();
        s.history_owner = std::move(keep_alive);
        s.root.copy_for_thread(pos, 0);
        s.limits = limits;
        s.settings = settings;
        s.root_moves = build_root_moves(pos, search_moves);
        s.in_first_iteration = true;  // before the wake-up: a "stop" right after "go" waits for depth 1
      },
      asynchronous);
}
