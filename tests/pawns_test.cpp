#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "engine_init.h"
#include "eval/pawns.h"

namespace {

struct PawnTable : ::testing::Test {
  static void SetUpTestSuite() { init_engine_tables(); }

  void SetUp() override {
    table = std::make_unique<PawnInfoTable>();
    table->init();
  }

  PawnInfo* probe_fen(const char* fen) {
    EXPECT_TRUE(pos.set_from_fen(fen, false)) << fen;
    return table->probe(pos);
  }

  std::unique_ptr<PawnInfoTable> table;
  Position pos;
};

Bitboard squares(std::initializer_list<Square> list) {
  Bitboard b = 0;
  for (Square s : list) b |= SQUARE_MASK[s];
  return b;
}

// The table's whole point is that a never-written slot does not answer for
// the pawnless key 0: half-open files must come from a real recompute.
TEST_F(PawnTable, PawnlessPositionOnAFreshTableIsComputed) {
  ASSERT_TRUE(pos.set_from_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false));
  ASSERT_EQ(pos.pawn_key(), 0u);
  const PawnInfo* e = table->probe(pos);
  EXPECT_EQ(e->value(), SCORE_ZERO);
  for (const Color c : {WHITE, BLACK}) {
    EXPECT_EQ(e->half_open_files(c), 0xFF);
    EXPECT_TRUE(e->file_is_half_open(c, FILE_A));
    EXPECT_EQ(e->passed_pawns(c), 0u);
    EXPECT_EQ(e->pawn_attacks(c), 0u);
    EXPECT_EQ(e->king_squares[c], SQ_NONE);
  }
}

TEST_F(PawnTable, DoubledRearPawnPaysAndOnlyTheFrontOneIsPassed) {
  // White d4 + d5 (isolated, d4 doubled), Black h7 (isolated, passed).
  const PawnInfo* e = probe_fen("4k3/7p/8/3P4/3P4/8/8/4K3 w - - 0 1");
  // White -(60,52) -(23,48) -(60,52), Black -(37,45); weighted by (233,201).
  EXPECT_EQ(e->value(), pack_score(-106 * 233 / 256, -107 * 201 / 256));
  EXPECT_EQ(e->passed_pawns(WHITE), squares({SQ_D5}));
  EXPECT_EQ(e->passed_pawns(BLACK), squares({SQ_H7}));
  EXPECT_EQ(e->pawn_attacks(WHITE), squares({SQ_C5, SQ_E5, SQ_C6, SQ_E6}));
  EXPECT_EQ(e->pawn_attacks(BLACK), squares({SQ_G6}));
  EXPECT_EQ(e->half_open_files(WHITE), 0xFF & ~(1 << FILE_D));
  EXPECT_EQ(e->half_open_files(BLACK), 0xFF & ~(1 << FILE_H));
}

struct StructureCase {
  const char* what;
  const char* fen;
  int mg, eg;  // unweighted, White minus Black
};

TEST_F(PawnTable, StructureTermsCombine) {
  const StructureCase cases[] = {
      // d3 backward, not opposed -(49,46); e4 chained +(14,-1); e5 isolated, opposed -(40,35).
      {"backward pawn behind its chain", "4k3/8/8/4p3/4P3/3P4/8/4K3 w - - 0 1", -49 + 14 + 40, -46 - 1 + 35},
      // d5 chained +(14,-1) and a candidate on rank 5 +(34,68); e4 scores nothing; e6 as above.
      {"candidate supported by its chain", "4k3/8/4p3/3P4/4P3/8/8/4K3 w - - 0 1", 14 + 34 + 40, -1 + 68 + 35},
      // d3's friend e5 is two ranks up; the enemy c6 just beyond it makes d3 backward.
      // c6 isolated, not opposed -(60,52); e5 passed but unscored here.
      {"enemy one rank beyond the friendly neighbour", "4k3/8/2p5/4P3/8/3P4/8/4K3 w - - 0 1", -49 + 60, -46 + 52},
      // With the enemy on c7 instead, d3 is not backward (and has no supporter to be a candidate).
      {"enemy two ranks beyond the friendly neighbour", "4k3/2p5/8/4P3/8/3P4/8/4K3 w - - 0 1", 60, 52},
  };
  for (const StructureCase& c : cases) {
    const PawnInfo* e = probe_fen(c.fen);
    EXPECT_EQ(score_mg(e->value()), c.mg * 233 / 256) << c.what;
    EXPECT_EQ(score_eg(e->value()), c.eg * 201 / 256) << c.what;
  }
}

struct ShelterCase {
  const char* what;
  const char* fen;
  Color side;
  Square king;
  int shelter;
};

