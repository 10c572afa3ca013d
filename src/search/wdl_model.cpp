#include "search/wdl_model.h"

#include <algorithm>
#include <cmath>

#include "board/position.h"

// tools/network/fit_wdl.py's last line for each evaluation's games: 6000 games of
// each at 20000 nodes a move (see doc/win-draw-loss.md).
const WdlFit CLASSICAL_WDL_FIT = {{776.984, -1620.583, 1561.123, -498.204}, {112.242, 157.999, -207.365, 117.874}};
const WdlFit NEURAL_WDL_FIT = {{589.666, -602.148, 394.905, -114.570}, {132.758, -16.106, 114.444, -52.673}};

namespace {

double polynomial(const double (&c)[4], double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }

double logistic(double t) { return 1.0 / (1.0 + std::exp(-t)); }

}  // namespace

int wdl_material(const Position& pos) {
  int material = 0;
  for (Color c : {WHITE, BLACK})
    material += pos.count(PAWN, c) + 3 * (pos.count(KNIGHT, c) + pos.count(BISHOP, c)) + 5 * pos.count(ROOK, c) +
                9 * pos.count(QUEEN, c);
  return material;
}

Wdl model_wdl(Value v, int material, const WdlFit& fit) {
  const double x = std::clamp(material, 17, 78) / 58.0;
  // As in the fit: a at least 0 keeps win + loss at most 1, b at least 1.
  const double a = std::max(polynomial(fit.a, x), 0.0);
  const double b = std::max(polynomial(fit.b, x), 1.0);
  const int win = int(std::lround(1000 * logistic((v - a) / b)));
  // With a >= 0 the two chances add up to 1 at most; the rounding of an
  // exact tie could pass 1000.
  const int loss = std::min(int(std::lround(1000 * logistic((-v - a) / b))), 1000 - win);
  return {win, 1000 - win - loss, loss};
}

Wdl score_wdl(Value v, const WdlView& view) {
  if (view.root_outcome)
    return *view.root_outcome > 0 ? Wdl{1000, 0, 0} : *view.root_outcome < 0 ? Wdl{0, 0, 1000} : Wdl{0, 1000, 0};
  if (v >= VALUE_TB_WIN_IN_MAX_PLY) return {1000, 0, 0};
  if (v <= -VALUE_TB_WIN_IN_MAX_PLY) return {0, 0, 1000};
  return model_wdl(v, view.material, view.fit ? *view.fit : CLASSICAL_WDL_FIT);
}
