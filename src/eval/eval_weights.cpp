/*
 * Turns option percentages into packed weights, then expands the two king-danger weights into
 * per-colour curves. score_king later looks up its attack units there directly, so the curves must
 * be rebuilt whenever those weights change.
 */
#include "eval/eval_weights.h"

#include <algorithm>

#include "eval/score_weight.h"

Score EVAL_WEIGHTS[5];
Score KING_DANGER_CURVE[2][KING_DANGER_UNITS];

namespace {

constexpr int MAX_KING_DANGER = 1280;
constexpr int MAX_KING_DANGER_STEP = 30;

// Option percentages become 256ths before they scale the fixed factor.
Score option_weight(int mg_percent, int eg_percent, Score factor) {
  // Multiplying before dividing keeps percentages below 100 from truncating to zero: 50 gives 128,
  // 100 gives 256.
  return weight_score(pack_score(mg_percent * 256 / 100, eg_percent * 256 / 100), factor);
}

struct BaseCurve {
  int t[KING_DANGER_UNITS];
  BaseCurve() {
    for (int i = 0; i < KING_DANGER_UNITS; ++i) {
      t[i] = int(0.4 * i * i);
      // The quadratic holds up to i = 38 (577). At 39 it would give 608, so the step limit makes
      // it 607, and growth stays linear until the cap is reached at i = 62.
      if (i > 0) t[i] = std::min(t[i], t[i - 1] + MAX_KING_DANGER_STEP);
      t[i] = std::min(t[i], MAX_KING_DANGER);
    }
  }
};

const BaseCurve BASE_CURVE;

}  // namespace

// Out-of-range units read the nearest end of the curve: 0 below, 1280 above.
int king_danger_base(int units) { return BASE_CURVE.t[std::clamp(units, 0, KING_DANGER_UNITS - 1)]; }

void set_evaluation_weights(Color us, const EvalOptionValues& o) {
  EVAL_WEIGHTS[WEIGHT_MOBILITY] = option_weight(o.mobility_mg, o.mobility_eg, WEIGHT_FACTOR_MOBILITY);
  EVAL_WEIGHTS[WEIGHT_PASSED_PAWNS] =
      option_weight(o.passed_pawns_mg, o.passed_pawns_eg, WEIGHT_FACTOR_PASSED_PAWNS);
  EVAL_WEIGHTS[WEIGHT_SPACE] = option_weight(o.space, o.space, WEIGHT_FACTOR_SPACE);

  // The engine's own king is weighted by "Cowardice", the opponent's by "Aggressiveness".
  EVAL_WEIGHTS[int(WEIGHT_KING_DANGER_WHITE) + us] =
      option_weight(o.cowardice, o.cowardice, WEIGHT_FACTOR_COWARDICE);
  EVAL_WEIGHTS[int(WEIGHT_KING_DANGER_WHITE) + opposite(us)] =
      option_weight(o.aggressiveness, o.aggressiveness, WEIGHT_FACTOR_AGGRESSIVENESS);

  // Analysis treats both kings alike, so a position and its mirror agree.
  if (o.analyse_mode) {
    const Score sum = EVAL_WEIGHTS[WEIGHT_KING_DANGER_WHITE] + EVAL_WEIGHTS[WEIGHT_KING_DANGER_BLACK];
    EVAL_WEIGHTS[WEIGHT_KING_DANGER_WHITE] = EVAL_WEIGHTS[WEIGHT_KING_DANGER_BLACK] = divide_score(sum, 2);
  }

  // Runs last so that the curves pick up the analyse-mode average. The zero endgame half makes
  // king danger fade as the phase drops.
  for (int c = WHITE; c <= BLACK; ++c) {
    const int w = score_mg(EVAL_WEIGHTS[WEIGHT_KING_DANGER_WHITE + c]);
    for (int i = 0; i < KING_DANGER_UNITS; ++i)
      KING_DANGER_CURVE[c][i] = pack_score(BASE_CURVE.t[i] * w / 256, 0);
  }
}
