// The benchmark's command line, its FEN file and its report lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "engine_init.h"
#include "uci/bench_plan.h"

namespace {

// Builds an argv by putting the program name and "bench" in front, so a test's args[0] is the hash
// size and args[2] the limit. The vector is taken by value, which keeps the insertion out of the
// caller's list, but the strings it points to must live until the call returns.
BenchPlan plan_for(std::vector<const char*> args) {
  args.insert(args.begin(), {"brunvolt", "bench"});
  return make_bench_plan(int(args.size()), args.data());
}

// A FEN file that lives as long as the test.
class TempFile {
 public:
  // The process id in the name keeps test processes running side by side apart. Two objects alive
  // in one process would share one path, so a test holds one at a time.
  explicit TempFile(const std::string& content)
      : path(::testing::TempDir() + "bench_fens_" + std::to_string(::getpid()) + ".txt") {
    // Binary mode writes "\r\n" and a missing final newline exactly as given. The unnamed stream
    // is destroyed at the end of the statement, so the content is flushed before a test opens the
    // path.
    std::ofstream(path, std::ios::binary) << content;
  }
  ~TempFile() { std::remove(path.c_str()); }
  const std::string path;
};

TEST(BenchPlan, WithoutArgumentsSearchesTheBuiltInPositionsToDepthTwelve) {
  init_engine_tables();
  const BenchPlan plan = plan_for({});
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan.hash, "128");
  EXPECT_EQ(plan.threads, "1");
  EXPECT_FALSE(plan.perft);
  EXPECT_EQ(plan.limits.max_depth, 12);
  // Depth is the only limit by default; the other four fields are 0, and so is their sum.
  EXPECT_EQ(plan.limits.max_time + plan.limits.max_nodes + plan.limits.time + plan.limits.infinite, 0);
  ASSERT_EQ(plan.fens.size(), 16u);
  EXPECT_EQ(plan.fens.front(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(plan.fens.back(), "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26");
  // Every built-in FEN is a position the engine accepts and writes back alike.
  for (const std::string& fen : plan.fens) {
    Position pos;
    // The assertion ends the test at the first rejected FEN, since comparing the text written back
    // means nothing without an accepted position.
    ASSERT_TRUE(pos.set_from_fen(fen, false)) << fen;
    EXPECT_EQ(pos.to_fen(), fen);
  }
}

TEST(BenchPlan, ReadsTheLimitAndItsType) {
  // The args start at the hash size. Each case expects its number in the field its type selects
  // and 0 in the other two, so a limit stored in the wrong field fails.
  struct Case {
    std::vector<const char*> args;
    bool perft;
    // The max_time values are milliseconds while the argument is in seconds: "2" becomes 2000.
    // "3000000" would be 3,000,000,000, above the int maximum of 2,147,483,647, so INT_MAX is
    // expected.
    int max_depth, max_time, max_nodes;
  } const cases[] = {
      {{"64", "4", "2", "default", "time"}, false, 0, 2000, 0},
      {{"64", "4", "5000", "default", "nodes"}, false, 0, 0, 5000},
      {{"64", "4", "7", "default", "depth"}, false, 7, 0, 0},
      {{"64", "4", "7", "default", "perft"}, true, 7, 0, 0},
      {{"64", "4", "7", "default", "plies"}, false, 7, 0, 0},  // any other type is depth
      {{"64", "4", "7"}, false, 7, 0, 0},
      // Leading blanks and a sign, reading stops at the first non-digit, no digits is 0.
      {{"64", "4", "  +9x", "default", "depth"}, false, 9, 0, 0},
      {{"64", "4", "abc", "default", "depth"}, false, 0, 0, 0},
      {{"64", "4", "-3", "default", "nodes"}, false, 0, 0, -3},
      // Saturated at the int range, also after the seconds become milliseconds.
      {{"64", "4", "99999999999999", "default", "nodes"}, false, 0, 0, INT_MAX},
      {{"64", "4", "3000000", "default", "time"}, false, 0, INT_MAX, 0},
      {{"64", "4", "-3000000", "default", "time"}, false, 0, INT_MIN, 0},
      // A perft depth below 1 counts as 1.
      {{"64", "4", "0", "default", "perft"}, true, 1, 0, 0},
      {{"64", "4", "-5", "default", "perft"}, true, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const BenchPlan plan = plan_for(c.args);
    // Names the failing case by its limit and type. The case with only three arguments has no
    // args[4], hence the size test before reading it.
    const std::string where = std::string(c.args[2]) + (c.args.size() > 4 ? std::string(" ") + c.args[4] : "");
    ASSERT_TRUE(plan.ok()) << where;
    EXPECT_EQ(plan.hash, "64");
    EXPECT_EQ(plan.threads, "4");
    EXPECT_EQ(plan.perft, c.perft) << where;
    EXPECT_EQ(plan.limits.max_depth, c.max_depth) << where;
    EXPECT_EQ(plan.limits.max_time, c.max_time) << where;
    EXPECT_EQ(plan.limits.max_nodes, c.max_nodes) << where;
    // The word "default" and a missing file argument both select the 16 built-in positions.
    EXPECT_EQ(plan.fens.size(), 16u);
  }
}

// Blank lines separate nothing and are not positions, but they count for the
// line numbers; every other line is taken whole, trailing blank or CR included.
TEST(BenchPlan, AFenFileGivesItsNonEmptyLinesWhole) {
  const TempFile file(
      "8/8/8/8/8/8/8/K6k w - - 0 1\n"
      "\n"
      "\n"
      "not a position\n"
      "4k3/8/8/8/8/8/8/4K2R w K - 0 1 \r\n"
      " \n"
      "8/8/8/8/8/8/8/k6K b - - 0 1");  // no final newline
  const BenchPlan plan = plan_for({"16", "1", "3", file.path.c_str(), "perft"});
  ASSERT_TRUE(plan.ok()) << plan.error;
  EXPECT_TRUE(plan.perft);
  EXPECT_EQ(plan.fens, (std::vector<std::string>{"8/8/8/8/8/8/8/K6k w - - 0 1", "not a position",
                                                  "4k3/8/8/8/8/8/8/4K2R w K - 0 1 \r", " ",
                                                  "8/8/8/8/8/8/8/k6K b - - 0 1"}));
  EXPECT_EQ(plan.fen_lines, (std::vector<int>{1, 4, 5, 6, 7}));
}

TEST(BenchPlan, AFileThatCannotBeReadIsAnError) {
  // Covers a path that does not exist and a directory. POSIX systems let a directory be opened for
  // reading and fail only at the read, so a successful open alone does not prove that the file is
  // readable.
  for (const std::string& name : {std::string("/nonexistent/dir/fens.txt"), ::testing::TempDir()}) {
    const std::vector<const char*> args = {"128", "1", "12", name.c_str()};
    const BenchPlan plan = plan_for(args);
    EXPECT_FALSE(plan.ok()) << name;
    EXPECT_EQ(plan.error, "Unable to open file " + name);
    EXPECT_TRUE(plan.fens.empty());
  }
  // An empty file differs from an unreadable one: no error, and an empty list rather than the
  // built-in positions.
  const TempFile empty("");
  const BenchPlan plan = plan_for({"128", "1", "12", empty.path.c_str()});
  EXPECT_TRUE(plan.ok());  // readable, just without positions
  EXPECT_TRUE(plan.fens.empty());
}

TEST(BenchReport, LinesAreWrittenExactly) {
  EXPECT_EQ(bench_position_line(3, 16), "\nPosition: 3/16\n");
  EXPECT_EQ(bench_perft_line(1, 20), "\nPerft 1 leaf nodes: 20\n");
  // The number is the line in the FEN file, not the position's place in the list.
  EXPECT_EQ(bench_invalid_fen_line(4, "not a position"), "Invalid FEN at line 4: not a position\n");
  EXPECT_EQ(std::string(BENCH_USAGE),
            "\nUsage: brunvolt bench [hash size = 128] [threads = 1] [limit = 12] "
            "[fen positions file = default] [limited by depth, time, nodes or perft = depth] "
            "[evaluation: classical, neural or a network file = classical]");
}

// The speed is nodes * 1000 / elapsed in whole numbers: 3000 * 1000 / 1500 is 2000, and 10 * 1000
// / 3 drops its fraction to give 3333. An elapsed time of 0 gives 0 instead of dividing.
TEST(BenchReport, SummaryGivesTheSpeedAndNoDivisionByZero) {
  struct Case {
    std::int64_t elapsed;
    std::uint64_t nodes;
    const char* speed;
  } const cases[] = {
      {1500, 3000, "2000"},
      {0, 123456, "0"},
      {3, 10, "3333"},  // truncated
      {1, 5000000000, "5000000000000"},  // beyond 32 bits
      {7, 0, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bench_summary(c.elapsed, c.nodes), "\n===========================\nTotal time (ms) : " +
                                                     std::to_string(c.elapsed) + "\nNodes searched  : " +
                                                     std::to_string(c.nodes) + "\nNodes/second    : " +
                                                     c.speed + "\n");
  }
}

}  // namespace
