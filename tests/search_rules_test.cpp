// The search's fixed rules: its tables, the score text, the move relations
// of the null-move threat test, and the ply limit of the frame stack.
#include <gtest/gtest.h>

#include "eval_test_init.h"
#include "moves/notation.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "search/search_output.h"
#include "search/search_tables.h"
#include "search/tt.h"
#include "threads/thread_pool.h"

namespace {

// Searches run on the main search thread's record, without its thread.
void init_search_test_engine() {
  init_eval_test_engine();
  static std::once_flag once;
  std::call_once(once, [] {
    init_search();
    thread_pool.threads[0].tables.init();
  });
}

TEST(SearchTables, ReductionsMarginsAndLimitsAtTheirExamples) {
  init_search_test_engine();
  EXPECT_EQ(reduction(false, 10 * ONE_PLY, 10), 5);
  EXPECT_EQ(reduction(true, 10 * ONE_PLY, 10), 3);
  EXPECT_EQ(reduction(false, 3 * ONE_PLY, 4), 2);
  EXPECT_EQ(reduction(false, 7, 10), 2);  // depth 7 half-plies reads the 3-ply row
  for (int d = 0; d < 64 * ONE_PLY; ++d) {
    EXPECT_EQ(reduction(true, d, 1), 0);
    EXPECT_EQ(reduction(true, d, 2), 0);
  }
  EXPECT_EQ(reduction(false, 6, 63), reduction(false, 6, 200));  // the move count saturates

  const int row_at_zero[16] = {0, 45, 269, 381, 493, 493, 605, 605, 717, 717, 717, 717, 829, 829, 829, 829};
  for (int d = 1; d <= 13; ++d) EXPECT_EQ(futility_margin(d, 0), row_at_zero[d]) << d;
  EXPECT_EQ(futility_margin(-4, 0), 45);  // depths below one read row 1
  EXPECT_EQ(futility_margin(5, 3), 493 - 24);
  EXPECT_EQ(futility_margin(14, 0), 2 * VALUE_INFINITE);

  const int limits[] = {3, 3, 4, 5, 7, 9, 12, 15, 19, 23, 28};
  for (int d = 0; d < 11; ++d) EXPECT_EQ(move_count_limit(d), limits[d]) << d;
  EXPECT_EQ(move_count_limit(31), 243);
  EXPECT_EQ(move_count_limit(32), 256);
  EXPECT_EQ(razor_margin(6), 512 + 96);
}

TEST(SearchOutput, ScoreTextOfCentipawnsMatesAndBounds) {
  struct Case {
    Value v, alpha, beta;
    const char* text;
  };
  const Case cases[] = {
      {99, -VALUE_INFINITE, VALUE_INFINITE, "cp 50"},
      {-99, -VALUE_INFINITE, VALUE_INFINITE, "cp -50"},
      {0, -VALUE_INFINITE, VALUE_INFINITE, "cp 0"},
      {VALUE_MATE - 1, -VALUE_INFINITE, VALUE_INFINITE, "mate 1"},
      {-VALUE_MATE + 2, -VALUE_INFINITE, VALUE_INFINITE, "mate -1"},
      {-VALUE_MATE, -VALUE_INFINITE, VALUE_INFINITE, "mate 0"},
      {VALUE_MATE - 5, -VALUE_INFINITE, VALUE_INFINITE, "mate 3"},
      {40, 10, 40, "cp 20 lowerbound"},
      {10, 10, 40, "cp 5 upperbound"},
      {VALUE_MATE_THRESHOLD - 1, -VALUE_INFINITE, VALUE_INFINITE, "cp 15100"},
  };
  for (const Case& c : cases) EXPECT_EQ(uci_score_text(c.v, c.alpha, c.beta), c.text) << c.v;
}

// Plays `root`, stores `reply` as the table move of the position reached,
// takes `root` back and returns `reply`.
Move parse_move_after(Position& pos, Move root, const char* reply_text) {
  PositionState st;
  const CheckContext ci(pos);
  pos.make_move(root, st, ci, pos.gives_check(root, ci));
  const Move reply = parse_move(pos, reply_text);
  TT.store(pos.key(), VALUE_NONE, BOUND_NONE, DEPTH_NONE, reply, VALUE_NONE, VALUE_NONE);
  pos.unmake_move(root);
  return reply;
}

struct RelationCase {
  const char* fen;
  const char* first;   // moves_related: the opponent's last move; answers_threat: our move
  const char* threat;  // both texts in coordinate notation
  bool expected;
};

Move coordinate_move(const char* text) {
  const Square from = make_square(File(text[0] - 'a'), Rank(text[1] - '1'));
  const Square to = make_square(File(text[2] - 'a'), Rank(text[3] - '1'));
  return make_ordinary(from, to);
}

template <std::size_t N>
void check_relations(const RelationCase (&cases)[N], bool (*relation)(const Position&, Move, Move)) {
  for (const RelationCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false)) << c.fen;
    EXPECT_EQ(relation(pos, coordinate_move(c.first), coordinate_move(c.threat)), c.expected)
        << c.fen << " " << c.first << " " << c.threat;
  }
}

