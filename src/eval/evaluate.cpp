// The classical evaluation's main routine: probes the material and pawn
// tables, adds up the terms in a fixed order, scales the endgame half and
// blends the two halves by the game phase. One template serves both the
// search (TRACE = false) and the "eval" report (TRACE = true), so they
// cannot disagree.
#include "eval/evaluate.h"

#include <cassert>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/eval_tables.h"
#include "eval/eval_terms.h"
#include "eval/eval_caches.h"
#include "eval/eval_weights.h"
#include "eval/evaluate_detail.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/score_weight.h"
#include "eval/trace.h"

using namespace eval_tables;

// ---------------------------------------------------------------- threats and space

template <Color Us>
Score score_threats(const Position& pos, const EvalScratch& ei) {
  constexpr Color Them = opposite(Us);
  // The union in slot 0 must already be filled for Us, so this runs only after the piece pass of
  // score_middle_terms.
  const Bitboard weak = pos.pieces(Them) & ~ei.attacked_by[Them][PAWN] & ei.attacked_by[Us][0];
  if (!weak) return SCORE_ZERO;

  // Once per pair of kinds, however many pieces make it up.
  Score score = SCORE_ZERO;
  // Pawn and king attacks are left out: they count towards slot 0, so a piece hit only by them
  // passes the test above yet adds nothing here.
  for (PieceType attacker = KNIGHT; attacker <= QUEEN; ++attacker) {
    const Bitboard b = ei.attacked_by[Us][attacker] & weak;
    if (!b) continue;
    // A knight forking two rooks adds the knight-rook entry once. The piece sets cover both
    // colours, but b holds enemy pieces only.
    for (PieceType attacked = PAWN; attacked <= QUEEN; ++attacked)
      if (b & pos.pieces(attacked)) score += THREAT_TABLE[attacker][attacked];
  }
  return score;
}

template <Color Us>
int space_count(const Position& pos, const EvalScratch& ei) {
  constexpr Color Them = opposite(Us);
  // A square under enemy pawn attack is always out. Otherwise it counts if Us attacks it too, or
  // if the enemy does not attack it at all.
  const Bitboard safe = SPACE_AREA[Us] & ~pos.pieces(PAWN, Us) & ~ei.attacked_by[Them][PAWN] &
                        (ei.attacked_by[Us][0] | ~ei.attacked_by[Them][0]);
  // The pawns and up to three squares behind each of them.
  Bitboard behind = pos.pieces(PAWN, Us);
  // For a white pawn on e4 the first shift adds e3, and the second moves both squares down two
  // ranks, adding e2 and e1.
  behind |= Us == WHITE ? behind >> 8 : behind << 8;
  behind |= Us == WHITE ? behind >> 16 : behind << 16;
  // Ten safe squares, three of them behind pawns, give 13.
  return popcount(safe) + popcount(behind & safe);
}

