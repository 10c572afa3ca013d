// Piece terms of the evaluation: mobility, outposts, pieces attacked by
// pawns, rook files, trapped rooks, cornered bishops and the seventh rank.
// The attack sets gathered here serve every later term.
#include "board/bitboard.h"
#include "board/position.h"
#include "eval/eval_tables.h"
#include "eval/eval_terms.h"
#include "eval/pawns.h"

using namespace eval_tables;

namespace {

template <Color Us>
void init_king_zone(const Position& pos, EvalScratch& ei) {
  constexpr Color Them = opposite(Us);
  const Bitboard their_king = STEP_ATTACKS[make_piece(Them, KING)][pos.king_square(Them)];
  ei.attacked_by[Them][KING] = their_king;
  ei.attacked_by[Us][PAWN] = ei.pawns->pawn_attacks(Us);
  ei.king_attackers_weight[Us] = 0;
  ei.king_adjacent_attacks[Us] = 0;

  // Without a queen and a rook's worth beside it an attack on the king is no threat.
  if (pos.count(QUEEN, Us) > 0 && pos.non_pawn_material(Us) >= KING_ATTACK_MIN_MATERIAL) {
    ei.king_zone[Us] = their_king | (Us == WHITE ? their_king >> 8 : their_king << 8);
    ei.king_attackers_count[Us] = popcount(their_king & ei.attacked_by[Us][PAWN]) / 2;
  } else {
    ei.king_zone[Us] = 0;
    ei.king_attackers_count[Us] = 0;
  }
}

template <Color Us, PieceType Kind>
Bitboard attacks_of(const Position& pos, Square s) {
  const Bitboard occ = pos.pieces();
  if constexpr (Kind == KNIGHT) return STEP_ATTACKS[make_piece(Us, KNIGHT)][s];
  // Bishops see through their own queens, rooks through own rooks and queens.
  if constexpr (Kind == BISHOP) return bishop_attacks(s, occ ^ pos.pieces(QUEEN, Us));
  if constexpr (Kind == ROOK) return rook_attacks(s, occ ^ pos.pieces(ROOK, QUEEN, Us));
  return queen_attacks(s, occ);
}

// A minor on a square no enemy pawn can ever attack; doubled and a half
// when a pawn defends it and no enemy minor can challenge it.
template <Color Us, PieceType Kind>
Score outpost_bonus(const Position& pos, const EvalScratch& ei, Square s) {
  constexpr Color Them = opposite(Us);
  if (PAWN_ATTACK_SPAN[Us][s] & pos.pieces(PAWN, Them)) return SCORE_ZERO;
  Value bonus = OUTPOST_TABLE[Kind][relative_square(Us, s)];
  if (bonus != 0 && (ei.attacked_by[Us][PAWN] & SQUARE_MASK[s])) {
    const Bitboard same_colour = (DARK_SQUARES & SQUARE_MASK[s]) ? DARK_SQUARES : ~DARK_SQUARES;
    if (!pos.pieces(KNIGHT, Them) && !(pos.pieces(BISHOP, Them) & same_colour))
      bonus = bonus * 2 + bonus / 2;
    else
      bonus = bonus + bonus / 2;
  }
  return pack_score(bonus, bonus);
}

// Chess960 only: a bishop in its corner walled in by its own pawn.
template <Color Us>
Score cornered_bishop_penalty(const Position& pos, Square s) {
  if (relative_square(Us, s) != SQ_A1 && relative_square(Us, s) != SQ_H1) return SCORE_ZERO;
  const int push = pawn_push(Us);
  const int d = push + (file_of(s) == FILE_A ? 1 : -1);
  const Piece pawn = make_piece(Us, PAWN);
  if (pos.piece_on(s + d) != pawn) return SCORE_ZERO;
  if (!pos.is_empty(s + d + push)) return 2 * CORNERED_BISHOP_PENALTY;
  if (pos.piece_on(s + 2 * d) == pawn) return CORNERED_BISHOP_PENALTY;
  return divide_score(CORNERED_BISHOP_PENALTY, 2);
}

// A rook with little mobility, on a closed file, shut in on the far side of its king.
template <Color Us>
Score trapped_rook_penalty(const Position& pos, const EvalScratch& ei, Square s, int mobility) {
  const Square k = pos.king_square(Us);
  const int kf = file_of(k);
  const int f = file_of(s);
  const int half_open = ei.pawns->half_open_files(Us);
  const bool king_side = kf >= FILE_E && f > kf && (half_open >> (kf + 1)) == 0;
  const bool queen_side = kf <= FILE_D && f < kf && (half_open & ((1 << kf) - 1)) == 0;
  if (!(king_side || queen_side)) return SCORE_ZERO;
  if (relative_rank(Us, k) != RANK_1 && rank_of(k) != rank_of(s)) return SCORE_ZERO;
  int amount = TRAPPED_ROOK_BASE - 16 * mobility;
  // Castling may still free it.
  if (pos.can_castle(5 << Us)) amount /= 2;
  return pack_score(-amount, 0);
}

template <Color Us>
Score rook_terms(const Position& pos, const EvalScratch& ei, Square s, int mobility) {
  constexpr Color Them = opposite(Us);
  Score score = SCORE_ZERO;
  if (relative_rank(Us, s) == RANK_7 && relative_rank(Us, pos.king_square(Them)) == RANK_8)
    score += ROOK_ON_SEVENTH;
  const File f = file_of(s);
  if (ei.pawns->file_is_half_open(Us, f))
    return score + (ei.pawns->file_is_half_open(Them, f) ? ROOK_OPEN_FILE : ROOK_HALF_OPEN_FILE);
  if (mobility <= 6) score += trapped_rook_penalty<Us>(pos, ei, s, mobility);
  return score;
}

}  // namespace

