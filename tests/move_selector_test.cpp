// The staged move selector: every selector kind hands out each move of its
// stages exactly once over the perft suites, and the ordering rules hold on
// small positions whose exchange values are checked first.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_init.h"
#include "moves/history.h"
#include "moves/move_selector.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "perft_suite.h"

namespace {

using MoveList = std::vector<Move>;

class MoveSelectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }
};

template <GenKind K>
MoveList generated(const Position& pos) {
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<K>(pos, list);
  MoveList moves;
  for (const ScoredMove* it = list; it != end; ++it) moves.push_back(it->move);
  return moves;
}

// Every move up to MOVE_NONE; a selector that keeps going past twice the
// buffer size is cut off so the comparison shows the fault.
MoveList drain(MoveSelector& selector) {
  MoveList moves;
  for (Move m; moves.size() < 2 * MAX_MOVES && (m = selector.next_move()) != MOVE_NONE;) moves.push_back(m);
  return moves;
}

MoveList sorted(MoveList moves) {
  std::sort(moves.begin(), moves.end());
  return moves;
}

bool contains(const MoveList& moves, Move m) { return std::find(moves.begin(), moves.end(), m) != moves.end(); }

std::string text(const Position& pos, const MoveList& moves) {
  std::string out;
  for (const Move m : moves) {
    if (!out.empty()) out += ' ';
    out += format_move(m, pos.is_chess960());
  }
  return out;
}

bool takes_something(const Position& pos, Move m) {
  return (pos.piece_on(move_to(m)) != PIECE_NONE && !is_castling(m)) || is_en_passant(m);
}

// ---------------------------------------------------------------- every move exactly once

// History values of both signs, so that both quiet stages and the sort get work.
const HistoryTable& mixed_history() {
  static HistoryTable table;
  static bool filled = false;
  if (!filled) {
    for (int p = W_PAWN; p <= B_KING; ++p)
      for (Square s = SQ_A1; s <= SQ_H8; ++s) table.update(Piece(p), s, (p * 64 + s) * 37 % 41 - 20);
    filled = true;
  }
  return table;
}

// Checks one selector's output against the moves its stages cover; tt is the
// table move that must come first, or MOVE_NONE.
void expect_selected(const Position& pos, MoveSelector& selector, MoveList expected, Move tt,
                     const std::string& where) {
  const MoveList got = drain(selector);
  if (tt != MOVE_NONE && !contains(expected, tt)) expected.push_back(tt);
  EXPECT_EQ(text(pos, sorted(got)), text(pos, sorted(expected))) << where;
  if (tt != MOVE_NONE) {
    EXPECT_FALSE(got.empty()) << where;
    if (!got.empty()) {
      EXPECT_EQ(got.front(), tt) << where;
    }
  }
  EXPECT_EQ(selector.next_move(), MOVE_NONE) << where << ": the end stage must stay at the end";
}

