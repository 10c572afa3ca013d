/*
 * Holds the record of tunable numbers that the search reads, and swaps it for another between
 * searches. A swap also rebuilds the tables derived from the record, so the two stay in step. The
 * field table pairs an option name with a member pointer and a range, which lets the tuning
 * options set a field without naming it in code.
 */
#include "search/search_constants.h"

#include <iterator>

#include "search/search_tables.h"

SearchConstants SEARCH_CONSTANTS = CLASSICAL_SEARCH_CONSTANTS;

namespace {
bool tables_built = false;
}

void apply_search_constants(const SearchConstants& c) {
  // The flag matters on the first call: the record starts out equal to the classical one, so
  // comparison alone would return with the tables still unbuilt.
  if (tables_built && c == SEARCH_CONSTANTS) return;
  SEARCH_CONSTANTS = c;
  build_search_tables(c);
  tables_built = true;
}

// The ranges keep every formula defined (no divisor reaches 0) and the
// reductions within their byte, and leave a tuner room on both sides.
const SearchConstantField SEARCH_CONSTANT_FIELDS[] = {
    {"FutilityStep", &SearchConstants::futility_step, 60, 180},
    {"FutilityPerMove", &SearchConstants::futility_per_move, 0, 20},
    {"FutilityBase", &SearchConstants::futility_base, 0, 150},
    {"RazorBase", &SearchConstants::razor_base, 200, 900},
    {"RazorPerDepth", &SearchConstants::razor_per_depth, 0, 60},
    {"NullReductionBase", &SearchConstants::null_r_base, 2, 5},
    {"NullReductionShortDepth", &SearchConstants::null_r_short_depth, 4, 16},
    {"NullReductionDepthDivisor", &SearchConstants::null_r_depth_divisor, 4, 16},
    {"NullReductionEvalMargin", &SearchConstants::null_r_eval_margin, 50, 400},
    {"NullVerifyDepth", &SearchConstants::null_verify_depth, 6, 24},
    {"LmrPvDivisor", &SearchConstants::lmr_pv_divisor, 200, 500},
    {"LmrNonPvBase", &SearchConstants::lmr_non_pv_base, 0, 100},
    {"LmrNonPvDivisor", &SearchConstants::lmr_non_pv_divisor, 150, 400},
    {"LmrMinDepth", &SearchConstants::lmr_min_depth, 4, 12},
    {"MoveCountBase", &SearchConstants::move_count_base, 1, 8},
    {"MoveCountQuadratic", &SearchConstants::move_count_quadratic, 10, 50},
    {"AspirationDelta", &SearchConstants::aspiration_delta, 5, 60},
    {"ProbcutMargin", &SearchConstants::probcut_margin, 80, 400},
    {"SeePruneDepth", &SearchConstants::see_prune_depth, 0, 10},
    {"QsearchFutilityMargin", &SearchConstants::qsearch_futility_margin, 40, 300},
};
// Exported because the header declares the array without a bound, so std::size works only here.
const std::size_t SEARCH_CONSTANT_FIELD_COUNT = std::size(SEARCH_CONSTANT_FIELDS);
