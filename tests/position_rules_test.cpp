// Checks, legality, plausibility of foreign moves, exchanges and draws, on
// small positions that show each rule.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "engine_init.h"
#include "moves/movegen.h"

namespace {

class PositionRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }

  Position pos;
  void set(const std::string& fen) { ASSERT_TRUE(pos.set_from_fen(fen, false)) << fen; }
};

TEST_F(PositionRulesTest, GivesCheckAndTheCheckersMakeMoveRecords) {
  struct Case {
    const char* fen;
    Move move;
    bool check;
  } const cases[] = {
      {"8/7k/8/8/8/8/2P5/KB6 w - - 0 1", make_ordinary(SQ_C2, SQ_C3), true},      // pawn uncovers a bishop
      {"4k3/8/8/8/8/8/4P3/K3R3 w - - 0 1", make_ordinary(SQ_E2, SQ_E3), false},   // pawn stays on the line
      {"4k3/8/8/8/8/8/4P3/K3R3 w - - 0 1", make_ordinary(SQ_E2, SQ_E4), false},
      {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", make_ordinary(SQ_E4, SQ_C3), true},    // knight uncovers a rook
      {"4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", make_ordinary(SQ_E4, SQ_D6), true},    // and checks too
      {"7k/8/8/8/5B2/8/8/K7 w - - 0 1", make_ordinary(SQ_F4, SQ_E5), true},       // direct, diagonal
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", make_castling(SQ_E1, SQ_H1), true},      // rook on f1 sees f8
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", make_castling(SQ_E1, SQ_A1), true},      // rook on d1 sees d8
      {"8/8/8/8/8/8/8/k3K2R w K - 0 1", make_castling(SQ_E1, SQ_H1), true},       // along the rank
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_castling(SQ_E1, SQ_H1), false},
      {"7k/P7/8/8/8/8/8/K7 w - - 0 1", make_promotion(SQ_A7, SQ_A8, QUEEN), true},
      {"7k/P7/8/8/8/8/8/K7 w - - 0 1", make_promotion(SQ_A7, SQ_A8, KNIGHT), false},
      {"8/8/8/R2pP2k/8/8/8/K7 w - d6 0 1", make_en_passant(SQ_E5, SQ_D6), true},  // both pawns leave rank 5
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_E2, SQ_E4), false},
  };
  for (const Case& c : cases) {
    set(c.fen);
    const CheckContext ci(pos);
    EXPECT_EQ(pos.gives_check(c.move, ci), c.check) << c.fen;
    PositionState st;
    pos.make_move(c.move, st, ci, c.check);
    EXPECT_EQ(pos.in_check(), c.check) << c.fen;
    EXPECT_EQ(pos.checkers(), pos.attackers_to(pos.king_square(BLACK)) & pos.pieces(WHITE)) << c.fen;
  }
}

TEST_F(PositionRulesTest, LegalGivenPins) {
  struct Case {
    const char* fen;
    Move move;
    bool legal;
  } const cases[] = {
      // En passant that empties the king's rank of both pawns.
      {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", make_en_passant(SQ_B5, SQ_C6), false},
      {"8/8/8/KPp4n/8/8/8/7k w - c6 0 1", make_en_passant(SQ_B5, SQ_C6), true},
      // Removing the captured pawn opens a diagonal; a pinned pawn leaves or follows its pin line.
      {"4k3/4b3/8/2pP4/8/K7/8/8 w - c6 0 1", make_en_passant(SQ_D5, SQ_C6), false},
      {"6bk/8/8/2pP4/8/8/K7/8 w - c6 0 1", make_en_passant(SQ_D5, SQ_C6), false},
      {"b6k/8/8/2pP4/4K3/8/8/8 w - c6 0 1", make_en_passant(SQ_D5, SQ_C6), true},
      {"4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", make_ordinary(SQ_E2, SQ_C3), false},  // pinned knight
      {"4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", make_ordinary(SQ_E2, SQ_G1), false},
      {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", make_ordinary(SQ_E2, SQ_E4), true},   // along the pin line
      {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", make_ordinary(SQ_E2, SQ_E3), true},
      {"4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1", make_ordinary(SQ_E2, SQ_D2), false},
      {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", make_ordinary(SQ_E1, SQ_F1), true},     // king
      {"4k3/8/8/8/8/8/5r2/4K3 w - - 0 1", make_ordinary(SQ_E1, SQ_F1), false},
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(pos.legal_given_pins(c.move, pos.pinned_pieces()), c.legal) << c.fen;
  }
}

TEST_F(PositionRulesTest, PlausibleMovesAreExactlyThePossibleOnes) {
  struct Case {
    const char* fen;
    Move move;
    bool plausible;
  } const cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_E2, SQ_E4), true},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_G1, SQ_F3), true},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_E2, SQ_E5), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_E2, SQ_D3), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_E7, SQ_E5), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_A1, SQ_A3), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_ordinary(SQ_B1, SQ_D2), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", make_castling(SQ_E1, SQ_H1), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Move(make_ordinary(SQ_E2, SQ_E4) | 0x3000), false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MOVE_NONE, false},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", MOVE_NULL, false},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", make_ordinary(SQ_A7, SQ_A8), false},      // needs the promotion kind
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", make_promotion(SQ_A7, SQ_A8, QUEEN), true},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", make_ordinary(SQ_E3, SQ_E5), false},     // no double push from rank 3
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", make_ordinary(SQ_E3, SQ_E4), true},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", make_ordinary(SQ_A1, SQ_A2), false},       // nothing there
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", make_ordinary(SQ_A2, SQ_H3), false},      // no wrap round the edge
      {"4k3/8/8/8/4r3/8/8/R1B1K3 w - - 0 1", make_ordinary(SQ_C1, SQ_E3), true},   // blocks the check
      {"4k3/8/8/8/4r3/8/8/R1B1K3 w - - 0 1", make_ordinary(SQ_C1, SQ_D2), false},  // ignores it
      {"4k3/8/8/8/4r3/8/8/R1B1K3 w - - 0 1", make_ordinary(SQ_A1, SQ_A4), false},
      {"4k3/8/8/8/4r3/8/8/R1B1K3 w - - 0 1", make_ordinary(SQ_E1, SQ_D1), true},
      {"4k3/8/8/8/4r3/8/8/R1B1K3 w - - 0 1", make_ordinary(SQ_E1, SQ_E2), false},  // still on the file
      {"4k3/8/8/8/1b2r3/8/8/R1B1K3 w - - 0 1", make_ordinary(SQ_C1, SQ_E3), false}, // double check
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(is_plausible_move(pos, c.move), c.plausible) << c.fen << " move " << int(c.move);
  }
}

