// Making and unmaking moves, and the null move. Everything is updated
// incrementally: bitboards, mailbox, piece lists, the three keys, non-pawn
// material, the piece-square score and the checkers. The pieces a move
// changed are recorded in the new state, for evaluations that keep sums over
// the pieces and bring them up to date only when they need a value. The
// piece-list order after a capture (swap with last) and a restore (append)
// is what move generation iterates over, so node counts depend on it.
#include <cassert>
#include <cstddef>
#include <cstring>

#include "board/position.h"

namespace {

// Each side's move shifts the score by a full tempo so that the side to move
// always holds half of it.
inline Score tempo_after_move_of(Color us) { return us == WHITE ? -TEMPO_BONUS : TEMPO_BONUS; }

// Bytes of the state prefix (pawn_key .. ep_square) that a new state inherits.
constexpr std::size_t STATE_PREFIX_BYTES = offsetof(PositionState, key);

}  // namespace

void Position::make_move(Move m, PositionState& new_state, const CheckContext& ci, bool gives_check_flag) {
  ++nodes;
  std::memcpy(&new_state, st, STATE_PREFIX_BYTES);
  // The counters are read from the old state: read back from the fresh copy,
  // they would straddle two of the copy's stores and stall the load.
  new_state.halfmove_clock = st->halfmove_clock + 1;
  new_state.plies_since_null = st->plies_since_null + 1;
  new_state.previous = st;
  new_state.ply = st->ply + 1;
  Key k = st->key ^ ZOBRIST_SIDE;
  st = &new_state;

  if (is_castling(m)) {
    make_castling_move(m, k);
    return;
  }

  const Color us = side, them = opposite(side);
  const Square from = move_from(m), to = move_to(m);
  const Piece pc = board[from];
  const PieceType pt = kind_of(pc);
  Square capture_square = to;
  PieceType captured = kind_of(board[to]);  // the empty code 16 gives PIECE_TYPE_NONE
  if (is_en_passant(m)) {
    capture_square = to - pawn_push(us);
    captured = PAWN;
  }

  DirtyPieces& dirty = st->dirty;
  dirty.count = 1;
  dirty.piece[0] = std::uint8_t(pc);
  dirty.from[0] = std::uint8_t(from);
  dirty.to[0] = std::uint8_t(to);

  // Capture.
  if (captured != PIECE_TYPE_NONE) {
    const Piece cp = make_piece(them, captured);
    dirty.piece[1] = std::uint8_t(cp);
    dirty.from[1] = std::uint8_t(capture_square);
    dirty.to[1] = std::uint8_t(SQ_NONE);
    dirty.count = 2;
    if (captured == PAWN)
      st->pawn_key ^= ZOBRIST_PSQ[cp][capture_square];
    else
      st->non_pawn_material[them] -= PIECE_VALUE_MG[captured];
    remove_piece(capture_square);
    k ^= ZOBRIST_PSQ[cp][capture_square];
    st->material_key ^= ZOBRIST_PSQ[cp][piece_count[cp]];
    st->psq_score -= PIECE_SQUARE_TABLE[cp][capture_square];
    st->halfmove_clock = 0;
  }

  k ^= ZOBRIST_PSQ[pc][from] ^ ZOBRIST_PSQ[pc][to];

  if (st->ep_square != SQ_NONE) {
    k ^= ZOBRIST_EP[st->ep_square];
    st->ep_square = SQ_NONE;
  }

  if (st->castling_rights && (castling_mask[from] & castling_mask[to]) != CASTLING_ALL) {
    k ^= ZOBRIST_CASTLE[st->castling_rights];
    st->castling_rights &= castling_mask[from] & castling_mask[to];
    k ^= ZOBRIST_CASTLE[st->castling_rights];
  }

  move_piece(from, to);

  if (pt == PAWN) {
    if ((int(to) ^ int(from)) == 16) {
      // Only an en-passant square a pawn can use enters the key.
      const Square passed = from + pawn_push(us);
      if (STEP_ATTACKS[make_piece(us, PAWN)][passed] & pieces(PAWN, them)) {
        st->ep_square = passed;
        k ^= ZOBRIST_EP[passed];
      }
    } else if (is_promotion(m)) {
      const Piece promoted = make_piece(us, promotion_kind(m));
      remove_piece(to);
      st->material_key ^= ZOBRIST_PSQ[pc][piece_count[pc]] ^ ZOBRIST_PSQ[promoted][piece_count[promoted]];
      put_piece(promoted, to);
      dirty.to[0] = std::uint8_t(SQ_NONE);
      dirty.piece[dirty.count] = std::uint8_t(promoted);
      dirty.from[dirty.count] = std::uint8_t(SQ_NONE);
      dirty.to[dirty.count] = std::uint8_t(to);
      ++dirty.count;
      k ^= ZOBRIST_PSQ[pc][to] ^ ZOBRIST_PSQ[promoted][to];
      st->psq_score += PIECE_SQUARE_TABLE[promoted][to] - PIECE_SQUARE_TABLE[pc][to];
      st->non_pawn_material[us] += PIECE_VALUE_MG[promoted];
    }
    st->pawn_key ^= ZOBRIST_PSQ[pc][from];
    if (!is_promotion(m)) st->pawn_key ^= ZOBRIST_PSQ[pc][to];
    st->halfmove_clock = 0;
  }

  st->psq_score += PIECE_SQUARE_TABLE[pc][to] - PIECE_SQUARE_TABLE[pc][from];

  st->key = k;
  st->captured_kind = captured;
  st->checkers = 0;
  if (gives_check_flag) {
    if (move_special(m) != 0) {
      st->checkers = attackers_to(ci.king_square) & pieces(us);
    } else {
      if (ci.checking_squares[pt] & SQUARE_MASK[to]) st->checkers |= SQUARE_MASK[to];
      if (ci.discoverers & SQUARE_MASK[from]) {
        if (pt != ROOK) st->checkers |= rook_attacks(ci.king_square, occupied) & pieces(ROOK, QUEEN, us);
        if (pt != BISHOP) st->checkers |= bishop_attacks(ci.king_square, occupied) & pieces(BISHOP, QUEEN, us);
      }
    }
  }

  side = them;
  st->psq_score += tempo_after_move_of(us);
  assert(is_ok());
}

