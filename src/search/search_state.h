// Search-wide state of the current "go": what think read from the options,
// the root, and the MultiPV bookkeeping of iterative deepening.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "core/clock.h"
#include "search/search_limits.h"
#include "search/search_settings.h"

extern Position root_position;
extern SearchLimits limits;
extern SearchSettings search_settings;  // what the options asked for, copied by start_search

extern int multi_pv;
extern int line_count;
extern std::atomic<int> line_index;  // read by slaves at root split points
extern int pv_changes;
extern int skill_level;
extern bool skill_enabled;
extern bool chess960_output;
extern std::int64_t search_start_ms;  // monotonic clock, set by think

inline std::int64_t search_elapsed_ms() { return now_ms() - search_start_ms; }
