// make_move / unmake_move checked against from-scratch values while walking
// the legal-move trees of suite positions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "engine_init.h"
#include "moves/movegen.h"

namespace {

struct SuiteLine {
  std::string fen;
  std::vector<std::uint64_t> counts;  // counts[d - 1] = leaves at depth d
};

// The text before the first semicolon is the FEN; the rest is read as pairs of a depth label and a
// leaf count. Lines without a semicolon are skipped, and a file that cannot be opened gives an
// empty list, which fails the size check in walk_suite.
std::vector<SuiteLine> read_suite(const std::string& name) {
  std::vector<SuiteLine> lines;
  std::ifstream in(std::string(BRUNVOLT_TEST_DATA) + "/perft/" + name);
  for (std::string text; std::getline(in, text);) {
    const std::size_t semi = text.find(';');
    if (semi == std::string::npos) continue;
    SuiteLine line{text.substr(0, text.find_last_not_of(' ', semi - 1) + 1), {}};
    std::istringstream fields(text.substr(semi));
    // The label itself is dropped, so the counts must be listed from depth 1 upwards without a gap
    // for counts[d - 1] to hold.
    for (std::string depth; fields >> depth;) {
      std::uint64_t n;
      if (fields >> n) line.counts.push_back(n);
    }
    lines.push_back(line);
  }
  return lines;
}

// The first value whose incremental copy disagrees with its from-scratch
// value, or an empty text.
std::string state_mismatch(const Position& pos) {
  if (pos.key() != pos.key_from_scratch()) return "key";
  if (pos.pawn_key() != pos.pawn_key_from_scratch()) return "pawn key";
  if (pos.material_key() != pos.material_key_from_scratch()) return "material key";
  if (pos.psq_score() != pos.psq_from_scratch()) return "psq score";
  for (Color c : {WHITE, BLACK})
    if (pos.non_pawn_material(c) != pos.material_from_scratch(c)) return "non-pawn material";
  if (!pos.is_ok()) return "is_ok";
  return "";
}

// Walks every legal line to `depth` plies; counts the leaves and reports the
// first broken invariant through gtest with the line that led to it.
std::uint64_t checked_walk(Position& pos, int depth, std::string& line) {
  if (depth == 0) return 1;
  ScoredMove list[MAX_MOVES];
  const ScoredMove* end = generate<GEN_LEGAL>(pos, list);
  // One context serves all siblings, since unmake_move brings the position back before the next
  // move is tried.
  const CheckContext ci(pos);
  std::uint64_t leaves = 0;
  for (const ScoredMove* it = list; it != end; ++it) {
    const Move m = it->move;
    const std::string fen = pos.to_fen();
    const Key key = pos.key();
    // Asked before the move is made, because make_move takes the answer as an argument; in_check
    // then tests it against the position reached.
    const bool check = pos.gives_check(m, ci);
    // Each ply has its own record, which stays alive through the recursion until unmake_move.
    PositionState state;
    pos.make_move(m, state, ci, check);
    const std::string where = fen + " after move " + std::to_string(int(m));
    const std::string bad = state_mismatch(pos);
    EXPECT_EQ(bad, "") << where;
    EXPECT_EQ(pos.in_check(), check) << "gives_check disagrees: " << where;
    if (!bad.empty() || pos.in_check() != check) return 0;

    // A null move is tried only out of check, since passing while in check would leave the king to
    // be taken.
    if (!pos.in_check()) {
      NullMoveBackup backup;
      const Key before_null = pos.key();
      pos.make_null_move(backup);
      EXPECT_EQ(state_mismatch(pos), "") << "null move at " << where;
      pos.unmake_null_move(backup);
      EXPECT_EQ(pos.key(), before_null) << where;
    }

    leaves += checked_walk(pos, depth - 1, line);
    pos.unmake_move(m);
    // The FEN shows the board restored; the key is kept incrementally and could be wrong even when
    // the FEN is right, so it is compared too.
    EXPECT_EQ(pos.to_fen(), fen) << "unmake of " << where;
    EXPECT_EQ(pos.key(), key) << "unmake of " << where;
    if (pos.key() != key) return 0;
  }
  return leaves;
}

class PositionMakeMoveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }

  static void walk_suite(const std::string& name, bool chess960, std::size_t positions) {
    const std::vector<SuiteLine> suite = read_suite(name);
    // Keeps suite[i] below within bounds, and makes a missing or short file fail instead of
    // passing with nothing walked.
    ASSERT_GE(suite.size(), positions) << name;
    for (std::size_t i = 0; i < positions; ++i) {
      const SuiteLine& s = suite[i];
      // At most three plies, fewer when the suite lists fewer counts: six counts give depth 3, and
      // the total to match is counts[2].
      const int depth = std::min<int>(3, int(s.counts.size()));
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(s.fen, chess960)) << s.fen;
      std::string line;
      EXPECT_EQ(checked_walk(pos, depth, line), s.counts[depth - 1]) << s.fen;
    }
  }
};