// foreign is a move of another position (a table collision); previous_to the
// destination of the move that led here.
void check_every_kind(const Position& pos, Move foreign, Square previous_to, const std::string& fen) {
  const HistoryTable& history = mixed_history();
  const bool in_check = pos.in_check();
  const MoveList captures = in_check ? MoveList() : generated<GEN_CAPTURES>(pos);
  const MoveList quiets = in_check ? MoveList() : generated<GEN_QUIETS>(pos);
  const MoveList checks = in_check ? MoveList() : generated<GEN_CHECKS>(pos);
  const MoveList evasions = in_check ? generated<GEN_EVASIONS>(pos) : MoveList();
  MoveList all = in_check ? evasions : captures;
  all.insert(all.end(), quiets.begin(), quiets.end());
  const MoveList legal = generated<GEN_LEGAL>(pos);
  const Bitboard pinned = pos.pinned_pieces();

  MoveList tt_candidates = {MOVE_NONE, foreign};
  if (!all.empty()) {
    tt_candidates.push_back(all.front());
    tt_candidates.push_back(all.back());
  }
  if (!quiets.empty()) tt_candidates.push_back(quiets[quiets.size() / 2]);

  // The search makes killers only of moves that neither captured nor
  // promoted where they were found; here some of them capture.
  MoveList quiet_killers, capture_killers;
  for (const Move m : quiets)
    if (!is_promotion(m)) quiet_killers.push_back(m);
  for (const Move m : captures)
    if (!is_promotion(m)) capture_killers.push_back(m);
  std::vector<std::pair<Move, Move>> killer_pairs = {{MOVE_NONE, MOVE_NONE}, {foreign, MOVE_NONE}};
  if (quiet_killers.size() >= 2) killer_pairs.push_back({quiet_killers.front(), quiet_killers.back()});
  if (!capture_killers.empty() && !quiet_killers.empty())
    killer_pairs.push_back({capture_killers.front(), quiet_killers.front()});

  struct Window {
    Value static_eval, beta;
    Depth depth;
  };
  const Window windows[] = {{0, 0, 4}, {-1000, 0, 2}, {300, 0, 8}, {0, -VALUE_INFINITE, 10}};

  for (const Move tt : tt_candidates) {
    const bool plausible = tt != MOVE_NONE && is_plausible_move(pos, tt);
    const std::string where = fen + " tt " + format_move(tt, pos.is_chess960());

    for (const auto& [k0, k1] : killer_pairs)
      for (const Window& w : windows) {
        const Move killers[2] = {k0, k1};
        MoveSelector selector(pos, tt, w.depth, history, killers, w.static_eval, w.beta);
        const std::string at = where + " main depth " + std::to_string(w.depth);
        const MoveList got = drain(selector);
        EXPECT_EQ(text(pos, sorted(got)), text(pos, sorted(all))) << at;
        if (plausible && !got.empty()) {
          EXPECT_EQ(got.front(), tt) << at;
        }
        MoveList legal_got;
        for (const Move m : got)
          if (pos.legal_given_pins(m, pinned)) legal_got.push_back(m);
        EXPECT_EQ(text(pos, sorted(legal_got)), text(pos, sorted(legal))) << at;
      }

    for (const Depth depth : {Depth(0), QS_DEPTH_CHECKS, QS_DEPTH_NO_CHECKS, QS_DEPTH_RECAPTURES, Depth(-10)}) {
      MoveSelector selector(pos, tt, depth, history, previous_to);
      const std::string at = where + " quiescence depth " + std::to_string(depth);
      if (in_check) {
        expect_selected(pos, selector, evasions, plausible ? tt : MOVE_NONE, at);
      } else if (depth >= QS_DEPTH_CHECKS) {
        MoveList expected = captures;
        expected.insert(expected.end(), checks.begin(), checks.end());
        expect_selected(pos, selector, expected, plausible ? tt : MOVE_NONE, at);
      } else if (depth >= QS_DEPTH_RECAPTURES) {
        const bool fits = plausible && (takes_something(pos, tt) || is_promotion(tt));
        expect_selected(pos, selector, captures, fits ? tt : MOVE_NONE, at);
      } else {
        MoveList recaptures;
        for (const Move m : captures)
          if (move_to(m) == previous_to) recaptures.push_back(m);
        expect_selected(pos, selector, recaptures, MOVE_NONE, at);
      }
    }

    if (in_check) continue;
    for (const PieceType captured : {PIECE_TYPE_NONE, PAWN, KNIGHT, ROOK, QUEEN}) {
      const Value threshold = PIECE_VALUE_MG[captured];
      MoveList winning;
      for (const Move m : captures)
        if (pos.see(m) > threshold) winning.push_back(m);
      const bool fits = plausible && takes_something(pos, tt) && pos.see(tt) > threshold;
      MoveSelector selector(pos, tt, history, captured);
      expect_selected(pos, selector, winning, fits ? tt : MOVE_NONE,
                      where + " probcut threshold " + std::to_string(threshold));
    }
  }
}

