// The state of one "go", in one record: what the search was asked (the
// position, its limits and settings, the root moves), what think derived
// from it (the time budget, the MultiPV and skill counts) and what
// iterative deepening keeps between iterations. start_search fills the
// first part before the main search thread wakes; from then on the main
// search thread owns the record, and the other threads read the fields
// the root's split points and the timer need.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/position.h"
#include "core/clock.h"
#include "search/root_moves.h"
#include "search/search_limits.h"
#include "search/search_settings.h"
#include "search/time_budget.h"
#include "search/wdl_model.h"

struct SearchState {
  // Asked for.
  Position root;                               // the main thread's copy (thread id 0)
  std::shared_ptr<const void> history_owner;  // keeps the root's earlier states alive
  SearchLimits limits;
  SearchSettings settings;
  std::vector<RootMove> root_moves;  // the root's legal moves, or those "searchmoves" names

  // Derived by think at the start.
  std::int64_t start_us = 0;  // monotonic clock
  TimeBudget time_budget;
  bool chess960_output = false;
  int multi_pv = 1;
  int skill_level = 20;
  bool skill_enabled = false;
  int line_count = 1;  // MultiPV lines searched: more than shown with a skill handicap
  WdlView wdl;         // what the scores' WDL come from, with "show_wdl"

  // Kept by iterative deepening.
  std::atomic<int> line_index{0};  // the line being searched; read by slaves at root split points
  std::atomic<bool> in_first_iteration{false};  // read by the timer: no limit stops depth 1
  int pv_changes = 0;              // best-move changes in the current iteration
  Move last_printed_best_move = MOVE_NONE;
  int completed_depth = 0;  // the last iteration searched to its end

  std::int64_t elapsed_us() const { return now_us() - start_us; }
  std::int64_t elapsed_ms() const { return elapsed_us() / 1000; }
};

// The record of the search the main search thread runs or ran last.
SearchState& main_search();

// Hands a search to the main search thread: fills the record with copies of
// the position, the limits, the settings and the root moves (the legal
// moves filtered by search_moves, see build_root_moves), then wakes the
// thread. The caller may change or destroy its arguments at once;
// `keep_alive` owns the states the position's history links to, for as long
// as the search runs. Unless asynchronous, returns when the search is over.
void start_search(const Position& pos, const SearchLimits& limits, const std::vector<Move>& search_moves,
                  const SearchSettings& settings, bool asynchronous, std::shared_ptr<const void> keep_alive = nullptr);