// Castling, encoded as the king taking its own rook. The state is already
// pushed and k holds the key with the side flipped.
void Position::make_castling_move(Move m, Key k) {
  const Color us = side, them = opposite(side);
  const Square king_from = move_from(m), rook_from = move_to(m);
  const bool king_side = rook_from > king_from;
  const Square king_to = relative_square(us, king_side ? SQ_G1 : SQ_C1);
  const Square rook_to = relative_square(us, king_side ? SQ_F1 : SQ_D1);
  const Piece king = make_piece(us, KING), rook = make_piece(us, ROOK);

  do_castling(king_from, rook_from, false);

  st->psq_score += PIECE_SQUARE_TABLE[king][king_to] - PIECE_SQUARE_TABLE[king][king_from] +
                   PIECE_SQUARE_TABLE[rook][rook_to] - PIECE_SQUARE_TABLE[rook][rook_from];
  k ^= ZOBRIST_PSQ[king][king_from] ^ ZOBRIST_PSQ[king][king_to] ^ ZOBRIST_PSQ[rook][rook_from] ^
       ZOBRIST_PSQ[rook][rook_to];
  if (st->ep_square != SQ_NONE) {
    k ^= ZOBRIST_EP[st->ep_square];
    st->ep_square = SQ_NONE;
  }
  k ^= ZOBRIST_CASTLE[st->castling_rights];
  st->castling_rights &= castling_mask[king_from];
  k ^= ZOBRIST_CASTLE[st->castling_rights];
  st->halfmove_clock = 0;

  st->key = k;
  st->captured_kind = PIECE_TYPE_NONE;
  st->checkers = attackers_to(king_square(them)) & pieces(us);
  DirtyPieces& dirty = st->dirty;
  dirty.count = 2;
  dirty.piece[0] = std::uint8_t(king);
  dirty.from[0] = std::uint8_t(king_from);
  dirty.to[0] = std::uint8_t(king_to);
  dirty.piece[1] = std::uint8_t(rook);
  dirty.from[1] = std::uint8_t(rook_from);
  dirty.to[1] = std::uint8_t(rook_to);
  side = them;
  st->psq_score += tempo_after_move_of(us);
  assert(is_ok());
}

