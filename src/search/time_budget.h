// How much of the clock one move may use: an aim and a hard ceiling, computed
// once at each search start from the clock, the increment, the moves to the
// next time control and how far the game has gone.
#pragma once

#include <array>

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

  int available_time() const { return optimum_time + extra_time; }
};

// The option values the budget depends on.
struct TimeOptions {
  int emergency_move_horizon = 40;
  int emergency_base_time = 200;
  int emergency_move_time = 70;
  int minimum_thinking_time = 20;
  bool ponder = true;
};

// ---------------------------------------------------------------- functions

// The budget for limits.time / increment / moves_to_go at game ply game_ply.
// Negative times count as 0; the sums run in 64 bits, so any int clock gives
// optimum_time <= maximum_time <= max(limits.time, 0). extra_time is 0.
TimeBudget compute_time_budget(const SearchLimits& limits, int game_ply, const TimeOptions& opts,
                               const PlyWeights& weights = PLY_WEIGHT);