void init_king_zones(const Position& pos, EvalScratch& ei) {
  init_king_zone<WHITE>(pos, ei);
  init_king_zone<BLACK>(pos, ei);
}

template <Color Us, PieceType Kind>
Score score_pieces_of_kind(const Position& pos, EvalScratch& ei, Score& mobility) {
  constexpr Color Them = opposite(Us);
  const Bitboard mobility_area = ~(pos.pieces(Us) | ei.attacked_by[Them][PAWN]);
  Score score = SCORE_ZERO;
  ei.attacked_by[Us][Kind] = 0;

  for (const Square* sq = pos.squares_of(Kind, Us); *sq != SQ_NONE; ++sq) {
    const Square s = *sq;
    const Bitboard b = attacks_of<Us, Kind>(pos, s);
    ei.attacked_by[Us][Kind] |= b;

    if (b & ei.king_zone[Us]) {
      ei.king_attackers_count[Us]++;
      ei.king_attackers_weight[Us] += ATTACKER_WEIGHT[Kind];
      ei.king_adjacent_attacks[Us] += popcount(b & ei.attacked_by[Them][KING]);
    }

    const int n = popcount(b & mobility_area);
    mobility += MOBILITY_TABLE[Kind][n];

    if (ei.attacked_by[Them][PAWN] & SQUARE_MASK[s]) score -= PAWN_THREAT_PENALTY[Kind];

    if constexpr (Kind == KNIGHT || Kind == BISHOP) score += outpost_bonus<Us, Kind>(pos, ei, s);
    if constexpr (Kind == BISHOP)
      if (pos.is_chess960()) score -= cornered_bishop_penalty<Us>(pos, s);
    if constexpr (Kind == ROOK) score += rook_terms<Us>(pos, ei, s, n);
    if constexpr (Kind == QUEEN)
      if (relative_rank(Us, s) == RANK_7 && relative_rank(Us, pos.king_square(Them)) == RANK_8)
        score += QUEEN_ON_SEVENTH;
  }
  return score;
}

template Score score_pieces_of_kind<WHITE, KNIGHT>(const Position&, EvalScratch&, Score&);
template Score score_pieces_of_kind<WHITE, BISHOP>(const Position&, EvalScratch&, Score&);
template Score score_pieces_of_kind<WHITE, ROOK>(const Position&, EvalScratch&, Score&);
template Score score_pieces_of_kind<WHITE, QUEEN>(const Position&, EvalScratch&, Score&);
template Score score_pieces_of_kind<BLACK, KNIGHT>(const Position&, EvalScratch&, Score&);
template Score score_pieces_of_kind<BLACK, BISHOP>(const Position&, EvalScratch&, Score&);
template Score score_pieces_of_kind<BLACK, ROOK>(const Position&, EvalScratch&, Score&);
template Score score_pieces_of_kind<BLACK, QUEEN>(const Position&, EvalScratch&, Score&);
