// Relations between a move and a threat, for the null-move threat rules of
// the main search.
#include "board/position.h"
#include "search/search.h"

namespace {

inline bool is_slider(Piece p) {
  const PieceType pt = kind_of(p);
  return pt == BISHOP || pt == ROOK || pt == QUEEN;
}

inline bool strictly_between(Square s, Square a, Square b) { return (SQUARES_BETWEEN[a][b] & SQUARE_MASK[s]) != 0; }

// Whether the quiet move m brings a defender to `target`: the moved piece
// itself, or a slider of the mover behind it that m uncovers.
bool defends(const Position& pos, Move m, Square target) {
  const Square from = move_from(m), to = move_to(m);
  const Piece p = pos.piece_on(from);
  const Color us = color_of(p);
  const Bitboard occ_before = pos.pieces();
  const Bitboard occ_after = (occ_before ^ SQUARE_MASK[from]) | SQUARE_MASK[to];

  if (attacks_from_piece(p, to, occ_after) & SQUARE_MASK[target]) return true;

  // The origin square is dropped because pos still shows the piece there, although m has left it.
  Bitboard rooks = pos.pieces(ROOK, QUEEN, us) & ~SQUARE_MASK[from];
  Bitboard bishops = pos.pieces(BISHOP, QUEEN, us) & ~SQUARE_MASK[from];
  if (kind_of(p) == ROOK || kind_of(p) == QUEEN) rooks |= SQUARE_MASK[to];
  if (kind_of(p) == BISHOP || kind_of(p) == QUEEN) bishops |= SQUARE_MASK[to];
  const Bitboard x = (rook_attacks(target, occ_after) & rooks) | (bishop_attacks(target, occ_after) & bishops);
  // Sliders that already reached the target before the move add nothing. With a rook on a1 and a
  // knight going a3 to b5, a8 saw down only to a3 before and sees a1 afterwards, so the rook
  // counts.
  return (x & ~queen_attacks(target, occ_before)) != 0;
}

}  // namespace

// Expects pos with m1 already played and m2 not yet.
bool moves_related(const Position& pos, Move m1, Move m2) {
  const Square f1 = move_from(m1), t1 = move_to(m1);
  const Square f2 = move_from(m2), t2 = move_to(m2);

  if (f2 == t1 || t2 == f1) return true;
  // m1 vacated a square on the slider's path.
  if (is_slider(pos.piece_on(f2)) && strictly_between(f1, f2, t2)) return true;

  const Piece mover = pos.piece_on(t1);
  // Castling is encoded as king takes rook, so t1 can be empty once it is played.
  if (mover == PIECE_NONE) return false;
  if (attacks_from_piece(mover, t1, pos.pieces()) & SQUARE_MASK[t2]) return true;

  // Last case: m2 leaves the line between m1's slider and this king, uncovering an attack on it.
  const Square ksq = pos.king_square(pos.side_to_move());
  return is_slider(mover) && strictly_between(f2, t1, ksq) &&
         (attacks_from_piece(mover, t1, pos.pieces() ^ SQUARE_MASK[f2]) & SQUARE_MASK[ksq]);
}

// Expects pos before either move is played.
bool answers_threat(const Position& pos, Move m, Move threat) {
  const Square from = move_from(m), to = move_to(m);
  const Square tfrom = move_from(threat), tto = move_to(threat);

  if (from == tto) return true;

  const Piece attacker = pos.piece_on(tfrom);
  // Castling's destination holds its own rook, which would otherwise pass for a capture.
  const bool threat_captures = !is_castling(threat) && (is_en_passant(threat) || !pos.is_empty(tto));
  // Defending does not deter a cheaper attacker, such as a pawn taking a queen; a king cannot
  // capture a defended piece.
  if (threat_captures &&
      (PIECE_VALUE_MG[kind_of(attacker)] >= PIECE_VALUE_MG[kind_of(pos.piece_on(tto))] || kind_of(attacker) == KING) &&
      defends(pos, m, tto))
    return true;

  // Blocking the slider's path counts only if the exchange on that square loses nothing.
  return is_slider(attacker) && strictly_between(to, tfrom, tto) && pos.see_quick(m) >= 0;
}
