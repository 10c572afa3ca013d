// Coordinate text, SAN and the search-log PV line.
#include <gtest/gtest.h>

#include <string>

#include "engine_init.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "perft_suite.h"

namespace {

class Notation : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, so the tests can set up positions and generate
  // moves without building the tables again.
  static void SetUpTestSuite() { init_engine_tables(); }
};

// A castling move is stored as the king's square and the rook's square. Standard text names the
// square where the king lands, so e1 with the h1 rook reads e1g1, while Chess960 text names the
// rook's own square, e1h1.
TEST_F(Notation, CoordinateTextOfSpecialMoves) {
  struct Case {
    Move move;
    bool chess960;
    const char* text;
  } const cases[] = {
      {MOVE_NONE, false, "(none)"},
      {MOVE_NULL, false, "0000"},
      {make_castling(SQ_E1, SQ_H1), false, "e1g1"},
      {make_castling(SQ_E1, SQ_H1), true, "e1h1"},
      {make_castling(SQ_E1, SQ_A1), false, "e1c1"},
      {make_castling(SQ_E1, SQ_A1), true, "e1a1"},
      {make_castling(SQ_E8, SQ_H8), false, "e8g8"},
      {make_castling(SQ_B1, SQ_A1), true, "b1a1"},
      {make_promotion(SQ_E7, SQ_E8, KNIGHT), false, "e7e8n"},
      {make_promotion(SQ_B2, SQ_A1, QUEEN), false, "b2a1q"},
      {make_en_passant(SQ_E5, SQ_D6), false, "e5d6"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_move(c.move, c.chess960), c.text) << c.text;
}

// The refused texts cover a capital promotion letter, a missing one, the Chess960 castling form in
// standard mode, an illegal king step, a move of the side not to move, and trailing characters.
// Matching is exact, so each gives MOVE_NONE.
TEST_F(Notation, ParseAcceptsOnlyTheExactTextOfALegalMove) {
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("r3k3/1P6/8/8/8/8/8/R3K2R w KQq - 0 1", false));
  EXPECT_EQ(parse_move(pos, "b7b8q"), make_promotion(SQ_B7, SQ_B8, QUEEN));
  EXPECT_EQ(parse_move(pos, "e1g1"), make_castling(SQ_E1, SQ_H1));
  for (const char* refused : {"b7b8Q", "b7b8", "e1h1", "e1e3", "a8a7", "b7b8q ", "", "zz", "e1g1x"})
    EXPECT_EQ(parse_move(pos, refused), MOVE_NONE) << '"' << refused << '"';

  // In Chess960 mode the accepted castling text switches: the rook's square is now right and e1g1
  // is refused.
  ASSERT_TRUE(pos.set_from_fen("r3k3/1P6/8/8/8/8/8/R3K2R w HAa - 0 1", true));
  EXPECT_EQ(parse_move(pos, "e1h1"), make_castling(SQ_E1, SQ_H1));
  EXPECT_EQ(parse_move(pos, "e1a1"), make_castling(SQ_E1, SQ_A1));
  EXPECT_EQ(parse_move(pos, "e1g1"), MOVE_NONE);
}

// Every legal move of every suite position reads back from its own text.
TEST_F(Notation, EveryLegalMoveRoundTripsThroughItsText) {
  for (const bool chess960 : {false, true}) {
    const std::vector<PerftCase> cases = load_perft_suite(chess960 ? "chess960.epd" : "standard.epd");
    // An empty suite would let the loops below pass without checking a single move.
    ASSERT_FALSE(cases.empty());
    for (const PerftCase& c : cases) {
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(c.fen, chess960));
      ScoredMove list[MAX_MOVES];
      // The returned pointer is one past the last move written to the list.
      const ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
      for (const ScoredMove* m = list; m != end; ++m)
        EXPECT_EQ(parse_move(pos, format_move(m->move, chess960)), m->move) << c.fen << ' ' << format_move(m->move, chess960);
    }
  }
}

// The origin file is tried first, then the rank, then both. Rooks on a1 and a5 share a file, so
// the rank decides: R1a3. With queens on a1, a3 and c1, the a1 queen shares its file with one and
// its rank with the other and needs Qa1b2, while c1 is alone on its file: Qcb2. Castling can also
// check: in O-O+ the rook lands on f1, facing the king on f8.
TEST_F(Notation, SanOfTheWorkedCases) {
  struct Case {
    const char* fen;
    const char* move;
    const char* san;
  } const cases[] = {
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "a1b2", "Qa1b2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - - 0 1", "c1b2", "Qcb2"},
      {"4k3/8/8/8/4b3/5N2/6K1/1N6 w - - 0 1", "b1d2", "Nd2"},  // the f3 knight is pinned
      {"4k3/8/8/8/8/8/8/4K1N1 w - - 0 1", "g1f3", "Nf3"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", "Ke2"},
      {"3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", "exd8=Q+"},
      {"3rk3/4P3/2N1K3/8/8/8/8/8 w - - 0 1", "e7d8q", "exd8=Q#"},
      {"3rk3/4P3/2N1K3/8/8/8/8/8 w - - 0 1", "e7d8n", "exd8=N"},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "Ra8#"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", "O-O+"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1", "O-O-O"},
      {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8c8", "O-O-O"},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false)) << c.fen;
    const Move m = parse_move(pos, c.move);
    ASSERT_NE(m, MOVE_NONE) << c.fen << ' ' << c.move;
    // Writing the check and mate signs must leave no trace: the key is the same afterwards and the
    // node counter still reads 0.
    const Key key = pos.key();
    EXPECT_EQ(format_san(pos, m), c.san) << c.fen;
    EXPECT_EQ(pos.key(), key);
    EXPECT_EQ(pos.nodes_searched(), 0u);
  }
  // No FEN is loaded here, because the texts for these two values don't depend on the board. The
  // null move reads "(null)" in SAN but "0000" as coordinate text.
  Position pos;
  EXPECT_EQ(format_san(pos, MOVE_NONE), "(none)");
  EXPECT_EQ(format_san(pos, MOVE_NULL), "(null)");
}

