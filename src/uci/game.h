// The command loop's game: its current position and the states of the moves
// played into it, with the handlers of the board commands ("position",
// "ucinewgame", "d", "flip", "key", "perft").
//
// History. Each "position" (and "ucinewgame", "flip") builds a new GameLine:
// a position of its own plus a deque with the states of the moves played into
// it. A deque never moves its elements when it grows, so the state chain stays
// valid for any number of moves. A line is never rewritten once a later
// command has replaced it, and it lives as long as someone holds it: a search
// that copies the position (whose history links point into the line's
// position and deque) keeps a copy of `Game::line` for as long as it uses that
// copy, and the records it can reach then stay alive and unchanged whatever
// commands arrive meanwhile.
#pragma once

#include <deque>
#include <iosfwd>
#include <memory>
#include <sstream>

#include "board/position.h"

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct GameLine {
  Position position;
  std::deque<PositionState> states;  // of the moves played since the set-up
  // The line a "flip" started from, kept alive in case the flipped
  // position's history still links into it.
  std::shared_ptr<const GameLine> parent;
};

struct Game {
  // Sets up the start position, so it needs the start-up tables (bitboards,
  // Zobrist keys, piece-square table): construct it after they are built.
  Game();

  Position& position() { return line->position; }
  const Position& position() const { return line->position; }

  std::shared_ptr<GameLine> line;
};

// "position" (the words after the command): "startpos" plus one discarded
// word, or "fen" and the words up to "moves"; then the moves until the first
// word that is not a legal move. A FEN the position refuses leaves the game as
// it was and prints "info string Invalid position: <reason>". chess960 is the
// "UCI_Chess960" option.
void command_position(Game& game, std::istringstream& words, bool chess960);

// "ucinewgame": the start position in standard chess.
void command_ucinewgame(Game& game);

// "d": the board from rank 8 down, black pieces marked with "=", dark empty
// squares with ".", then the FEN and the key in decimal.
void command_d(const Game& game, std::ostream& out);

// "flip": the colour-flipped mirror image; no output.
void command_flip(Game& game);

// "key": the position, material and pawn keys in lower-case hexadecimal
// without prefix; the stream is decimal again afterwards.
void command_key(const Game& game, std::ostream& out);

// "perft N": leaf count to N plies, the time and the speed. Without a
// readable depth nothing happens. The speed divides by at least 1 ms, so a
// count that took under a millisecond is reported as if it took one. A depth
// of 0 or below counts the root alone (1); depths above MAX_SEARCH_PLY are
// taken as MAX_SEARCH_PLY, which keeps the recursion within the stack.
void command_perft(Game& game, std::istringstream& words, std::ostream& out);