TEST(MoveRelations, PreviousMoveAndThreat) {
  init_search_test_engine();
  // Black to move after White's first move; the threat is White's next.
  const RelationCase cases[] = {
      {"4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", "e2e4", "e4e5", true},             // the same piece again
      {"4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", "e2e4", "e1d1", false},            // unrelated
      {"4k3/8/8/8/8/2N5/8/R3K3 b - - 0 1", "b1c3", "a1b1", true},            // into the vacated square
      {"4k3/8/8/8/3P4/8/8/3QK3 b - - 0 1", "d2d4", "d1d3", true},            // through the vacated square
      {"4k3/5p2/8/6N1/2B5/8/8/4K3 b - - 0 1", "f3g5", "c4f7", true},         // the moved piece supports it
      {"4k3/8/8/8/4N3/8/8/4RK2 b - - 0 1", "a1e1", "e4g5", true},            // the threat uncovers check
      {"4k3/8/8/8/4N3/8/8/R4K2 b - - 0 1", "b1a1", "e4g5", false},           // no line to the king
  };
  check_relations(cases, moves_related);
}

TEST(MoveRelations, MoveThatAnswersAThreat) {
  init_search_test_engine();
  // Black to move; the threat is a White move in the same position.
  const RelationCase cases[] = {
      {"4k3/8/8/4p3/8/5N2/8/4K3 b - - 0 1", "e5e4", "f3e5", true},      // the threatened piece moves
      {"4k3/3p4/8/4p3/8/5N2/8/4K3 b - - 0 1", "d7d6", "f3e5", true},    // a pawn defends it
      {"4k3/3p4/8/4p3/8/5N2/8/4K3 b - - 0 1", "e8f8", "f3e5", false},   // nothing changes
      {"4k3/8/8/4p3/8/5N2/7r/4K3 b - - 0 1", "h2h5", "f3e5", true},      // the rook defends along the rank
      {"4k3/8/8/4p3/8/8/4R2r/4K3 b - - 0 1", "e8d8", "e2e5", false},     // a rook capture of a pawn, not defended
      {"r3k3/8/8/4p3/8/8/4R3/4K3 b - - 0 1", "a8a5", "e2e5", true},      // the rook guards e5 from a5
      {"4k3/8/8/8/8/1n6/8/B3K3 b - - 0 1", "b3d2", "a1e5", false},       // off the bishop's line
      {"4k3/8/8/1n6/1p6/8/8/B3K3 b - - 0 1", "b5c3", "a1e5", true},      // blocks it, defended by b4
      {"4k3/8/8/1n6/8/8/8/B3K3 b - - 0 1", "b5c3", "a1e5", false},       // blocks it, but is lost there
  };
  check_relations(cases, answers_threat);
}

