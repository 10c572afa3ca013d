// The UCI command loop: one command per line on standard input, answers on
// standard output, each ended by a newline and flushed.
//
// Commands are dispatched through a table of (word, handler) entries, tried
// in table order; a command is added with one more entry. A handler receives
// the loop's state and the line's words positioned after the command word.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

#include "eval_front/thread_tables.h"
#include "uci/game.h"

// ---------------------------------------------------------------- types

// What the loop owns between commands.
// Built after the start-up tables, since the game sets up the start position.
struct LoopState {
  Game game;
  bool quit = false;  // set by "quit" (and by the end of input); ends the loop
  ThreadTables eval_tables;  // "eval"'s own caches, allocated at its first use
};

using CommandHandler = void (*)(LoopState& state, std::istringstream& words);

struct CommandEntry {
  std::string_view word;
  CommandHandler handler;
};

// ---------------------------------------------------------------- functions

// Reads and runs commands until "quit" or the end of input.
void command_loop();

// Runs one input line. Control characters (a carriage return, NUL bytes,
// other binary bytes below 32) count as white space. A line without any word
// does nothing; a first word that names no command prints "Unknown command: "
// and the whole line.
void run_command(LoopState& state, const std::string& line);

// Writes `text` and a newline to standard output and flushes.