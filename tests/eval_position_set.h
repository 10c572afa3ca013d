// A fixed, varied set of positions for evaluation tests and the evaluation
// benchmark: every perft suite position.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"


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

inline std::vector<EvalCase> eval_test_positions(const std::string& data_dir) { return suite_positions(data_dir); }
