// What "brunvolt bench [hash] [threads] [limit] [fen file] [limit type]" asks
// for, read from the command line before anything runs, and the report lines
// the benchmark writes on the error stream.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "search/search_limits.h"

// ---------------------------------------------------------------- constants

// Printed on the error stream, followed by a newline, for an unknown first
// argument.
constexpr const char* BENCH_USAGE =
    "\nUsage: brunvolt bench [hash size = 128] [threads = 1] "
    "[limit = 12] [fen positions file = default] "
    "[limited by depth, time, nodes or perft = depth] "
    "[evaluation: classical, neural or a network file = classical]";

// The built-in positions, searched in this order.
extern const std::array<const char*, 16> BENCH_FENS;

// ---------------------------------------------------------------- types

struct BenchPlan {
  std::string hash = "128";  // for "Hash"; the option decides whether it fits
  std::string threads = "1";  // for "Threads"
  SearchLimits limits;        // one field set: max_depth, max_time or max_nodes
  bool perft = false;         // count leaf nodes to limits.max_depth instead of searching
  std::string evaluation = "classical";  // or "neural" (the built-in network), or a network file
  std::vector<std::string> fens;
  // The file line (from 1, blank lines counted) each FEN came from; for the
  // built-in list its place in the list.
  std::vector<int> fen_lines;
  // Set when the plan cannot run: the message for the error stream (without
  // the newline); the caller prints it and exits with status 1.
  std::string error;

  bool ok() const { return error.empty(); }
};

// ---------------------------------------------------------------- functions

// Reads arguments 2 to 7 of argv (argv[1] is "bench"), each optional from the
// right. The limit is a decimal integer (leading blanks and a sign allowed,
// reading stops at the first non-digit, no digits gives 0) saturated at the
// int range; "time" counts it in seconds, again saturated; a perft depth
// below 1 counts as 1. A FEN file gives one FEN per non-empty line, taken
// whole; a file that cannot be opened sets error to "Unable to open file "
// and the name.
BenchPlan make_bench_plan(int argc, const char* const argv[]);

// "\nPosition: i/n\n".
std::string bench_position_line(int index, int count);
// "\nPerft d leaf nodes: count\n".
std::string bench_perft_line(int depth, std::uint64_t count);
// "Invalid FEN at line L: " and the line's text, with a newline.
std::string bench_invalid_fen_line(int line, const std::string& text);
// The closing summary, from "\n===" to the final newline. Nodes per second
// are nodes / (elapsed × 0.001), truncated; 0 when no millisecond elapsed.
std::string bench_summary(std::int64_t elapsed_ms, std::uint64_t nodes);
