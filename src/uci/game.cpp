// The board commands of the command loop.
#include "uci/game.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "core/clock.h"
#include "core/console.h"
#include "moves/movegen.h"
#include "moves/notation.h"

namespace {

const char* const BORDER = "\n+---+---+---+---+---+---+---+---+\n";

// Plays the remaining words as moves, each into a new record of the line's
// history; the first word that is not a legal move ends the list.
void play_moves(GameLine& line, std::istringstream& words) {
  Position& pos = line.position;
  std::string word;
  while (words >> word) {
    const Move m = parse_move(pos, word);
    if (m == MOVE_NONE) break;
    const CheckContext ci(pos);
    line.states.emplace_back();
    pos.make_move(m, line.states.back(), ci, pos.gives_check(m, ci));
  }
}

std::shared_ptr<GameLine> start_line() {
  auto line = std::make_shared<GameLine>();
  line->position.set_from_fen(START_FEN, false);
  return line;
}

}  // namespace

Game::Game() : line(start_line()) {}

void command_position(Game& game, std::istringstream& words, bool chess960) {
  std::string word, fen;
  if (!(words >> word)) return;
  if (word == "startpos") {
    fen = START_FEN;
    words >> word;  // expected to be "moves"
  } else if (word == "fen") {
    while (words >> word && word != "moves") fen += word + " ";
  } else {
    return;
  }
  // A new line, so the old one stays untouched for whoever still reads it.
  auto line = std::make_shared<GameLine>();
  // A refused text keeps the previous position; saying so is the only way
  // the GUI learns that the next "go" does not search what it sent.
  if (const SetupError error = line->position.try_set_from_fen(fen, chess960); error != SetupError::NONE) {
    send_line(std::string("info string Invalid position: ") + setup_error_text(error));
    return;
  }
  play_moves(*line, words);
  game.line = line;
}

void command_ucinewgame(Game& game) { game.line = start_line(); }

void command_d(const Game& game, std::ostream& out) {
  const Position& pos = game.position();
  std::string text;
  for (Rank r = RANK_8;; --r) {
    text += BORDER;
    text += '|';
    for (File f = FILE_A; f <= FILE_H; ++f) {
      const Piece p = pos.piece_on(make_square(f, r));
      const char separator = p != PIECE_NONE && color_of(p) == BLACK ? '=' : ' ';
      const char letter = p != PIECE_NONE ? PIECE_CHARS[p] : (int(r) + int(f)) % 2 == 0 ? PIECE_CHARS[17] : PIECE_CHARS[16];
      text += separator;
      text += letter;
      text += separator;
      text += '|';
    }
    if (r == RANK_1) break;
  }
  text += BORDER;
  out << text << "Fen is: " << pos.to_fen() << "\nKey is: " << pos.key() << '\n' << std::flush;
}

void command_flip(Game& game) {
  auto line = std::make_shared<GameLine>();
  line->position.copy_for_thread(game.position(), game.position().thread_id());
  line->position.flip();
  line->parent = game.line;
  game.line = line;
}

void command_key(const Game& game, std::ostream& out) {
  const Position& pos = game.position();
  out << std::hex << "key: " << pos.key() << "\nmaterial key: " << pos.material_key()
      << "\npawn key: " << pos.pawn_key() << std::dec << '\n' << std::flush;
}

void command_perft(Game& game, std::istringstream& words, std::ostream& out) {
  int plies;
  if (!(words >> plies)) return;
  if (plies > MAX_SEARCH_PLY) plies = MAX_SEARCH_PLY;
  if (plies < 0) plies = 0;

  const std::int64_t start = now_ms();
  const std::uint64_t nodes = perft(game.position(), plies * ONE_PLY);
  const std::int64_t elapsed = now_ms() - start;

  const double speed = double(nodes) / (double(elapsed > 0 ? elapsed : 1) * 0.001);
  const double limit = double(std::numeric_limits<std::int32_t>::max());
  out << "\nNodes " << nodes << "\nTime (ms) " << std::int32_t(elapsed) << "\nNodes/second "
      << std::int32_t(speed < limit ? speed : limit) << '\n' << std::flush;
}
