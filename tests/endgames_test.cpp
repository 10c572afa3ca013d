// Specialised endgame rules, the registry and its material keys.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>

#include "endgame_test_util.h"
#include "eval/endgames.h"
#include "eval/material.h"

namespace {

struct ValueCase {
  const char* fen;
  Value expected;
};

// Worked values, computed by hand from the rules.
TEST(EndgameValue, RulesGiveTheirWorkedValuesForTheSideToMove) {
  const ValueCase cases[] = {
      // KXK: 1270 + edge(e8) 70 + distance bonus(7) 10 + sure win.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 16350},
      {"4k3/8/8/8/8/8/8/R3K3 b - - 0 1", -16350},
      // KQKR: 1280 + edge(e8) 70 + distance bonus(7) 10.
      {"r3k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1360},
      // KRKN: edge(e8) 70 + knight distance bonus(7) 80.
      {"4k3/8/8/8/8/8/8/n2RK3 b - - 0 1", -150},
      // KRKB: edge(a8) 100.
      {"k7/8/8/8/8/8/b7/3RK3 w - - 0 1", 100},
      // KBBKN: 857 + distance bonus(7) 10 + 32 * 3 + 8 * (8 - 3 knight moves).
      {"1n2k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 1003},
      // KRKP rule 1: the king stands in front of the pawn: 1278 - 2.
      {"8/8/5k2/8/4p3/8/4K3/7R w - - 0 1", 1276},
      // KPK: promotes at once: sure win + 258 + rank index 6; also on the h-file.
      {"7k/P7/4K3/8/8/8/8/8 w - - 0 1", 15264},
      {"8/7P/4K3/8/8/8/8/k7 w - - 0 1", 15264},
      // KPK blockade on the a-file: drawn whoever moves.
      {"k7/8/PK6/8/8/8/8/8 w - - 0 1", 0},
      {"k7/8/PK6/8/8/8/8/8 b - - 0 1", 0},
      // e-pawn, viewed as a d-pawn: the defender holds the opposition.
      {"8/8/8/4k3/4P3/4K3/8/8 w - - 0 1", 0},
      // KNNK cannot be won.
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", 0},
  };
  for (const ValueCase& c : cases) {
    const auto pos = position_from(c.fen);
    MaterialInfoTable table;
    table.init();
    const MaterialInfo* e = table.probe(*pos);
    ASSERT_TRUE(e->has_evaluation_function()) << c.fen;
    EXPECT_EQ(e->evaluate(*pos), c.expected) << c.fen;
  }
}

// The corner table favours a1/h8; a light-squared bishop must drive the king
// to a8/h1 instead, which mirroring both kings achieves.
TEST(EndgameValue, KbnkDrivesTheKingToTheBishopsCorner) {
  const ValueCase cases[] = {
      {"k7/8/2K5/8/8/8/8/3BN3 w - - 0 1", 15300},  // light bishop, king in a light corner
      {"k7/8/2K5/8/8/8/8/2BN4 w - - 0 1", 15230},  // dark bishop, same kings
      {"8/8/8/8/8/2K5/8/k2BN3 w - - 0 1", 15230},  // light bishop, king in a dark corner
      {"8/8/8/8/8/2K5/8/k1BN4 w - - 0 1", 15300},  // dark bishop, king in a dark corner
  };
  const Endgame<KBNK> white_strong(WHITE);
  for (const ValueCase& c : cases) EXPECT_EQ(white_strong.apply(*position_from(c.fen)), c.expected) << c.fen;
}

struct ScaleCase {
  const char* fen;
  ScaleFactor expected;
};

template <EndgameType E, std::size_t N>
void expect_white_scales(const ScaleCase (&cases)[N]) {
  const Endgame<E> white_strong(WHITE);
  for (const ScaleCase& c : cases) EXPECT_EQ(white_strong.apply(*position_from(c.fen)), c.expected) << c.fen;
}

TEST(EndgameScale, KpsKDrawsWhenTheKingHoldsTheRookFile) {
  const ScaleCase cases[] = {
      {"8/8/8/k7/8/P7/P7/4K3 w - - 0 1", SCALE_ZERO},        // king in front of both pawns
      {"8/8/8/1k6/8/P7/P7/4K3 w - - 0 1", SCALE_NO_OPINION},  // b5 is three from a8
      {"8/1k6/8/8/8/P7/P7/4K3 w - - 0 1", SCALE_ZERO},        // next to the corner
      {"8/8/P7/k7/8/8/P7/4K3 w - - 0 1", SCALE_NO_OPINION},   // a pawn is past the king
      {"8/8/8/k7/8/P7/1P6/4K3 w - - 0 1", SCALE_NO_OPINION},  // not all on the a-file
  };
  expect_white_scales<KPsK>(cases);
}

TEST(EndgameScale, KpkpLeavesAdvancedPawnsAlone) {
  const ScaleCase cases[] = {
      {"8/8/1k6/1P6/8/8/7p/4K3 w - - 0 1", SCALE_NO_OPINION},  // b5: no opinion though it is drawn
      {"8/8/8/1k6/1P6/8/7p/4K3 w - - 0 1", SCALE_ZERO},        // b4 blockaded: drawn by the bitbase
      {"7k/8/1K6/7p/1P6/8/8/8 w - - 0 1", SCALE_NO_OPINION},   // b4 with its king ahead: won
  };
  expect_white_scales<KPKP>(cases);
}

TEST(EndgameScale, KrpkrRecognisesDrawsAndSeventhRankWins) {
  const ScaleCase cases[] = {
      // Pawn on b7, rook behind it, own king close: 128 - 2 * dist(c6, b8).
      {"8/1P6/2K5/6k1/8/8/7r/1R6 w - - 0 1", 124},
      {"8/1P6/2K5/6k1/8/8/7r/1R6 b - - 0 1", 124},
      // Defending king on the queening square, rook on the sixth rank.
      {"4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1", SCALE_ZERO},
      // Pawn on the sixth, king far behind: the side rook holds only with
      // the stronger side not to move.
      {"8/1k6/1P6/8/8/5r2/8/1K5R b - - 0 1", SCALE_ZERO},
      {"8/1k6/1P6/8/8/5r2/8/1K5R w - - 0 1", SCALE_NO_OPINION},
      // Rook behind the pawn, king ahead: 128 - 8 * 3 - 2 * 2.
      {"8/8/4K3/3P4/8/7k/r7/3R4 w - - 0 1", 100},
      // Defending king in front of a pawn on the fourth rank.
      {"r7/8/3k4/8/3P4/8/8/K6R w - - 0 1", 10},
  };
  expect_white_scales<KRPKR>(cases);
}

TEST(EndgameScale, FortressAndBlockadeRules) {
  expect_white_scales<KRPPKRP>({ScaleCase{"8/6k1/6p1/8/6P1/5P2/r7/4K2R w - - 0 1", 15},
                                ScaleCase{"8/7k/5p2/8/6P1/4P3/r7/3RK3 w - - 0 1", SCALE_NO_OPINION}});
  expect_white_scales<KQKRPs>({ScaleCase{"6k1/5p2/4r3/8/8/3K4/8/3Q4 w - - 0 1", SCALE_ZERO},
                               ScaleCase{"6k1/6p1/4r3/8/8/3K4/8/3Q4 w - - 0 1", SCALE_NO_OPINION}});  // rook undefended
  expect_white_scales<KBPPKB>({
      ScaleCase{"8/8/3k4/3Pb3/4P3/8/8/5BK1 w - - 0 1", SCALE_ZERO},        // king and bishop blockade
      ScaleCase{"8/8/3k4/3P4/4P3/b7/8/5BK1 w - - 0 1", SCALE_NO_OPINION},  // bishop off the blockade
      ScaleCase{"8/3k4/8/3P4/3P4/7b/8/2B3K1 w - - 0 1", SCALE_ZERO},       // doubled pawns, king in front
  });
  expect_white_scales<KBPsK>({ScaleCase{"1k6/8/8/8/P7/8/8/2B1K3 w - - 0 1", SCALE_ZERO},
                              ScaleCase{"1k6/8/8/8/P7/8/8/3BK3 w - - 0 1", SCALE_NO_OPINION}});
  expect_white_scales<KNPK>({ScaleCase{"k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", SCALE_ZERO},
                             ScaleCase{"8/P7/8/3k4/8/8/8/4K1N1 w - - 0 1", SCALE_NO_OPINION}});
  expect_white_scales<KBPKN>({ScaleCase{"8/8/3k4/8/3P4/8/8/2B1K2n w - - 0 1", SCALE_ZERO}});
  expect_white_scales<KBPKB>({ScaleCase{"8/8/3k4/8/3P4/8/8/2B1K2b w - - 0 1", SCALE_ZERO},
                              ScaleCase{"8/8/8/3P4/8/5k2/8/2B1K2b w - - 0 1", SCALE_ZERO},  // opposite bishops
                              ScaleCase{"8/8/8/3P4/8/5k2/7b/2B1K3 w - - 0 1", SCALE_NO_OPINION}});
}

TEST(EndgameRegistry, CodesBuildTheirFenAndMaterialKey) {
  EXPECT_EQ(fen_of_code("KBNK", WHITE), "k4KBN/8/8/8/8/8/8/8 w - - 0 10");
  EXPECT_EQ(fen_of_code("KRPPKRP", BLACK), "KRP1krpp/8/8/8/8/8/8/8 w - - 0 10");
  for (const char* bad : {"", "K", "BNK", "KBN", "KRRRKQQQQ"}) EXPECT_EQ(fen_of_code(bad, WHITE), "") << bad;

  // Black rook and two pawns against White rook and pawn, anywhere on the board.
  const auto game = position_from("8/5pk1/6p1/8/3r4/8/4PK2/4R3 w - - 0 1");
  EXPECT_EQ(material_key_of_code("KRPPKRP", BLACK), game->material_key());
  EXPECT_NE(material_key_of_code("KRPPKRP", WHITE), game->material_key());
}

struct RegistryCase {
  const char* code;
  std::type_index type;
  bool evaluation;
};

TEST(EndgameRegistry, EveryCodeHoldsOneObjectPerStrongerSideInItsFamily) {
  init_endgame_test_tables();
  const RegistryCase cases[] = {
      {"KPK", typeid(Endgame<KPK>), true},         {"KNNK", typeid(Endgame<KNNK>), true},
      {"KBNK", typeid(Endgame<KBNK>), true},       {"KRKP", typeid(Endgame<KRKP>), true},
      {"KRKB", typeid(Endgame<KRKB>), true},       {"KRKN", typeid(Endgame<KRKN>), true},
      {"KQKR", typeid(Endgame<KQKR>), true},       {"KBBKN", typeid(Endgame<KBBKN>), true},
      {"KNPK", typeid(Endgame<KNPK>), false},      {"KRPKR", typeid(Endgame<KRPKR>), false},
      {"KBPKB", typeid(Endgame<KBPKB>), false},    {"KBPKN", typeid(Endgame<KBPKN>), false},
      {"KBPPKB", typeid(Endgame<KBPPKB>), false},  {"KRPPKRP", typeid(Endgame<KRPPKRP>), false},
  };
  const EndgameRegistry registry;
  for (const RegistryCase& c : cases)
    for (const Color side : {WHITE, BLACK}) {
      const Key key = material_key_of_code(c.code, side);
      const EndgameBase<Value>* value = registry.find_value(key);
      const EndgameBase<ScaleFactor>* scale = registry.find_scale(key);
      SCOPED_TRACE(std::string(c.code) + (side == WHITE ? " white" : " black"));
      ASSERT_EQ(value != nullptr, c.evaluation);
      ASSERT_EQ(scale != nullptr, !c.evaluation);
      if (value) {
        EXPECT_EQ(std::type_index(typeid(*value)), c.type);
        EXPECT_EQ(value->stronger_side(), side);
      } else {
        EXPECT_EQ(std::type_index(typeid(*scale)), c.type);
        EXPECT_EQ(scale->stronger_side(), side);
      }
    }
  EXPECT_EQ(registry.find_value(0), nullptr);  // bare kings are not registered
  EXPECT_EQ(registry.find_scale(0), nullptr);
}

// A position, its colour flip and its file mirror must get the same answers
// from the specialised functions: values from the side to move's point of
// view, scale factors for the corresponding stronger side.
TEST(EndgameSymmetry, FlippedAndMirroredPositionsAgree) {
  const char* fens[] = {
      "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",          "8/8/3k4/8/8/2K5/8/1QB5 b - - 0 1",
      "k7/8/2K5/8/8/8/8/3BN3 b - - 0 1",         "8/8/8/3k4/8/3K4/3P4/8 w - - 0 1",
      "8/1k6/8/8/8/8/6P1/6K1 b - - 0 1",         "8/8/5k2/8/4p3/8/2K5/7R b - - 0 1",
      "8/8/8/8/2k5/1p6/8/K6R w - - 0 1",         "k7/8/8/8/8/8/b7/3RK3 w - - 0 1",
      "4k3/8/8/8/8/8/8/n2RK3 b - - 0 1",         "r3k3/8/8/8/8/8/8/3QK3 w - - 0 1",
      "1n2k3/8/8/8/8/8/8/2B1KB2 w - - 0 1",      "8/1P6/2K5/6k1/8/8/7r/1R6 b - - 0 1",
      "4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1",       "8/8/4k3/8/3PK3/8/r7/7R b - - 0 1",
      "8/1k6/1P6/8/8/5r2/8/1K5R b - - 0 1",      "8/8/4K3/3P4/8/7k/r7/3R4 w - - 0 1",
      "8/6k1/6p1/8/6P1/5P2/r7/4K2R w - - 0 1",   "6k1/5p2/4r3/8/8/3K4/8/3Q4 w - - 0 1",
      "1k6/8/8/8/P7/8/8/2B1K2n w - - 0 1",       "8/8/8/k7/8/P7/P7/4K3 w - - 0 1",
      "8/8/3k4/8/3P4/8/8/2B1K2b w - - 0 1",      "8/3k4/8/2BP4/8/8/5b2/7K b - - 0 1",
      "8/8/3k4/8/3PP3/8/8/2B1K2b w - - 0 1",     "8/2k5/8/3P4/2P5/1K6/8/2B4b w - - 0 1",
      "8/8/3k4/8/3P4/8/8/2B1K2n w - - 0 1",      "k7/P7/8/8/8/8/8/4K1N1 w - - 0 1",
      "8/8/8/1k6/1P6/8/7p/4K3 w - - 0 1",        "7k/8/1K6/7p/1P6/8/8/8 b - - 0 1",
      // Without specialised functions: generic scaling and pawnless factors.
      "8/8/4k3/8/8/2r5/8/2B1K2R w - - 0 1",      "8/8/4k3/8/8/2r5/8/2N1K2R b - - 0 1",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    const std::string mirrored = mirror_files(fen);
    const auto pos = position_from(fen);
    const auto flipped = position_from(fen);
    flipped->flip();
    const auto mirror = position_from(mirrored);
    const auto mirror_flipped = position_from(mirrored);
    mirror_flipped->flip();

    // One table each: an entry is valid only until its table's next probe.
    MaterialInfoTable tables[3];
    for (MaterialInfoTable& t : tables) t.init();
    const MaterialInfo& e = *tables[0].probe(*pos);
    const MaterialInfo& ef = *tables[1].probe(*flipped);
    const MaterialInfo& em = *tables[2].probe(*mirror);
    ASSERT_EQ(e.has_evaluation_function(), ef.has_evaluation_function());
    EXPECT_EQ(ef.value(), -e.value());
    EXPECT_EQ(em.value(), e.value());
    EXPECT_EQ(ef.game_phase(), e.game_phase());
    EXPECT_EQ(ef.space_weight(), e.space_weight());
    if (e.has_evaluation_function()) {
      const Value v = e.evaluation_function()->apply(*pos);
      EXPECT_EQ(ef.evaluation_function()->stronger_side(), opposite(e.evaluation_function()->stronger_side()));
      EXPECT_EQ(ef.evaluation_function()->apply(*flipped), v);
      EXPECT_EQ(em.evaluation_function()->apply(*mirror), v);
      EXPECT_EQ(ef.evaluation_function()->apply(*mirror_flipped), v);
      continue;
    }
    for (const Color c : {WHITE, BLACK}) {
      const ScaleFactor sf = e.scale_factor(c, *pos);
      EXPECT_EQ(ef.scale_factor(opposite(c), *flipped), sf);
      EXPECT_EQ(em.scale_factor(c, *mirror), sf);
      EXPECT_EQ(ef.scale_factor(opposite(c), *mirror_flipped), sf);
    }
  }
}

}  // namespace
