// "brunvolt datagen": self-play games that write training records (see
// datagen/training_data.h) for the evaluation network's trainer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

class Position;

// ---------------------------------------------------------------- constants

constexpr const char* DATAGEN_USAGE =
    "\nUsage: brunvolt datagen <games> <nodes per move> <seed> <openings file> <output file> "
    "[evaluation: classical, neural or a network file = classical] [tables=<folder>] "
    "[chess960=<file> chess960_share=<games per mille, 1-1000>]";

// Random legal plies played after the opening line, before the first search.
constexpr int DATAGEN_RANDOM_PLIES = 4;
// A game ends at mate, stalemate or the engine's draw rule: the first
// repetition (the search already scores one as a draw, so both sides would
// only go round again), the fifty-move rule, or material that cannot mate.
// A game still going after this many plies is scored as a draw.
constexpr int DATAGEN_MAX_PLIES = 400;
// Adjudication: a score of at least this (engine units, ~5 pawns) for the
// same side over DATAGEN_WIN_PLIES plies in a row is a win for that side.
constexpr int DATAGEN_WIN_SCORE = 1000;
constexpr int DATAGEN_WIN_PLIES = 4;
constexpr int DATAGEN_HASH_MB = 16;
// With tables, a game's result is theirs from this many pieces down.
constexpr int DATAGEN_TABLE_PIECES = 4;

// ---------------------------------------------------------------- types

struct DatagenPlan {
  int games = 0;
  std::uint64_t nodes = 0;
  std::uint64_t seed = 0;
  std::vector<std::string> openings;  // FENs that set up
  std::string output;
  std::string evaluation = "classical";
  std::string tables;  // folder of the endgame tables; empty: none
  // Chess960 start positions (FENs that set up in Chess960 mode) and the
  // share of games, per mille, that start from one; 0: none, and the
  // seed's random numbers go exactly as without them.
  std::vector<std::string> chess960;
  int chess960_share = 0;
  std::string error;  // empty when the plan can run
};

// ---------------------------------------------------------------- functions

// Reads the arguments after "datagen" (argv[2] on). Errors name the fault.
DatagenPlan make_datagen_plan(int argc, const char* const argv[]);

// Whether a game from `fen` can start: some DATAGEN_RANDOM_PLIES random
// legal plies lead to a position with a legal move that is not drawn.
bool opening_can_start_game(const std::string& fen);

// The game's result (training_data.h's codes) when the tables decide it:
// their result from `stm`'s point of view, a cursed win or a blessed loss
// counting as a draw.
std::uint8_t result_of_table_outcome(unsigned wdl, Color stm);

// Whether the tables decide the game at `pos` (at most DATAGEN_TABLE_PIECES
// pieces, no castling right, a table that knows it), and the result. Only
// in builds with tablebases; elsewhere always false.
bool tables_decide_game(const Position& pos, std::uint8_t& result);

// Plays the games one after another, one search thread, the table cleared
// before each game, and writes the records of every finished game to the
// output file (first as <output>.part, renamed when all games are written).
// The same plan gives the same bytes. Returns the exit status.
int run_datagen(const DatagenPlan& plan);

// `brunvolt datagen ...`: the plan, then the run; errors on standard error.
int datagen_command(int argc, const char* const argv[]);
