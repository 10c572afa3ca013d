#include "search/time_budget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "uci/options.h"

namespace {

// The anchors of PLY_WEIGHT: flat at the start, then one value every 32 plies,
// and 1 from ply 505 on.
struct WeightAnchor {
  int ply;
  int weight;
};

constexpr WeightAnchor WEIGHT_ANCHORS[] = {
    {0, 7780},  {19, 7780}, {32, 7743},  {64, 6569},  {96, 4085},  {128, 2156},
    {160, 1160}, {192, 671}, {224, 382},  {256, 217},  {288, 123},  {320, 72},
    {352, 40},  {384, 19},  {416, 8},    {448, 6},    {480, 4},    {505, 1},
    {511, 1},
};
constexpr int FIRST_PLY_OF_WEIGHT_ONE = 505;

// Between two anchors the weight falls by the same factor each ply (linear in
// its logarithm), which keeps the table non-increasing after rounding.
std::array<int, PLY_WEIGHT_SIZE> build_ply_weight() {
  std::array<int, PLY_WEIGHT_SIZE> table{};
  for (std::size_t a = 0; a + 1 < std::size(WEIGHT_ANCHORS); ++a) {
    const WeightAnchor lo = WEIGHT_ANCHORS[a], hi = WEIGHT_ANCHORS[a + 1];
    const double log_lo = std::log(double(lo.weight)), log_hi = std::log(double(hi.weight));
    for (int p = lo.ply; p <= hi.ply; ++p) {
      const double t = double(p - lo.ply) / double(hi.ply - lo.ply);
      table[p] = int(std::lround(std::exp(log_lo + t * (log_hi - log_lo))));
    }
  }
  // The weight first reaches 1 at ply 505; rounding the fall from 4 would get
  // there seven plies early, so the plies before keep at least 2.
  for (int p = 0; p < FIRST_PLY_OF_WEIGHT_ONE; ++p) table[p] = std::max(table[p], 2);
  return table;
}

}  // namespace

const std::array<int, PLY_WEIGHT_SIZE> PLY_WEIGHT = build_ply_weight();

TimeBudget time_budget;

TimeBudget compute_time_budget(const SearchLimits& limits, int game_ply, const TimeOptions& opts) {
  // 64 bits throughout: T + I × (h − 1) alone overflows an int for long clocks.
  const std::int64_t clock = std::max(0, int(limits.time));
  const std::int64_t increment = std::max(0, int(limits.increment));
  const int moves_to_go = limits.moves_to_go;
  const int horizon = moves_to_go >= 1 && moves_to_go <= 50 ? moves_to_go : 50;
  const int ply = std::clamp(game_ply, 0, PLY_WEIGHT_SIZE - 1);
  const std::int64_t minimum = opts.minimum_thinking_time;

  std::int64_t optimum = clock, maximum = clock;
  const float this_weight = float(PLY_WEIGHT[ply]);
  float other_weight = 0;  // weights of our moves after this one, h − 1 of them

  // Assume in turn that the next time control is h moves away and keep the
  // tightest result: a near control must not be starved by a far one.
  for (int h = 1; h <= horizon; ++h) {
    if (h > 1) other_weight += float(PLY_WEIGHT[std::min(ply + 2 * (h - 1), PLY_WEIGHT_SIZE - 1)]);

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

TimeOptions read_time_options() {
  TimeOptions opts;
  opts.emergency_move_horizon = option_int("Emergency Move Horizon");
  opts.emergency_base_time = option_int("Emergency Base Time");
  opts.emergency_move_time = option_int("Emergency Move Time");
  opts.minimum_thinking_time = option_int("Minimum Thinking Time");
  opts.ponder = option_bool("Ponder");
  return opts;
}

void init_time_budget(const SearchLimits& limits, int game_ply) {
  time_budget = compute_time_budget(limits, game_ply, read_time_options());
}
