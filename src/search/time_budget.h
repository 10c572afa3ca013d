// How much of the clock one move may use: an aim and a hard ceiling, computed
// once at each search start from the clock, the increment, the moves to the
// next time control and how far the game has gone.
#pragma once

#include <array>
#include <cstdint>

#include "search/search_limits.h"

// ---------------------------------------------------------------- constants

constexpr int PLY_WEIGHT_SIZE = 512;

using PlyWeights = std::array<int, PLY_WEIGHT_SIZE>;

// How much of the remaining time a move at game ply p deserves, relative to
// the moves after it (index min(p, 511)); non-increasing. A generated table
// (search/ply_weight_table.cpp, derived in search/ply_weight_curve.cpp).
extern const PlyWeights PLY_WEIGHT;

// ---------------------------------------------------------------- types

// All three in milliseconds. The timer reads them while iterative deepening
// rewrites extra_time, so each field is an atomic int.
struct TimeBudget {
  SharedInt optimum_time;  // what the search aims to use on this move
  SharedInt maximum_time;  // what it must not exceed
  SharedInt extra_time;    // granted while the best move is unstable; 0 at start

  std::int64_t available_time() const { return std::int64_t(optimum_time) + extra_time; }
};

// The option values the budget depends on.
struct TimeOptions {
  int emergency_move_horizon = 40;
  int emergency_base_time = 200;
  int emergency_move_time = 70;
  int minimum_thinking_time = 20;
  int move_overhead = 10;  // ms the answer needs to reach the GUI
  bool ponder = true;
};

// What the root search tells the clock rules (the signals of that name).
struct RootProgress {
  bool on_first_root_move = false;  // the root is searching its first move
  bool root_failed_low = false;     // the current iteration failed low at the root
  bool in_first_iteration = false;  // depth 1 has not yet searched every line
};

// Iterative deepening's verdict after an iteration under the clock.
enum class IterationVerdict { GO_ON, STOP, TEST_EASY_MOVE };

// ---------------------------------------------------------------- functions

// The budget for limits.time / increment / moves_to_go at game ply game_ply.
// Negative times count as 0; the sums run in 64 bits, so any int clock gives
// optimum_time <= maximum_time <= max(limits.time - move_overhead, 0), and
// the minimum thinking time counts for at most a quarter of that. extra_time
// is 0.
TimeBudget compute_time_budget(const SearchLimits& limits, int game_ply, const TimeOptions& opts,
                               const PlyWeights& weights = PLY_WEIGHT);

// ---------------------------------------------------------------- stop rules
//
// Every decision to stop for lack of time, in one place: the timer and
// iterative deepening only call these. elapsed is measured from the
// search's start; times in milliseconds unless named _us.

// How long before the end of its "movetime" a search stops, in microseconds:
// the answer then reaches the GUI within the time it gave.
constexpr std::int64_t MOVETIME_MARGIN_US = 1000;

// When a "movetime" of `ms` stops the search, in microseconds after the
// "go" arrived.
constexpr std::int64_t movetime_stop_us(int ms) {
  return ms * std::int64_t(1000) > MOVETIME_MARGIN_US ? ms * std::int64_t(1000) - MOVETIME_MARGIN_US : 0;
}

// The timer's test, made every period. A ponder search is never stopped
// (its clock has not started), and no limit stops the first iteration: it
// takes microseconds, and without it the move played was never searched.
// Under a fixed limit only "movetime" (elapsed reaches movetime_stop_us)
// and "nodes" (the nodes searched reach it) stop the search; under the
// clock it stops when less than 10 ms of the maximum is left, or when it
// has used the available time while still on its first root move without a
// fail low: a change of mind is then no longer worth waiting for. elapsed_us
// in microseconds.
bool timer_says_stop(const SearchLimits& limits, const TimeBudget& budget, std::int64_t elapsed_us,
                     RootProgress progress, std::uint64_t nodes);

// The extra time after an iteration at `depth` (5 to 49; otherwise it is
// left as it was): half the optimum for each change of the best move in
// this iteration and a third for each in the one before, since an unstable
// best move deserves a deeper look.
void grant_extra_time(TimeBudget& budget, int depth, int pv_changes, int previous_pv_changes);

// After an iteration: stop once 62 % of the available time is used, since
// the next iteration would likely not finish. From depth 12 on, ask for the
// easy-move test (is any other root move close to the best?) once 40 % is
// used, or at once when the best move never changed and the root position
// was reached by a capture (a recapture is usually forced).
IterationVerdict after_iteration(const TimeBudget& budget, std::int64_t elapsed, int depth,
                                 bool best_move_never_changed, bool after_capture);
