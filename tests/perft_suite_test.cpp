// Perft counts of the shared suites. The default run compares every depth
// whose count stays small enough to keep the whole test to a few seconds; the
// DISABLED_ variants compare every depth the suites list.
#include <gtest/gtest.h>

#include <utility>

#include "engine_init.h"
#include "moves/movegen.h"
#include "perft_suite.h"

namespace {

constexpr std::uint64_t QUICK_LEAF_LIMIT = 1000000;

void check_suite(const char* file_name, bool chess960, std::uint64_t leaf_limit) {
  const std::vector<PerftCase> cases = load_perft_suite(file_name);
  ASSERT_GT(cases.size(), 10u) << "suite " << file_name << " not found or empty";
  for (const PerftCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, chess960)) << c.fen;
    const std::string fen = pos.to_fen();
    const Key key = pos.key();
    for (std::size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= leaf_limit; ++d)
      EXPECT_EQ(perft(pos, Depth(d) * ONE_PLY), c.counts[d - 1]) << c.fen << " depth " << d;
    EXPECT_EQ(pos.to_fen(), fen);
    EXPECT_EQ(pos.key(), key) << c.fen;
  }
}

class PerftSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

TEST_F(PerftSuite, StandardPositionsMatchEveryQuickDepth) { check_suite("standard.epd", false, QUICK_LEAF_LIMIT); }

TEST_F(PerftSuite, Chess960PositionsMatchEveryQuickDepth) { check_suite("chess960.epd", true, QUICK_LEAF_LIMIT); }

// Run with --gtest_also_run_disabled_tests --gtest_filter='*EveryDepth'.
TEST_F(PerftSuite, DISABLED_StandardPositionsMatchEveryDepth) { check_suite("standard.epd", false, UINT64_MAX); }

TEST_F(PerftSuite, DISABLED_Chess960PositionsMatchEveryDepth) { check_suite("chess960.epd", true, UINT64_MAX); }

// The last ply is counted without writing the moves; at every node of two
// plies from each suite position that count must be the legal list's size.
std::uint64_t count_mismatches(Position& pos, int plies) {
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  std::uint64_t mismatches = perft(pos, ONE_PLY) != std::uint64_t(end - list);
  if (plies == 0) return mismatches;
  const CheckContext ci(pos);
  for (const ScoredMove* m = list; m != end; ++m) {
    PositionState state;
    pos.make_move(m->move, state, ci, pos.gives_check(m->move, ci));
    mismatches += count_mismatches(pos, plies - 1);
    pos.unmake_move(m->move);
  }
  return mismatches;
}

TEST_F(PerftSuite, LastPlyCountEqualsTheLegalListEverywhere) {
  for (const auto& [file_name, chess960] : {std::pair{"standard.epd", false}, std::pair{"chess960.epd", true}}) {
    const std::vector<PerftCase> cases = load_perft_suite(file_name);
    ASSERT_GT(cases.size(), 10u) << "suite " << file_name << " not found or empty";
    for (const PerftCase& c : cases) {
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(c.fen, chess960)) << c.fen;
      EXPECT_EQ(count_mismatches(pos, 2), 0u) << c.fen;
    }
  }
}

// Fewer than one ply is the root alone; it must not recurse.
TEST_F(PerftSuite, DepthBelowOnePlyCountsTheRoot) {
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  for (const Depth d : {Depth(1), Depth(0), Depth(-2), Depth(-1000)}) EXPECT_EQ(perft(pos, d), 1u) << d;
  EXPECT_EQ(pos.nodes_searched(), 0u);
}

}  // namespace
