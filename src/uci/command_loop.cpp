#include "uci/command_loop.h"

#include <iostream>

#include "eval/evaluate.h"
#include "eval/trace.h"
#include "uci/identification.h"
#include "uci/options.h"

// ---------------------------------------------------------------- commands

namespace {

void quit_command(LoopState& state, std::istringstream&) { state.quit = true; }

void isready_command(LoopState&, std::istringstream&) { send_line("readyok"); }

void ucinewgame_command(LoopState& state, std::istringstream&) { command_ucinewgame(state.game); }

void position_command(LoopState& state, std::istringstream& words) {
  command_position(state.game, words, option_int("UCI_Chess960") != 0);
}

void perft_command(LoopState& state, std::istringstream& words) { command_perft(state.game, words, std::cout); }

void d_command(LoopState& state, std::istringstream&) { command_d(state.game, std::cout); }

void flip_command(LoopState& state, std::istringstream&) { command_flip(state.game); }

void eval_command(LoopState& state, std::istringstream&) {
  const Position& pos = state.game.position();
  set_evaluation_weights(pos.side_to_move());
  send_line(evaluation_report(pos));
}

void key_command(LoopState& state, std::istringstream&) { command_key(state.game, std::cout); }

// setoption name <name words> [value <value words>]: both parts are joined
// with single blanks; no value presses a button by assigning "true".
void setoption_command(LoopState&, std::istringstream& words) {
  std::string word;
  words >> word;  // "name"

  std::string name;
  while (words >> word && word != "value") name += (name.empty() ? "" : " ") + word;

  std::string value;
  while (words >> word) value += (value.empty() ? "" : " ") + word;

  if (!options.set_value(name, value.empty() ? "true" : value)) send_line("No such option: " + name);
}

void uci_command(LoopState&, std::istringstream&) {
  send_line("id name " + identification_text(true) + "\n" + options.uci_listing() + "\nuciok");
}

// Tried in this order; anything else is an unknown command. The full order
// is quit, stop, ponderhit, go, ucinewgame, isready, position, setoption,
// perft, d, flip, eval, key, uci: new commands go in at their place.
constexpr CommandEntry COMMANDS[] = {
    {"quit", quit_command},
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

void send_line(std::string_view text) {
  std::cout << text << '\n';
  std::cout.flush();
}

void run_command(LoopState& state, const std::string& line) {
  const std::string cleaned = clean_line(line);
  std::istringstream words(cleaned);
  std::string command;
  if (!(words >> command)) return;  // an empty line does nothing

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