// A node one ply beyond the limit returns a draw at once, and the frames it
// clears (two beyond its own) still lie inside the stack.
TEST(SearchFrames, NodeBeyondThePlyLimitStaysInsideTheStack) {
  init_search_test_engine();
  thread_pool.threads[0].busy = true;  // the searching thread is never free to split
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false));

  SearchFrame stack[SEARCH_STACK_SIZE] = {};
  SearchFrame* f = stack + MAX_SEARCH_PLY + 1;
  (f - 1)->ply = MAX_SEARCH_PLY;
  EXPECT_EQ((search<PV_NODE, false>(pos, f, -VALUE_INFINITE, VALUE_INFINITE, 4 * ONE_PLY)), VALUE_DRAW);
  EXPECT_EQ(f->ply, MAX_SEARCH_PLY + 1);
  EXPECT_EQ((search<NON_PV_NODE, false>(pos, f, -1, 0, 4 * ONE_PLY)), VALUE_DRAW);
  EXPECT_EQ((qsearch<PV_NODE>(pos, f, -VALUE_INFINITE, VALUE_INFINITE, DEPTH_ZERO)), VALUE_DRAW);

  // At the limit itself the node still searches its children (which stop).
  f = stack + MAX_SEARCH_PLY;
  (f - 1)->ply = MAX_SEARCH_PLY - 1;
  const Value v = search<PV_NODE, false>(pos, f, -VALUE_INFINITE, VALUE_INFINITE, 2 * ONE_PLY);
  EXPECT_EQ(f->ply, MAX_SEARCH_PLY);
  EXPECT_EQ(v, VALUE_DRAW);  // every child is beyond the limit
  thread_pool.threads[0].busy = false;
}

}  // namespace

namespace {

// A line read back from the table ends where the game would end, even
// right after the root move; otherwise it follows the stored moves.
TEST(PrincipalVariation, TableLineStopsWhereTheGameIsDrawn) {
  init_search_test_engine();
  ASSERT_TRUE(TT.set_size(1));
  struct Case {
    const char* fen;
    bool drawn_after_root;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/4P3/R3K3 w - - 99 80", true},   // the fifty-move rule after Ra1-a2
      {"4k3/8/8/8/8/8/4P3/R3K3 w - - 10 80", false},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false));
    const Move root = parse_move(pos, "a1a2");
    const Move reply = parse_move_after(pos, root, "e8d8");
    RootMove r;
    r.pv = {root, MOVE_NONE};
    pv_from_table(r, pos);
    const std::vector<Move> expected =
        c.drawn_after_root ? std::vector<Move>{root, MOVE_NONE} : std::vector<Move>{root, reply, MOVE_NONE};
    EXPECT_EQ(r.pv, expected) << c.fen;
    EXPECT_EQ(pos.to_fen(), std::string(c.fen));  // every move taken back
  }
}

}  // namespace

namespace {

// The root list keeps the generator's order whatever order "searchmoves"
// gives, and a list that names no legal move searches them all.
TEST(RootMoves, SearchMovesFilterTheLegalMovesUnlessNoneIsLegal) {
  init_search_test_engine();
  Position pos;
  ASSERT_TRUE(pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  const Move e2e4 = make_ordinary(SQ_E2, SQ_E4), g1f3 = make_ordinary(SQ_G1, SQ_F3);
  const Move e2e5 = make_ordinary(SQ_E2, SQ_E5);  // well formed, not legal here
  const auto firsts = [](const RootMoves& moves) {
    std::vector<Move> v;
    for (const RootMove& r : moves) {
      EXPECT_EQ(r.pv, (std::vector<Move>{r.pv[0], MOVE_NONE}));
      EXPECT_EQ(r.score, -VALUE_INFINITE);
      v.push_back(r.pv[0]);
    }
    return v;
  };
  const std::vector<Move> every = firsts(build_root_moves(pos, {}));
  ASSERT_EQ(every.size(), 20u);
  std::vector<Move> both;  // in generation order
  for (Move m : every)
    if (m == e2e4 || m == g1f3) both.push_back(m);

  struct Case {
    std::vector<Move> named;
    std::vector<Move> expected;
  };
  const Case cases[] = {
      {{g1f3, e2e4}, both},     {{e2e4}, {e2e4}},     {{e2e5}, every}, {{e2e5, g1f3, MOVE_NONE}, {g1f3}},
      {{MOVE_NONE}, every},     {{e2e4, e2e4}, {e2e4}},
  };
  for (const Case& c : cases) EXPECT_EQ(firsts(build_root_moves(pos, c.named)), c.expected) << c.named.size() << " named";

  // Mated: no root move at all.
  ASSERT_TRUE(pos.set_from_fen("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", false));
  EXPECT_TRUE(build_root_moves(pos, {}).empty());
  EXPECT_TRUE(build_root_moves(pos, {e2e4}).empty());
}

}  // namespace
