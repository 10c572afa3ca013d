// Stage sequences, scoring and the selection loop of MoveSelector.
#include "moves/move_selector.h"

#include <cassert>
#include <utility>

#include "moves/movegen.h"

namespace {

// ---------------------------------------------------------------- stage sequences

// Every sequence starts with the table-move stage, which a node without an
// accepted table move skips.
constexpr SelectorStage MAIN_SEQUENCE[] = {STAGE_TT_MOVE,  STAGE_GOOD_CAPTURES, STAGE_KILLERS,     STAGE_QUIETS_1,
                                           STAGE_QUIETS_2, STAGE_BAD_CAPTURES,  STAGE_END};
constexpr SelectorStage EVASION_SEQUENCE[] = {STAGE_TT_MOVE, STAGE_EVASIONS, STAGE_END};
constexpr SelectorStage QS_CHECKS_SEQUENCE[] = {STAGE_TT_MOVE, STAGE_QS_CAPTURES, STAGE_QUIET_CHECKS, STAGE_END};
constexpr SelectorStage QS_CAPTURES_SEQUENCE[] = {STAGE_TT_MOVE, STAGE_QS_CAPTURES, STAGE_END};
constexpr SelectorStage RECAPTURES_SEQUENCE[] = {STAGE_TT_MOVE, STAGE_RECAPTURES, STAGE_END};
constexpr SelectorStage PROBCUT_SEQUENCE[] = {STAGE_TT_MOVE, STAGE_PROBCUT_CAPTURES, STAGE_END};

// Quiet moves deeper than this (three plies) are all sorted; shallower nodes
// sort only those with positive history.
constexpr Depth SORT_ALL_QUIETS_DEPTH = 6;
// Main-search nodes this shallow whose static evaluation lies far below beta
// try slightly losing captures early as well.
constexpr Depth LOW_EVAL_CAPTURE_DEPTH = 5;

// ---------------------------------------------------------------- move predicates

// Takes something: an occupied destination (castling's own rook aside) or en passant.
bool is_capture(const Position& pos, Move m) {
  return (!pos.is_empty(move_to(m)) && !is_castling(m)) || is_en_passant(m);
}

// A killer must be quiet here: one that captures in this position comes with
// the captures instead.
bool is_quiet(const Position& pos, Move m) {
  return (pos.is_empty(move_to(m)) && !is_en_passant(m)) || is_castling(m);
}

// ---------------------------------------------------------------- list helpers

// Entries with a positive score to the front; returns the partition point.
// The two-pointer swaps fix the order the rest of the list is tried in.
ScoredMove* partition_positive(ScoredMove* first, ScoredMove* last) {
  while (true) {
    while (first != last && first->score > 0) ++first;
    if (first == last) return first;
    --last;
    while (first != last && last->score <= 0) --last;
    if (first == last) return first;
    std::swap(*first, *last);
    ++first;
  }
}

// Highest score first; equal scores keep their order.
void insertion_sort(ScoredMove* first, ScoredMove* last) {
  for (ScoredMove* p = first + 1; p < last; ++p) {
    const ScoredMove entry = *p;
    ScoredMove* q = p;
    for (; q != first && (q - 1)->score < entry.score; --q) *q = *(q - 1);
    *q = entry;
  }
}

}  // namespace

// ---------------------------------------------------------------- constructors

MoveSelector::MoveSelector(const Position& p, Move ttm, Depth d, const HistoryTable& h, const Move* killer_moves,
                           Value static_eval, Value beta)
    : pos(p), history(h), depth(d), tt_move(MOVE_NONE), killers{}, recapture_to(SQ_NONE), see_threshold(0),
      quiet_end(moves), bad_start(moves + MAX_MOVES) {
  const SelectorStage* sequence = EVASION_SEQUENCE;
  if (!pos.in_check()) {
    sequence = MAIN_SEQUENCE;
    killers[0].move = killer_moves[0];
    killers[1].move = killer_moves[1];
    // Far above beta a capture may lose up to the surplus and still be worth
    // trying early; far below beta at shallow depth, so may one losing less
    // than a pawn.
    if (static_eval >= beta - PAWN_MG || depth > LOW_EVAL_CAPTURE_DEPTH)
      see_threshold = static_eval > beta ? beta - static_eval : 0;
    else
      see_threshold = -PAWN_MG;
  }
  accept_tt_move(ttm, true);
  stage_ptr = sequence + (tt_move != MOVE_NONE ? 0 : 1);
  enter_next_stage();
}

