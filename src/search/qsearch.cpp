// The quiescence search: captures (and quiet checks at its first ply)
// below the horizon, standing pat on the static evaluation.
#include <algorithm>

#include "board/position.h"
#include "eval_front/evaluate_position.h"
#include "moves/history.h"
#include "moves/move_selector.h"
#include "moves/movegen.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "search/search_state.h"
#include "search/tt.h"
#include "threads/thread_pool.h"

namespace {

constexpr Value QUIET_CHECK_GUARD = PAWN_MG / 4;
constexpr Value ENOUGH_MATERIAL = ROOK_MG;

// Whether a quiet check must be searched although the node is hopeless:
// it leaves the king at most one flight square, it is a queen contact
// check, or it also wins something worth the gap to beta.
bool dangerous_check(const Position& pos, Move m, Value futility_base, Value beta, Value& best_value) {
  const Square from = move_from(m), to = move_to(m);
  const Piece p = pos.piece_on(from);
  const Color them = opposite(pos.side_to_move());
  const Square ksq = pos.king_square(them);

  const Bitboard occ = pos.pieces() & ~SQUARE_MASK[ksq] & ~SQUARE_MASK[from];
  const Bitboard old_att = attacks_from_piece(p, from, occ);
  const Bitboard new_att = attacks_from_piece(p, to, occ);

  const Bitboard escapes = STEP_ATTACKS[W_KING][ksq] & ~pos.pieces(them) & ~SQUARE_MASK[to] & ~new_att;
  if (!more_than_one(escapes)) return true;

  if (kind_of(p) == QUEEN && (STEP_ATTACKS[W_KING][ksq] & SQUARE_MASK[to])) return true;

  Bitboard b = pos.pieces(them) & new_att & ~old_att & ~SQUARE_MASK[ksq];
  while (b) {
    const Square victim = pop_lsb(b);
    const Value value = futility_base + PIECE_VALUE_EG[kind_of(pos.piece_on(victim))];
    if (value >= beta && pos.see_quick(make_ordinary(from, victim)) >= 0) return true;
    best_value = std::max(best_value, value);
  }
  return false;
}

}  // namespace