// Each suite position and every position one move from it; the children
// bring checks, evasions and recapture squares.
void check_suite(const char* file_name, bool chess960) {
  const std::vector<PerftCase> cases = load_perft_suite(file_name);
  ASSERT_GT(cases.size(), 10u) << "suite " << file_name << " not found or empty";
  for (const PerftCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, chess960)) << c.fen;
    check_every_kind(pos, make_ordinary(SQ_E7, SQ_E5), SQ_D5, c.fen);
    for (const Move m : generated<GEN_LEGAL>(pos)) {
      PositionState state;
      const CheckContext ci(pos);
      pos.make_move(m, state, ci, pos.gives_check(m, ci));
      check_every_kind(pos, m, move_to(m), c.fen + " after " + format_move(m, chess960));
      pos.unmake_move(m);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(MoveSelectorTest, EveryKindReturnsEachMoveOnceOnTheStandardSuite) { check_suite("standard.epd", false); }

TEST_F(MoveSelectorTest, EveryKindReturnsEachMoveOnceOnTheChess960Suite) { check_suite("chess960.epd", true); }

// Perft with the main-search selector as the move source: the legal moves it
// yields, walked to a depth, must give the suite's leaf counts. Each node's
// killers are the last two quiet moves tried at its ply in earlier subtrees,
// as the search would carry them from node to node.
std::uint64_t selector_perft(Position& pos, int plies, Move (*killers)[2]) {
  MoveSelector selector(pos, MOVE_NONE, plies * ONE_PLY, mixed_history(), killers[plies], 0, 0);
  const Bitboard pinned = pos.pinned_pieces();
  const CheckContext ci(pos);
  std::uint64_t leaves = 0;
  for (Move m; (m = selector.next_move()) != MOVE_NONE;) {
    if (!pos.legal_given_pins(m, pinned)) continue;
    if (!takes_something(pos, m) && !is_promotion(m) && m != killers[plies][0]) {
      killers[plies][1] = killers[plies][0];
      killers[plies][0] = m;
    }
    if (plies == 1) {
      ++leaves;
      continue;
    }
    PositionState state;
    pos.make_move(m, state, ci, pos.gives_check(m, ci));
    leaves += selector_perft(pos, plies - 1, killers);
    pos.unmake_move(m);
  }
  return leaves;
}

void check_selector_perft(const char* file_name, bool chess960) {
  const std::vector<PerftCase> cases = load_perft_suite(file_name);
  ASSERT_GT(cases.size(), 10u) << "suite " << file_name << " not found or empty";
  for (const PerftCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, chess960)) << c.fen;
    for (std::size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= 100000; ++d) {
      Move killers[8][2] = {};
      EXPECT_EQ(selector_perft(pos, int(d), killers), c.counts[d - 1]) << c.fen << " depth " << d;
    }
  }
}

TEST_F(MoveSelectorTest, PerftThroughTheSelectorMatchesTheStandardSuite) {
  check_selector_perft("standard.epd", false);
}

TEST_F(MoveSelectorTest, PerftThroughTheSelectorMatchesTheChess960Suite) { check_selector_perft("chess960.epd", true); }

// ---------------------------------------------------------------- ordering fixtures

struct Fixture {
  Position pos;
  explicit Fixture(const char* fen) { EXPECT_TRUE(pos.set_from_fen(fen, false)) << fen; }
  Move move(const char* coordinate) const {
    const Move m = parse_move(pos, coordinate);
    EXPECT_NE(m, MOVE_NONE) << coordinate;
    return m;
  }
};

std::string main_order(const Fixture& f, Move tt, Depth depth, const HistoryTable& history, Move k0, Move k1,
                       Value static_eval = 0, Value beta = 0) {
  const Move killers[2] = {k0, k1};
  MoveSelector selector(f.pos, tt, depth, history, killers, static_eval, beta);
  return text(f.pos, drain(selector));
}

// Rook on d5 taken by pawn, knight and rook; knight on a6 by the knight.
const char* const CAPTURES = "4k3/8/n3p3/3r4/1NP5/8/8/3RK3 w - - 0 1";
const char* const CAPTURES_QUIETS = "c4c5 b4a2 b4c2 b4d3 b4c6 d1a1 d1b1 d1c1 d1d2 d1d3 d1d4 e1f1 e1d2 e1e2 e1f2";

TEST_F(MoveSelectorTest, TableMoveFirstThenCapturesByVictimAndAttacker) {
  const Fixture f(CAPTURES);
  const HistoryTable history;
  EXPECT_EQ(main_order(f, MOVE_NONE, 4, history, MOVE_NONE, MOVE_NONE),
            std::string("c4d5 b4d5 d1d5 b4a6 ") + CAPTURES_QUIETS);
  EXPECT_EQ(main_order(f, f.move("e1f2"), 4, history, MOVE_NONE, MOVE_NONE),
            "e1f2 c4d5 b4d5 d1d5 b4a6 c4c5 b4a2 b4c2 b4d3 b4c6 d1a1 d1b1 d1c1 d1d2 d1d3 d1d4 e1f1 e1d2 e1e2");
  // A table capture comes first and not again among the captures.
  EXPECT_EQ(main_order(f, f.move("b4a6"), 4, history, MOVE_NONE, MOVE_NONE),
            std::string("b4a6 c4d5 b4d5 d1d5 ") + CAPTURES_QUIETS);
}

