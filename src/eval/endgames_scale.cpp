// Scaling functions: positions where the side ahead in the endgame half
// cannot (or, in rook endings, can more surely) make its advantage count.
// Each returns SCALE_NO_OPINION when none of its rules applies.
#include <algorithm>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/endgame_view.h"
#include "eval/endgames.h"

namespace {

// KRPKR's winning rules raise the endgame half up to twice its size.
constexpr ScaleFactor WINNING_ROOK_SCALE = 128;
static_assert(WINNING_ROOK_SCALE <= SCALE_MAX);

// The relative rank (stronger side's view) of its most advanced pawn.
Rank most_advanced_rank(const Position& pos, Color c) {
  Rank best = RANK_1;
  for (const Square* s = pos.squares_of(PAWN, c); *s != SQ_NONE; ++s) best = std::max(best, relative_rank(c, *s));
  return best;
}

// A rook's pawn all on one file: with the defending king in front of the
// pawns near the queening corner the pawns cannot queen.
bool king_holds_rook_file(const Position& pos, Color strong, File f) {
  const Bitboard pawns = pos.pieces(PAWN, strong);
  const Square k = pos.king_square(opposite(strong));
  const Square corner = relative_square(strong, make_square(f, RANK_8));
  if (king_distance(k, corner) <= 1) return true;
  return file_of(k) == f && !(RANKS_AHEAD[strong][rank_of(k)] & pawns);
}

}  // namespace

// Bishop and rook's pawns: a draw when the bishop does not control the
// queening square and the defending king gets in front of the pawns.
template <>
ScaleFactor Endgame<KBPsK>::apply(const Position& pos) const {
  const Bitboard pawns = pos.pieces(PAWN, strong_side);
  const Square first_pawn = pos.squares_of(PAWN, strong_side)[0];
  const Square bishop = pos.squares_of(BISHOP, strong_side)[0];
  if (first_pawn == SQ_NONE || bishop == SQ_NONE) return SCALE_NO_OPINION;
  const File f = file_of(first_pawn);
  if ((f != FILE_A && f != FILE_H) || (pawns & ~FILE_MASK[f])) return SCALE_NO_OPINION;

  const Square queening = relative_square(strong_side, make_square(f, RANK_8));
  const Square k = pos.king_square(weak_side);
  if (opposite_colors(queening, bishop) && file_distance(k, queening) <= 1) {
    const Rank r = most_advanced_rank(pos, strong_side);
    if (king_distance(k, queening) <= 1 || relative_rank(strong_side, k) >= r) return SCALE_ZERO;
  }
  return SCALE_NO_OPINION;
}

// Queen against rook and pawns: the fortress with the rook on the third
// rank defended by a pawn next to the king holds.
template <>
ScaleFactor Endgame<KQKRPs>::apply(const Position& pos) const {
  const Square weak_king = pos.king_square(weak_side);
  const Square strong_king = pos.king_square(strong_side);
  const Square rook = pos.squares_of(ROOK, weak_side)[0];
  const Bitboard pawns = pos.pieces(PAWN, weak_side);
  if (rook == SQ_NONE) return SCALE_NO_OPINION;

  if (relative_rank(weak_side, weak_king) <= RANK_2 && relative_rank(weak_side, strong_king) >= RANK_4 &&
      relative_rank(weak_side, rook) == RANK_3 && (pawns & RANK_MASK[relative_rank(weak_side, RANK_2)]) &&
      (pawns & STEP_ATTACKS[W_KING][weak_king]) &&
      (STEP_ATTACKS[make_piece(strong_side, PAWN)][rook] & pawns))
    return SCALE_ZERO;
  return SCALE_NO_OPINION;
}

