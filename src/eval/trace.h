// The "eval" report: a traced run of the evaluation records each term per
// colour into TRACED_TERMS, and the report formats them as a table in pawns,
// followed by the margins, the blending and the total.
#pragma once

#include <sstream>
#include <string>

#include "core/types.h"
#include "eval/scale.h"

class Position;
struct EvalCaches;

// ---------------------------------------------------------------- constants

// Slots of TRACED_TERMS; 0 and 7 are never written. Knights to queens use
// their piece kind as slot.
enum TraceSlot : int {
  TRACE_PAWNS = 1,
  TRACE_KING_SAFETY = 6,
  TRACE_MATERIAL = 8,
  TRACE_IMBALANCE = 9,
  TRACE_MOBILITY = 10,
  TRACE_THREATS = 11,
  TRACE_PASSED_PAWNS = 12,
  TRACE_PAWN_RACE = 13,
  TRACE_SPACE = 14,
  TRACE_TOTAL = 15,
  TRACE_SLOTS = 16
};

// ---------------------------------------------------------------- state

// Process-wide and reused by every report; only the command-loop thread
// produces reports, one at a time.
extern Score TRACED_TERMS[2][TRACE_SLOTS];
extern std::stringstream TRACE_TEXT;

// ---------------------------------------------------------------- functions

// Runs the traced evaluation (caching in `caches`) and returns the whole
// table. The weights must have been set (set_evaluation_weights for the side
// to move).
std::string evaluation_report(const Position& pos, EvalCaches& caches);

// Appends one row of the table for a slot to TRACE_TEXT.
void print_trace_row(const char* name, int slot);

// Called by the traced evaluation once the value is blended: writes the
// margins, the scaling line and the total (White's point of view).
void write_trace_totals(const Value margins[2], int phase, ScaleFactor sf, Value white_value);
