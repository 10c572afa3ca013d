/*
 * Builds the text table by running the evaluation first and printing afterwards. evaluation_report
 * zeroes the recorded terms, lets the traced run fill them, prints the rows in pawns and appends
 * the closing lines last. Recording and printing meet in the two globals, so a second report
 * started meanwhile would mix with the first.
 */
#include "eval/trace.h"

#include <iomanip>

#include "eval/evaluate_detail.h"

Score TRACED_TERMS[2][TRACE_SLOTS];
std::stringstream TRACE_TEXT;

namespace {

// Endgame values are divided by the midgame pawn too, so both columns share one unit.
double to_pawns(Value v) { return double(v) / PAWN_MG; }

// Terms recorded as one White-minus-Black score, shown in the last column only.
bool is_single_score_slot(int slot) {
  return slot == TRACE_PAWNS || slot == TRACE_MATERIAL || slot == TRACE_IMBALANCE || slot == TRACE_PAWN_RACE ||
         slot == TRACE_TOTAL;
}

constexpr const char* SEPARATOR = "---------------------+-------------+-------------+---------------\n";

struct TraceRow {
  const char* name;
  int slot;
};

// The longest name fills exactly the 20 columns of print_trace_row; a longer one would push its
// row out of line.
constexpr TraceRow ROWS[] = {
    {"Material, PST, Tempo", TRACE_MATERIAL},
    {"Material imbalance", TRACE_IMBALANCE},
    {"Pawns", TRACE_PAWNS},
    {"Knights", KNIGHT},
    {"Bishops", BISHOP},
    {"Rooks", ROOK},
    {"Queens", QUEEN},
    {"Mobility", TRACE_MOBILITY},
    {"King safety", TRACE_KING_SAFETY},
    {"Threats", TRACE_THREATS},
    {"Passed pawns", TRACE_PASSED_PAWNS},
    {"Unstoppable pawns", TRACE_PAWN_RACE},
    {"Space", TRACE_SPACE},
};

}  // namespace

// The plus sign is sticky on purpose: each row leaves it as the next row expects it.
void print_trace_row(const char* name, int slot) {
  const Score w = TRACED_TERMS[WHITE][slot];
  const Score b = TRACED_TERMS[BLACK][slot];
  std::stringstream& out = TRACE_TEXT;
  out << std::setw(20) << name;
  if (is_single_score_slot(slot)) {
    // Only White's entry is read here, so a single score must be recorded there.
    out << " |   ---   --- |   ---   --- | " << std::setw(6) << to_pawns(score_mg(w)) << " " << std::setw(6)
        << to_pawns(score_eg(w)) << " \n";
    return;
  }
  out << " | " << std::noshowpos << std::setw(5) << to_pawns(score_mg(w)) << " " << std::setw(5)
      << to_pawns(score_eg(w)) << " | " << std::setw(5) << to_pawns(score_mg(b)) << " " << std::setw(5)
      << to_pawns(score_eg(b)) << " | " << std::showpos << std::setw(6) << to_pawns(score_mg(w - b)) << " "
      << std::setw(6) << to_pawns(score_eg(w - b)) << " \n";
}

void write_trace_totals(const Value margins[2], int phase, ScaleFactor sf, Value white_value) {
  std::stringstream& out = TRACE_TEXT;
  // Phase 96 with factor 32 gives 75.00% MG and 25.00% * 50.00% EG.
  out << "\nUncertainty margin: White: " << to_pawns(margins[WHITE]) << ", Black: " << to_pawns(margins[BLACK])
      << "\nScaling: " << std::noshowpos << std::setw(6) << 100.0 * phase / 128 << "% MG, " << std::setw(6)
      << 100.0 * (1.0 - phase / 128.0) << "% * " << std::setw(6) << 100.0 * sf / 64 << "% EG.\n"
      << "Total evaluation: " << to_pawns(white_value);
}

std::string evaluation_report(const Position& pos, EvalCaches& caches) {
  TRACE_TEXT.str("");
  TRACE_TEXT.clear();
  TRACE_TEXT << std::fixed << std::setprecision(2) << std::showpoint << std::showpos;
  // A slot this run leaves unwritten then prints as zero, not as the last report's score.
  for (auto& side : TRACED_TERMS)
    for (Score& s : side) s = SCORE_ZERO;

  Value margin;
  evaluate_generic<true>(pos, caches, margin, nullptr);
  // Closing lines the run wrote are held back here to go below the table.
  const std::string totals = TRACE_TEXT.str();
  // Emptying the text keeps the number format set above.
  TRACE_TEXT.str("");

  TRACE_TEXT << std::setw(21) << "Eval term "
             << "|    White    |    Black    |     Total     \n"
             << "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
             << SEPARATOR;
  for (const TraceRow& row : ROWS) print_trace_row(row.name, row.slot);
  TRACE_TEXT << SEPARATOR;
  print_trace_row("Total", TRACE_TOTAL);
  TRACE_TEXT << totals;
  return TRACE_TEXT.str();
}
