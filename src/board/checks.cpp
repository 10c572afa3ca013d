// Attacks, pins, checks and legality tests. Everything here reads the
// position only; CheckContext gathers what gives_check and make_move need so
// that a node computes it once for all its moves.
#include "board/position.h"

namespace {

// Pieces of colour `blockers_of` that stand alone between the king on ksq and
// a slider of colour `sliders_of` aligned with it.
Bitboard lone_blockers(const Position& pos, Square ksq, Color sliders_of, Color blockers_of) {
  Bitboard sliders = ((pos.pieces(ROOK, QUEEN) & EMPTY_BOARD_ATTACKS[ROOK][ksq]) |
                      (pos.pieces(BISHOP, QUEEN) & EMPTY_BOARD_ATTACKS[BISHOP][ksq])) &
                     pos.pieces(sliders_of);
  Bitboard result = 0;
  while (sliders) {
    const Bitboard between = SQUARES_BETWEEN[ksq][pop_lsb(sliders)] & pos.pieces();
    if (between && !more_than_one(between) && (between & pos.pieces(blockers_of))) result |= between;
  }
  return result;
}

}  // namespace

CheckContext::CheckContext(const Position& pos) {
  const Color them = opposite(pos.side_to_move());
  king_square = pos.king_square(them);
  discoverers = pos.discovering_pieces();
  pinned = pos.pinned_pieces();
  checking_squares[PIECE_TYPE_NONE] = 0;
  checking_squares[PAWN] = STEP_ATTACKS[make_piece(them, PAWN)][king_square];
  checking_squares[KNIGHT] = STEP_ATTACKS[W_KNIGHT][king_square];
  checking_squares[BISHOP] = bishop_attacks(king_square, pos.pieces());
  checking_squares[ROOK] = rook_attacks(king_square, pos.pieces());
  checking_squares[QUEEN] = checking_squares[BISHOP] | checking_squares[ROOK];
  checking_squares[KING] = 0;
  checking_squares[7] = 0;
}

Bitboard Position::pinned_pieces() const {
  return lone_blockers(*this, king_square(side), opposite(side), side);
}

Bitboard Position::discovering_pieces() const {
  return lone_blockers(*this, king_square(opposite(side)), side, side);
}

bool Position::gives_check(Move m, const CheckContext& ci) const {
  const Square from = move_from(m), to = move_to(m);
  const PieceType pt = kind_of(board[from]);

  // Direct check.
  if (ci.checking_squares[pt] & SQUARE_MASK[to]) return true;

  // Discovered check: only a pawn or king can stay on the line it uncovers.
  if ((ci.discoverers & SQUARE_MASK[from]) &&
      ((pt != PAWN && pt != KING) || !aligned(from, to, ci.king_square)))
    return true;

  switch (move_special(m)) {
    case 0: return false;
    case 1: {  // promotion
      const Piece promoted = make_piece(side, promotion_kind(m));
      return (attacks_from_piece(promoted, to, occupied ^ SQUARE_MASK[from]) & SQUARE_MASK[ci.king_square]) != 0;
    }
    case 2: {  // en passant: the capture may open a line through two squares
      const Square captured = make_square(file_of(to), rank_of(from));
      const Bitboard occ = (occupied ^ SQUARE_MASK[from] ^ SQUARE_MASK[captured]) | SQUARE_MASK[to];
      return slider_sees(ci.king_square, occ, side);
    }
    default: {  // castling: only the rook on its final square can check
      const bool king_side = to > from;
      const Square king_to = relative_square(side, king_side ? SQ_G1 : SQ_C1);
      const Square rook_to = relative_square(side, king_side ? SQ_F1 : SQ_D1);
      const Bitboard occ = (occupied ^ SQUARE_MASK[from] ^ SQUARE_MASK[to]) | SQUARE_MASK[king_to] | SQUARE_MASK[rook_to];
      return (rook_attacks(rook_to, occ) & SQUARE_MASK[ci.king_square]) != 0;
    }
  }
}

bool Position::is_plausible_ordinary_move(Move m) const {
  const Color us = side, them = opposite(side);
  const Square from = move_from(m), to = move_to(m);

  if (move_special(m) != 0) return false;
  if (m & 0x3000) return false;  // promotion kind without the promotion flag

  const Piece pc = board[from];
  if (pc == PIECE_NONE || color_of(pc) != us) return false;
  if (board[to] != PIECE_NONE && color_of(board[to]) == us) return false;

  if (kind_of(pc) == PAWN) {
    if (relative_rank(us, to) == RANK_8 || relative_rank(us, to) == RANK_1) return false;
    const int step = int(to) - int(from), up = pawn_push(us);
    const bool capture = (step == up + 1 || step == up - 1) && file_distance(from, to) == 1 &&
                         board[to] != PIECE_NONE;  // not own, checked above
    const bool push = step == up && board[to] == PIECE_NONE;
    const bool double_push = step == 2 * up && relative_rank(us, from) == RANK_2 &&
                             board[from + up] == PIECE_NONE && board[to] == PIECE_NONE;
    if (!capture && !push && !double_push) return false;
  } else if (!(attacks_from_piece(pc, from, occupied) & SQUARE_MASK[to])) {
    return false;
  }

  // In check: the move must answer it (pins are left to legal_given_pins).
  if (const Bitboard checkers_bb = st->checkers) {
    if (kind_of(pc) == KING) return !attacked_by(to, them, occupied ^ SQUARE_MASK[from]);
    if (more_than_one(checkers_bb)) return false;
    const Square checker = lsb(checkers_bb);
    return ((SQUARES_BETWEEN[checker][king_square(us)] | checkers_bb) & SQUARE_MASK[to]) != 0;
  }
  return true;
}
