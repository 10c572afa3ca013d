// The search's "info" lines.
#pragma once

#include <string>

#include "core/types.h"
#include "search/wdl_model.h"

struct SearchState;

// "cp N" or "mate N", with " lowerbound" / " upperbound" outside the window.
std::string uci_score_text(Value v, Value alpha, Value beta);

// "wdl W D L": the chances v stands for (UCI_ShowWDL), to follow the score text.
std::string wdl_text(Value v, const WdlView& view);

// One "info depth ..." line per principal variation of the MultiPV set.
void pv_info(SearchState& s, int depth, Value alpha, Value beta);

// One of those lines: line i (0-based) of the root moves at `depth` with
// value v. The best line's first move is noted as the last printed one.
void pv_info_line(SearchState& s, int i, int depth, Value v, Value alpha, Value beta);
