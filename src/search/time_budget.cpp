#include "search/time_budget.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>


TimeBudget compute_time_budget(const SearchLimits& limits, int game_ply, const TimeOptions& opts,
                               const PlyWeights& weights) {
  // 64 bits throughout: T + I × (h − 1) alone overflows an int for long clocks.
  const std::int64_t clock = std::max(0, int(limits.time));
  const std::int64_t increment = std::max(0, int(limits.increment));
  const int moves_to_go = limits.moves_to_go;
  const int horizon = moves_to_go >= 1 && moves_to_go <= 50 ? moves_to_go : 50;
  const int ply = std::clamp(game_ply, 0, PLY_WEIGHT_SIZE - 1);
  // The answer needs time to reach the GUI, and a minimum may claim at most a
  // quarter of what is left after it: a long minimum on a short clock would
  // otherwise spend the whole clock on one move.
  const std::int64_t usable = std::max<std::int64_t>(clock - opts.move_overhead, 0);
  const std::int64_t minimum = std::min<std::int64_t>(opts.minimum_thinking_time, usable / 4);

  std::int64_t optimum = usable, maximum = usable;
  const float this_weight = float(weights[ply]);
  float other_weight = 0;  // weights of our moves after this one, h − 1 of them

  // Assume in turn that the next time control is h moves away and keep the
  // tightest result: a near control must not be starved by a far one.
  for (int h = 1; h <= horizon; ++h) {
    if (h > 1) other_weight += float(weights[std::min(ply + 2 * (h - 1), PLY_WEIGHT_SIZE - 1)]);

    std::int64_t hyp_time = clock + increment * (h - 1) - opts.emergency_base_time -
                            std::int64_t(opts.emergency_move_time) * std::min(h, opts.emergency_move_horizon);
    hyp_time = std::max<std::int64_t>(hyp_time, 0);

    // The ratios in single precision; with no later move (h = 1) both are
    // exactly 1. The product is taken in double precision, which holds any
    // 64-bit hypTime here exactly enough that a ratio of 1 gives it back.
    const float opt_ratio = this_weight / (this_weight + other_weight);
    const float max_ratio = std::min(3 * this_weight / (3 * this_weight + other_weight),
                                     (this_weight + 0.33f * other_weight) / (this_weight + other_weight));
    const std::int64_t opt = minimum + std::int64_t(std::floor(double(hyp_time) * double(opt_ratio)));
    const std::int64_t max = minimum + std::int64_t(std::floor(double(hyp_time) * double(max_ratio)));
    optimum = std::min(optimum, opt);
    maximum = std::min(maximum, max);
  }

  // Pondering gets a quarter more, since the opponent's time is also ours.
  if (opts.ponder) optimum += optimum / 4;
  optimum = std::min(optimum, maximum);

  // Both are at most the clock, so they fit the int fields.
  TimeBudget budget;
  budget.optimum_time = int(optimum);
  budget.maximum_time = int(maximum);
  budget.extra_time = 0;
  return budget;
}

bool timer_says_stop(const SearchLimits& limits, const TimeBudget& budget, std::int64_t elapsed_us,
                     RootProgress progress, std::uint64_t nodes) {
  if (limits.ponder || progress.in_first_iteration) return false;
  if (limits.fixed_limit())
    return (limits.max_time && elapsed_us >= movetime_stop_us(limits.max_time)) ||
           (limits.max_nodes && nodes >= limits.node_limit());

  const std::int64_t elapsed = elapsed_us / 1000;

  const bool no_more_time = elapsed > std::int64_t(budget.maximum_time) - 10;
  const bool still_at_first_move =
      progress.on_first_root_move && !progress.root_failed_low && elapsed > budget.available_time();
  return no_more_time || still_at_first_move;
}

void grant_extra_time(TimeBudget& budget, int depth, int pv_changes, int previous_pv_changes) {
  if (depth < 5 || depth > 49) return;
  // In 64 bits and capped: a clock of weeks and many changes overflow an int.
  const std::int64_t extra =
      std::int64_t(pv_changes) * (budget.optimum_time / 2) + std::int64_t(previous_pv_changes) * (budget.optimum_time / 3);
  budget.extra_time = int(std::min<std::int64_t>(extra, INT_MAX));
}

IterationVerdict after_iteration(const TimeBudget& budget, std::int64_t elapsed, int depth,
                                 bool best_move_never_changed, bool after_capture) {
  const std::int64_t available = budget.available_time();
  if (elapsed > available * 62 / 100) return IterationVerdict::STOP;
  if (depth >= 12 && ((best_move_never_changed && after_capture) || elapsed > available * 40 / 100))
    return IterationVerdict::TEST_EASY_MOVE;
  return IterationVerdict::GO_ON;
}