namespace {

// ---------------------------------------------------------------- pieces and kings

template <bool TRACE, Color Us>
Score score_all_pieces(const Position& pos, EvalScratch& ei, Score& mobility) {
  // Each call fills its own kind's attack set, while mobility and the king attacker counters build
  // up over all four.
  const Score by_kind[4] = {
      score_pieces_of_kind<Us, KNIGHT>(pos, ei, mobility), score_pieces_of_kind<Us, BISHOP>(pos, ei, mobility),
      score_pieces_of_kind<Us, ROOK>(pos, ei, mobility), score_pieces_of_kind<Us, QUEEN>(pos, ei, mobility)};
  if constexpr (TRACE)
    for (int k = 0; k < 4; ++k) TRACED_TERMS[Us][KNIGHT + k] = by_kind[k];
  return by_kind[0] + by_kind[1] + by_kind[2] + by_kind[3];
}

template <Color Us>
Bitboard all_attacks(const EvalScratch& ei) {
  // Slot 0 is the one about to be filled and holds no value yet, so it must stay out of the union.
  const Bitboard(&a)[8] = ei.attacked_by[Us];
  return a[PAWN] | a[KNIGHT] | a[BISHOP] | a[ROOK] | a[QUEEN] | a[KING];
}

// Mobility, pieces, king safety, threats and passed pawns, White minus Black.
template <bool TRACE>
Score score_middle_terms(const Position& pos, EvalScratch& ei, Value margins[2]) {
  Score mobility[2] = {SCORE_ZERO, SCORE_ZERO};
  // Each side writes only its own sets and counters and reads just the enemy pawn and king sets
  // from init_king_zones, so the order of the two calls does not matter.
  const Score pieces = score_all_pieces<TRACE, WHITE>(pos, ei, mobility[WHITE]) -
                       score_all_pieces<TRACE, BLACK>(pos, ei, mobility[BLACK]);
  // Both unions must be ready before the king, threat, passed pawn and space terms, since king
  // safety and space read the opponent's union as well as their own.
  ei.attacked_by[WHITE][0] = all_attacks<WHITE>(ei);
  ei.attacked_by[BLACK][0] = all_attacks<BLACK>(ei);

  Score score = weight_score(mobility[WHITE] - mobility[BLACK], EVAL_WEIGHTS[WEIGHT_MOBILITY]) + pieces;

  const Score king[2] = {score_king<WHITE>(pos, ei, margins[WHITE]), score_king<BLACK>(pos, ei, margins[BLACK])};
  const Score threats[2] = {score_threats<WHITE>(pos, ei), score_threats<BLACK>(pos, ei)};
  const Score passed[2] = {score_passed_pawns<WHITE>(pos, ei), score_passed_pawns<BLACK>(pos, ei)};
  score += king[WHITE] - king[BLACK] + threats[WHITE] - threats[BLACK] + passed[WHITE] - passed[BLACK];

  if constexpr (TRACE)
    for (Color c : {WHITE, BLACK}) {
      TRACED_TERMS[c][TRACE_MOBILITY] = weight_score(mobility[c], EVAL_WEIGHTS[WEIGHT_MOBILITY]);
      TRACED_TERMS[c][TRACE_KING_SAFETY] = king[c];
      TRACED_TERMS[c][TRACE_THREATS] = threats[c];
      TRACED_TERMS[c][TRACE_PASSED_PAWNS] = passed[c];
    }
  return score;
}

// ---------------------------------------------------------------- scaling and blending

}  // namespace

ScaleFactor scale_factor_of(const Position& pos, const MaterialInfo& mi, Color strong) {
  ScaleFactor sf = mi.scale_factor(strong, pos);

  // Opposite-coloured bishops are drawish, and very much so when they are all that is left.
  if (mi.game_phase() < PHASE_MIDDLEGAME && pos.count(BISHOP, WHITE) == 1 && pos.count(BISHOP, BLACK) == 1 &&
      opposite_colors(pos.squares_of(BISHOP, WHITE)[0], pos.squares_of(BISHOP, BLACK)[0]) &&
      sf == SCALE_NORMAL) {
    // Applies only when the material entry asked for no scaling of its own, so a specific factor
    // is never overwritten.
    sf = 50;
    // With one bishop each, equality means no other pieces are left. A single pawn on the whole
    // board then keeps 8/64 of the endgame half, any other number 32/64.
    if (pos.non_pawn_material(WHITE) == BISHOP_MG && pos.non_pawn_material(BLACK) == BISHOP_MG)
      sf = popcount(pos.pieces(PAWN)) == 1 ? 8 : 32;
  }
  return sf;
}

namespace {

Value blend(Score score, int phase, ScaleFactor sf) {
  // Only the endgame half is scaled. With halves 40 and 100, sf 32 and phase 64, ev is 50 and the
  // result (40 * 64 + 50 * 64) / 128 = 45.
  const int ev = score_eg(score) * sf / 64;
  return (score_mg(score) * phase + ev * (128 - phase)) / 128;
}

// To a multiple of 8, ties upward, so tiny differences do not steer the search.
Value round_to_grain(Value r) { return (r + 4) & ~7; }

void trace_late_terms(const Position& pos, const EvalScratch& ei, Score score, const int space[2]) {
  const Score space_weight = EVAL_WEIGHTS[WEIGHT_SPACE];
  // Terms that exist only as a White-minus-Black figure go into White's slot; space is recorded
  // for each side.
  TRACED_TERMS[WHITE][TRACE_MATERIAL] = pos.psq_score();
  TRACED_TERMS[WHITE][TRACE_IMBALANCE] = pack_score(ei.material->value(), ei.material->value());
  TRACED_TERMS[WHITE][TRACE_PAWNS] = ei.pawns->value();
  TRACED_TERMS[WHITE][TRACE_PAWN_RACE] = score_pawn_race(pos, ei);
  for (Color c : {WHITE, BLACK})
    TRACED_TERMS[c][TRACE_SPACE] =
        weight_score(pack_score(space[c] * ei.material->space_weight(), 0), space_weight);
  TRACED_TERMS[WHITE][TRACE_TOTAL] = score;
}

}  // namespace

