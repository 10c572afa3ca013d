// Static exchange evaluation: the material balance of the capture sequence on
// one square when both sides always recapture with their least valuable
// piece and may stop when continuing would lose.
#include <algorithm>

#include "board/position.h"

namespace {

// A king that captures into a defended square has made an illegal move; its
// side is charged ten queens so that the line is never chosen.
constexpr Value ILLEGAL_KING_CAPTURE = 10 * QUEEN_MG;

}  // namespace

Value Position::see(Move m) const {
  if (is_castling(m)) return 0;

  const Square from = move_from(m), to = move_to(m);
  Bitboard occ = occupied ^ SQUARE_MASK[from];
  Value first_victim = PIECE_VALUE_MG[board[to]];
  if (is_en_passant(m)) {
    occ ^= SQUARE_MASK[to - pawn_push(side)];
    first_victim = PAWN_MG;
  }

  Bitboard attackers = attackers_to(to, occ);
  Color stm = opposite(side);
  Bitboard stm_attackers = attackers & pieces(stm);
  if (!stm_attackers) return first_victim;

  // swap[n] is the balance for the side that made capture n if play stops there.
  Value swap[40];
  int n = 1;
  swap[0] = first_victim;
  PieceType on_to = kind_of(board[from]);
  do {
    PieceType pt = PAWN;
    while (!(stm_attackers & pieces(pt))) ++pt;
    const Bitboard b = stm_attackers & pieces(pt);
    occ ^= b & (~b + 1);
    // Sliders behind the capturer join in; pieces already used drop out.
    attackers |= (rook_attacks(to, occ) & pieces(ROOK, QUEEN)) | (bishop_attacks(to, occ) & pieces(BISHOP, QUEEN));
    attackers &= occ;

    swap[n] = PIECE_VALUE_MG[on_to] - swap[n - 1];
    ++n;
    on_to = pt;
    stm = opposite(stm);
    stm_attackers = attackers & pieces(stm);
    if (pt == KING && stm_attackers) {
      swap[n++] = ILLEGAL_KING_CAPTURE;
      break;
    }
  } while (stm_attackers);

  // Each side stops the sequence where continuing would lose.
  while (--n) swap[n - 1] = std::min(-swap[n], swap[n - 1]);
  return swap[0];
}

Value Position::see_quick(Move m) const {
  if (PIECE_VALUE_MG[board[move_to(m)]] >= PIECE_VALUE_MG[board[move_from(m)]]) return 1;
  return see(m);
}
