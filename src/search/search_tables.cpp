#include "search/search_tables.h"

#include <cmath>

#include "search/search_constants.h"

std::int8_t REDUCTIONS[2][64][64];
int FUTILITY_MARGINS[16][64];
int MOVE_COUNT_LIMITS[32];

void init_search_tables() { apply_search_constants(CLASSICAL_SEARCH_CONSTANTS); }

void build_search_tables(const SearchConstants& c) {
  // Late-move reductions grow with the logarithms of depth and move number;
  // PV nodes are reduced less. Row 0 and column 0 stay 0. The hundredths
  // divide exactly into the doubles the tables were first built with.
  const double pv_divisor = c.lmr_pv_divisor / 100.0;
  const double non_pv_base = c.lmr_non_pv_base / 100.0;
  const double non_pv_divisor = c.lmr_non_pv_divisor / 100.0;
  for (int d = 1; d < 64; ++d) {
    for (int m = 1; m < 64; ++m) {
      const double x = std::log(double(d)) * std::log(double(m));
      const double pv = x / pv_divisor;
      const double non_pv = non_pv_base + x / non_pv_divisor;
      REDUCTIONS[0][d][m] = std::int8_t(pv >= 1.0 ? std::floor(2.0 * pv) : 0);
      REDUCTIONS[1][d][m] = std::int8_t(non_pv >= 1.0 ? std::floor(2.0 * non_pv) : 0);
    }
  }

  // d * d / 2 in real arithmetic: in integers it would be 0 at d = 1 and
  // its logarithm undefined.
  for (int d = 1; d < 16; ++d) {
    const double half_square = double(d) * double(d) / 2.0;
    const int steps = int(std::log(half_square) * 1.4426950408889634 + 1.001);
    for (int m = 0; m < 64; ++m)
      FUTILITY_MARGINS[d][m] = c.futility_step * steps - c.futility_per_move * m + c.futility_base;
  }

  // The thousandth keeps a whole number from rounding down.
  const double count_base = c.move_count_base + 0.001;
  const double quadratic = c.move_count_quadratic / 100.0;
  for (int d = 0; d < 32; ++d) MOVE_COUNT_LIMITS[d] = int(count_base + quadratic * double(d) * double(d));
}
