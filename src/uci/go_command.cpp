#include "uci/go_command.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "moves/notation.h"

namespace {

// The leading integer of a word, saturated at the int range; nothing when the
// word does not begin with one.
std::optional<int> leading_int(std::string_view word) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  const std::size_t first_digit = i;
  std::int64_t magnitude = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
    magnitude = std::min<std::int64_t>(magnitude * 10 + (word[i] - '0'), std::int64_t(INT_MAX) + 1);
  if (i == first_digit) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : std::min<std::int64_t>(magnitude, INT_MAX);
  return int(value);
}

}  // namespace

GoRequest parse_go(std::istream& words, const Position& pos) {
  GoRequest request;
  SearchLimits& limits = request.limits;
  int clock[2] = {0, 0};  // by colour
  int increment[2] = {0, 0};

  std::string word;
  while (words >> word) {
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
