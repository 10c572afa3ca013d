// The material table: phase, specialised-function choice, default factors,
// space weight and imbalance, and the never-written-slot fault.
#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

#include "endgame_test_util.h"
#include "eval/endgames.h"
#include "eval/material.h"

namespace {

constexpr const char* START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Probe {
  std::unique_ptr<Position> pos;
  std::unique_ptr<MaterialInfoTable> table;
  const MaterialInfo* entry;
};

Probe probe_fresh(const char* fen) {
  Probe p{position_from(fen), std::make_unique<MaterialInfoTable>(), nullptr};
  p.table->init();
  p.entry = p.table->probe(*p.pos);
  return p;
}

template <typename T>
std::type_index type_of(const T* object) {
  return object ? std::type_index(typeid(*object)) : std::type_index(typeid(void));
}

TEST(MaterialPhase, PhaseIsTheLinearShareOfNonPawnMaterial) {
  const int cases[][2] = {{16734, 128}, {15581, 128}, {15580, 127}, {11692, 85},
                          {3999, 0},    {3998, 0},    {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(phase_of_material(c[0]), c[1]) << c[0];
}

TEST(MaterialInfoTable, StartPositionEntry) {
  const Probe p = probe_fresh(START_POSITION);
  const MaterialInfo& e = *p.entry;
  EXPECT_EQ(e.key, p.pos->material_key());
  EXPECT_EQ(e.game_phase(), 128);
  EXPECT_EQ(e.space_weight(), 64);
  EXPECT_EQ(e.value(), 0);
  EXPECT_FALSE(e.has_evaluation_function());
  for (const Color c : {WHITE, BLACK}) {
    EXPECT_EQ(e.scaling_function(c), nullptr);
    EXPECT_EQ(e.scale_factor(c, *p.pos), SCALE_NORMAL);
  }
}

struct FactorCase {
  const char* fen;
  int phase, space;
  Value imbalance;
  ScaleFactor white_factor, black_factor;
};

TEST(MaterialInfoTable, PhaseSpaceImbalanceAndPawnlessFactors) {
  const FactorCase cases[] = {
      // Queens off: npm 11692 is below the space threshold 11756.
      {"rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1", 85, 0, 0, 64, 64},
      // Knight against pawn: (-1114 - (-160)) / 16 truncates to -59; the
      // pawnless knight side is below a rook, so its factor is 0.
      {"4k3/4p3/8/8/8/8/8/1N2K3 w - - 0 1", 0, 0, -59, 0, 64},
      // Rook and bishop against rook: 12 and 6, imbalance (119 - 180) / 16;
      // with a knight: 6 and 6, imbalance (-928 - 225) / 16.
      {"8/8/4k3/8/8/2r5/8/2B1K2R w - - 0 1", 0, 0, -3, 12, 6},
      {"8/8/4k3/8/8/2r5/8/2N1K2R w - - 0 1", 0, 0, -72, 6, 6},
      // Rook redundancy: two rooks (-120) against a queen (343).
      {"3qk3/8/8/8/8/8/8/R3K2R w - - 0 1", 11, 0, -28, 6, 6},
      // Queen and rook (263) against two rooks (-38); White is too far ahead
      // for the pawnless factor.
      {"r3k2r/8/8/8/8/8/8/3QK2R w - - 0 1", 25, 0, 18, 64, 6},
  };
  for (const FactorCase& c : cases) {
    SCOPED_TRACE(c.fen);
    const Probe p = probe_fresh(c.fen);
    EXPECT_EQ(p.entry->game_phase(), c.phase);
    EXPECT_EQ(p.entry->space_weight(), c.space);
    EXPECT_EQ(p.entry->value(), c.imbalance);
    EXPECT_EQ(p.entry->stored_factor(WHITE), c.white_factor);
    EXPECT_EQ(p.entry->stored_factor(BLACK), c.black_factor);
  }
}

struct ChoiceCase {
  const char* fen;
  std::type_index evaluation;
  Color stronger;  // of the evaluation function, when there is one
  std::type_index white_scaling, black_scaling;
};

TEST(MaterialInfoTable, ChoosesTheSpecialisedFunctions) {
  const std::type_index none = typeid(void);
  const ChoiceCase cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", typeid(Endgame<KXK>), WHITE, none, none},
      {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", typeid(Endgame<KXK>), WHITE, none, none},
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", typeid(Endgame<KXK>), BLACK, none, none},
      // Two knights would pass the KXK test; the registry answers first.
      {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", typeid(Endgame<KNNK>), WHITE, none, none},
      {"4k3/8/8/8/8/8/8/2BNK3 b - - 0 1", typeid(Endgame<KBNK>), WHITE, none, none},
      // A bishop is short of the KXK test: the minor-piece draw, for the side to move.
      {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", typeid(Endgame<KmmKm>), WHITE, none, none},
      {"4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", typeid(Endgame<KmmKm>), BLACK, none, none},
      {"2b1k3/8/8/8/8/8/8/1N2K3 w - - 0 1", typeid(Endgame<KmmKm>), WHITE, none, none},
      // Generic scaling functions.
      {"1k6/8/8/8/P7/8/8/2B1K3 w - - 0 1", none, WHITE, typeid(Endgame<KBPsK>), none},
      {"1k6/8/8/8/P7/8/5p2/2B1K2b w - - 0 1", none, WHITE, typeid(Endgame<KBPsK>), typeid(Endgame<KBPsK>)},
      {"6k1/5p2/4r3/8/8/3K4/8/3Q4 w - - 0 1", none, WHITE, typeid(Endgame<KQKRPs>), none},
      {"3q2k1/8/8/8/8/3R4/5P2/6K1 w - - 0 1", none, WHITE, none, typeid(Endgame<KQKRPs>)},
      {"8/8/8/k7/8/P7/P7/4K3 w - - 0 1", none, WHITE, typeid(Endgame<KPsK>), none},
      {"4k3/3pp3/8/8/8/8/8/4K3 w - - 0 1", none, WHITE, none, typeid(Endgame<KPsK>)},
      {"4k3/4p3/8/8/8/8/3P4/4K3 w - - 0 1", none, WHITE, typeid(Endgame<KPKP>), typeid(Endgame<KPKP>)},
      {"4k3/4pp2/8/8/8/8/3P4/4K3 w - - 0 1", none, WHITE, none, none},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.fen);
    const Probe p = probe_fresh(c.fen);
    const MaterialInfo& e = *p.entry;
    EXPECT_EQ(type_of(e.evaluation_function()), c.evaluation);
    if (e.evaluation_function()) {
      EXPECT_EQ(e.evaluation_function()->stronger_side(), c.stronger);
    }
    EXPECT_EQ(type_of(e.scaling_function(WHITE)), c.white_scaling);
    EXPECT_EQ(type_of(e.scaling_function(BLACK)), c.black_scaling);
    for (const Color side : {WHITE, BLACK}) {
      if (e.scaling_function(side)) {
        EXPECT_EQ(e.scaling_function(side)->stronger_side(), side);
      }
    }
  }
}

// A registered scaling function ends the computation: no generic scaling,
// no pawnless factor (Black's would be 0 here), no space, no imbalance.
TEST(MaterialInfoTable, RegisteredScalingStopsTheComputation) {
  const Probe p = probe_fresh("4k3/8/r7/4P3/4K3/8/8/7R w - - 0 1");
  const MaterialInfo& e = *p.entry;
  EXPECT_FALSE(e.has_evaluation_function());
  ASSERT_NE(e.scaling_function(WHITE), nullptr);
  EXPECT_EQ(e.scaling_function(WHITE), p.table->registry()->find_scale(material_key_of_code("KRPKR", WHITE)));
  EXPECT_EQ(e.scaling_function(BLACK), nullptr);
  EXPECT_EQ(e.stored_factor(WHITE), 64);
  EXPECT_EQ(e.stored_factor(BLACK), 64);
  EXPECT_EQ(e.space_weight(), 0);
  EXPECT_EQ(e.value(), 0);
  // The scaling function's opinion wins; without one the stored factor.
  EXPECT_EQ(e.scale_factor(WHITE, *p.pos), SCALE_ZERO);
  EXPECT_EQ(e.scale_factor(BLACK, *p.pos), 64);
}

// The material key of two bare kings is 0, as is the key field of every
// never-written slot: the first probe must still compute the entry.
TEST(MaterialInfoTable, BareKingsOnAFreshTableAreComputed) {
  const Probe p = probe_fresh("8/8/4k3/8/8/8/8/4K3 b - - 0 1");
  ASSERT_EQ(p.pos->material_key(), 0u);
  const MaterialInfo& e = *p.entry;
  EXPECT_EQ(type_of(e.evaluation_function()), std::type_index(typeid(Endgame<KmmKm>)));
  EXPECT_EQ(e.evaluation_function()->stronger_side(), BLACK);
  EXPECT_EQ(e.evaluate(*p.pos), VALUE_DRAW);
  EXPECT_EQ(e.stored_factor(WHITE), SCALE_NORMAL);
  EXPECT_EQ(e.stored_factor(BLACK), SCALE_NORMAL);

  // Probing again returns the same cached entry.
  EXPECT_EQ(p.table->probe(*p.pos), p.entry);
}

TEST(MaterialInfoTable, InitBuildsTheRegistryOnce) {
  init_endgame_test_tables();
  MaterialInfoTable table;
  EXPECT_EQ(table.registry(), nullptr);
  table.init();
  const EndgameRegistry* first = table.registry();
  ASSERT_NE(first, nullptr);
  table.init();
  EXPECT_EQ(table.registry(), first);
}

}  // namespace
