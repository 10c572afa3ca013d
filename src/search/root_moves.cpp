// The root move list and the principal variations kept in the table.
#include "search/root_moves.h"

#include <algorithm>

#include "board/position.h"
#include "moves/movegen.h"
#include "eval_front/evaluate_position.h"
#include "search/tt.h"

RootMoves build_root_moves(const Position& pos, const std::vector<Move>& search_moves) {
  ScoredMove list[MAX_MOVES];
  ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  const auto named = [&](Move m) { return std::find(search_moves.begin(), search_moves.end(), m) != search_moves.end(); };
  const bool all = std::none_of(list, end, [&](const ScoredMove& sm) { return named(sm.move); });

  RootMoves moves;
  for (ScoredMove* it = list; it != end; ++it) {
    if (!all && !named(it->move)) continue;
    RootMove r;
    // The closing MOVE_NONE is there from the start, so pv_into_table finds an end even for a line
    // that was never read back.
    r.pv = {it->move, MOVE_NONE};
    moves.push_back(std::move(r));
  }
  return moves;
}

void note_searched_scores(RootMoves& moves, int depth) {
  // A move without a score this time keeps its older last_score together with the depth that gave
  // it, so the two still belong together.
  for (RootMove& r : moves)
    if (r.searched && r.score != -VALUE_INFINITE) {
      r.last_score = r.score;
      r.last_depth = depth;
    }
}

void sort_root_moves(RootMoves& moves, int first, int last) {
  for (int i = first + 1; i < last; ++i) {
    RootMove moving = std::move(moves[i]);
    int j = i;
    // The strict comparison keeps equal scores in their order: with 30, 50, 50 the first 50 passes
    // the 30 and the second stops behind it. Moves that all stand at -VALUE_INFINITE thus keep
    // their earlier ranking.
    for (; j > first && moves[j - 1].score < moving.score; --j) moves[j] = std::move(moves[j - 1]);
    moves[j] = std::move(moving);
  }
}

RootMove* find_root_move(RootMoves& moves, Move m, int first) {
  for (std::size_t i = first; i < moves.size(); ++i)
    if (moves[i].pv[0] == m) return &moves[i];
  return nullptr;
}

// The root move is made untested, so it must be legal in pos. After each make_move, made equals
// the length of r.pv, which is what lets the last loop undo exactly the moves made.
void pv_from_table(RootMove& r, Position& pos) {
  PositionState states[MAX_SEARCH_PLY + 1];
  r.pv.resize(1);
  Move m = r.pv[0];
  int made = 0;
  for (;;) {
    const CheckContext ci(pos);
    pos.make_move(m, states[made++], ci, pos.gives_check(m, ci));

    TTData entry{};
    if (!TT.probe(pos.key(), entry)) break;
    m = Move(entry.move);
    // An entry can belong to another position with the same key, so its move is tested here before
    // the next round makes it.
    if (m == MOVE_NONE || !is_plausible_move(pos, m) || !pos.legal_given_pins(m, pos.pinned_pieces())) break;
    // A line ends where the game would end by a draw, also right after
    // the root move: a GUI takes moves beyond that as a faulty line.
    if (int(r.pv.size()) >= MAX_SEARCH_PLY || is_draw(pos, false)) break;
    r.pv.push_back(m);
  }
  r.pv.push_back(MOVE_NONE);
  for (int i = made - 1; i >= 0; --i) pos.unmake_move(r.pv[i]);
}

void pv_into_table(const RootMove& r, Position& pos, ThreadTables& tables) {
  PositionState states[MAX_SEARCH_PLY + 1];
  int made = 0;
  for (; made < MAX_SEARCH_PLY && r.pv[made] != MOVE_NONE; ++made) {
    const Move m = r.pv[made];
    TTData entry{};
    // An entry that already has the line's move is left alone and keeps its depth and bound.
    if (!TT.probe(pos.key(), entry) || Move(entry.move) != m) {
      Value margin = VALUE_NONE;
      const Value eval = pos.in_check() ? VALUE_NONE : evaluate_position(pos, tables, margin);
      // BOUND_NONE and DEPTH_NONE make this entry offer a move and an evaluation, but no score.
      TT.store(pos.key(), VALUE_NONE, BOUND_NONE, DEPTH_NONE, m, eval, margin);
    }
    const CheckContext ci(pos);
    pos.make_move(m, states[made], ci, pos.gives_check(m, ci));
  }
  for (int i = made - 1; i >= 0; --i) pos.unmake_move(r.pv[i]);
}
