// The search's tunable numbers in one record: margins, reductions, pruning
// counts, the aspiration window and the exchange thresholds. Two records
// exist: the classical evaluation's, which never changes, and the network's,
// whose scores are spread differently and which may be tuned on its own.
//
// The search reads the record in force, SEARCH_CONSTANTS, a plain global:
// it is set between searches only (think() before the threads start), so a
// node reads a field at the cost of a constant in memory. The tables the
// record's formulas build (search/search_tables.h) are rebuilt when the
// record in force changes.
//
// Depths are half-plies like the search's; fractional formula parameters
// are held in hundredths so that every field is an integer a UCI spin
// option can set.
#pragma once

#include <cstddef>

#include "core/types.h"

struct SearchConstants {
  // Futility margin at depth d and move m: step * floor(log2(d*d/2) + 1)
  // - per_move * m + base. A later move needs a larger expected gain.
  int futility_step = 112;
  int futility_per_move = 8;
  int futility_base = 45;

  // Razoring below 4 plies: razor_base + razor_per_depth * depth.
  int razor_base = 512;
  int razor_per_depth = 16;

  // Null move: r = null_r_base plies up to null_r_short_depth, then
  // null_r_base + depth / null_r_depth_divisor; one more when the
  // evaluation is null_r_eval_margin above beta. A cut from
  // null_verify_depth on is verified by a reduced search.
  int null_r_base = 3;
  int null_r_short_depth = 9;
  int null_r_depth_divisor = 8;
  int null_r_eval_margin = PAWN_MG;
  int null_verify_depth = 12;

  // Late-move reduction in plies, x = ln(depth) ln(move): x / pv_divisor at
  // PV nodes, non_pv_base + x / non_pv_divisor elsewhere (hundredths), from
  // lmr_min_depth on.
  int lmr_pv_divisor = 300;
  int lmr_non_pv_base = 33;
  int lmr_non_pv_divisor = 225;
  int lmr_min_depth = 7;

  // Move-count pruning: quiet moves after base + quadratic * d * d
  // (hundredths) at depth d are skipped.
  int move_count_base = 3;
  int move_count_quadratic = 25;

  // The first window of an iteration from 5 plies: the last score +- this.
  int aspiration_delta = 16;

  // Probcut: a capture that beats beta + this at 4 plies less.
  int probcut_margin = 200;
  // Quiet moves with a losing exchange are pruned below this predicted depth.
  int see_prune_depth = 4;
  // Quiescence futility: stand pat + this + the captured piece below beta.
  int qsearch_futility_margin = 128;

  bool operator==(const SearchConstants&) const = default;
};

// The values the search was built around, with the classical evaluation.
inline constexpr SearchConstants CLASSICAL_SEARCH_CONSTANTS{};

// The network's values; the same until tuned ones are committed. The
// tuning build's options change a search's copy of them (SearchSettings).
inline constexpr SearchConstants NETWORK_SEARCH_CONSTANTS = CLASSICAL_SEARCH_CONSTANTS;

// The record in force. Written only by apply_search_constants.
extern SearchConstants SEARCH_CONSTANTS;

// Makes `c` the record in force and rebuilds the derived tables if it
// differs from the one in force. Only while no search runs.
void apply_search_constants(const SearchConstants& c);

// One field of the record, by name, for the tuning build's options: the
// option name, its range and the member it sets.
struct SearchConstantField {
  const char* name;
  int SearchConstants::*member;
  int min, max;
};
extern const SearchConstantField SEARCH_CONSTANT_FIELDS[];
extern const std::size_t SEARCH_CONSTANT_FIELD_COUNT;