MoveSelector::MoveSelector(const Position& p, Move ttm, Depth d, const HistoryTable& h, Square previous_to)
    : pos(p), history(h), depth(d), tt_move(MOVE_NONE), killers{}, recapture_to(SQ_NONE), see_threshold(0),
      quiet_end(moves), bad_start(moves + MAX_MOVES) {
  const SelectorStage* sequence;
  if (pos.in_check()) {
    sequence = EVASION_SEQUENCE;
    accept_tt_move(ttm, true);
  } else if (depth >= QS_DEPTH_CHECKS) {
    sequence = QS_CHECKS_SEQUENCE;
    accept_tt_move(ttm, true);
  } else if (depth >= QS_DEPTH_RECAPTURES) {
    // Without the quiet checks only a capturing or promoting table move fits.
    sequence = QS_CAPTURES_SEQUENCE;
    accept_tt_move(ttm, is_capture(pos, ttm) || is_promotion(ttm));
  } else {
    sequence = RECAPTURES_SEQUENCE;
    recapture_to = previous_to;
  }
  stage_ptr = sequence + (tt_move != MOVE_NONE ? 0 : 1);
  enter_next_stage();
}

MoveSelector::MoveSelector(const Position& p, Move ttm, const HistoryTable& h, PieceType captured)
    : pos(p),
      history(h),
      depth(DEPTH_ZERO),
      tt_move(MOVE_NONE),
      killers{},
      recapture_to(SQ_NONE),
      see_threshold(PIECE_VALUE_MG[captured]),
      quiet_end(moves),
      bad_start(moves + MAX_MOVES) {
  assert(!pos.in_check());
  // The exchange is worked out only for a move known to fit the position.
  if (ttm != MOVE_NONE && is_capture(pos, ttm) && is_plausible_move(pos, ttm) && pos.see(ttm) > see_threshold)
    tt_move = ttm;
  stage_ptr = PROBCUT_SEQUENCE + (tt_move != MOVE_NONE ? 0 : 1);
  enter_next_stage();
}

// A table move may come from another position with the same key bits, so it
// is used only when it fits this one.
void MoveSelector::accept_tt_move(Move m, bool usable) {
  tt_move = m != MOVE_NONE && usable && is_plausible_move(pos, m) ? m : MOVE_NONE;
}

// ---------------------------------------------------------------- scoring

// Most valuable victim first, then least valuable attacker; a promotion adds
// the new piece. En passant finds its destination empty and scores -1.
void MoveSelector::score_captures() {
  for (ScoredMove* it = cur; it != last; ++it) {
    const Move m = it->move;
    it->score = PIECE_VALUE_MG[pos.piece_on(move_to(m))] - kind_of(pos.piece_on(move_from(m)));
    if (is_promotion(m)) it->score += PIECE_VALUE_MG[promotion_kind(m)];
  }
}

void MoveSelector::score_quiets() {
  for (ScoredMove* it = cur; it != last; ++it)
    it->score = history.value(pos.piece_on(move_from(it->move)), move_to(it->move));
}

// Losing exchanges last, captures first by victim and attacker, other moves
// by history in between.
void MoveSelector::score_evasions() {
  for (ScoredMove* it = cur; it != last; ++it) {
    const Move m = it->move;
    const Piece mover = pos.piece_on(move_from(m));
    const Value victim = PIECE_VALUE_MG[pos.piece_on(move_to(m))];
    Value exchange;
    if (victim < PIECE_VALUE_MG[mover] && (exchange = pos.see(m)) < 0)
      it->score = exchange - HISTORY_MAX;
    else if (is_capture(pos, m))
      it->score = victim - kind_of(mover) + HISTORY_MAX;
    else
      it->score = history.value(mover, move_to(m));
  }
}