// Rook and pawn against rook: the known drawing set-ups (Philidor, the
// defending king in front of the pawn, the a7 pawn with the rook in front)
// and the winning ones (the seventh-rank pawn, the rook behind the pawn).
template <>
ScaleFactor Endgame<KRPKR>::apply(const Position& pos) const {
  const Square pawn_square = pos.squares_of(PAWN, strong_side)[0];
  const Square strong_rook = pos.squares_of(ROOK, strong_side)[0];
  const Square weak_rook = pos.squares_of(ROOK, weak_side)[0];
  if (pawn_square == SQ_NONE || strong_rook == SQ_NONE || weak_rook == SQ_NONE || !pawn_rank_plausible(pawn_square))
    return SCALE_NO_OPINION;

  const OrientedView view = oriented_mirrored(strong_side, pawn_square);
  const Square wk = view(pos.king_square(strong_side));
  const Square bk = view(pos.king_square(weak_side));
  const Square wr = view(strong_rook);
  const Square wp = view(pawn_square);
  const Square br = view(weak_rook);
  const File f = file_of(wp);
  const Rank r = rank_of(wp);
  const Square queening = make_square(f, RANK_8);
  const int tempo = view.side_to_move(pos) == WHITE ? 1 : 0;

  // 1. Defending king on the queening square, pawn not beyond the fifth rank.
  if (r <= RANK_5 && king_distance(bk, queening) <= 1 && wk <= SQ_H5) {
    if (rank_of(br) == RANK_6) return SCALE_ZERO;
    if (r <= RANK_3 && rank_of(wr) != RANK_6) return SCALE_ZERO;
  }
  // 2. Pawn on the sixth rank without its king's support.
  if (r == RANK_6 && king_distance(bk, queening) <= 1 && rank_of(wk) + tempo <= RANK_6) {
    if (rank_of(br) == RANK_1) return SCALE_ZERO;
    if (!tempo && file_distance(br, wp) >= 3) return SCALE_ZERO;
  }
  // 3. Defending king on the queening square, rook checking from behind.
  if (r >= RANK_6 && bk == queening && rank_of(br) == RANK_1 && (!tempo || king_distance(wk, wp) >= 2))
    return SCALE_ZERO;
  // 4. Pawn on a7, own rook in front of it, defending rook behind on the a-file.
  if (wp == SQ_A7 && wr == SQ_A8 && (bk == SQ_H7 || bk == SQ_G7) && file_of(br) == FILE_A &&
      (rank_of(br) <= RANK_3 || file_of(wk) >= FILE_D || rank_of(wk) <= RANK_5))
    return SCALE_ZERO;
  // 5. Defending king blocks the pawn and the attacking king is far away.
  if (r <= RANK_5 && bk == wp + 8 && king_distance(wk, wp) - tempo >= 2 && king_distance(wk, br) - tempo >= 2)
    return SCALE_ZERO;
  // 6. Pawn on the seventh, rook behind it, king close: nearly won.
  if (r == RANK_7 && f != FILE_A && file_of(wr) == f && wr != queening) {
    const int d = king_distance(wk, queening);
    if (d < king_distance(bk, queening) - 2 + tempo && d < king_distance(bk, wr) + tempo)
      return WINNING_ROOK_SCALE - 2 * d;
  }
  // 7. Rook behind the pawn and the attacking king ahead of the defending one.
  if (f != FILE_A && file_of(wr) == f && wr < wp) {
    const Square front = wp + 8;
    const int wk_q = king_distance(wk, queening), wk_front = king_distance(wk, front);
    const int bk_wr = king_distance(bk, wr) + tempo;
    if (wk_q < king_distance(bk, queening) - 2 + tempo && wk_front < king_distance(bk, front) - 2 + tempo &&
        (bk_wr >= 3 || (wk_q < bk_wr && wk_front < bk_wr)))
      return WINNING_ROOK_SCALE - 8 * king_distance(wp, queening) - 2 * wk_q;
  }
  // 8. Defending king in front of a pawn that is not far advanced.
  if (r <= RANK_4 && bk > wp) {
    if (file_of(bk) == f) return 10;
    if (file_distance(bk, wp) == 1 && king_distance(wk, bk) > 2) return 24 - 2 * king_distance(wk, bk);
  }
  return SCALE_NO_OPINION;
}

