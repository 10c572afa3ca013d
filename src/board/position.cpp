// Position bookkeeping outside the hot path: clearing, copying, castling
// rights, the colour flip, the from-scratch values and the invariant check.
#include "board/position.h"

#include <algorithm>
#include <cstring>

void Position::clear() {
  std::fill(std::begin(board), std::end(board), PIECE_NONE);
  std::fill(std::begin(pieces_by_kind), std::end(pieces_by_kind), Bitboard(0));
  pieces_by_color[WHITE] = pieces_by_color[BLACK] = 0;
  occupied = 0;
  std::fill(std::begin(piece_count), std::end(piece_count), 0);
  for (auto& list : piece_list) std::fill(std::begin(list), std::end(list), SQ_NONE);
  std::fill(std::begin(index), std::end(index), 0);
  std::fill(std::begin(castling_mask), std::end(castling_mask), int(CASTLING_ALL));
  start_state = PositionState{};
  start_state.ep_square = SQ_NONE;
  st = &start_state;
  side = WHITE;
  nodes = 0;
}

void Position::copy_fields(const Position& source) {
  std::copy(std::begin(source.board), std::end(source.board), board);
  std::copy(std::begin(source.pieces_by_kind), std::end(source.pieces_by_kind), pieces_by_kind);
  pieces_by_color[WHITE] = source.pieces_by_color[WHITE];
  pieces_by_color[BLACK] = source.pieces_by_color[BLACK];
  occupied = source.occupied;
  std::copy(std::begin(source.piece_count), std::end(source.piece_count), piece_count);
  std::memcpy(piece_list, source.piece_list, sizeof(piece_list));
  std::copy(std::begin(source.index), std::end(source.index), index);
  std::copy(std::begin(source.castling_mask), std::end(source.castling_mask), castling_mask);
  std::copy(std::begin(source.castling_rook), std::end(source.castling_rook), castling_rook);
  nodes = source.nodes;
  setup_ply = source.setup_ply;
  side = source.side;
  owner_thread = source.owner_thread;
  chess960 = source.chess960;
}

void Position::copy_for_thread(const Position& source, int id) {
  if (&source == this) {
    start_state = *st;
  } else {
    copy_fields(source);
    start_state = *source.st;  // keeps the previous link: the history stays reachable
  }
  st = &start_state;
  nodes = 0;
  owner_thread = id;
}

void Position::add_castling_right(Color c, Square rook_square) {
  const Square ksq = king_square(c);
  const int right = rook_square < ksq ? (WHITE_QUEENSIDE << c) : (WHITE_KINGSIDE << c);
  st->castling_rights |= right;
  castling_mask[ksq] ^= right;
  castling_mask[rook_square] ^= right;
  castling_rook[right] = rook_square;
}

void Position::flip() {
  Position old;
  old.copy_for_thread(*this, owner_thread);
  clear();

  for (Square s = SQ_A1; s <= SQ_H8; ++s)
    if (old.board[s] != PIECE_NONE)
      put_piece(make_piece(opposite(color_of(old.board[s])), kind_of(old.board[s])), Square(s ^ 56));
  side = opposite(old.side);

  for (int right : {WHITE_KINGSIDE, WHITE_QUEENSIDE, BLACK_KINGSIDE, BLACK_QUEENSIDE})
    if (old.can_castle(right)) {
      const Color owner = (right & (BLACK_KINGSIDE | BLACK_QUEENSIDE)) ? BLACK : WHITE;
      add_castling_right(opposite(owner), Square(old.castling_rook[right] ^ 56));
    }
  if (old.ep_square() != SQ_NONE) st->ep_square = Square(old.ep_square() ^ 56);

  set_state_from_scratch();
}

// ---------------------------------------------------------------- from-scratch values

Key Position::key_from_scratch() const {
  Key k = ZOBRIST_CASTLE[st->castling_rights];
  for (Bitboard b = occupied; b;) {
    const Square s = pop_lsb(b);
    k ^= ZOBRIST_PSQ[board[s]][s];
  }
  if (st->ep_square != SQ_NONE) k ^= ZOBRIST_EP[st->ep_square];
  if (side == BLACK) k ^= ZOBRIST_SIDE;
  return k;
}

Key Position::pawn_key_from_scratch() const {
  Key k = 0;
  for (Bitboard b = pieces(PAWN); b;) {
    const Square s = pop_lsb(b);
    k ^= ZOBRIST_PSQ[board[s]][s];
  }
  return k;
}

