// Searches positions the way the data generator does (one thread, 16 MB,
// an exact node limit) from an empty table, at each node count given, and
// prints the scores: how much a label gains from more nodes
// (tools/network/label_quality.py). Reads FEN lines on standard input; writes one
// line of scores (side to move's view) per FEN on standard error, the
// searches' own output going to standard output.
// Build: cmake --build --preset release --target brunvolt_label_probe
// Run:   build/release/brunvolt_label_probe 2500 5000 10000 40000 < fens 2> scores >/dev/null
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "threads/thread_pool.h"
#include "uci/engine_settings.h"
#include "uci/neural_options.h"
#include "uci/options.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::cerr << "usage: brunvolt_label_probe NODES [NODES ...] [--eval classical|neural|FILE] < fens\n";
    return 2;
  }
  init_bitboards();
  init_zobrist();
  init_piece_square_table();
  init_search();
  thread_pool.start_up();
  options.set_value(OPTION_HASH, "16");
  options.set_value(OPTION_THREADS, "1");
  options.set_value(OPTION_OWN_BOOK, "false");
  std::string evaluation = "neural";
  std::vector<std::uint64_t> nodes;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--eval" && i + 1 < argc)
      evaluation = argv[++i];
    else
      nodes.push_back(std::strtoull(argv[i], nullptr, 10));
  }
  std::string reason;
  if (!choose_evaluation(evaluation, reason)) {
    std::cerr << reason << std::endl;
    return 1;
  }
  request_table_options();
  const SearchSettings settings = engine_settings();
  std::string line;
  while (std::getline(std::cin, line)) {
    for (std::uint64_t n : nodes) {
      Position pos;
      if (!pos.set_from_fen(line, false)) {
        std::cerr << "bad FEN";
        break;
      }
      pos.set_thread_id(0);
      TT.clear();
      SearchLimits limits;
      limits.exact_nodes = n;
      start_search(pos, limits, {}, settings, false);
      // An iteration cut short leaves the best move unscored: the last
      // complete one's score stands.
      const RootMove& best = main_search().root_moves[0];
      std::cerr << (best.score > -VALUE_INFINITE ? best.score : best.prev_score) << ' ';
    }
    std::cerr << std::endl;
  }
  thread_pool.shut_down();
  return 0;
}