// Rook and two pawns against rook and pawn: with no passed pawn and the
// defending king in front of both pawns, the extra pawn is worth little.
template <>
ScaleFactor Endgame<KRPPKRP>::apply(const Position& pos) const {
  const Square p1 = pos.squares_of(PAWN, strong_side)[0];
  const Square p2 = pos.squares_of(PAWN, strong_side)[1];
  if (p1 == SQ_NONE || p2 == SQ_NONE) return SCALE_NO_OPINION;
  const Bitboard weak_pawns = pos.pieces(PAWN, weak_side);
  if (!(PASSER_SPAN[strong_side][p1] & weak_pawns) || !(PASSER_SPAN[strong_side][p2] & weak_pawns))
    return SCALE_NO_OPINION;

  const Rank r = std::max(relative_rank(strong_side, p1), relative_rank(strong_side, p2));
  const Square k = pos.king_square(weak_side);
  if (file_distance(k, p1) <= 1 && file_distance(k, p2) <= 1 && relative_rank(strong_side, k) > r) {
    switch (r) {
      case RANK_2:
      case RANK_3: return 10;
      case RANK_4: return 15;
      case RANK_5: return 20;
      case RANK_6: return 40;
      default: break;
    }
  }
  return SCALE_NO_OPINION;
}

// Pawns on one rook's file against a bare king: a draw when the king
// reaches the corner or stands in front of every pawn.
template <>
ScaleFactor Endgame<KPsK>::apply(const Position& pos) const {
  const Bitboard pawns = pos.pieces(PAWN, strong_side);
  if (!pawns) return SCALE_NO_OPINION;
  if (!(pawns & ~FILE_A_BB)) return king_holds_rook_file(pos, strong_side, FILE_A) ? SCALE_ZERO : SCALE_NO_OPINION;
  if (!(pawns & ~FILE_H_BB)) return king_holds_rook_file(pos, strong_side, FILE_H) ? SCALE_ZERO : SCALE_NO_OPINION;
  return SCALE_NO_OPINION;
}

// Bishop and pawn against bishop: a draw with the king blockading on the
// right colour, or with opposite bishops unless the pawn is far advanced
// and its path cannot be covered.
template <>
ScaleFactor Endgame<KBPKB>::apply(const Position& pos) const {
  const Square p = pos.squares_of(PAWN, strong_side)[0];
  const Square sb = pos.squares_of(BISHOP, strong_side)[0];
  const Square wb = pos.squares_of(BISHOP, weak_side)[0];
  if (p == SQ_NONE || sb == SQ_NONE || wb == SQ_NONE) return SCALE_NO_OPINION;
  const Square k = pos.king_square(weak_side);

  if (file_of(k) == file_of(p) && relative_rank(strong_side, k) > relative_rank(strong_side, p) &&
      (opposite_colors(k, sb) || relative_rank(strong_side, k) <= RANK_6))
    return SCALE_ZERO;

  if (opposite_colors(sb, wb)) {
    if (relative_rank(strong_side, p) <= RANK_5) return SCALE_ZERO;
    const Bitboard path = FILE_AHEAD[strong_side][p];
    if (path & SQUARE_MASK[k]) return SCALE_ZERO;
    if ((bishop_attacks(wb, pos.pieces()) & path) && king_distance(wb, p) >= 3) return SCALE_ZERO;
  }
  return SCALE_NO_OPINION;
}

