/*
 * Turns the benchmark's arguments into a plan and builds its report lines as strings; printing is
 * left to the caller. A FEN file that fails is reported through the plan's error text, not by an
 * exit. The FENs and their line numbers are filled in step, so one index serves both lists.
 */
#include "uci/bench_plan.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <string_view>

#include "uci/options.h"

const std::array<const char*, 16> BENCH_FENS = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
};

BenchPlan make_bench_plan(int argc, const char* const argv[]) {
  // An index at or past argc gives the fallback, so argv is not read beyond its end; an empty
  // argument that is present stays empty.
  auto argument = [&](int i, const char* fallback) { return std::string(i < argc ? argv[i] : fallback); };
  BenchPlan plan;
  plan.hash = argument(2, "128");
  plan.threads = argument(3, "1");
  const int limit = parse_option_int(argument(4, "12"));
  const std::string fen_file = argument(5, "default");
  const std::string limit_type = argument(6, "depth");
  plan.evaluation = argument(7, "classical");

  // For example, 5 gives 5000 ms, while 3000000 would give 3000000000 and is held at 2147483647.
  if (limit_type == "time") {
    // Seconds to milliseconds, in 64 bits so a long limit saturates instead of wrapping.
    plan.limits.max_time = int(std::clamp<long long>(limit * 1000LL, INT_MIN, INT_MAX));
  } else if (limit_type == "nodes") {
    plan.limits.max_nodes = limit;
  } else {
    // Every other word, a misspelt one included, lands here and counts as a depth limit unless it
    // is exactly "perft".
    plan.perft = limit_type == "perft";
    // Below 1 the per-move counts would be asked for a negative depth.
    plan.limits.max_depth = plan.perft ? std::max(limit, 1) : limit;
  }

  if (fen_file == "default") {
    for (std::size_t i = 0; i < BENCH_FENS.size(); ++i) {
      plan.fens.emplace_back(BENCH_FENS[i]);
      plan.fen_lines.push_back(int(i) + 1);
    }
    return plan;
  }

  std::ifstream file(fen_file);
  if (!file) {
    plan.error = "Unable to open file " + fen_file;
    return plan;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty()) continue;
    plan.fens.push_back(line);
    plan.fen_lines.push_back(number);
  }
  // A name that opens but cannot be read (a directory) is no FEN file either.
  if (file.bad()) {
    plan.error = "Unable to open file " + fen_file;
    // Lines read before the failure are dropped too, so a failed plan holds no partial list.
    plan.fens.clear();
    plan.fen_lines.clear();
  }
  return plan;
}

std::string bench_position_line(int index, int count) {
  return "\nPosition: " + std::to_string(index) + "/" + std::to_string(count) + "\n";
}

std::string bench_perft_line(int depth, std::uint64_t count) {
  return "\nPerft " + std::to_string(depth) + " leaf nodes: " + std::to_string(count) + "\n";
}

std::string bench_invalid_fen_line(int line, const std::string& text) {
  return "Invalid FEN at line " + std::to_string(line) + ": " + text + "\n";
}

std::string bench_summary(std::int64_t elapsed_ms, std::uint64_t nodes) {
  std::uint64_t per_second = 0;
  // Guards the division: a run shorter than one millisecond reports 0 nodes per second. Otherwise
  // 3000000 nodes in 1500 ms give 3000000 / 1.5 = 2000000.
  if (elapsed_ms > 0) {
    const double rate = double(nodes) / (double(elapsed_ms) * 0.001);
    // As a double the constant rounds to 2^64, one past the largest 64-bit value; converting a
    // rate that high would be undefined, so it saturates instead.
    per_second = rate >= 18446744073709551615.0 ? UINT64_MAX : std::uint64_t(rate);
  }
  return "\n===========================\nTotal time (ms) : " + std::to_string(elapsed_ms) +
         "\nNodes searched  : " + std::to_string(nodes) + "\nNodes/second    : " + std::to_string(per_second) +
         "\n";
}
