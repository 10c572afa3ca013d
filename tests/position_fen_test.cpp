// Set-up from FEN, FEN output, the colour flip and the from-scratch values.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "engine_init.h"

namespace {

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

class PositionFenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

TEST_F(PositionFenTest, RoundTripsTextsALegalGameCanReach) {
  struct Case {
    const char* fen;
    bool chess960;
  } const cases[] = {
      {START_FEN, false},
      {KIWIPETE, false},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", false},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 37 80", false},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
      {"b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", true},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, c.chess960)) << c.fen;
    EXPECT_EQ(pos.to_fen(), c.fen);
    EXPECT_TRUE(pos.is_ok()) << c.fen;
  }
}

TEST_F(PositionFenTest, StartPositionValues) {
  Position pos;
  ASSERT_TRUE(pos.set_from_fen(START_FEN, false));
  // Symmetric material and placement: only White's half tempo remains.
  EXPECT_EQ(pos.psq_score(), pack_score(24, 11));
  const int npm = 2 * KNIGHT_MG + 2 * BISHOP_MG + 2 * ROOK_MG + QUEEN_MG;
  EXPECT_EQ(pos.non_pawn_material(WHITE), npm);
  EXPECT_EQ(pos.non_pawn_material(BLACK), npm);
  EXPECT_EQ(pos.castling_rights(), CASTLING_ALL);
  EXPECT_EQ(pos.castling_rook_square(WHITE_QUEENSIDE), SQ_A1);
  EXPECT_EQ(pos.castling_rook_square(BLACK_KINGSIDE), SQ_H8);
  EXPECT_EQ(pos.checkers(), 0u);

  Position kings;
  ASSERT_TRUE(kings.set_from_fen("8/8/8/8/8/8/8/K6k w - - 0 1", false));
  EXPECT_EQ(kings.castling_rights(), CASTLING_NONE);
  EXPECT_EQ(kings.material_key(), 0u);
  EXPECT_EQ(kings.non_pawn_material(WHITE), 0);
  EXPECT_EQ(kings.non_pawn_material(BLACK), 0);
}

TEST_F(PositionFenTest, PieceSquareTableMirrorsFilesAndColours) {
  struct Case {
    Piece piece;
    Square square;
    int mg, eg;
  } const cases[] = {
      {W_KNIGHT, SQ_E4, 41 + KNIGHT_MG, 18 + KNIGHT_EG},      // file e mirrors d
      {B_KNIGHT, SQ_E5, -(41 + KNIGHT_MG), -(18 + KNIGHT_EG)}, // Black: rank mirror, negated
      {W_PAWN, SQ_D4, 58 + PAWN_MG, -8 + PAWN_EG},
      {W_KING, SQ_G1, 311, 77},
      {B_QUEEN, SQ_A8, -(8 + QUEEN_MG), -(-80 + QUEEN_EG)},
      {W_BISHOP, SQ_H8, -17 + BISHOP_MG, -59 + BISHOP_EG},
  };
  for (const Case& c : cases) {
    const Score s = PIECE_SQUARE_TABLE[c.piece][c.square];
    EXPECT_EQ(score_mg(s), c.mg) << c.piece << " " << c.square;
    EXPECT_EQ(score_eg(s), c.eg) << c.piece << " " << c.square;
  }
}

TEST_F(PositionFenTest, MissingCountersAndExtraBlanks) {
  struct Case {
    const char* input;
    const char* written;
  } const cases[] = {
      {"8/8/8/8/8/8/8/K6k w - -", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k b - -", "8/8/8/8/8/8/8/K6k b - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w - - 7", "8/8/8/8/8/8/8/K6k w - - 7 1"},
      {"  r3k2r/8/8/8/8/8/8/R3K2R   w  KQkq   -   3   12  ", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 12"},
      {"8/8/8/8/8/8/8/K6k b - - 0 0", "8/8/8/8/8/8/8/K6k b - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w - - -5 99999999999", "8/8/8/8/8/8/8/K6k w - - 0 1048576"},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.input, false)) << c.input;
    EXPECT_EQ(pos.to_fen(), c.written) << c.input;
  }
}