TEST_F(MoveSelectorTest, TableMoveThatDoesNotFitThePositionIsNeverReturned) {
  const Fixture f(CAPTURES);
  const HistoryTable history;
  // A black move, an empty origin, and a pawn capture onto an empty square.
  for (const Move foreign : {make_ordinary(SQ_D5, SQ_D1), make_ordinary(SQ_H3, SQ_H4), make_ordinary(SQ_C4, SQ_B5)}) {
    EXPECT_EQ(main_order(f, foreign, 4, history, MOVE_NONE, MOVE_NONE),
              std::string("c4d5 b4d5 d1d5 b4a6 ") + CAPTURES_QUIETS);
    MoveSelector quiescence(f.pos, foreign, DEPTH_ZERO, history, SQ_NONE);
    EXPECT_FALSE(contains(drain(quiescence), foreign));
  }
}

TEST_F(MoveSelectorTest, KillersFollowTheCapturesAndAreNotRepeated) {
  const Fixture f(CAPTURES);
  const HistoryTable history;
  const Move d1d2 = f.move("d1d2"), e1f1 = f.move("e1f1");
  EXPECT_EQ(main_order(f, MOVE_NONE, 4, history, e1f1, d1d2),
            "c4d5 b4d5 d1d5 b4a6 e1f1 d1d2 c4c5 b4a2 b4c2 b4d3 b4c6 d1a1 d1b1 d1c1 d1d3 d1d4 e1d2 e1e2 e1f2");
  // The table move equal to a killer comes once, first.
  EXPECT_EQ(main_order(f, d1d2, 4, history, d1d2, e1f1),
            "d1d2 c4d5 b4d5 d1d5 b4a6 e1f1 c4c5 b4a2 b4c2 b4d3 b4c6 d1a1 d1b1 d1c1 d1d3 d1d4 e1d2 e1e2 e1f2");
  // A killer that captures here stays with the captures; one that does not
  // fit the position (a black move) is skipped.
  EXPECT_EQ(main_order(f, MOVE_NONE, 4, history, f.move("b4a6"), make_ordinary(SQ_E8, SQ_D8)),
            std::string("c4d5 b4d5 d1d5 b4a6 ") + CAPTURES_QUIETS);
}