// ---------------------------------------------------------------- the evaluation

template <bool TRACE>
Value evaluate_generic(const Position& pos, EvalCaches& caches, Value& margin, EvalBreakdown* out) {
  // Starts uninitialised and is filled in stages: material, pawns, king zones, piece attacks,
  // unions. Each stage reads earlier ones, so the calls below must keep their order.
  EvalScratch ei;
  Value margins[2] = {0, 0};
  MaterialInfoTable& material_table = caches.material_table;
  PawnInfoTable& pawn_table = caches.pawn_table;
  assert(material_table.is_initialised() && pawn_table.is_initialised());

  ei.material = material_table.probe(pos);
  // This path ends before the pawn probe and records no trace terms. The value is already the side
  // to move's, so only the breakdown needs turning to White's view.
  if (ei.material->has_evaluation_function()) {
    margin = 0;
    const Value v = ei.material->evaluate(pos);
    if (out) {
      *out = EvalBreakdown{};
      out->specialised = true;
      out->white_value = pos.side_to_move() == WHITE ? v : -v;
    }
    return v;
  }
  // Must precede init_king_zones, which takes the pawn attacks from this entry.
  ei.pawns = pawn_table.probe(pos);
  init_king_zones(pos, ei);

  const Value imbalance = ei.material->value();
  // The imbalance goes into both halves, so the phase does not change its weight, though the scale
  // factor still shrinks its endgame part.
  Score score = pos.psq_score() + ei.pawns->value() + pack_score(imbalance, imbalance);
  score += score_middle_terms<TRACE>(pos, ei, margins);

  if (pos.non_pawn_material(WHITE) == 0 || pos.non_pawn_material(BLACK) == 0) score += score_pawn_race(pos, ei);

  const int w = ei.material->space_weight();
  int space[2] = {0, 0};
  if (w != 0 || TRACE) {  // the report shows space even where it does not count
    space[WHITE] = space_count<WHITE>(pos, ei);
    space[BLACK] = space_count<BLACK>(pos, ei);
  }
  // Space has no endgame half, so it fades out as the phase falls.
  if (w != 0)
    score += weight_score(pack_score((space[WHITE] - space[BLACK]) * w, 0), EVAL_WEIGHTS[WEIGHT_SPACE]);

  // Chosen once every term is in, because the sign of the endgame half names the favoured side. At
  // zero the choice does not affect the value, as there is nothing to scale.
  const ScaleFactor sf = scale_factor_of(pos, *ei.material, score_eg(score) > 0 ? WHITE : BLACK);
  const int phase = ei.material->game_phase();
  const Value r = blend(score, phase, sf);
  // Rounded in White's view, before the sign is turned for the side to move: 4 becomes 8, but -4
  // becomes 0.
  const Value v = round_to_grain(r);

  if constexpr (TRACE) {
    trace_late_terms(pos, ei, score, space);
    write_trace_totals(margins, phase, sf, v);
  }
  if (out) *out = EvalBreakdown{false, score, sf, phase, r, v, {margins[WHITE], margins[BLACK]}};

  // The danger to the mover's own king, not the opponent's.
  margin = margins[pos.side_to_move()];
  return pos.side_to_move() == WHITE ? v : -v;
}

// The template body lives in this file, so callers elsewhere link against these two
// instantiations.
template Value evaluate_generic<false>(const Position&, EvalCaches&, Value&, EvalBreakdown*);
template Value evaluate_generic<true>(const Position&, EvalCaches&, Value&, EvalBreakdown*);
