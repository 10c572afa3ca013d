// Move generation order over whole trees. The search keeps generation order
// among equal scores, so every generator must keep writing the same moves in
// the same order; each kind's order over the trees below is folded into one
// signature, recorded when the order was last known good. A generator change
// that alters any order, anywhere in these trees, changes its signature.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine_init.h"
#include "moves/movegen.h"

namespace {

class MovegenSignature : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

const char* const TREE_ROOTS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
};

struct Signatures {
  std::uint64_t captures = 0, quiets = 0, all = 0, checks = 0, evasions = 0, legal = 0;
};

// FNV-1a over the moves and the list length, so that both the order and the
// boundaries between lists count.
void fold(std::uint64_t& h, const ScoredMove* begin, const ScoredMove* end) {
  if (h == 0) h = 0xcbf29ce484222325ULL;
  for (const ScoredMove* m = begin; m != end; ++m) h = (h ^ std::uint64_t(m->move)) * 0x100000001b3ULL;
  h = (h ^ std::uint64_t(end - begin) << 32) * 0x100000001b3ULL;
}

template <GenKind K>
void fold_kind(std::uint64_t& h, const Position& pos) {
  ScoredMove list[MAX_MOVES];
  fold(h, list, generate<K>(pos, list));
}

// Every node down to `plies`, children in GEN_LEGAL order.
void walk(Position& pos, int plies, Signatures& sig) {
  if (pos.in_check()) {
    fold_kind<GEN_EVASIONS>(sig.evasions, pos);
  } else {
    fold_kind<GEN_CAPTURES>(sig.captures, pos);
    fold_kind<GEN_QUIETS>(sig.quiets, pos);
    fold_kind<GEN_ALL>(sig.all, pos);
    fold_kind<GEN_CHECKS>(sig.checks, pos);
  }
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  fold(sig.legal, list, end);
  if (plies == 0) return;
  const CheckContext ci(pos);
  for (const ScoredMove* m = list; m != end; ++m) {
    PositionState state;
    pos.make_move(m->move, state, ci, pos.gives_check(m->move, ci));
    walk(pos, plies - 1, sig);
    pos.unmake_move(m->move);
  }
}

TEST_F(MovegenSignature, EveryKindKeepsItsOrderOverThePerftTrees) {
  Signatures sig;
  for (const char* fen : TREE_ROOTS) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false)) << fen;
    walk(pos, 3, sig);
  }
  EXPECT_EQ(sig.captures, 0xd09fd1f313659887ULL);
  EXPECT_EQ(sig.quiets, 0x869808ea1de0c5d0ULL);
  EXPECT_EQ(sig.all, 0x46e2a8ff7879f136ULL);
  EXPECT_EQ(sig.checks, 0x4d1055c11fdcff44ULL);
  EXPECT_EQ(sig.evasions, 0x0d03f594692d2297ULL);
  EXPECT_EQ(sig.legal, 0x24207760e91385a9ULL);
}

}  // namespace
