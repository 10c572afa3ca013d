// Scaling a packed score by a packed weight, 256 = 100%.
#pragma once

#include "core/types.h"

// Each half is multiplied by its own weight half and divided by 256,
// truncating toward zero (plain integer division, not a shift).
constexpr Score weight_score(Score v, Score w) {
  return pack_score(score_mg(v) * score_mg(w) / 256, score_eg(v) * score_eg(w) / 256);
}
