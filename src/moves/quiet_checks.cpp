// Quiet moves that give check, and knight promotions that give check: the
// quiescence search's extra moves near the horizon.
#include "moves/movegen_internal.h"

namespace movegen_detail {

namespace {

// A piece standing between the enemy king and one of our sliders checks with
// every move off the line; a king cannot uncover along a line it shares with
// the enemy king, so those squares are dropped for it.
ScoredMove* discovered_checks(const Position& pos, const CheckContext& ci, ScoredMove* list) {
  const Bitboard empty = ~pos.pieces();
  for (Bitboard b = ci.discoverers; b;) {
    const Square from = pop_lsb(b);
    const Piece p = pos.piece_on(from);
    const PieceType pt = kind_of(p);
    if (pt == PAWN) continue;
    Bitboard targets = attacks_from_piece(p, from, pos.pieces()) & empty;
    if (pt == KING) targets &= ~EMPTY_BOARD_ATTACKS[QUEEN][ci.king_square];
    list = write_from(from, targets, list);
  }
  return list;
}

// Direct checks by pieces that are not discovered-check candidates; a slider
// whose empty-board lines miss every checking square is skipped at once.
template <PieceType Pt>
ScoredMove* direct_checks(const Position& pos, const CheckContext& ci, ScoredMove* list) {
  const Color us = pos.side_to_move();
  const Bitboard target = ci.checking_squares[Pt] & ~pos.pieces();
  const Square* squares = pos.squares_of(Pt, us);
  for (int i = 0, n = pos.count(Pt, us); i < n; ++i) {
    const Square from = squares[i];
    if (ci.discoverers & SQUARE_MASK[from]) continue;
    if constexpr (Pt != KNIGHT)
      if (!(EMPTY_BOARD_ATTACKS[Pt][from] & target)) continue;
    list = write_from(from, piece_attacks<Pt>(us, from, pos.pieces()) & target, list);
  }
  return list;
}

// Pushes that check directly, or uncover a check: a candidate pawn pushing
// along the enemy king's file keeps the line closed.
template <Color Us>
ScoredMove* pawn_checks(const Position& pos, const CheckContext& ci, ScoredMove* list) {
  const Bitboard empty = ~pos.pieces();
  const Bitboard pawns = pos.pieces(PAWN, Us) & ~relative_rank_bb<Us>(RANK_7);
  const Bitboard candidates = pawns & ci.discoverers;
  const Bitboard off_file = ~FILE_MASK[file_of(ci.king_square)];

  const Bitboard single = shift_up_for<Us>(pawns) & empty;
  const Bitboard dbl = shift_up_for<Us>(single & relative_rank_bb<Us>(RANK_3)) & empty;
  const Bitboard single_dc = shift_up_for<Us>(candidates) & empty;
  const Bitboard dbl_dc = shift_up_for<Us>(single_dc & relative_rank_bb<Us>(RANK_3)) & empty;

  const Bitboard checks = ci.checking_squares[PAWN];
  list = write_shifted(single & (checks | (single_dc & off_file)), UP<Us>, list);
  return write_shifted(dbl & (checks | (dbl_dc & off_file)), 2 * UP<Us>, list);
}

}  // namespace

template <Color Us>
ScoredMove* generate_checks(const Position& pos, ScoredMove* list) {
  constexpr Color Them = Us == WHITE ? BLACK : WHITE;
  const CheckContext ci(pos);
  list = discovered_checks(pos, ci, list);
  list = pawn_checks<Us>(pos, ci, list);

  const Bitboard knight_checks = STEP_ATTACKS[W_KNIGHT][ci.king_square];
  list = pawn_promotions<Us, PROMOTE_KNIGHT>(pos, pos.pieces(Them) & knight_checks, knight_checks, list);

  list = direct_checks<KNIGHT>(pos, ci, list);
  list = direct_checks<BISHOP>(pos, ci, list);
  list = direct_checks<ROOK>(pos, ci, list);
  list = direct_checks<QUEEN>(pos, ci, list);

  // Castling checks only through the rook; gives_check decides.
  ScoredMove castles[2];
  ScoredMove* end = castling_moves<Us>(pos, castles);
  for (ScoredMove* c = castles; c != end; ++c)
    if (pos.gives_check(c->move, ci)) *list++ = *c;
  return list;
}

template ScoredMove* generate_checks<WHITE>(const Position&, ScoredMove*);
template ScoredMove* generate_checks<BLACK>(const Position&, ScoredMove*);

}  // namespace movegen_detail
