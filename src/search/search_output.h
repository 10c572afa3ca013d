// The search's "info" lines.
#pragma once

#include <string>

#include "core/types.h"

// "cp N" or "mate N", with " lowerbound" / " upperbound" outside the window.
std::string uci_score_text(Value v, Value alpha, Value beta);

// One "info depth ..." line per principal variation of the MultiPV set.
void pv_info(int depth, Value alpha, Value beta);

// One of those lines: line i (0-based) of root_moves at `depth` with value v.
void pv_info_line(int i, int depth, Value v, Value alpha, Value beta);

// The first move of the last line printed for the best line.
Move last_printed_best_move();
void forget_printed_lines();  // at each search start
