// The main search: a fail-soft principal-variation search with PV and
// non-PV node kinds compiled separately, the root as a PV node with its own
// rules, and the move loop shared with other threads at a split point.
//
// Depths. `depth` and every Depth value are in half-plies (ONE_PLY = 2), so
// that an extension or reduction can be half a ply; the thresholds named in
// search/search_tables.h and the depths of the record of search constants
// (search/search_constants.h) are half-plies too, and so are the bare
// numbers compared with depth below (each says what it is in plies). The
// frame's ply, the null move's reduction factor r and the move counts are
// whole plies and moves.
#include "search/search.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "board/position.h"
#include "core/console.h"
#include "eval_front/evaluate_position.h"
#include "moves/history.h"
#include "moves/move_selector.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "search/root_moves.h"
#include "search/search_constants.h"
#include "search/search_state.h"
#include "search/search_tables.h"
#include "search/tt.h"
#if BRUNVOLT_SYZYGY
#include "search/tablebases.h"
#endif
#include "threads/signals.h"
#include "threads/thread_pool.h"

namespace {

inline bool no_pawn_on_seventh(const Position& pos) {
  const Color us = pos.side_to_move();
  return !(pos.pieces(PAWN, us) & RANK_MASK[relative_rank(us, RANK_7)]);
}

// A pawn move after which no enemy pawn can stop the pawn.
inline bool pawn_becomes_passed(const Position& pos, Move m, Color us) {
  return kind_of(pos.piece_on(move_from(m))) == PAWN &&
         !(PASSER_SPAN[us][move_to(m)] & pos.pieces(PAWN, opposite(us)));
}

inline void update_killers(SearchFrame* f, Move m) {
  if (m != f->killers[0]) {
    f->killers[1] = f->killers[0];
    f->killers[0] = m;
  }
}

// Root nodes only: moves of the lines already chosen in this iteration (or
// not named by "searchmoves") are not searched again.
inline bool is_root_candidate(SearchState& s, Move m) {
  return find_root_move(s.root_moves, m, s.line_index.load(std::memory_order_relaxed)) != nullptr;
}

void print_currmove(const SearchState& s, int depth, Move m, int number) {
  send_line("info depth " + std::to_string(depth) + " currmove " + format_move(m, s.chess960_output) +
            " currmovenumber " + std::to_string(number));
}

// The root-move bookkeeping after a move of the root was searched.
void update_root_move(SearchState& s, Position& pos, Move move, Value v, Value alpha, int move_count) {
  RootMove* r = find_root_move(s.root_moves, move);
  if (!r) return;
  r->searched = true;
  if (move_count == 1) {
    r->score = v;
    pv_from_table(*r, pos);
  } else if (v > alpha) {
    r->score = v;
    pv_from_table(*r, pos);
    if (s.line_count == 1) ++s.pv_changes;
  } else {
    r->score = -VALUE_INFINITE;
  }
}

#if BRUNVOLT_SYZYGY
// The node's tablebase result, stored deeper than the node (nothing deeper
// can change it) with the static evaluation that later visits read from the
// entry when they do not probe (a non-zero fifty-move counter, less depth).
Value store_tablebase_value(const Position& pos, ThreadTables& tables, const SearchFrame* f, Depth depth, Key pos_key,
                            const TTData* entry, TablebaseResult wdl) {
  const TablebaseValue tb = tablebase_value(wdl, f->ply, tb_limits.rule50);
  Value eval = VALUE_NONE, margin = VALUE_NONE;
  if (entry) {
    eval = entry->static_eval;
    margin = entry->static_eval_margin;
  } else if (!pos.in_check()) {
    eval = evaluate_position(pos, tables, margin);
  }
  const Depth stored_depth = std::min(depth + 6 * ONE_PLY, MAX_SEARCH_PLY * ONE_PLY);
  TT.store(pos_key, to_table_value(tb.value, f->ply), tb.bound, stored_depth, MOVE_NONE, eval, margin);
  return tb.value;
}
#endif

}  // namespace

// ---------------------------------------------------------------- search