TEST_F(PositionRulesTest, StaticExchange) {
  struct Case {
    const char* fen;
    Move move;
    Value see;
  } const cases[] = {
      {"4k3/2p5/3q4/4P3/8/8/8/4K3 w - - 0 1", make_ordinary(SQ_E5, SQ_D6), QUEEN_MG - PAWN_MG},
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", make_ordinary(SQ_D1, SQ_D5), PAWN_MG - QUEEN_MG},
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", make_ordinary(SQ_D2, SQ_D5), PAWN_MG},            // x-ray behind
      {"3rk3/8/8/3p4/8/8/3R4/4K3 w - - 0 1", make_ordinary(SQ_D2, SQ_D5), PAWN_MG - ROOK_MG},
      {"8/8/3k4/4p3/3P4/8/8/4RK2 w - - 0 1", make_ordinary(SQ_D4, SQ_E5), PAWN_MG},             // king may not retake
      {"4k3/8/8/2pP4/8/8/8/4K3 w - c6 0 1", make_en_passant(SQ_D5, SQ_C6), PAWN_MG},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", make_castling(SQ_E1, SQ_H1), 0},
      {"4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", make_ordinary(SQ_D1, SQ_D6), -QUEEN_MG},             // quiet, en prise
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(pos.see(c.move), c.see) << c.fen;
  }

  set("4k3/2p5/3q4/4P3/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(pos.see_quick(make_ordinary(SQ_E5, SQ_D6)), 1);  // a pawn takes a queen: no exchange needed
  set("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1");
  EXPECT_EQ(pos.see_quick(make_ordinary(SQ_D1, SQ_D5)), PAWN_MG - QUEEN_MG);
}

TEST_F(PositionRulesTest, DrawByMaterialAndFiftyMoves) {
  struct Case {
    const char* fen;
    bool draw;
  } const cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},      // 817 <= 836
      {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", true},
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},    // two knights: 1634
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},    // a pawn
      {"7k/8/8/8/8/8/1R6/K7 w - - 99 80", false},
      {"7k/8/8/8/8/8/1R6/K7 w - - 100 80", true},
      {"R6k/7p/8/8/8/8/8/K7 b - - 100 80", true},    // in check with a way out
      {"R6k/6pp/8/8/8/8/8/K7 b - - 100 80", false},  // mated: no draw
  };
  for (const Case& c : cases) {
    set(c.fen);
    EXPECT_EQ(is_draw(pos, true), c.draw) << c.fen;
    EXPECT_EQ(is_draw(pos, false), c.draw) << c.fen;  // no history to repeat
  }
}

TEST_F(PositionRulesTest, RepetitionCountsForTheSearchOnly) {
  set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  const Move shuffle[] = {make_ordinary(SQ_G1, SQ_F3), make_ordinary(SQ_G8, SQ_F6), make_ordinary(SQ_F3, SQ_G1),
                          make_ordinary(SQ_F6, SQ_G8), make_ordinary(SQ_G1, SQ_F3)};
  PositionState states[5];
  for (int i = 0; i < 5; ++i) {
    pos.make_move(shuffle[i], states[i], CheckContext(pos), false);
    // From the fourth ply on, the position of four plies earlier is back.
    EXPECT_EQ(is_draw(pos, false), i >= 3) << "after ply " << i + 1;
    EXPECT_FALSE(is_draw(pos, true)) << "after ply " << i + 1;
  }

  // After the null move the position equals the one after ply 1, but the
  // null move cuts the history: nothing before it counts.
  NullMoveBackup backup;
  pos.make_null_move(backup);
  EXPECT_FALSE(is_draw(pos, false));
  pos.unmake_null_move(backup);
}

}  // namespace