TEST_F(PositionFenTest, CastlingLettersInEveryNotation) {
  // White king b1, rooks a1 and h1: "K" finds h1 and "Q" a1, like "HA".
  const std::string placement = "4k3/8/8/8/8/8/8/RK5R w ";
  Position kq, ha, plain;
  ASSERT_TRUE(kq.set_from_fen(placement + "KQ - 0 1", true));
  ASSERT_TRUE(ha.set_from_fen(placement + "HA - 0 1", true));
  ASSERT_TRUE(plain.set_from_fen(placement + "HA - 0 1", false));
  EXPECT_EQ(kq.castling_rook_square(WHITE_KINGSIDE), SQ_H1);
  EXPECT_EQ(kq.castling_rook_square(WHITE_QUEENSIDE), SQ_A1);
  EXPECT_EQ(kq.key(), ha.key());
  EXPECT_EQ(kq.to_fen(), placement + "HA - 0 1");
  EXPECT_EQ(plain.to_fen(), placement + "KQ - 0 1");

  // X-FEN: an outer rook letter picks the rook nearest the edge.
  Position xfen;
  ASSERT_TRUE(xfen.set_from_fen("4k3/8/8/8/8/8/8/1R2K1RR w K - 0 1", true));
  EXPECT_EQ(xfen.castling_rook_square(WHITE_KINGSIDE), SQ_H1);
}

TEST_F(PositionFenTest, CastlingLettersWithoutTheirPiecesAreIgnored) {
  struct Case {
    const char* input;
    const char* rights;  // the castling field to_fen writes back
  } const cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "-"},           // no rooks at all
      {"r3k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "Kq"},        // only one rook each
      {"4k3/8/8/8/8/8/8/R3K3 w K - 0 1", "-"},             // the first rook from h lies on the queen side
      {"4k3/8/8/8/8/8/8/4K2R w Q - 0 1", "-"},             // the first rook from a lies on the king side
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", "-"},           // king off its back rank
      {"4k3/8/8/8/8/8/8/R3K2R w KKQQ - 0 1", "KQ"},        // repeated letters
      {"4k3/8/8/8/8/8/8/R3K2R w HKB - 0 1", "K"},          // same right twice; no rook on b1
      {"4k3/8/8/8/8/8/8/R3K2r w K - 0 1", "-"},            // the rook is Black's
      {"r3k2r/8/8/8/8/8/8/R3K2R w xyz1 - 0 1", "-"},       // not castling letters
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.input, false)) << c.input;
    const std::string fen = pos.to_fen();
    const std::size_t field = fen.find(' ', fen.find(' ') + 1) + 1;
    EXPECT_EQ(fen.substr(field, fen.find(' ', field) - field), c.rights) << c.input;
    EXPECT_TRUE(pos.is_ok()) << c.input;  // also checks the castling masks
  }
}

TEST_F(PositionFenTest, EnPassantSquareKeptOnlyWhenPossible) {
  struct Case {
    const char* head;  // placement, side and castling
    const char* ep;
    bool kept;
  } const cases[] = {
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq", "e3", true},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq", "e3", false},  // no black pawn attacks e3
      {"4k3/8/8/8/3p4/8/8/4K3 b -", "e3", false},                            // no white pawn on e4
      {"4k3/8/8/8/3pP3/4N3/8/4K3 b -", "e3", false},                         // e3 occupied
      {"4k3/8/8/8/3pP3/8/4N3/4K3 b -", "e3", false},                         // e2 occupied
      {"4k3/8/8/3pP3/8/8/8/4K3 b -", "d6", false},                           // a rank-6 square for Black
      {"4k3/8/8/8/3pP3/8/8/4K3 w -", "e3", false},                           // White to move
      {"4k3/8/8/8/3pP3/8/8/4K3 b -", "e4", false},                           // not rank 3 or 6
  };
  for (const Case& c : cases) {
    const std::string with = std::string(c.head) + " " + c.ep + " 0 1";
    const std::string without = std::string(c.head) + " - 0 1";
    Position pos, plain;
    ASSERT_TRUE(pos.set_from_fen(with, false)) << with;
    ASSERT_TRUE(plain.set_from_fen(without, false)) << without;
    EXPECT_EQ(pos.ep_square() != SQ_NONE, c.kept) << with;
    EXPECT_EQ(pos.key() != plain.key(), c.kept) << with;
    EXPECT_EQ(pos.to_fen(), c.kept ? with : without);
  }
}

