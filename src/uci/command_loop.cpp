#include "uci/command_loop.h"

#include <iostream>

#include "core/clock.h"
#include "core/console.h"
#include "eval/eval_weights.h"
#include "eval_front/evaluation_choice.h"
#include "search/search_state.h"
#include "eval/trace.h"
#include "threads/signals.h"
#include "threads/table_settings.h"
#include "threads/thread_pool.h"
#include "uci/engine_settings.h"
#include "uci/go_command.h"
#include "uci/identification.h"
#include "uci/neural_options.h"
#include "uci/options.h"
#if BRUNVOLT_SYZYGY
#include "search/tablebases.h"
#endif

// ---------------------------------------------------------------- commands

namespace {

void stop_search_at_once() {
  signals.stop = true;
  wait_until_main_asleep();
}

// Ends a running search once depth 1 of every line is complete, so that
// the move it answers was searched; "quit" does not wait for that.
void stop_search() {
  wait_until_first_iteration_done();
  stop_search_at_once();
}

// Network options set during a search wait for its end.
bool neural_options_pending = false;

void apply_pending_options() {
  if (!neural_options_pending || main_thread_searching()) return;
  neural_options_pending = false;
  apply_neural_options();
}

void quit_command(LoopState& state, std::istringstream&) {
  stop_search_at_once();
  state.quit = true;
}

void stop_command(LoopState&, std::istringstream&) { stop_search(); }

// The flag test and the ponder flag's change are one step under the main
// thread's lock, where the search decides to wait for "ponderhit".
void ponderhit_command(LoopState&, std::istringstream&) {
  bool must_stop;
  {
    std::lock_guard<std::mutex> guard(thread_pool.threads[0].wake_lock);
    main_search().limits.ponder = 0;
    must_stop = signals.stop_at_ponderhit;
  }
  if (must_stop) stop_search();
}

// A "go" during a search first ends that search (its "bestmove" comes
// first): waiting for an infinite search would block the loop.
void go_command(LoopState& state, std::istringstream& words) {
  GoRequest request = parse_go(words, state.game.position());
  request.limits.received_us = now_us();  // before any wait: the GUI's clock is running
  if (main_thread_searching()) stop_search();
  apply_pending_options();
  start_search(state.game.position(), request.limits, request.search_moves, engine_settings(), true, state.game.line);
}

// After a search that was given new table sizes, "readyok" waits until
// they are in force; during a search it comes at once.
void isready_command(LoopState&, std::istringstream&) {
  await_table_settings();
  apply_pending_options();
  send_line("readyok");
}

void ucinewgame_command(LoopState& state, std::istringstream&) { command_ucinewgame(state.game); }

void position_command(LoopState& state, std::istringstream& words) {
  command_position(state.game, words, option_int(OPTION_UCI_CHESS960) != 0);
}

void perft_command(LoopState& state, std::istringstream& words) {
  std::ostringstream out;
  command_perft(state.game, words, out);
  send_text(out.str());
}

void d_command(LoopState& state, std::istringstream&) {
  std::ostringstream out;
  command_d(state.game, out);
  send_text(out.str());
}

void flip_command(LoopState& state, std::istringstream&) { command_flip(state.game); }

// The evaluation weights are shared with a running search, which is
// stopped first.
void eval_command(LoopState& state, std::istringstream&) {
  if (main_thread_searching()) stop_search();
  apply_pending_options();
  const Position& pos = state.game.position();
  state.eval_tables.init();
  if (neural_evaluation_on()) {
    send_line(neural_evaluation_line(pos, state.eval_tables));
    return;
  }
  set_evaluation_weights(pos.side_to_move(), engine_settings().eval);
  send_line(evaluation_report(pos, state.eval_tables.eval));
}

void key_command(LoopState& state, std::istringstream&) {
  std::ostringstream out;
  command_key(state.game, out);
  send_text(out.str());
}

#if BRUNVOLT_SYZYGY
// New tablebase folders: a running search ends first, since the tables it
// probes are replaced; then every table is opened here, before the next
// search can probe.
void open_tablebases_at(const std::string& path) {
  if (main_thread_searching()) stop_search();
  if (const std::optional<int> found = open_tablebases(path))
    send_line("info string Found " + std::to_string(*found) + " tablebases in " + path);
}

bool same_option_name(std::string_view a, std::string_view b) {
  const CaseInsensitiveLess less;
  return !less(a, b) && !less(b, a);
}
#endif

// setoption name <name words> [value <value words>]: both parts are joined
// with single blanks; no value presses a button by assigning "true".
void setoption_command(LoopState&, std::istringstream& words) {
  std::string word;
  words >> word;  // "name"

  std::string name;
  while (words >> word && word != "value") name += (name.empty() ? "" : " ") + word;

  std::string value;
  while (words >> word) value += (value.empty() ? "" : " ") + word;

  if (!options.set_value(name, value.empty() ? "true" : value)) {
    send_line("No such option: " + name);
    return;
  }
  // The table and the threads are sized here, before the next "readyok",
  // rather than on the clock of the next search.
  if (is_table_option(name)) request_table_options();
#if BRUNVOLT_SYZYGY
  // A value the option took (also the one it had) opens the tables again.
  if (same_option_name(name, OPTION_SYZYGY_PATH) && !value.empty() && options.read_text(OPTION_SYZYGY_PATH) == value)
    open_tablebases_at(value);
#endif
  if (is_neural_option(name)) {
    neural_options_pending = true;
    apply_pending_options();
  }
}

void uci_command(LoopState&, std::istringstream&) {
  send_line("id name " + identification_text(true) + "\n" + options.uci_listing() + "\nuciok");
}

// Tried in this order; anything else is an unknown command.
constexpr CommandEntry COMMANDS[] = {
    {"quit", quit_command},
    {"stop", stop_command},
    {"ponderhit", ponderhit_command},
    {"go", go_command},
    {"ucinewgame", ucinewgame_command},
    {"isready", isready_command},
    {"position", position_command},
    {"setoption", setoption_command},
    {"perft", perft_command},
    {"d", d_command},
    {"flip", flip_command},
    {"eval", eval_command},
    {"key", key_command},
    {"uci", uci_command},
};

// ---------------------------------------------------------------- input

// A carriage return before the line end, NUL bytes and other control bytes
// become blanks, so they split words instead of becoming part of them.
std::string clean_line(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return line;
}

}  // namespace

void run_command(LoopState& state, const std::string& line) {
  const std::string cleaned = clean_line(line);
  std::istringstream words(cleaned);
  std::string command;
  if (!(words >> command)) return;  // an empty line does nothing

  // Only "uci" and "quit" need not wait for the tables of the start-up.
  if (command != "uci" && command != "quit") start_up_tables_ready(true);
  for (const CommandEntry& entry : COMMANDS) {
    if (entry.word == command) {
      entry.handler(state, words);
      return;
    }
  }
  send_line("Unknown command: " + cleaned);
}

void command_loop() {
  LoopState state;
  std::string line;
  while (!state.quit) {
    if (!std::getline(std::cin, line)) line = "quit";  // end of input acts as "quit"
    run_command(state, line);
  }
}
