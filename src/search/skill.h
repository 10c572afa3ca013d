// The handicap of "Skill Level" below 20: a weaker move picked among the
// best lines.
#pragma once

#include "core/types.h"

struct SearchState;

// Among the first line_count root moves (sorted), the one the handicap
// picks; MOVE_NONE when there is none.
Move pick_skill_move(const SearchState& s);
