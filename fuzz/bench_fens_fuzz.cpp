// FEN files into the benchmark's reader. The first line of the input holds
// up to four of the other arguments (hash, threads, limit, limit type); the
// rest is the FEN file. The plan must list each non-empty line once, with its
// line number, and its limits must be sane; every listed FEN then goes through
// the set-up as the benchmark does, and an accepted one counts one ply.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_start_up.h"
#include "moves/movegen.h"
#include "uci/bench_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  build_tables_once(false);
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t first_end = std::min(input.find('\n'), input.size());
  // Command-line arguments cannot hold a NUL byte: it counts as a blank here.
  std::string arguments = input.substr(0, first_end);
  for (char& c : arguments)
    if (c == '\0') c = ' ';
  std::istringstream first_line(arguments);
  const std::string file_text = first_end < input.size() ? input.substr(first_end + 1) : "";

  const std::string& path = scratch_file("bench-fuzz.fen");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(std::fwrite(file_text.data(), 1, file_text.size(), file) == file_text.size());
  FUZZ_CHECK(std::fclose(file) == 0);

  // brunvolt bench <hash> <threads> <limit> <file> <type>, each word optional.
  std::vector<std::string> words;
  for (std::string w; words.size() < 4 && first_line >> w;) words.push_back(w);
  std::vector<std::string> args = {"brunvolt", "bench"};
  for (std::size_t i = 0; i < 3 && i < words.size(); ++i) args.push_back(words[i]);
  while (args.size() < 5) args.push_back(args.size() == 2 ? "16" : "1");
  args.push_back(path);
  if (words.size() > 3) args.push_back(words[3]);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());

  const BenchPlan plan = make_bench_plan(int(argv.size()), argv.data());
  FUZZ_CHECK(plan.ok());
  FUZZ_CHECK(plan.fens.size() == plan.fen_lines.size());
  FUZZ_CHECK(plan.hash == args[2] && plan.threads == args[3]);
  if (plan.perft) FUZZ_CHECK(plan.limits.max_depth >= 1);  // a perft never asks for depth 0 or below

  // The same lines, counted by hand: getline splits at '\n' only.
  std::vector<std::string> expected;
  std::vector<int> expected_lines;
  {
    std::istringstream in(file_text);
    int number = 1;
    for (std::string line; std::getline(in, line); ++number)
      if (!line.empty()) {
        expected.push_back(line);
        expected_lines.push_back(number);
      }
  }
  FUZZ_CHECK(plan.fens == expected);
  FUZZ_CHECK(plan.fen_lines == expected_lines);

  Position pos;
  for (const std::string& fen : plan.fens) {
    if (!pos.set_from_fen(fen, false)) {
      (void)bench_invalid_fen_line(0, fen);
      continue;
    }
    FUZZ_CHECK(pos.is_ok());
    FUZZ_CHECK(perft(pos, ONE_PLY) < MAX_MOVES);
  }
  return 0;
}