// ---------------------------------------------------------------- stages

void MoveSelector::enter_next_stage() {
  stage = *stage_ptr++;
  switch (stage) {
    case STAGE_TT_MOVE:
    case STAGE_END:
      // One placeholder entry: the table move is returned directly, and the
      // end stage never advances past its entry.
      cur = moves;
      last = moves + 1;
      break;
    case STAGE_GOOD_CAPTURES:
    case STAGE_PROBCUT_CAPTURES:
    case STAGE_QS_CAPTURES:
      cur = moves;
      last = generate<GEN_CAPTURES>(pos, moves);
      score_captures();
      break;
    case STAGE_KILLERS:
      cur = killers;
      last = killers + 2;
      break;
    case STAGE_QUIETS_1:
      cur = moves;
      last = quiet_end = generate<GEN_QUIETS>(pos, moves);
      // The bad captures wait at the top of the buffer; the quiet moves are
      // other moves of the same position, so the two areas never meet.
      assert(quiet_end <= bad_start);
      score_quiets();
      last = partition_positive(cur, last);
      insertion_sort(cur, last);
      break;
    case STAGE_QUIETS_2:
      cur = last;
      last = quiet_end;
      if (depth >= SORT_ALL_QUIETS_DEPTH) insertion_sort(cur, last);
      break;
    case STAGE_BAD_CAPTURES:
      cur = bad_start;
      last = moves + MAX_MOVES;
      break;
    case STAGE_EVASIONS:
      cur = moves;
      last = generate<GEN_EVASIONS>(pos, moves);
      if (last - cur > 1) score_evasions();
      break;
    case STAGE_RECAPTURES:
      cur = moves;
      last = generate<GEN_CAPTURES>(pos, moves);
      break;
    case STAGE_QUIET_CHECKS:
      cur = moves;
      last = generate<GEN_CHECKS>(pos, moves);
      break;
  }
}

// The highest-scored remaining entry (the first among equals), swapped to cur.
ScoredMove* MoveSelector::pick_best() {
  ScoredMove* best = cur;
  for (ScoredMove* it = cur + 1; it < last; ++it)
    if (it->score > best->score) best = it;
  std::swap(*cur, *best);
  return cur;
}

Move MoveSelector::next_move() {
  while (true) {
    while (cur == last) enter_next_stage();

    Move m;
    switch (stage) {
      case STAGE_TT_MOVE:
        ++cur;
        return tt_move;

      case STAGE_GOOD_CAPTURES: {
        m = pick_best()->move;
        ++cur;
        if (m == tt_move) break;
        const Value exchange = pos.see_quick(m);
        if (exchange >= see_threshold) return m;
        // Set aside for after the quiet moves, growing down from the top.
        assert(bad_start > last);
        --bad_start;
        bad_start->move = m;
        bad_start->score = exchange;
        break;
      }

      case STAGE_PROBCUT_CAPTURES:
        m = pick_best()->move;
        ++cur;
        if (m != tt_move && pos.see(m) > see_threshold) return m;
        break;

      case STAGE_KILLERS:
        m = (cur++)->move;
        if (m != MOVE_NONE && m != tt_move && is_quiet(pos, m) && is_plausible_move(pos, m)) return m;
        break;

      case STAGE_QUIETS_1:
      case STAGE_QUIETS_2:
        m = (cur++)->move;
        if (m != tt_move && m != killers[0].move && m != killers[1].move) return m;
        break;

      case STAGE_BAD_CAPTURES:
        m = pick_best()->move;
        ++cur;
        return m;

      case STAGE_EVASIONS:
      case STAGE_QS_CAPTURES:
        m = pick_best()->move;
        ++cur;
        if (m != tt_move) return m;
        break;

      case STAGE_RECAPTURES:
        m = (cur++)->move;
        if (move_to(m) == recapture_to) return m;
        break;

      case STAGE_QUIET_CHECKS:
        m = (cur++)->move;
        if (m != tt_move) return m;
        break;

      case STAGE_END:
        return MOVE_NONE;
    }
  }
}