// Moves king and rook between their origins and the castled squares. Both
// leave their squares before either lands, so Chess960 set-ups where origins
// and destinations overlap come out right. Each keeps its list slot.
void Position::do_castling(Square king_from, Square rook_from, bool undo) {
  const Color us = side;
  const bool king_side = rook_from > king_from;
  Square king_a = king_from, rook_a = rook_from;
  Square king_b = relative_square(us, king_side ? SQ_G1 : SQ_C1);
  Square rook_b = relative_square(us, king_side ? SQ_F1 : SQ_D1);
  if (undo) {
    std::swap(king_a, king_b);
    std::swap(rook_a, rook_b);
  }
  const Piece king = make_piece(us, KING), rook = make_piece(us, ROOK);
  const int king_slot = index[king_a], rook_slot = index[rook_a];

  const Bitboard off = SQUARE_MASK[king_a] | SQUARE_MASK[rook_a];
  const Bitboard on = SQUARE_MASK[king_b] | SQUARE_MASK[rook_b];
  pieces_by_kind[KING] = (pieces_by_kind[KING] & ~SQUARE_MASK[king_a]) | SQUARE_MASK[king_b];
  pieces_by_kind[ROOK] = (pieces_by_kind[ROOK] & ~SQUARE_MASK[rook_a]) | SQUARE_MASK[rook_b];
  pieces_by_color[us] = (pieces_by_color[us] & ~off) | on;
  occupied = (occupied & ~off) | on;
  board[king_a] = board[rook_a] = PIECE_NONE;
  board[king_b] = king;
  board[rook_b] = rook;
  index[king_b] = king_slot;
  index[rook_b] = rook_slot;
  piece_list[king][king_slot] = king_b;
  piece_list[rook][rook_slot] = rook_b;
}

void Position::unmake_move(Move m) {
  side = opposite(side);
  const Color us = side, them = opposite(side);
  const Square from = move_from(m), to = move_to(m);

  if (is_castling(m)) {
    do_castling(from, to, true);
  } else {
    if (is_promotion(m)) {
      remove_piece(to);
      put_piece(make_piece(us, PAWN), to);
    }
    move_piece(to, from);
    if (st->captured_kind != PIECE_TYPE_NONE) {
      const Square capture_square = is_en_passant(m) ? to - pawn_push(us) : to;
      put_piece(make_piece(them, st->captured_kind), capture_square);
    }
  }
  st = st->previous;
  assert(is_ok());
}

void Position::make_null_move(NullMoveBackup& backup) {
  assert(!in_check());
  backup.key = st->key;
  backup.ep_square = st->ep_square;
  backup.psq_score = st->psq_score;
  backup.halfmove_clock = st->halfmove_clock;
  backup.plies_since_null = st->plies_since_null;

  if (st->ep_square != SQ_NONE) st->key ^= ZOBRIST_EP[st->ep_square];
  st->key ^= ZOBRIST_SIDE;
  ++st->halfmove_clock;
  st->ep_square = SQ_NONE;
  st->plies_since_null = 0;
  st->psq_score += tempo_after_move_of(side);
  side = opposite(side);
  assert(is_ok());
}

void Position::unmake_null_move(const NullMoveBackup& backup) {
  st->key = backup.key;
  st->ep_square = backup.ep_square;
  st->psq_score = backup.psq_score;
  st->halfmove_clock = backup.halfmove_clock;
  st->plies_since_null = backup.plies_since_null;
  side = opposite(side);
  assert(is_ok());
}
