// The exact write order of the generators, which the search's node counts
// depend on, and the special rules of evasions and castling.
#include <gtest/gtest.h>

#include <string>

#include "engine_init.h"
#include "moves/movegen.h"
#include "moves/notation.h"

namespace {

class MovegenOrder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

void append_word(std::string& text, const std::string& word) {
  if (!text.empty()) text += ' ';
  text += word;
}

// The generated moves as coordinate text, separated by blanks.
template <GenKind K>
std::string generated(const std::string& fen, bool chess960 = false) {
  Position pos;
  if (!pos.set_from_fen(fen, chess960)) return "refused FEN";
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<K>(pos, list);
  std::string text;
  for (const ScoredMove* m = list; m != end; ++m) append_word(text, format_move(m->move, chess960));
  return text;
}

// Pushes, double pushes, promotions (capturing, then pushing; queen, rook,
// bishop, knight each), en passant, rooks in list order, king, both castlings.
const char* const MIXED = "r3k2r/1P6/8/3pP3/8/8/P7/R3K2R w KQkq d6 0 1";

TEST_F(MovegenOrder, AllWritesEveryKindInTheFixedOrder) {
  EXPECT_EQ(generated<GEN_ALL>(MIXED),
            "a2a3 e5e6 a2a4 b7a8q b7a8r b7a8b b7a8n b7b8q b7b8r b7b8b b7b8n e5d6 "
            "a1b1 a1c1 a1d1 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 "
            "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1");
}

TEST_F(MovegenOrder, CapturesTakeQueenPromotionsAndQuietsTheRest) {
  EXPECT_EQ(generated<GEN_CAPTURES>(MIXED), "b7a8q b7b8q e5d6 h1h8");
  EXPECT_EQ(generated<GEN_QUIETS>(MIXED),
            "a2a3 e5e6 a2a4 b7a8r b7a8b b7a8n b7b8r b7b8b b7b8n "
            "a1b1 a1c1 a1d1 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
            "e1d1 e1f1 e1d2 e1e2 e1f2 e1g1 e1c1");
}

// For Black the 9-shift is the step to a lower file.
TEST_F(MovegenOrder, BlackPromotionCapturesComeNineShiftFirst) {
  EXPECT_EQ(generated<GEN_CAPTURES>("4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1"), "b2a1q b2c1q b2b1q");
}

TEST_F(MovegenOrder, EvasionsFromAnAdjacentQueenAvoidTheSquareBehindTheKing) {
  // f1 lies behind the king on the queen's diagonal; d3 is the capture.
  EXPECT_EQ(generated<GEN_EVASIONS>("4k3/8/8/8/8/3q3R/4K3/8 w - - 0 1"), "e2e1 e2f2 e2d3 h3d3");
}

TEST_F(MovegenOrder, EnPassantEvadesOnlyAPawnCheck) {
  // The pawn that just moved gives the check: it can be taken en passant.
  EXPECT_EQ(generated<GEN_EVASIONS>("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1"),
            "e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6");
  // The bishop it uncovered gives the check: en passant does not answer it.
  EXPECT_EQ(generated<GEN_EVASIONS>("2b1k3/8/8/3pPK2/8/8/8/8 w - d6 0 1"), "f5e4 f5f4 f5g5 f5f6 f5g6 e5e6");
}

struct CastlingCase {
  const char* fen;
  bool chess960;
  const char* castlings;
};

std::string castling_moves(const CastlingCase& c) {
  Position pos;
  if (!pos.set_from_fen(c.fen, c.chess960)) return "refused FEN";
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<GEN_QUIETS>(pos, list);
  std::string text;
  for (const ScoredMove* m = list; m != end; ++m)
    if (is_castling(m->move)) append_word(text, format_move(m->move, c.chess960));
  return text;
}

TEST_F(MovegenOrder, CastlingNeedsAFreeAndSafeKingPath) {
  const CastlingCase cases[] = {
      {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, "e1g1 e1c1"},
      {"4k3/8/8/8/8/8/6b1/R3K2R w KQ - 0 1", false, "e1c1"},       // f1 attacked
      {"4k3/8/8/8/8/8/b7/R3K2R w KQ - 0 1", false, "e1g1 e1c1"},   // only b1 attacked: not on the king's path
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, "e1g1"},        // d1 attacked
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", false, "e1g1"},        // b1 occupied
      {"4k3/8/8/8/8/8/8/rR4K1 w B - 0 1", true, ""},               // the b1 rook shields c1
      {"4k3/8/8/8/8/8/8/rR4K1 w B - 0 1", false, ""},              // the same set-up read in standard chess
      {"4k3/8/8/8/8/8/8/rR4K1 w Q - 0 1", false, ""},
      {"4k3/8/8/8/8/8/8/1R4K1 w Q - 0 1", false, "g1e1"},
      {"4k3/8/8/8/8/8/8/1R4K1 w B - 0 1", true, "g1b1"},
      {"4k3/8/8/8/8/8/8/1R3RK1 w B - 0 1", true, ""},              // f1 rook blocks the path
      {"1r2k3/8/8/8/8/8/8/1R2K3 w B - 0 1", true, "e1b1"},         // b8 rook x-rays b1 only
      {"4k3/8/8/8/8/8/8/5KR1 w G - 0 1", true, "f1g1"},            // king and rook swap squares
  };
  for (const CastlingCase& c : cases) EXPECT_EQ(castling_moves(c), c.castlings) << c.fen;
}

}  // namespace
