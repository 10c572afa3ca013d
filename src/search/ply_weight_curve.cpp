#include "search/ply_weight_curve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

struct Knot {
  int ply;
  double weight;
};

// Flat to ply 19, one value every 32 plies from 32 to 480, and 1 at 505.
constexpr Knot KNOTS[] = {
    {19, 7780}, {32, 7743},  {64, 6569},  {96, 4085},  {128, 2156}, {160, 1160}, {192, 671}, {224, 382}, {256, 217},
    {288, 123}, {320, 72},   {352, 40},   {384, 19},   {416, 8},    {448, 6},    {480, 4},   {505, 1},
};
constexpr std::size_t KNOT_COUNT = std::size(KNOTS);
constexpr int FLAT_UNTIL = 19;
constexpr int FIRST_PLY_OF_WEIGHT_ONE = 505;
constexpr int BUMP_SPANS[][2] = {{32, 64}, {64, 96}};

// Slopes at the knots: the weighted harmonic mean of the neighbouring
// secants, 0 where they differ in sign or one is flat; this keeps each
// cubic piece between its end values, so the curve never rises.
std::vector<double> knot_slopes() {
  std::vector<double> secant(KNOT_COUNT - 1), width(KNOT_COUNT - 1), slope(KNOT_COUNT, 0.0);
  for (std::size_t i = 0; i + 1 < KNOT_COUNT; ++i) {
    width[i] = KNOTS[i + 1].ply - KNOTS[i].ply;
    secant[i] = (KNOTS[i + 1].weight - KNOTS[i].weight) / width[i];
  }
  for (std::size_t i = 1; i + 1 < KNOT_COUNT; ++i) {
    if (secant[i - 1] * secant[i] <= 0) continue;
    const double w1 = 2 * width[i] + width[i - 1], w2 = width[i] + 2 * width[i - 1];
    slope[i] = (w1 + w2) / (w1 / secant[i - 1] + w2 / secant[i]);
  }
  slope[KNOT_COUNT - 1] = secant[KNOT_COUNT - 2];
  return slope;
}

// The cubic Hermite piece between the two knots around `ply`.
double cubic_at(int ply, const std::vector<double>& slope) {
  std::size_t i = 0;
  while (KNOTS[i + 1].ply < ply) ++i;
  const double h = KNOTS[i + 1].ply - KNOTS[i].ply, s = (ply - KNOTS[i].ply) / h;
  const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
  const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
  return h00 * KNOTS[i].weight + h10 * h * slope[i] + h01 * KNOTS[i + 1].weight + h11 * h * slope[i + 1];
}

bool meets_one_minute_example(const PlyWeights& weights) {
  SearchLimits limits;
  limits.time = 60000;
  TimeOptions opts;
  const TimeBudget with_ponder = compute_time_budget(limits, 0, opts, weights);
  opts.ponder = false;
  const TimeBudget without = compute_time_budget(limits, 0, opts, weights);
  return with_ponder.maximum_time == 3795 && with_ponder.optimum_time == 1670 && without.optimum_time == 1336;
}

}  // namespace

PlyWeights ply_weight_curve(double bump) {
  const std::vector<double> slope = knot_slopes();
  PlyWeights table{};
  for (int p = 0; p < PLY_WEIGHT_SIZE; ++p) {
    if (p <= FLAT_UNTIL) {
      table[p] = int(KNOTS[0].weight);
    } else if (p >= FIRST_PLY_OF_WEIGHT_ONE) {
      table[p] = 1;
    } else {
      double w = cubic_at(p, slope);
      for (const auto& span : BUMP_SPANS)
        if (p > span[0] && p < span[1]) w += bump * std::sin(M_PI * (p - span[0]) / (span[1] - span[0]));
      // Rounding the fall from 4 would reach 1 before ply 505.
      table[p] = std::max(int(std::lround(w)), 2);
    }
  }
  return table;
}

std::optional<PlyWeights> fit_ply_weight() {
  // Quarter steps up to 16: beyond that the bump would make the curve rise.
  std::vector<double> fitting;
  for (int q = 0; q <= 64; ++q)
    if (meets_one_minute_example(ply_weight_curve(q / 4.0))) fitting.push_back(q / 4.0);
  if (fitting.empty()) return std::nullopt;
  return ply_weight_curve(fitting[fitting.size() / 2]);
}