template <NodeType NT>
Value qsearch(Position& pos, SearchFrame* f, Value alpha, Value beta, Depth depth) {
  constexpr bool PV = NT == PV_NODE;

  SearchThread& thread = thread_pool.threads[pos.thread_id()];
  thread.publish_nodes(pos.nodes_searched());

  // 1. and 2. Initialise; a drawn position and the end of the frame stack
  // score as a draw (repetitions are left to the main search). Depths here
  // are half-plies, 0 at the first quiescence ply and one ply less at each
  // level: quiet checks are tried down to QS_DEPTH_CHECKS (the first two
  // plies), captures down to QS_DEPTH_RECAPTURES, and recaptures only below.
  f->current_move = f->best_move = MOVE_NONE;
  f->ply = (f - 1)->ply + 1;
  const Value old_alpha = alpha;
  if (thread.node_limit_reached(pos.nodes_searched()) || is_draw(pos, true) || f->ply > MAX_SEARCH_PLY)
    return VALUE_DRAW;

  // 3. The depth this node's result is stored with: entries with checks
  // searched count as deeper than those without.
  const bool in_check = pos.in_check();
  const Depth tt_depth = in_check || depth >= QS_DEPTH_CHECKS ? QS_DEPTH_CHECKS : QS_DEPTH_NO_CHECKS;

  // 4. Transposition table: an entry of that depth or deeper answers a
  // non-PV node at once.
  TTData entry{};
  const Key key = pos.key();
  const TTEntry* slot = TT.probe(key, entry);
  const Move tt_move = slot ? Move(entry.move) : MOVE_NONE;
  if (!PV && slot && table_cut_allowed(entry, tt_depth, beta, f->ply)) {
    f->best_move = tt_move;
    return from_table_value(entry.value, f->ply);
  }

  // 5. Stand pat: out of check, the side to move may decline every capture,
  // so the static evaluation is a lower bound.
  Value best_value, futility_base, static_eval, margin;
  bool enough_material;
  if (in_check) {
    best_value = futility_base = -VALUE_INFINITE;
    static_eval = margin = f->static_eval = VALUE_NONE;
    enough_material = false;
  } else {
    if (slot) {
      static_eval = entry.static_eval;
      margin = entry.static_eval_margin;
    } else {
      static_eval = evaluate_position(pos, thread.tables, margin);
    }
    f->static_eval = best_value = static_eval;
    if (best_value >= beta) {
      if (!slot)
        TT.store(key, to_table_value(best_value, f->ply), BOUND_LOWER, DEPTH_NONE, MOVE_NONE, static_eval, margin);
      return best_value;
    }
    if (PV && best_value > alpha) alpha = best_value;
    futility_base = static_eval + margin + SEARCH_CONSTANTS.qsearch_futility_margin;
    enough_material = pos.non_pawn_material(pos.side_to_move()) > ENOUGH_MATERIAL;
  }

  // 6. and 7. The moves the depth allows (see 1.), or every evasion in
  // check.
  MoveSelector selector(pos, tt_move, depth, *thread.history, move_to((f - 1)->current_move));
  const CheckContext ci(pos);
  const Color us = pos.side_to_move();
  Move m;
  while (best_value < beta && (m = selector.next_move()) != MOVE_NONE) {
    if (PV && !pos.legal_given_pins(m, ci.pinned)) continue;

    const bool gives_check = pos.gives_check(m, ci);

    if constexpr (!PV) {
      // Futility: a capture that cannot lift the evaluation to beta even
      // with the captured piece's value is skipped.
      if (!in_check && !gives_check && m != tt_move && enough_material && !is_promotion(m) &&
          !(kind_of(pos.piece_on(move_from(m))) == PAWN &&
            !(PASSER_SPAN[us][move_to(m)] & pos.pieces(PAWN, opposite(us))))) {
        const Value futility_value =
            futility_base + PIECE_VALUE_EG[kind_of(pos.piece_on(move_to(m)))] + (is_en_passant(m) ? PAWN_EG : 0);
        if (futility_value < beta) {
          best_value = std::max(best_value, futility_value);
          continue;
        }
        if (futility_base < beta && depth < DEPTH_ZERO && pos.see(m) <= 0) continue;
      }

      // Losing exchanges: a capture that loses material, and in check a
      // quiet evasion that does while no mate is in sight, are skipped.
      const bool evasion_prunable = in_check && best_value > VALUE_MATED_THRESHOLD &&
                                    (is_castling(m) || (pos.is_empty(move_to(m)) && !is_en_passant(m))) &&
                                    !pos.can_castle((WHITE_KINGSIDE | WHITE_QUEENSIDE) << us);
      if (m != tt_move && !is_promotion(m) && (!in_check || evasion_prunable) && pos.see_quick(m) < 0) continue;

      // Quiet checks that change nothing.
      if (!in_check && gives_check && m != tt_move && !pos.capture_or_promotion(m) &&
          f->static_eval + QUIET_CHECK_GUARD < beta && !dangerous_check(pos, m, futility_base, beta, best_value))
        continue;

      if (!pos.legal_given_pins(m, ci.pinned)) continue;
    }

    f->current_move = m;
    PositionState st;
    pos.make_move(m, st, ci, gives_check);
    TT.prefetch(pos.key());
    const Value v = -qsearch<NT>(pos, f + 1, -beta, -alpha, depth - ONE_PLY);
    pos.unmake_move(m);

    if (v > best_value) {
      best_value = v;
      f->best_move = m;
      if (PV && v > alpha && v < beta) alpha = v;
    }
  }

  // 8. Mated: in check with no move that helps.
  if (in_check && best_value == -VALUE_INFINITE) return mated_in(f->ply);

  // 9. Store the result for the next visit.
  const Bound bound = best_value <= old_alpha ? BOUND_UPPER : best_value < beta ? BOUND_EXACT : BOUND_LOWER;
  const Move stored_move = best_value <= old_alpha ? MOVE_NONE : f->best_move;
  TT.store(key, to_table_value(best_value, f->ply), bound, tt_depth, stored_move, f->static_eval, margin);
  return best_value;
}

template Value qsearch<PV_NODE>(Position&, SearchFrame*, Value, Value, Depth);
template Value qsearch<NON_PV_NODE>(Position&, SearchFrame*, Value, Value, Depth);
