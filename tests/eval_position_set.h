// A fixed, varied set of positions for evaluation tests and the evaluation
// benchmark: every perft suite position, and the positions reached by
// seeded random legal play from each of them.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/random.h"
#include "moves/movegen.h"


struct EvalCase {
  std::string fen;
  bool chess960;
};

// FEN of every line of an EPD file ("FEN ;D1 ..."), in file order.
inline std::vector<EvalCase> read_suite(const std::string& path, bool chess960) {
  std::vector<EvalCase> cases;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t cut = line.find(';');
    std::string fen = line.substr(0, cut);
    while (!fen.empty() && fen.back() == ' ') fen.pop_back();
    if (!fen.empty()) cases.push_back({fen, chess960});
  }
  return cases;
}

inline std::vector<EvalCase> suite_positions(const std::string& data_dir) {
  std::vector<EvalCase> cases = read_suite(data_dir + "/perft/standard.epd", false);
  const std::vector<EvalCase> c960 = read_suite(data_dir + "/perft/chess960.epd", true);
  cases.insert(cases.end(), c960.begin(), c960.end());
  return cases;
}

// From each start, `games` random games of up to `plies` plies; every
// position on the way is recorded. The generator's fixed seed makes the set
// the same on every run.
inline std::vector<EvalCase> random_play_positions(const std::vector<EvalCase>& starts, int games, int plies) {
  std::vector<EvalCase> cases;
  RandomGenerator rng;
  std::vector<PositionState> states(plies);
  ScoredMove moves[MAX_MOVES];
  for (const EvalCase& start : starts)
    for (int g = 0; g < games; ++g) {
      Position pos;
      if (!pos.set_from_fen(start.fen, start.chess960)) continue;
      for (int ply = 0; ply < plies; ++ply) {
        const ScoredMove* end = generate<GEN_LEGAL>(pos, moves);
        const int n = int(end - moves);
        if (n == 0) break;
        const Move m = moves[rng.rand() % unsigned(n)].move;
        const CheckContext ci(pos);
        pos.make_move(m, states[ply], ci, pos.gives_check(m, ci));
        cases.push_back({pos.to_fen(), start.chess960});
      }
    }
  return cases;
}

// The suites followed by two 60-ply random games from each suite position.
inline std::vector<EvalCase> eval_test_positions(const std::string& data_dir) {
  std::vector<EvalCase> cases = suite_positions(data_dir);
  const std::vector<EvalCase> played = random_play_positions(cases, 2, 60);
  cases.insert(cases.end(), played.begin(), played.end());
  return cases;
}
