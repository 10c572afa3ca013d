// Reads the shared perft suites: one position a line, a FEN followed by
// ";D1 n ;D2 n ..." with the leaf count per depth in plies.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct PerftCase {
  std::string fen;
  std::vector<std::uint64_t> counts;  // counts[d - 1] is the count at depth d
};

inline std::vector<PerftCase> load_perft_suite(const std::string& file_name) {
  std::vector<PerftCase> cases;
  std::ifstream in(std::string(BRUNVOLT_TEST_DATA) + "/perft/" + file_name);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(';');
    if (first == std::string::npos) continue;
    PerftCase c;
    c.fen = line.substr(0, first);
    std::istringstream fields(line.substr(first));
    std::string depth;
    std::uint64_t count;
    while (fields >> depth >> count) c.counts.push_back(count);
    cases.push_back(c);
  }
  return cases;
}
