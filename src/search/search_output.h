// The search's "info" lines.
#pragma once

#include <string>

#include "core/types.h"

// "cp N" or "mate N", with " lowerbound" / " upperbound" outside the window.
std::string uci_score_text(Value v, Value alpha, Value beta);

// One "info depth ..." line per principal variation of the MultiPV set.
void pv_info(int depth, Value alpha, Value beta);