TEST_F(MoveSelectorTest, QuietMovesWithPositiveHistoryAreSortedFirst) {
  const Fixture f("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  HistoryTable history;
  history.update(W_KNIGHT, SQ_F3, 50);
  history.update(W_KNIGHT, SQ_C3, 30);
  history.update(W_PAWN, SQ_E4, -5);
  // Below three plies the rest keeps the partition's order: the two swaps
  // moved a2a3 and b2b3 to where g1f3 and b1c3 stood.
  EXPECT_EQ(main_order(f, MOVE_NONE, 5, history, MOVE_NONE, MOVE_NONE),
            "g1f3 b1c3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b2b3 a2a3 g1h3");
  // From three plies up the rest is sorted too, stably.
  EXPECT_EQ(main_order(f, MOVE_NONE, 6, history, MOVE_NONE, MOVE_NONE),
            "g1f3 b1c3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 f2f4 g2g4 h2h4 b1a3 b2b3 a2a3 g1h3 e2e4");
  // The quiet stages skip the table move and both killers.
  EXPECT_EQ(main_order(f, f.move("e2e3"), 4, history, f.move("d2d4"), f.move("g1f3")),
            "e2e3 d2d4 g1f3 b1c3 c2c3 d2d3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 e2e4 f2f4 g2g4 h2h4 b1a3 b2b3 a2a3 g1h3");
}

TEST_F(MoveSelectorTest, LosingCapturesComeAfterTheQuietsHighestExchangeFirst) {
  // The rook takes a knight guarded by a pawn (-453), the queen a guarded pawn (-2323).
  const Fixture f("k7/1p4p1/n6p/8/8/8/6K1/R6Q w - - 0 1");
  ASSERT_EQ(f.pos.see(f.move("a1a6")), -453);
  ASSERT_EQ(f.pos.see(f.move("h1h6")), -2323);
  const HistoryTable history;
  const std::string quiets =
      "a1b1 a1c1 a1d1 a1e1 a1f1 a1g1 a1a2 a1a3 a1a4 a1a5 h1b1 h1c1 h1d1 h1e1 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 "
      "g2f1 g2g1 g2f2 g2h2 g2f3 g2g3 g2h3";
  EXPECT_EQ(main_order(f, MOVE_NONE, 4, history, MOVE_NONE, MOVE_NONE), quiets + " a1a6 h1h6");
  // 500 above beta a capture may lose up to 500 and still come early.
  EXPECT_EQ(main_order(f, MOVE_NONE, 4, history, MOVE_NONE, MOVE_NONE, 500, 0), "a1a6 " + quiets + " h1h6");
  // At a PV node (beta -VALUE_INFINITE) every capture is a good one.
  EXPECT_EQ(main_order(f, MOVE_NONE, 4, history, MOVE_NONE, MOVE_NONE, 0, -VALUE_INFINITE),
            "a1a6 h1h6 " + quiets);
}

TEST_F(MoveSelectorTest, ExchangeThresholdFollowsEvaluationAndDepth) {
  // The bishop takes a knight guarded by a pawn: -19.
  const Fixture f("k7/1p6/2n5/8/8/8/6B1/K7 w - - 0 1");
  ASSERT_EQ(f.pos.see(f.move("g2c6")), -19);
  const HistoryTable history;
  const std::string quiets = "g2f1 g2h1 g2f3 g2h3 g2e4 g2d5 a1b1 a1a2 a1b2";
  struct Case {
    Value static_eval, beta;
    Depth depth;
    bool early;
  };
  const Case cases[] = {
      {-300, 0, 4, true},                // far below beta at shallow depth: threshold -198
      {-199, 0, 5, true},                // just past the pawn margin
      {-198, 0, 5, false},               // within a pawn of beta: threshold 0
      {-100, 0, 4, false},
      {-300, 0, 6, false},               // deeper than 5 half-plies: threshold 0
      {100, 0, 4, true},                 // 100 above beta: threshold -100
      {10, 0, 4, false},                 // 10 above beta: threshold -10
      {-300, -VALUE_INFINITE, 10, true}  // PV node
  };
  for (const Case& c : cases)
    EXPECT_EQ(main_order(f, MOVE_NONE, c.depth, history, MOVE_NONE, MOVE_NONE, c.static_eval, c.beta),
              c.early ? "g2c6 " + quiets : quiets + " g2c6")
        << "static eval " << c.static_eval << " beta " << c.beta << " depth " << c.depth;
}

TEST_F(MoveSelectorTest, EnPassantIsTheLastGoodCapture) {
  const Fixture f("4k3/7p/8/3pP3/8/8/8/4K2R w - d6 0 1");
  const HistoryTable history;
  EXPECT_EQ(main_order(f, MOVE_NONE, 4, history, MOVE_NONE, MOVE_NONE),
            "h1h7 e5d6 e5e6 h1f1 h1g1 h1h2 h1h3 h1h4 h1h5 h1h6 e1d1 e1f1 e1d2 e1e2 e1f2");
}

std::string evasion_order(const Fixture& f, const HistoryTable& history, Move tt = MOVE_NONE) {
  const Move killers[2] = {MOVE_NONE, MOVE_NONE};
  MoveSelector selector(f.pos, tt, 4, history, killers, 0, 0);
  return text(f.pos, drain(selector));
}

TEST_F(MoveSelectorTest, EvasionsCaptureFirstAndLoseMaterialLast) {
  HistoryTable history;
  {
    // Generated e4d3 e4e3 e4f3 e4d4 e4f4 e4d5 e4f5 e5d6: the king takes the
    // checking pawn (198 - 6 + 2000), en passant scores 0 - 1 + 2000, and the
    // king steps share score 0, picked first-among-equals with the swaps.
    const Fixture f("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1");
    EXPECT_EQ(evasion_order(f, history), "e4d5 e5d6 e4f3 e4d4 e4f4 e4d3 e4f5 e4e3");
    // Killers play no part when in check; the table move still comes first.
    EXPECT_EQ(evasion_order(f, history, f.move("e4f5")), "e4f5 e4d5 e5d6 e4f3 e4d4 e4f4 e4d3 e4e3");
  }
  {
    // The bishop blocking on c1 loses itself: last, whatever its history.
    const Fixture f("4k3/8/8/8/8/4B3/8/r3K3 w - - 0 1");
    ASSERT_EQ(f.pos.see(f.move("e3c1")), -836);
    history.update(W_KING, SQ_E2, 100);
    history.update(W_BISHOP, SQ_C1, 500);
    EXPECT_EQ(evasion_order(f, history), "e1e2 e1d2 e1f2 e3c1");
  }
}

TEST_F(MoveSelectorTest, QuiescenceStagesFollowTheDepth) {
  // The queen takes d5 or gives check on e2 or e3; d2h6 is a quiet non-check.
  const Fixture f("4k3/8/8/3p4/8/8/3Q4/4K3 w - - 0 1");
  const HistoryTable history;
  ASSERT_EQ(text(f.pos, generated<GEN_CHECKS>(f.pos)), "d2e2 d2e3");
  auto order = [&](Move tt, Depth depth) {
    MoveSelector selector(f.pos, tt, depth, history, SQ_D5);
    return text(f.pos, drain(selector));
  };
  EXPECT_EQ(order(MOVE_NONE, DEPTH_ZERO), "d2d5 d2e2 d2e3");
  EXPECT_EQ(order(f.move("d2e3"), QS_DEPTH_CHECKS), "d2e3 d2d5 d2e2");
  EXPECT_EQ(order(f.move("d2h6"), DEPTH_ZERO), "d2h6 d2d5 d2e2 d2e3");
  // Without quiet checks a quiet table move is not tried; a capture is.
  EXPECT_EQ(order(MOVE_NONE, QS_DEPTH_NO_CHECKS), "d2d5");
  EXPECT_EQ(order(f.move("d2h6"), QS_DEPTH_NO_CHECKS), "d2d5");
  EXPECT_EQ(order(f.move("d2d5"), QS_DEPTH_RECAPTURES), "d2d5");
}

TEST_F(MoveSelectorTest, RecapturesOnlyOntoThePreviousDestination) {
  const Fixture f(CAPTURES);
  const HistoryTable history;
  auto order = [&](Move tt, Square to) {
    MoveSelector selector(f.pos, tt, QS_DEPTH_RECAPTURES - ONE_PLY, history, to);
    return text(f.pos, drain(selector));
  };
  EXPECT_EQ(order(MOVE_NONE, SQ_D5), "c4d5 b4d5 d1d5");
  EXPECT_EQ(order(MOVE_NONE, SQ_A6), "b4a6");
  // No table move is tried in recapture mode.
  EXPECT_EQ(order(f.move("b4a6"), SQ_D5), "c4d5 b4d5 d1d5");
  EXPECT_EQ(order(f.move("e1e2"), SQ_E6), "");
}

TEST_F(MoveSelectorTest, ProbcutKeepsCapturesBeatingThePreviousCapture) {
  const Fixture f(CAPTURES);
  ASSERT_EQ(f.pos.see(f.move("c4d5")), 1270);
  ASSERT_EQ(f.pos.see(f.move("b4d5")), 651);
  ASSERT_EQ(f.pos.see(f.move("d1d5")), 198);
  ASSERT_EQ(f.pos.see(f.move("b4a6")), 817);
  const HistoryTable history;
  auto order = [&](Move tt, PieceType captured) {
    MoveSelector selector(f.pos, tt, history, captured);
    return text(f.pos, drain(selector));
  };
  EXPECT_EQ(order(MOVE_NONE, PIECE_TYPE_NONE), "c4d5 b4d5 d1d5 b4a6");
  EXPECT_EQ(order(MOVE_NONE, PAWN), "c4d5 b4d5 b4a6");  // 198 does not exceed 198
  EXPECT_EQ(order(MOVE_NONE, KNIGHT), "c4d5");
  EXPECT_EQ(order(f.move("b4a6"), PIECE_TYPE_NONE), "b4a6 c4d5 b4d5 d1d5");
  // A table move that does not beat the threshold, or does not capture, is not tried.
  EXPECT_EQ(order(f.move("b4a6"), KNIGHT), "c4d5");
  EXPECT_EQ(order(f.move("e1e2"), PIECE_TYPE_NONE), "c4d5 b4d5 d1d5 b4a6");
}

}  // namespace