TEST_F(PositionMakeMoveTest, StandardTreesKeepEveryIncrementalValue) {
  walk_suite("standard.epd", false, 12);
}

TEST_F(PositionMakeMoveTest, Chess960TreesKeepEveryIncrementalValue) {
  walk_suite("chess960.epd", true, 8);
}

TEST_F(PositionMakeMoveTest, CountersAfterPawnMovesAndCastling) {
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("r3k2r/8/8/8/8/8/4P3/R3K2R w KQkq - 7 1", false));
  PositionState s1, s2, s3;
  // The rook leaving a1 costs White only the queenside right, and the quiet move takes the clock
  // from 7 to 8.
  pos.make_move(make_ordinary(SQ_A1, SQ_B1), s1, CheckContext(pos), false);
  EXPECT_EQ(pos.halfmove_clock(), 8);
  EXPECT_EQ(pos.castling_rights(), BLACK_KINGSIDE | BLACK_QUEENSIDE | WHITE_KINGSIDE);
  // Castling is written as the king's square and the rook's square, so the target is h8 although
  // the king lands on g8.
  pos.make_move(make_castling(SQ_E8, SQ_H8), s2, CheckContext(pos), false);
  EXPECT_EQ(pos.halfmove_clock(), 0);  // castling resets the clock
  EXPECT_EQ(pos.to_fen(), "r4rk1/8/8/8/8/8/4P3/1R2K2R w K - 0 1");
  pos.make_move(make_ordinary(SQ_E2, SQ_E4), s3, CheckContext(pos), false);
  EXPECT_EQ(pos.ep_square(), SQ_NONE);  // no black pawn can take on e3
  EXPECT_EQ(pos.to_fen(), "r4rk1/8/8/8/4P3/8/8/1R2K2R b K - 0 1");
  EXPECT_EQ(pos.nodes_searched(), 3u);
}

// King and rook may land on each other's starting squares here. With the king on f1 and the rook
// on g1 they trade places, so setting one down before lifting the other would lose a piece, in
// make_move and unmake_move alike.
TEST_F(PositionMakeMoveTest, Chess960CastlingWithOverlappingSquares) {
  struct Case {
    const char* fen;
    Move move;
    const char* after;
  } const cases[] = {
      {"4k3/8/8/8/8/8/8/5KR1 w G - 3 1", make_castling(SQ_F1, SQ_G1), "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},  // swap
      {"4k3/8/8/8/8/8/8/6KR w H - 3 1", make_castling(SQ_G1, SQ_H1), "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},  // king stays
      {"4k3/8/8/8/8/8/8/1RK5 w B - 3 1", make_castling(SQ_C1, SQ_B1), "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
      {"4k3/8/8/8/8/8/8/RK6 w A - 3 1", make_castling(SQ_B1, SQ_A1), "4k3/8/8/8/8/8/8/2KR4 b - - 0 1"},
      {"1r2k1r1/8/8/8/8/8/8/4K3 b gb - 3 1", make_castling(SQ_E8, SQ_B8), "2kr2r1/8/8/8/8/8/8/4K3 w - - 0 1"},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, true)) << c.fen;
    ASSERT_TRUE(in_legal_list(pos, c.move)) << c.fen;
    PositionState st;
    const CheckContext ci(pos);
    pos.make_move(c.move, st, ci, pos.gives_check(c.move, ci));
    EXPECT_EQ(pos.to_fen(), c.after) << c.fen;
    EXPECT_EQ(state_mismatch(pos), "") << c.fen;
    pos.unmake_move(c.move);
    // The case FENs must be spelled as to_fen writes them, since the undone position is compared
    // as text.
    EXPECT_EQ(pos.to_fen(), c.fen);
  }
}

}  // namespace