// Bishop and two pawns against opposite bishop: the defending king and
// bishop blockade the pawns on the squares the attacking bishop cannot reach.
template <>
ScaleFactor Endgame<KBPPKB>::apply(const Position& pos) const {
  const Square sb = pos.squares_of(BISHOP, strong_side)[0];
  const Square wb = pos.squares_of(BISHOP, weak_side)[0];
  const Square p1 = pos.squares_of(PAWN, strong_side)[0];
  const Square p2 = pos.squares_of(PAWN, strong_side)[1];
  if (sb == SQ_NONE || wb == SQ_NONE || p1 == SQ_NONE || p2 == SQ_NONE || !opposite_colors(sb, wb))
    return SCALE_NO_OPINION;
  if (!pawn_rank_plausible(p1) || !pawn_rank_plausible(p2)) return SCALE_NO_OPINION;

  const Square k = pos.king_square(weak_side);
  const int push = pawn_push(strong_side);
  Square block1, block2;
  if (relative_rank(strong_side, p2) < relative_rank(strong_side, p1)) {
    block1 = p1 + push;
    block2 = make_square(file_of(p2), rank_of(p1));
  } else {
    block1 = p2 + push;
    block2 = make_square(file_of(p1), rank_of(p2));
  }
  const Bitboard weak_bishops = pos.pieces(BISHOP, weak_side);
  const bool king_on_safe_colour = opposite_colors(k, sb);

  switch (file_distance(p1, p2)) {
    case 0:
      if (file_of(k) == file_of(block1) && relative_rank(strong_side, k) >= relative_rank(strong_side, block1) &&
          king_on_safe_colour)
        return SCALE_ZERO;
      break;
    case 1:
      if (k == block1 && king_on_safe_colour &&
          (wb == block2 || (bishop_attacks(block2, pos.pieces()) & weak_bishops) || rank_distance(p1, p2) >= 2))
        return SCALE_ZERO;
      if (k == block2 && king_on_safe_colour &&
          (wb == block1 || (bishop_attacks(block1, pos.pieces()) & weak_bishops)))
        return SCALE_ZERO;
      break;
    default: break;
  }
  return SCALE_NO_OPINION;
}

// Bishop and pawn against knight: a king blockading in front of the pawn
// on the right colour, or not too far up, holds.
template <>
ScaleFactor Endgame<KBPKN>::apply(const Position& pos) const {
  const Square p = pos.squares_of(PAWN, strong_side)[0];
  const Square sb = pos.squares_of(BISHOP, strong_side)[0];
  if (p == SQ_NONE || sb == SQ_NONE) return SCALE_NO_OPINION;
  const Square k = pos.king_square(weak_side);
  if (file_of(k) == file_of(p) && relative_rank(strong_side, k) > relative_rank(strong_side, p) &&
      (opposite_colors(k, sb) || relative_rank(strong_side, k) <= RANK_6))
    return SCALE_ZERO;
  return SCALE_NO_OPINION;
}

// Knight and rook's pawn on the seventh: the king in the corner draws.
template <>
ScaleFactor Endgame<KNPK>::apply(const Position& pos) const {
  const Square p = pos.squares_of(PAWN, strong_side)[0];
  const Square k = pos.king_square(weak_side);
  if (p == relative_square(strong_side, SQ_A7) && king_distance(k, relative_square(strong_side, SQ_A8)) <= 1)
    return SCALE_ZERO;
  if (p == relative_square(strong_side, SQ_H7) && king_distance(k, relative_square(strong_side, SQ_H8)) <= 1)
    return SCALE_ZERO;
  return SCALE_NO_OPINION;
}

// One pawn each: if the stronger side's pawn would not win even without the
// other pawn on the board, call it a draw. Far advanced pawns off the rook's
// file are left to the general evaluation, since the other pawn may matter.
template <>
ScaleFactor Endgame<KPKP>::apply(const Position& pos) const {
  const std::optional<KpkVerdict> kpk = kpk_verdict(pos, strong_side);
  if (!kpk || (rank_of(kpk->pawn) >= RANK_5 && file_of(kpk->pawn) != FILE_A)) return SCALE_NO_OPINION;
  return kpk->wins ? SCALE_NO_OPINION : SCALE_ZERO;
}