Key Position::material_key_from_scratch() const {
  Key k = 0;
  for (Color c : {WHITE, BLACK})
    for (PieceType pt = PAWN; pt <= QUEEN; ++pt) {
      const Piece p = make_piece(c, pt);
      for (int i = 0; i < piece_count[p]; ++i) k ^= ZOBRIST_PSQ[p][i];
    }
  return k;
}

Score Position::psq_from_scratch() const {
  Score score = 0;
  for (Bitboard b = occupied; b;) {
    const Square s = pop_lsb(b);
    score += PIECE_SQUARE_TABLE[board[s]][s];
  }
  const Score half_tempo = divide_score(TEMPO_BONUS, 2);
  return side == WHITE ? score + half_tempo : score - half_tempo;
}

int Position::material_from_scratch(Color c) const {
  int value = 0;
  for (PieceType pt = KNIGHT; pt <= QUEEN; ++pt) value += count(pt, c) * PIECE_VALUE_MG[pt];
  return value;
}

// Everything in the state that set-up and flip derive from the placement.
void Position::set_state_from_scratch() {
  st->key = key_from_scratch();
  st->pawn_key = pawn_key_from_scratch();
  st->material_key = material_key_from_scratch();
  st->psq_score = psq_from_scratch();
  st->non_pawn_material[WHITE] = material_from_scratch(WHITE);
  st->non_pawn_material[BLACK] = material_from_scratch(BLACK);
  st->checkers = attackers_to(king_square(side)) & pieces(opposite(side));
}

// ---------------------------------------------------------------- invariants

bool Position::is_ok() const {
  // Placement: mailbox, bitboards and lists agree. It runs at every move
  // made and unmade in the checked builds, so it walks the pieces rather
  // than every square and every slot of every list.
  Bitboard by_kind = 0;
  for (PieceType pt = PAWN; pt <= KING; ++pt) {
    if (pieces_by_kind[pt] & by_kind) return false;
    by_kind |= pieces_by_kind[pt];
  }
  if (by_kind != occupied || (pieces_by_color[WHITE] & pieces_by_color[BLACK]) ||
      (pieces_by_color[WHITE] | pieces_by_color[BLACK]) != occupied)
    return false;
  // Each listed square holds its piece, in the mailbox, the piece's
  // bitboard and the index; as many squares as the bitboard has, so the
  // lists cover every occupied square. The slot after a list is the one a
  // removal empties (the later ones only a clear writes): it must be free.
  for (Color c : {WHITE, BLACK})
    for (PieceType pt = PAWN; pt <= KING; ++pt) {
      const Piece p = make_piece(c, pt);
      const Bitboard own = pieces_by_kind[pt] & pieces_by_color[c];
      const int n = piece_count[p];
      if (n < 0 || n > 16 || n != popcount(own)) return false;
      const Square* const list = piece_list[p];
      for (int i = 0; i < n; ++i) {
        const Square s = list[i];
        if (s < SQ_A1 || s > SQ_H8 || board[s] != p || index[s] != i || !(own & SQUARE_MASK[s])) return false;
      }
      if (n < 16 && list[n] != SQ_NONE) return false;
    }
  for (Bitboard empty = ~occupied; empty;)
    if (board[pop_lsb(empty)] != PIECE_NONE) return false;
  if (piece_count[W_KING] != 1 || piece_count[B_KING] != 1) return false;

  // State: incremental values equal their from-scratch values.
  if (st->key != key_from_scratch() || st->pawn_key != pawn_key_from_scratch() ||
      st->material_key != material_key_from_scratch() || st->psq_score != psq_from_scratch() ||
      st->non_pawn_material[WHITE] != material_from_scratch(WHITE) ||
      st->non_pawn_material[BLACK] != material_from_scratch(BLACK))
    return false;
  if (st->checkers != (attackers_to(king_square(side)) & pieces(opposite(side)))) return false;
  // The side that just moved cannot be in check.
  if (attackers_to(king_square(opposite(side))) & pieces(side)) return false;

  // Castling: every right has its king and rook in place and masks that remove it.
  for (int right : {WHITE_KINGSIDE, BLACK_KINGSIDE, WHITE_QUEENSIDE, BLACK_QUEENSIDE}) {
    if (!can_castle(right)) continue;
    const Color c = (right & (BLACK_KINGSIDE | BLACK_QUEENSIDE)) ? BLACK : WHITE;
    const Square rsq = castling_rook[right];
    if (board[rsq] != make_piece(c, ROOK) || (castling_mask[rsq] & right) ||
        (castling_mask[king_square(c)] & right))
      return false;
  }
  return true;
}
