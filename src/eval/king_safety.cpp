// King safety: the pawn shelter from the pawn entry, minus a danger term
// read off the king-danger curve by counting attack units around the king.
#include <algorithm>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/eval_tables.h"
#include "eval/eval_terms.h"
#include "eval/eval_weights.h"
#include "eval/pawns.h"

using namespace eval_tables;

namespace {

// Them's safe checks: contact checks by queen and rook on squares only the
// king defends, and distance checks from squares Us does not attack.
template <Color Us>
int check_units(const Position& pos, const EvalScratch& ei, Bitboard undefended) {
  constexpr Color Them = opposite(Us);
  const Square ksq = pos.king_square(Us);
  const Bitboard (&them)[8] = ei.attacked_by[Them];
  // A contact check made on the move is worth twice as much.
  const int contact_factor = pos.side_to_move() == Them ? 2 : 1;
  int units = 0;

  Bitboard b = undefended & them[QUEEN] & ~pos.pieces(Them);
  b &= them[PAWN] | them[KNIGHT] | them[BISHOP] | them[ROOK];
  units += QUEEN_CONTACT_CHECK * popcount(b) * contact_factor;

  b = undefended & them[ROOK] & EMPTY_BOARD_ATTACKS[ROOK][ksq] & ~pos.pieces(Them);
  b &= them[PAWN] | them[KNIGHT] | them[BISHOP] | them[QUEEN];
  units += ROOK_CONTACT_CHECK * popcount(b) * contact_factor;

  const Bitboard safe = ~(pos.pieces(Them) | ei.attacked_by[Us][0]);
  const Bitboard b1 = rook_attacks(ksq, pos.pieces()) & safe;
  const Bitboard b2 = bishop_attacks(ksq, pos.pieces()) & safe;
  units += QUEEN_CHECK * popcount((b1 | b2) & them[QUEEN]);
  units += ROOK_CHECK * popcount(b1 & them[ROOK]);
  units += BISHOP_CHECK * popcount(b2 & them[BISHOP]);
  units += KNIGHT_CHECK * popcount(STEP_ATTACKS[make_piece(Us, KNIGHT)][ksq] & them[KNIGHT] & safe);
  return units;
}

template <Color Us>
int attack_units(const Position& pos, const EvalScratch& ei, Score shelter) {
  constexpr Color Them = opposite(Us);
  const Square ksq = pos.king_square(Us);
  const Bitboard (&ours)[8] = ei.attacked_by[Us];

  // Squares next to the king that only the king defends.
  const Bitboard undefended = ei.attacked_by[Them][0] & ours[KING] &
                              ~(ours[PAWN] | ours[KNIGHT] | ours[BISHOP] | ours[ROOK] | ours[QUEEN]);

  int units = std::min(25, ei.king_attackers_count[Them] * ei.king_attackers_weight[Them] / 2) +
              3 * (ei.king_adjacent_attacks[Them] + popcount(undefended)) +
              KING_ZONE_BASE_DANGER[relative_square(Us, ksq)] - score_mg(shelter) / 32;
  units += check_units<Us>(pos, ei, undefended);
  return std::clamp(units, 0, KING_DANGER_UNITS - 1);
}

}  // namespace

template <Color Us>
Score score_king(const Position& pos, EvalScratch& ei, Value& margin) {
  constexpr Color Them = opposite(Us);
  const Score shelter = ei.pawns->shelter_score(Us, pos, pos.king_square(Us));
  Score term = shelter;

  // Danger needs at least two attackers and a piece touching the king's squares.
  if (ei.king_attackers_count[Them] >= 2 && ei.king_adjacent_attacks[Them] != 0) {
    const Score danger = KING_DANGER_CURVE[Us][attack_units<Us>(pos, ei, shelter)];
    term -= danger;
    margin += score_mg(danger);
  }
  return term;
}

template Score score_king<WHITE>(const Position&, EvalScratch&, Value&);
template Score score_king<BLACK>(const Position&, EvalScratch&, Value&);
