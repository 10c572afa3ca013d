// Depth- and move-count-indexed tables of the main search, built from the
// record of search constants in force (search/search_constants.h), and the
// small margin functions read from them. Every depth here
// is in half-plies (ONE_PLY = 2); the comments give them in plies.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "search/search_constants.h"
#include "search/search_frame.h"

// ---------------------------------------------------------------- constants

constexpr Depth RAZORING_DEPTH = 8;                // 4 plies: razoring and the static null-move cut below it
constexpr Depth THREAT_TEST_DEPTH = 10;            // 5 plies: a failed null move's threat test below it
constexpr Depth IID_MIN_DEPTH[2] = {10, 16};       // [PV, non-PV]: 5 and 8 plies
constexpr Depth SINGULAR_MIN_DEPTH[2] = {12, 16};  // [PV, non-PV]: 6 and 8 plies
constexpr Value IID_EVAL_MARGIN = 256;
// Root moves this far below the best count as clearly worse (easy-move
// test, skill handicap).
constexpr Value QUICK_MOVE_MARGIN = 336;

// ---------------------------------------------------------------- tables

extern std::int8_t REDUCTIONS[2][64][64];  // [PV, non-PV][depth in plies][move count]; half-plies
extern int FUTILITY_MARGINS[16][64];       // [depth in half-plies 1..15][move count]
extern int MOVE_COUNT_LIMITS[32];          // [depth in half-plies]

// ---------------------------------------------------------------- functions

// The classical record's tables, at start-up.
void init_search_tables();

// The tables of `c`; apply_search_constants calls it when the record in
// force changes, never during a search.
void build_search_tables(const SearchConstants& c);

// Index 0 for PV nodes (the root included), 1 for non-PV nodes.
constexpr int kind_index(NodeType nt) { return nt == NON_PV_NODE ? 1 : 0; }

inline Depth reduction(bool pv, Depth depth, int move_count) {
  return REDUCTIONS[pv ? 0 : 1][depth / 2 < 63 ? depth / 2 : 63][move_count < 63 ? move_count : 63];
}

inline Value futility_margin(Depth depth, int move_count) {
  return depth < 14 ? FUTILITY_MARGINS[depth > 1 ? depth : 1][move_count < 63 ? move_count : 63]
                    : 2 * VALUE_INFINITE;
}

inline int move_count_limit(Depth depth) { return depth < 32 ? MOVE_COUNT_LIMITS[depth] : 256; }

inline Value razor_margin(Depth depth) {
  return SEARCH_CONSTANTS.razor_base + SEARCH_CONSTANTS.razor_per_depth * depth;
}