// The king on b1 castles with the a1 rook by going to c1, towards the h-file, yet the move is
// O-O-O: the rook's side decides, not the king's direction.
TEST_F(Notation, SanOfChess960CastlingFollowsTheRookSide) {
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("4k3/8/8/8/8/8/8/RK5R w HA - 0 1", true));
  EXPECT_EQ(format_san(pos, parse_move(pos, "b1a1")), "O-O-O");
  EXPECT_EQ(format_san(pos, parse_move(pos, "b1h1")), "O-O");
}

// The header alone (an empty PV): depth, score, time and node count fields.
TEST_F(Notation, PvLineHeaderFields) {
  // A score of 198 prints as one pawn, so 69 gives 69/198 = 0.348, shown as +0.35. Mate scores
  // count plies down from 30000 and print in moves, rounded up: 29997 is 3 plies, so #2. At 29899
  // the score still prints in pawns. Times and node counts are cut, not rounded: 3210 ms shows
  // 00:03 and 1234567 nodes show 1234K.
  struct Case {
    int depth;
    Value value;
    std::int64_t time_ms;
    std::uint64_t nodes;
    const char* header;
  } const cases[] = {
      {12, 69, 3210, 1234567, "12   +0.35   00:03   1234K  "},
      {1, 198, 0, 20, " 1   +1.00   00:00      20  "},
      {3, 0, 754000, 999999, " 3   +0.00   12:34  999999  "},
      {4, -238, 3600000, 1000000000, " 4   -1.20 1:00:00   1000M  "},
      {5, 29999, 3723000, 999999999, " 5      #1 1:02:03 999999K  "},
      {6, 29998, 7000, 0, " 6      #1   00:07       0  "},
      {7, 29997, 0, 0, " 7      #2   00:00       0  "},
      {8, -29998, 0, 0, " 8     -#1   00:00       0  "},
      {9, 29899, 0, 0, " 9 +151.01   00:00       0  "},
      {10, -1, 0, 0, "10   -0.01   00:00       0  "},
  };
  for (const Case& c : cases) {
    // The board stays unset: the PV ends at its first entry, so only the node counter is needed
    // from the position.
    Position root;
    root.set_nodes_searched(c.nodes);
    const Move pv[] = {MOVE_NONE};
    EXPECT_EQ(format_pv_line(root, c.depth, c.value, c.time_ms, pv), c.header);
  }
}

TEST_F(Notation, PvLineWrapsBeforeColumnEightyAndLeavesTheRootAlone) {
  Position root;
  ASSERT_TRUE(root.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  root.set_nodes_searched(1234567);
  const Key key = root.key();
  const Move f3 = make_ordinary(SQ_G1, SQ_F3), f6 = make_ordinary(SQ_G8, SQ_F6);
  const Move g1 = make_ordinary(SQ_F3, SQ_G1), g8 = make_ordinary(SQ_F6, SQ_G8);
  // After these four moves both knights are home again, so the cycle can repeat and every move in
  // the PV stays legal.
  const Move cycle[] = {f3, f6, g1, g8};
  Move pv[17];
  for (int i = 0; i < 16; ++i) pv[i] = cycle[i % 4];
  // MOVE_NONE ends the PV; the array has no separate length, hence 17 entries for 16 moves.
  pv[16] = MOVE_NONE;

  // 28 header characters plus 13 moves of four make 80: the 14th goes below.
  const std::string expected = "12   +0.35   00:03   1234K  "
                               "Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nf3 \n" +
                               std::string(28, ' ') + "Nf6 Ng1 Ng8 ";
  EXPECT_EQ(format_pv_line(root, 12, 69, 3210, pv), expected);
  // The moves are written as SAN along the line, but the caller's position must come back whole.
  // The FEN also covers the move counters, which sixteen plies would have advanced.
  EXPECT_EQ(root.key(), key);
  EXPECT_EQ(root.nodes_searched(), 1234567u);
  EXPECT_EQ(root.to_fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST_F(Notation, PvLineWritesChecksAndCapturesInSequence) {
  Position root;
  ASSERT_TRUE(root.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  const Move pv[] = {make_ordinary(SQ_F2, SQ_F3), make_ordinary(SQ_E7, SQ_E5), make_ordinary(SQ_G2, SQ_G4),
                     make_ordinary(SQ_D8, SQ_H4), MOVE_NONE};
  // Each move is written for the position reached by the ones before it: Qh4 is mate only after f3
  // and g4. The side to move is mated in 4 plies, which prints as -#2.
  EXPECT_EQ(format_pv_line(root, 4, mated_in(4), 12, pv), " 4     -#2   00:00       0  f3 e5 g4 Qh4# ");
}

}  // namespace
