#include "uci/go_command.h"

#include <algorithm>
#include <optional>
#include <string>

#include "moves/notation.h"
#include "uci/options.h"

GoRequest parse_go(std::istream& words, const Position& pos) {
  GoRequest request;
  SearchLimits& limits = request.limits;
  int clock[2] = {0, 0};  // by colour
  int increment[2] = {0, 0};

  std::string word;
  bool word_pending = false;  // read as a number after "mate" but is none: a word of its own
  while (word_pending || words >> word) {
    word_pending = false;
    if (word == "infinite") {
      limits.infinite = 1;
      continue;
    }
    if (word == "ponder") {
      limits.ponder = 1;
      continue;
    }
    if (word == "searchmoves") {
      // An illegal text names no move.
      while (words >> word) {
        const Move m = parse_move(pos, word);
        if (m != MOVE_NONE && std::find(request.search_moves.begin(), request.search_moves.end(), m) ==
                                  request.search_moves.end())
          request.search_moves.push_back(m);
      }
      break;
    }

    if (word == "mate") {
      // Unlike the other numbers, a missing, zero or negative one is no
      // reason to stop reading: "mate" and its number are skipped.
      if (!(words >> word)) break;
      const std::optional<int> moves = leading_int(word);
      if (!moves)
        word_pending = true;
      else if (*moves > 0)
        limits.mate = *moves;
      continue;
    }

    int* field = word == "wtime"       ? &clock[WHITE]
                 : word == "btime"     ? &clock[BLACK]
                 : word == "winc"      ? &increment[WHITE]
                 : word == "binc"      ? &increment[BLACK]
                 : word == "movestogo" ? &limits.moves_to_go
                 : word == "movetime"  ? &limits.max_time
                 : word == "depth"     ? &limits.max_depth
                 : word == "nodes"     ? &limits.max_nodes
                                       : nullptr;
    if (!field) continue;  // unknown word
    std::optional<int> value;
    if (words >> word) value = leading_int(word);
    if (!value) break;
    *field = *value;
  }

  const Color us = pos.side_to_move();
  limits.time = std::max(clock[us], 0);
  limits.increment = std::max(increment[us], 0);
  return request;
}
