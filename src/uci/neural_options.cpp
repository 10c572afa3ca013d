/*
 * Brings the evaluation in line with the two neural options. Two statics remember the switch and
 * the network file last applied, so apply_neural_options can tell a real change from a repeated
 * setting. choose_evaluation checks its argument, sets the options and goes through that same
 * step, while neural_evaluation_line formats one evaluation as text.
 */
#include "uci/neural_options.h"

#include <cstdio>

#include "board/position.h"
#include "core/console.h"
#include "eval_front/evaluation_choice.h"
#include "eval_front/neural_evaluation.h"
#include "nnue/nnue_evaluate.h"
#include "search/tt.h"
#include "uci/options.h"

namespace {

// What was applied last; the defaults at start-up.
bool applied_on = false;
std::string applied_file;  // "" = the built-in network

std::string file_of_option(const std::string& text) { return text == NEURAL_FILE_BUILTIN ? std::string() : text; }

}  // namespace

bool is_neural_option(std::string_view name) {
  const CaseInsensitiveLess less;
  for (std::string_view option : {OPTION_USE_NEURAL_EVALUATION, OPTION_NEURAL_EVALUATION_FILE})
    if (!less(name, option) && !less(option, name)) return true;
  return false;
}

void apply_neural_options() {
  const bool on = option_bool(OPTION_USE_NEURAL_EVALUATION);
  const std::string file = file_of_option(option_text(OPTION_NEURAL_EVALUATION_FILE));
  bool changed = false;

  if (file != applied_file) {
    std::string reason;
    // applied_file moves only on success, so a refused file leaves the old network recorded and
    // causes no clearing by itself; the on/off switch below is still applied.
    if (select_network(file, reason)) {
      applied_file = file;
      changed = true;
    } else {
      send_line("info string Invalid network file: " + reason);
      // The option shows the network that stays in use.
      options.set_value(OPTION_NEURAL_EVALUATION_FILE, applied_file.empty() ? NEURAL_FILE_BUILTIN : applied_file);
    }
  }
  // Read here, before the next "readyok", not by the first evaluation of a search.
  if (on) load_network_in_use();
  if (on != applied_on) {
    set_neural_evaluation(on);
    applied_on = on;
    changed = true;
  }
  // Table entries hold static evaluations of the other evaluation.
  if (changed) TT.clear();
}

bool choose_evaluation(const std::string& choice, std::string& reason) {
  if (choice == "classical") return true;
  const std::string file = choice == "neural" ? std::string() : choice;
  std::string why;
  NnueNetwork probe;
  // Trying the file here lets a bad one return false with its reason while the options are still
  // untouched; apply_neural_options would print a message and keep the old network instead.
  if (!file.empty() && !read_network_file(file, probe, why)) {
    reason = "Invalid network file: " + why;
    return false;
  }
  options.set_value(OPTION_USE_NEURAL_EVALUATION, "true");
  options.set_value(OPTION_NEURAL_EVALUATION_FILE, file.empty() ? NEURAL_FILE_BUILTIN : file);
  apply_neural_options();
  return true;
}

std::string neural_evaluation_line(const Position& pos, ThreadTables& tables) {
  Value margin;
  const Value v = evaluate_neural(pos, tables, margin);
  // The value counts for the side to move, so with Black to move a value of +PAWN_MG prints as
  // -1.00.
  const Value white_v = pos.side_to_move() == WHITE ? v : -v;
  char text[64];
  std::snprintf(text, sizeof text, "Neural evaluation: %.2f", double(white_v) / PAWN_MG);
  return text;
}
