// The handicap of "Skill Level" below 20: a weaker move picked among the
// best lines.
#pragma once

#include "core/types.h"

Move pick_skill_move();