TEST_F(PawnTable, KingShelter) {
  const ShelterCase cases[] = {
      {"full cover on g1", "6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", WHITE, SQ_G1, 192},
      {"one, two and three ranks ahead", "6k1/8/8/8/7P/6P1/5P2/6K1 w - - 0 1", WHITE, SQ_G1, 64 + 32 + 16},
      {"corner king sees two files", "6k1/8/8/8/8/8/PPP5/K7 w - - 0 1", WHITE, SQ_A1, 128},
      {"pawns beyond the neighbour files", "6k1/8/8/8/8/8/PPPPPP2/6K1 w - - 0 1", WHITE, SQ_G1, 64},
      {"king on its fourth rank", "8/8/8/4P3/4K3/8/8/k7 w - - 0 1", WHITE, SQ_E4, 64},
      {"king on its fifth rank", "8/8/3PPP2/4K3/8/8/8/k7 w - - 0 1", WHITE, SQ_E5, 0},
      {"black cover on g8", "6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", BLACK, SQ_G8, 192},
      {"black king on its fourth rank", "8/8/8/4k3/4p3/3p4/8/4K3 w - - 0 1", BLACK, SQ_E5, 64 + 32},
      {"black king on its fifth rank", "K7/8/8/8/4k3/3ppp2/8/8 w - - 0 1", BLACK, SQ_E4, 0},
  };
  for (const ShelterCase& c : cases) {
    PawnInfo* e = probe_fen(c.fen);
    EXPECT_EQ(e->shelter_score(c.side, pos, c.king), pack_score(c.shelter, 0)) << c.what;
  }
}

// The cache holds one king square per colour: asking for the same square
// again answers from the cache, a different square recomputes.
TEST_F(PawnTable, ShelterCacheKeepsOneSquarePerColour) {
  PawnInfo* e = probe_fen("6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1");
  EXPECT_EQ(score_mg(e->shelter_score(WHITE, pos, SQ_G1)), 192);
  EXPECT_EQ(score_mg(e->shelter_score(BLACK, pos, SQ_G8)), 192);

  // Pawns f2 g3 only: the entry no longer matches this board, which shows
  // exactly when the shelter is computed again.
  Position other;
  ASSERT_TRUE(other.set_from_fen("6k1/8/8/8/8/6P1/5P2/6K1 w - - 0 1", false));
  EXPECT_EQ(score_mg(e->shelter_score(WHITE, other, SQ_G1)), 192);  // cached
  EXPECT_EQ(score_mg(e->shelter_score(WHITE, other, SQ_H1)), 32);   // g3 only
  EXPECT_EQ(score_mg(e->shelter_score(WHITE, other, SQ_G1)), 96);   // recomputed
  EXPECT_EQ(score_mg(e->shelter_score(BLACK, other, SQ_G8)), 192);  // Black's cache untouched

  // A probe of the same key returns the entry as it stands, cache included.
  EXPECT_EQ(table->probe(pos), e);
  EXPECT_EQ(e->king_squares[WHITE], SQ_G1);
}

Bitboard mirrored(Bitboard b) { return __builtin_bswap64(b); }

struct SuiteFen {
  std::string fen;
  bool chess960;
};

std::vector<SuiteFen> suite_fens() {
  std::vector<SuiteFen> fens;
  for (const bool chess960 : {false, true}) {
    std::ifstream in(std::string(BRUNVOLT_TEST_DATA) + (chess960 ? "/perft/chess960.epd" : "/perft/standard.epd"));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) fens.push_back({line.substr(0, line.find(';')), chess960});
  }
  return fens;
}

// Swapping colours and mirroring the board must mirror every field exactly.
TEST_F(PawnTable, ColourFlipMirrorsTheEntry) {
  const std::vector<SuiteFen> fens = suite_fens();
  ASSERT_GT(fens.size(), 20u);
  for (const auto& [fen, chess960] : fens) {
    ASSERT_TRUE(pos.set_from_fen(fen, chess960)) << fen;
    PawnInfo before = *table->probe(pos);
    const Score shelter_white = before.shelter_score(WHITE, pos, pos.king_square(WHITE));
    const Score shelter_black = before.shelter_score(BLACK, pos, pos.king_square(BLACK));

    pos.flip();
    PawnInfo* after = table->probe(pos);
    EXPECT_EQ(after->value(), -before.value()) << fen;
    for (const Color c : {WHITE, BLACK}) {
      const Color o = opposite(c);
      EXPECT_EQ(after->passed_pawns(c), mirrored(before.passed_pawns(o))) << fen;
      EXPECT_EQ(after->pawn_attacks(c), mirrored(before.pawn_attacks(o))) << fen;
      EXPECT_EQ(after->half_open_files(c), before.half_open_files(o)) << fen;
    }
    EXPECT_EQ(after->shelter_score(WHITE, pos, pos.king_square(WHITE)), shelter_black) << fen;
    EXPECT_EQ(after->shelter_score(BLACK, pos, pos.king_square(BLACK)), shelter_white) << fen;
  }
}

}  // namespace