TEST_F(PositionFenTest, MalformedTextIsRefusedAndChangesNothing) {
  const char* const cases[] = {
      "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",    // nine squares in a rank
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",     // a digit past the edge
      "rnbqkbnr/pppppppp/44p/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // a piece past the edge
      "8/8/8/8/8/8/8/K6k/8 w - - 0 1",                                // nine ranks
      "k7/8/8/8/4K3/8/8/8/ w - - 0 1",                                // a ninth rank begun
      "k7/8/8/QQQQQQQQ/QQQQQQQQ/8/8/K7 b - - 0 1",                    // seventeen white pieces
      "k7/8/8/QQQQQQQQ/QQQQQQQ1/8/8/K7 w - - 0 1",                    // fifteen queens: more than promotions give
      "k7/8/8/8/8/NNN5/PPPPPPPP/K7 w - - 0 1",                        // a third knight beside eight pawns
      "4k3/8/8/8/8/8/8/8 w - - 0 1",                                  // no white king
      "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                               // two white kings
      "8/8/8/8/8/8/8/4K3 w - - 0 1",                                  // no black king
      "4k3/8/8/8/8/8/8/3PK3 w - - 0 1",                               // pawn on the first rank
      "3pk3/8/8/8/8/8/8/4K3 b - - 0 1",                               // pawn on the last rank
      "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",                              // side not to move in check
      "8/8/8/8/8/8/3kK3/8 b - - 0 1",                                 // kings side by side
      "",
      "hello world",
  };
  Position pos;
  ASSERT_TRUE(pos.set_from_fen(KIWIPETE, false));
  const Key key = pos.key();
  for (const char* fen : cases) {
    EXPECT_FALSE(pos.set_from_fen(fen, true)) << fen;
    EXPECT_EQ(pos.to_fen(), KIWIPETE) << fen;
    EXPECT_EQ(pos.key(), key) << fen;
    EXPECT_FALSE(pos.is_chess960()) << fen;
    EXPECT_TRUE(pos.is_ok()) << fen;
  }
}

TEST_F(PositionFenTest, AsManyPiecesAsPromotionsGiveAreAccepted) {
  const char* const cases[] = {
      "k7/pp6/8/8/QQQQQQQQ/Q7/RRBBNN2/K7 w - - 0 1",  // nine queens and the original pieces, no pawns
      "k7/8/8/8/8/NNN5/PPPPPPP1/K7 w - - 0 1",      // a third knight beside seven pawns
      "k7/pppppppp/8/8/8/8/PPPPPPPP/K7 w - - 0 1",
  };
  Position pos;
  for (const char* fen : cases) {
    EXPECT_TRUE(pos.set_from_fen(fen, false)) << fen;
    EXPECT_TRUE(pos.is_ok()) << fen;
  }
}

TEST_F(PositionFenTest, FlipMirrorsAndTwiceIsIdentity) {
  Position pos;
  ASSERT_TRUE(pos.set_from_fen(START_FEN, false));
  pos.flip();
  EXPECT_EQ(pos.to_fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(pos.psq_score(), -pack_score(24, 11));

  struct Case {
    const char* fen;
    bool chess960;
  } const cases[] = {
      {KIWIPETE, false},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", false},
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 9", true},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pos.set_from_fen(c.fen, c.chess960));
    const Key key = pos.key();
    pos.flip();
    EXPECT_TRUE(pos.is_ok()) << c.fen;
    EXPECT_NE(pos.side_to_move(), c.fen[std::string(c.fen).find(' ') + 1] == 'w' ? WHITE : BLACK);
    pos.flip();
    EXPECT_EQ(pos.to_fen(), c.fen);
    EXPECT_EQ(pos.key(), key) << c.fen;
  }
}

TEST_F(PositionFenTest, CopyForThreadKeepsStateAndTakesNewOwner) {
  Position source, copy;
  ASSERT_TRUE(source.set_from_fen(KIWIPETE, false));
  source.set_nodes_searched(123);
  copy.copy_for_thread(source, 5);
  EXPECT_EQ(copy.to_fen(), KIWIPETE);
  EXPECT_EQ(copy.key(), source.key());
  EXPECT_EQ(copy.nodes_searched(), 0u);
  EXPECT_EQ(copy.thread_id(), 5);
  EXPECT_NE(copy.state(), source.state());  // its own state storage
  EXPECT_TRUE(copy.is_ok());
}

}  // namespace
