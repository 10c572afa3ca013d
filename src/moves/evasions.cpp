// Moves that may answer a check. King steps avoid the squares on a checking
// slider's line behind the king, which legal_given_pins cannot see because
// the king still blocks that line; pins are left to the caller.
#include "moves/movegen_internal.h"

namespace movegen_detail {

namespace {

// The squares a checker keeps the king from: a queen next to the king covers
// its diagonal lines together with the squares it really reaches along ranks
// and files when it touches diagonally, and all its lines when it touches
// along a rank or file.
Bitboard forbidden_by(const Position& pos, Square checker, Square king) {
  switch (kind_of(pos.piece_on(checker))) {
    case ROOK: return EMPTY_BOARD_ATTACKS[ROOK][checker];
    case BISHOP: return EMPTY_BOARD_ATTACKS[BISHOP][checker];
    case QUEEN:
      if (king_distance(checker, king) != 1) return EMPTY_BOARD_ATTACKS[QUEEN][checker];
      if (file_of(checker) != file_of(king) && rank_of(checker) != rank_of(king))
        return EMPTY_BOARD_ATTACKS[BISHOP][checker] | rook_attacks(checker, pos.pieces());
      return EMPTY_BOARD_ATTACKS[QUEEN][checker];
    default: return 0;
  }
}

}  // namespace

template <Color Us>
ScoredMove* generate_evasions(const Position& pos, ScoredMove* list) {
  const Square king = pos.king_square(Us);
  const Bitboard checkers = pos.checkers();

  Bitboard forbidden = 0;
  for (Bitboard b = checkers; b;) forbidden |= forbidden_by(pos, pop_lsb(b), king);

  // King steps first, then, under a single check, captures of the checker and
  // blocks by the other pieces.
  list = write_from(king, STEP_ATTACKS[make_piece(Us, KING)][king] & ~pos.pieces(Us) & ~forbidden, list);
  if (more_than_one(checkers)) return list;

  const Square checker = lsb(checkers);
  const Bitboard target = checkers | SQUARES_BETWEEN[checker][king];
  const Bitboard empty_target = target & ~pos.pieces();
  list = pawn_pushes<Us>(pos, empty_target, list);
  list = pawn_promotions<Us, PROMOTE_ALL>(pos, checkers, empty_target, list);
  list = pawn_captures<Us>(pos, checkers, list);
  // Only the pawn that has just made the double push can be taken en passant.
  if (pos.ep_square() != SQ_NONE && checker == pos.ep_square() - UP<Us>) list = pawn_en_passant<Us>(pos, list);
  return knights_to_queens(pos, Us, target, list);
}

template ScoredMove* generate_evasions<WHITE>(const Position&, ScoredMove*);
template ScoredMove* generate_evasions<BLACK>(const Position&, ScoredMove*);

}  // namespace movegen_detail