template <NodeType NT, bool SP>
Value search(Position& pos, SearchFrame* f, Value alpha, Value beta, Depth depth) {
  constexpr bool PV = NT != NON_PV_NODE;
  constexpr bool ROOT = NT == ROOT_NODE;

  SearchThread& thread = thread_pool.threads[pos.thread_id()];
  thread.publish_nodes(pos.nodes_searched());
  HistoryTable& history = *thread.history;
  // The root keeps its moves and lines in the search's record.
  SearchState* const root_state = ROOT ? &root_search_of(thread, thread_pool.threads[0]) : nullptr;

  Move quiets[MAX_MOVES];
  int quiet_count = 0;
  TTData entry{};
  TTEntry* slot = nullptr;
  Key pos_key = 0;
  Move tt_move = MOVE_NONE, excluded = MOVE_NONE, threat_move = MOVE_NONE;
  Value best_value = -VALUE_INFINITE;
  Value old_alpha = alpha;
  bool singular_node = false;
  int move_count = 0;
  const bool in_check = pos.in_check();
  SplitPoint* sp = nullptr;

  // Frames f - 1 .. f + 2 of a split node are the thread's own copies.
  if constexpr (SP) {
    sp = f->split_point;
    best_value = sp->best_value;
    threat_move = sp->threat_move;
    // The copied frame carries the node's exclusion (a singular or
    // easy-move test search that split): every worker skips that move.
    excluded = f->excluded_move;
  } else {
    // 1. Initialise: this node's ply, and the frames of the children, which
    // must not inherit an exclusion, a null-move ban or killers of another
    // part of the tree.
    f->ply = (f - 1)->ply + 1;
    if (PV && f->ply > thread.deepest_ply.load(std::memory_order_relaxed))
      thread.deepest_ply.store(f->ply, std::memory_order_relaxed);
    f->best_move = f->current_move = MOVE_NONE;
    (f + 1)->excluded_move = MOVE_NONE;
    (f + 1)->skip_null_move = 0;
    (f + 1)->reduction = 0;
    (f + 2)->killers[0] = (f + 2)->killers[1] = MOVE_NONE;

    if constexpr (!ROOT) {
      // 2. Stop, draw and the ply limit: an abandoned search, a drawn
      // position and the end of the frame stack all score as a draw.
      if (signals.stop.load(std::memory_order_relaxed) || thread.node_limit_reached(pos.nodes_searched()) ||
          is_draw(pos, false) || f->ply > MAX_SEARCH_PLY)
        return VALUE_DRAW;

      // 3. Mate-distance pruning: no line through here can mate sooner than
      // a mate already found closer to the root, so the window shrinks to
      // what can still matter.
      alpha = std::max(mated_in(f->ply), alpha);
      beta = std::min(mate_in(f->ply + 1), beta);
      if (alpha >= beta) return alpha;
    }

    // 4. Transposition table: a deep enough entry answers a non-PV node at
    // once (a PV node only with an exact one), and its move is tried first.
    excluded = f->excluded_move;
    pos_key = excluded ? pos.key() ^ ZOBRIST_EXCLUSION : pos.key();
    slot = TT.probe(pos_key, entry);
    if constexpr (ROOT)
      tt_move = root_state->root_moves[root_state->line_index.load(std::memory_order_relaxed)].pv[0];
    else
      tt_move = slot ? Move(entry.move) : MOVE_NONE;

    if constexpr (!ROOT) {
      const bool cut = PV ? slot && entry.depth >= depth && entry.bound == BOUND_EXACT
                          : slot && table_cut_allowed(entry, depth, beta, f->ply);
      if (cut) {
        TT.refresh(slot);
        f->best_move = tt_move;
        const Value v = from_table_value(entry.value, f->ply);
        if (v >= beta && tt_move != MOVE_NONE && !pos.capture_or_promotion(tt_move)) update_killers(f, tt_move);
        return v;
      }
#if BRUNVOLT_SYZYGY
      // 4b. Tablebases: a position they know ends the node with its result,
      // a bound for a win or a loss, whose distance they do not give.
      TablebaseResult wdl;
      if (!excluded && tablebase_probe_wanted(pos, depth) && probe_wdl(pos, wdl)) {
        thread.count_tb_hit();
        return store_tablebase_value(pos, thread.tables, f, depth, pos_key, slot ? &entry : nullptr, wdl);
      }
#endif
    }

    // 5. Static evaluation, taken from the table when it is there; at
    // non-PV nodes an entry's bound refines it for the pruning steps.
    Value refined_value;
    if (in_check) {
      f->static_eval = f->eval_margin = VALUE_NONE;
      refined_value = -VALUE_INFINITE;
    } else if (slot) {
      f->static_eval = entry.static_eval;
      f->eval_margin = entry.static_eval_margin;
      refined_value = f->static_eval;
      if (!PV) {
        const Value tt_value = from_table_value(entry.value, f->ply);
        if (((entry.bound & BOUND_LOWER) && tt_value >= f->static_eval) ||
            ((entry.bound & BOUND_UPPER) && tt_value < f->static_eval))
          refined_value = tt_value;
      }
    } else {
      f->static_eval = evaluate_position(pos, thread.tables, f->eval_margin);
      TT.store(pos_key, VALUE_NONE, BOUND_NONE, DEPTH_NONE, MOVE_NONE, f->static_eval, f->eval_margin);
      refined_value = f->static_eval;
    }

    // 6. Gains of the previous quiet move: how much it changed the
    // evaluation, which futility pruning later expects of similar moves.
    {
      const Move m = (f - 1)->current_move;
      if (m != MOVE_NULL && (f - 1)->static_eval != VALUE_NONE && f->static_eval != VALUE_NONE &&
          pos.captured_kind() == PIECE_TYPE_NONE && move_special(m) == 0) {
        const Square to = move_to(m);
        history.record_gain(pos.piece_on(to), to, -(f - 1)->static_eval - f->static_eval);
      }
    }

    if constexpr (!PV) {
      const Color us = pos.side_to_move();
      const bool beta_not_mate = std::abs(beta) < VALUE_MATE_THRESHOLD;

      // 7. Razoring (below 4 plies): far below beta with no table move, a
      // quiescence search decides whether anything can still reach beta.
      if (depth < RAZORING_DEPTH && !in_check && refined_value + razor_margin(depth) < beta &&
          tt_move == MOVE_NONE && beta_not_mate && no_pawn_on_seventh(pos)) {
        const Value rbeta = beta - razor_margin(depth);
        const Value v = qsearch<NON_PV_NODE>(pos, f, rbeta - 1, rbeta, DEPTH_ZERO);
        if (v < rbeta) return v;
      }

      // 8. Static null-move cut (below 4 plies): far enough above beta that
      // the opponent is unlikely to catch up in so few plies.
      if (!f->skip_null_move && depth < RAZORING_DEPTH && !in_check &&
          refined_value - futility_margin(depth, 0) >= beta && beta_not_mate && pos.non_pawn_material(us))
        return refined_value - futility_margin(depth, 0);

      // 9. Null move (above 1 ply), with verification and threat detection:
      // if passing still keeps us above beta, the node can be pruned; a
      // deep one (6 plies and more, classically) is verified by a reduced
      // search, and a failed one tells which threat the opponent has.
      if (!f->skip_null_move && depth > ONE_PLY && !in_check && refined_value >= beta && beta_not_mate &&
          pos.non_pawn_material(us)) {
        f->current_move = MOVE_NULL;
        const SearchConstants& c = SEARCH_CONSTANTS;
        int r = depth <= c.null_r_short_depth ? c.null_r_base : c.null_r_base + depth / c.null_r_depth_divisor;
        if (refined_value - c.null_r_eval_margin > beta) ++r;

        NullMoveBackup backup;
        pos.make_null_move(backup);
        TT.prefetch(pos.key());
        (f + 1)->skip_null_move = 1;
        const Depth nd = depth - r * ONE_PLY;
        Value null_value = nd < ONE_PLY ? -qsearch<NON_PV_NODE>(pos, f + 1, -beta, -alpha, DEPTH_ZERO)
                                        : -search<NON_PV_NODE, false>(pos, f + 1, -beta, -alpha, nd);
        (f + 1)->skip_null_move = 0;
        pos.unmake_null_move(backup);

        if (null_value >= beta) {
          if (null_value >= VALUE_TB_WIN_IN_MAX_PLY) null_value = beta;  // no unproven mate or tablebase win
          if (depth < c.null_verify_depth) return null_value;  // unverified when shallow
          f->skip_null_move = 1;
          const Value v = search<NON_PV_NODE, false>(pos, f, alpha, beta, nd);
          f->skip_null_move = 0;
          if (v >= beta) return null_value;
        } else {
          threat_move = (f + 1)->best_move;
          if (depth < THREAT_TEST_DEPTH && threat_move != MOVE_NONE && (f - 1)->reduction != 0 &&
              moves_related(pos, (f - 1)->current_move, threat_move))
            return beta - 1;
        }
      }

      // 10. Probcut (from 5 plies): a capture that beats beta by a margin at
      // a depth 4 plies shallower will very likely beat beta here too.
      if (depth >= RAZORING_DEPTH + ONE_PLY && !in_check && !excluded && !f->skip_null_move && beta_not_mate) {
        const Value rbeta = beta + SEARCH_CONSTANTS.probcut_margin;
        const Depth rdepth = depth - RAZORING_DEPTH;
        MoveSelector probcut(pos, tt_move, history, pos.captured_kind());
        const CheckContext ci(pos);
        Move m;
        while ((m = probcut.next_move()) != MOVE_NONE) {
          if (!pos.legal_given_pins(m, ci.pinned)) continue;
          f->current_move = m;
          PositionState st;
          pos.make_move(m, st, ci, pos.gives_check(m, ci));
          TT.prefetch(pos.key());
          const Value v = -search<NON_PV_NODE, false>(pos, f + 1, -rbeta, -rbeta + 1, rdepth);
          pos.unmake_move(m);
          if (v >= rbeta) return v;
        }
      }
    }

    // 11. Internal iterative deepening: without a table move, a shallower
    // search of this node finds one, since a good first move makes the
    // move loop far cheaper.
    if (tt_move == MOVE_NONE && depth >= IID_MIN_DEPTH[kind_index(NT)] &&
        (PV || (!in_check && f->static_eval + IID_EVAL_MARGIN >= beta))) {
      f->skip_null_move = 1;
      search<PV ? PV_NODE : NON_PV_NODE, false>(pos, f, alpha, beta, PV ? depth - 2 * ONE_PLY : depth / 2);
      f->skip_null_move = 0;
      slot = TT.probe(pos_key, entry);
      tt_move = slot ? Move(entry.move) : MOVE_NONE;
    }

    // The root's first move comes from the root list, and its table entry
    // only supplies the static evaluation: no singular test there.
    singular_node = !ROOT && tt_move != MOVE_NONE && depth >= SINGULAR_MIN_DEPTH[kind_index(NT)] && !excluded &&
                    slot && (entry.bound & BOUND_LOWER) && entry.depth >= depth - 3 * ONE_PLY;
  }

  // 12. Move loop set-up: the move selector (a split node's is shared), the
  // check information and the futility base of this node.
  std::optional<MoveSelector> own_selector;
  if constexpr (!SP) own_selector.emplace(pos, tt_move, depth, history, f->killers, f->static_eval,
                                          PV ? -VALUE_INFINITE : beta);
  MoveSelector& selector = SP ? *sp->move_selector : *own_selector;
  const CheckContext ci(pos);
  const Value futility_base = f->static_eval + f->eval_margin;
  const int root_depth = depth / ONE_PLY;
  const Color us = pos.side_to_move();
  if (!SP) f->best_move = MOVE_NONE;

  if constexpr (SP) sp->lock.lock();

  // 13. The moves, until one fails high, the search stops or a split node
  // further up is cut off.
  Move move;
  while (best_value < beta && !cutoff_in_chain(thread) && !signals.stop.load(std::memory_order_relaxed) &&
         (move = selector.next_move()) != MOVE_NONE) {
    if (move == excluded) continue;

    if constexpr (ROOT) {
      if (!is_root_candidate(*root_state, move)) continue;
    }
    // Legality: before counting at PV nodes and at every split node (the
    // shared count is taken under the lock); after pruning otherwise.
    if ((PV || SP) && !pos.legal_given_pins(move, ci.pinned)) continue;

    if constexpr (SP) {
      move_count = ++sp->move_count;
      sp->lock.unlock();
    } else {
      ++move_count;
    }

    if constexpr (ROOT) {
      // The clock reads only the main search's root.
      if (root_state == &main_search()) signals.on_first_root_move = move_count == 1;
      if (thread.thread_id == 0 && root_state->elapsed_ms() > 2000)
        print_currmove(*root_state, root_depth, move,
                       move_count + root_state->line_index.load(std::memory_order_relaxed));
    }

    const bool capture = pos.capture_or_promotion(move);
    const bool gives_check = pos.gives_check(move, ci);
    const Piece mover = pos.piece_on(move_from(move));

    // Dangerous moves and extensions: checks, pawn moves to the seventh rank
    // or that make a passed pawn, and the capture into a pawn ending are
    // neither pruned nor reduced, since their value lies beyond the horizon.
    // PV nodes extend them a ply; elsewhere a check is extended half a ply
    // unless it gives away material.
    bool dangerous = false;
    Depth ext = 0;
    if (gives_check) {
      dangerous = true;
      if (PV)
        ext = ONE_PLY;
      else
        ext = (PIECE_VALUE_MG[kind_of(mover)] > PIECE_VALUE_MG[kind_of(pos.piece_on(move_to(move)))] &&
               pos.see(move) < 0)
                  ? 0
                  : 1;
    } else if (kind_of(mover) == PAWN && (relative_rank(us, move_to(move)) == RANK_7 ||
                                          pawn_becomes_passed(pos, move, us))) {
      dangerous = true;
      ext = PV ? ONE_PLY : 0;
    } else if (capture && kind_of(pos.piece_on(move_to(move))) != PAWN && !pos.is_empty(move_to(move)) &&
               PIECE_VALUE_MG[kind_of(pos.piece_on(move_to(move)))] ==
                   pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) &&
               move_special(move) == 0) {
      dangerous = true;
      ext = PV ? ONE_PLY : 0;
    }

    // Singular extension: when every other move fails clearly below the
    // table move's value, the table move is the only good one and is
    // searched a ply deeper.
    if (!SP && singular_node && ext == 0 && move == tt_move && pos.legal_given_pins(move, ci.pinned)) {
      const Value tt_value = from_table_value(entry.value, f->ply);
      if (std::abs(tt_value) < VALUE_SURE_WIN) {
        const Value rbeta = tt_value - depth;
        f->excluded_move = move;
        f->skip_null_move = 1;
        const Value v = search<NON_PV_NODE, false>(pos, f, rbeta - 1, rbeta, depth / 2);
        f->skip_null_move = 0;
        f->excluded_move = MOVE_NONE;
        f->best_move = MOVE_NONE;
        if (v < rbeta) ext = ONE_PLY;
      }
    }

    const Depth new_depth = depth - ONE_PLY + ext;

    // Futility and move-count pruning: late quiet moves at shallow depth,
    // and quiet moves whose best expected gain cannot lift the evaluation
    // to beta, are skipped.
    if (!PV && !capture && !dangerous && move != tt_move && !is_castling(move) && !in_check &&
        (best_value > VALUE_MATED_THRESHOLD || best_value == -VALUE_INFINITE)) {
      bool prune = false;
      if (move_count >= move_count_limit(depth) &&
          (threat_move == MOVE_NONE || !answers_threat(pos, move, threat_move))) {
        prune = true;
      } else {
        const Depth predicted = new_depth - reduction(false, depth, move_count);
        const Value futility_value = futility_base + futility_margin(predicted, move_count) +
                                     history.gain(mover, move_to(move));
        // A losing exchange is not worth a shallow search.
        if (futility_value < beta || (predicted < SEARCH_CONSTANTS.see_prune_depth && pos.see_quick(move) < 0))
          prune = true;
      }
      if (prune) {
        if constexpr (SP) sp->lock.lock();
        continue;
      }
    }

    if constexpr (!PV && !SP) {
      if (!pos.legal_given_pins(move, ci.pinned)) {
        --move_count;
        continue;
      }
    }

    f->current_move = move;
    if (!SP && !capture && quiet_count < MAX_MOVES) quiets[quiet_count++] = move;

    PositionState st;
    pos.make_move(move, st, ci, gives_check);
    // The child's bucket loads while the child sets up its node.
    TT.prefetch(pos.key());

    if constexpr (SP) alpha = sp->alpha.load(std::memory_order_relaxed);

    // Late-move reduction (from 3.5 plies classically), then the null-window and
    // full-window searches: a late quiet move is first searched shallower,
    // and again at full depth only if it surprises.
    Value v = -VALUE_INFINITE;
    bool do_full;
    if (depth >= SEARCH_CONSTANTS.lmr_min_depth && !capture && !dangerous && !is_castling(move) && move != f->killers[0] &&
        move != f->killers[1] && (!PV || move_count > 1)) {
      f->reduction = reduction(PV, depth, move_count);
      const Depth rd = new_depth - f->reduction;
      v = rd < ONE_PLY ? -qsearch<NON_PV_NODE>(pos, f + 1, -(alpha + 1), -alpha, DEPTH_ZERO)
                       : -search<NON_PV_NODE, false>(pos, f + 1, -(alpha + 1), -alpha, rd);
      do_full = v > alpha && f->reduction != 0;
      f->reduction = 0;
    } else {
      do_full = !PV || move_count > 1;
    }

    if (do_full) {
      if constexpr (SP) alpha = sp->alpha.load(std::memory_order_relaxed);
      v = new_depth < ONE_PLY ? -qsearch<NON_PV_NODE>(pos, f + 1, -(alpha + 1), -alpha, DEPTH_ZERO)
                              : -search<NON_PV_NODE, false>(pos, f + 1, -(alpha + 1), -alpha, new_depth);
    }

    if constexpr (PV) {
      const bool research = ROOT ? move_count == 1 || v > alpha : move_count == 1 || (v > alpha && v < beta);
      if (research)
        v = new_depth < ONE_PLY ? -qsearch<PV_NODE>(pos, f + 1, -beta, -alpha, DEPTH_ZERO)
                                : -search<PV_NODE, false>(pos, f + 1, -beta, -alpha, new_depth);
    }

    pos.unmake_move(move);

    if constexpr (SP) {
      sp->lock.lock();
      if (ROOT && !signals.stop.load(std::memory_order_relaxed))
        update_root_move(*root_state, pos, move, v, sp->alpha.load(std::memory_order_relaxed), move_count);
      if (v > sp->best_value.load(std::memory_order_relaxed) && !cutoff_in_chain(thread)) {
        sp->best_value = best_value = v;
        sp->frame->best_move = move;
        if (PV && v > sp->alpha.load(std::memory_order_relaxed) && v < beta) sp->alpha = v;
        sp->cutoff = v >= beta;
      } else {
        best_value = sp->best_value;
      }
      continue;  // the loop goes on with the lock held
    } else {
      if (ROOT && !signals.stop.load(std::memory_order_relaxed))
        update_root_move(*root_state, pos, move, v, alpha, move_count);

      if (v > best_value) {
        best_value = v;
        f->best_move = move;
        if (PV && v > alpha && v < beta) alpha = v;
      }

      // Split: the remaining moves go to the threads that are free.
      if (depth >= thread_pool.min_split_depth.load(std::memory_order_relaxed) && best_value < beta &&
          any_slave_available(thread) && !signals.stop.load(std::memory_order_relaxed) &&
          !cutoff_in_chain(thread))
        best_value = open_split_point(pos, f, alpha, beta, best_value, depth, PV ? MOVE_NONE : threat_move,
                                      move_count, selector, ROOT ? ROOT_NODE : NT);
    }
  }

  // A split node returns with its lock held; the caller finishes the split.
  if constexpr (SP) return best_value;

  // 14. After the loop: mate or stalemate when no move was legal, then the
  // table entry and, after a quiet fail high, the killers and the history.
  if (move_count == 0) return excluded ? old_alpha : in_check ? mated_in(f->ply) : VALUE_DRAW;
  if (best_value == -VALUE_INFINITE) best_value = alpha;
  if (signals.stop.load(std::memory_order_relaxed) || cutoff_in_chain(thread)) return best_value;

  const Bound bound = best_value <= old_alpha ? BOUND_UPPER : best_value < beta ? BOUND_EXACT : BOUND_LOWER;
  const Move stored_move = best_value <= old_alpha ? MOVE_NONE : f->best_move;
  TT.store(pos_key, to_table_value(best_value, f->ply), bound, depth, stored_move, f->static_eval, f->eval_margin);

  if (best_value >= beta && !in_check && f->best_move != MOVE_NONE && !pos.capture_or_promotion(f->best_move)) {
    const Move m = f->best_move;
    update_killers(f, m);
    const int bonus = depth * depth;
    history.update(pos.piece_on(move_from(m)), move_to(m), bonus);
    for (int i = 0; i + 1 < quiet_count; ++i)
      history.update(pos.piece_on(move_from(quiets[i])), move_to(quiets[i]), -bonus);
  }
  return best_value;
}

template Value search<ROOT_NODE, false>(Position&, SearchFrame*, Value, Value, Depth);
template Value search<PV_NODE, false>(Position&, SearchFrame*, Value, Value, Depth);
template Value search<NON_PV_NODE, false>(Position&, SearchFrame*, Value, Value, Depth);
template Value search<ROOT_NODE, true>(Position&, SearchFrame*, Value, Value, Depth);
template Value search<PV_NODE, true>(Position&, SearchFrame*, Value, Value, Depth);
template Value search<NON_PV_NODE, true>(Position&, SearchFrame*, Value, Value, Depth);

// ---------------------------------------------------------------- split points

void work_at_split_point(SearchThread& thread, SplitPoint& sp, const SplitPoint* own_split_point) {
  Position pos;
  pos.copy_for_thread(*sp.pos, thread.thread_id);

  // Frames: the one before the split node's to the second one after it.
  // Under the lock: the other workers write the node's best move.
  SearchFrame frames[SEARCH_STACK_SIZE];
  SearchFrame* f = frames + 1;
  {
    std::lock_guard<std::mutex> guard(sp.lock);
    for (int i = -1; i <= 2; ++i) f[i] = sp.frame[i];
  }
  f->split_point = &sp;

  // A thread's own count is its base plus the nodes of the position it is
  // searching. Here that becomes the private copy; the position it leaves
  // meanwhile (its own split node's, if it is waiting at one) stands still,
  // so its nodes move into the base and back out afterwards.
  const std::int64_t outer_nodes = own_split_point ? std::int64_t(own_split_point->pos->nodes_searched()) : 0;
  thread.node_base += outer_nodes;

  switch (sp.node_type) {
    case ROOT_NODE:
      search<ROOT_NODE, true>(pos, f, sp.alpha, sp.beta, sp.depth);
      break;
    case PV_NODE:
      search<PV_NODE, true>(pos, f, sp.alpha, sp.beta, sp.depth);
      break;
    default:
      search<NON_PV_NODE, true>(pos, f, sp.alpha, sp.beta, sp.depth);
      break;
  }

  // The search returned with the split point's lock held. A master moves
  // the split point's total out of its base again when it adds it to its
  // position.
  thread.node_base += std::int64_t(pos.nodes_searched()) - outer_nodes;
  thread.publish_nodes(std::uint64_t(outer_nodes));
  sp.slaves[thread.thread_id] = false;
  sp.nodes += pos.nodes_searched();
  sp.lock.unlock();
}
