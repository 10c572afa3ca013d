// Building blocks shared by the generator files: pawn shifts by colour, the
// writers of one move set, piece moves in piece-list order and castling.
// Destinations are always taken in ascending square order.
#pragma once

#include <algorithm>

#include "board/bitboard.h"
#include "board/position.h"
#include "core/types.h"

namespace movegen_detail {

// ---------------------------------------------------------------- constants

constexpr Bitboard RANK_1_BB = 0xFFULL;

template <Color Us>
constexpr Bitboard relative_rank_bb(Rank r) {
  return RANK_1_BB << (8 * int(relative_rank(Us, r)));
}

template <Color Us>
constexpr int UP = Us == WHITE ? 8 : -8;
// The two capture directions: "9" is +9 for White and -9 for Black, "7" is
// +7 and -7; the file masks keep captures from wrapping round the edge.
template <Color Us>
constexpr int UP_9 = Us == WHITE ? 9 : -9;
template <Color Us>
constexpr int UP_7 = Us == WHITE ? 7 : -7;

// Which promotion kinds a generator writes, always in the order queen, rook,
// bishop, knight.
enum PromotionSet { PROMOTE_ALL, PROMOTE_QUEEN, PROMOTE_UNDER, PROMOTE_KNIGHT };

// ---------------------------------------------------------------- shifts

template <Color Us>
inline Bitboard shift_up_for(Bitboard b) {
  return Us == WHITE ? b << 8 : b >> 8;
}
template <Color Us>
inline Bitboard shift_9(Bitboard b) {
  return Us == WHITE ? (b & ~FILE_H_BB) << 9 : (b & ~FILE_A_BB) >> 9;
}
template <Color Us>
inline Bitboard shift_7(Bitboard b) {
  return Us == WHITE ? (b & ~FILE_A_BB) << 7 : (b & ~FILE_H_BB) >> 7;
}

// ---------------------------------------------------------------- writers

// One ordinary move per destination, the origin being destination - delta.
inline ScoredMove* write_shifted(Bitboard targets, int delta, ScoredMove* list) {
  while (targets) {
    const Square to = pop_lsb(targets);
    (list++)->move = make_ordinary(to - delta, to);
  }
  return list;
}

template <PromotionSet P>
inline ScoredMove* write_promotions(Bitboard targets, int delta, ScoredMove* list) {
  while (targets) {
    const Square to = pop_lsb(targets);
    const Square from = to - delta;
    if constexpr (P == PROMOTE_ALL || P == PROMOTE_QUEEN) (list++)->move = make_promotion(from, to, QUEEN);
    if constexpr (P == PROMOTE_ALL || P == PROMOTE_UNDER) {
      (list++)->move = make_promotion(from, to, ROOK);
      (list++)->move = make_promotion(from, to, BISHOP);
    }
    if constexpr (P != PROMOTE_QUEEN) (list++)->move = make_promotion(from, to, KNIGHT);
  }
  return list;
}

inline ScoredMove* write_from(Square from, Bitboard targets, ScoredMove* list) {
  while (targets) (list++)->move = make_ordinary(from, pop_lsb(targets));
  return list;
}

// ---------------------------------------------------------------- pawns

// Single pushes, then double pushes, of pawns below the seventh rank, onto
// empty squares inside target.
template <Color Us>
inline ScoredMove* pawn_pushes(const Position& pos, Bitboard target, ScoredMove* list) {
  const Bitboard empty = ~pos.pieces();
  const Bitboard pawns = pos.pieces(PAWN, Us) & ~relative_rank_bb<Us>(RANK_7);
  const Bitboard single = shift_up_for<Us>(pawns) & empty;
  const Bitboard dbl = shift_up_for<Us>(single & relative_rank_bb<Us>(RANK_3)) & empty;
  list = write_shifted(single & target, UP<Us>, list);
  return write_shifted(dbl & target, 2 * UP<Us>, list);
}

// Promotions of pawns on the seventh rank: capturing with the 9-shift onto
// captures, with the 7-shift onto captures, then pushing onto pushes (which
// must lie inside the empty squares).
template <Color Us, PromotionSet P>
inline ScoredMove* pawn_promotions(const Position& pos, Bitboard captures, Bitboard pushes, ScoredMove* list) {
  const Bitboard pawns = pos.pieces(PAWN, Us) & relative_rank_bb<Us>(RANK_7);
  if (!pawns) return list;
  list = write_promotions<P>(shift_9<Us>(pawns) & captures, UP_9<Us>, list);
  list = write_promotions<P>(shift_7<Us>(pawns) & captures, UP_7<Us>, list);
  return write_promotions<P>(shift_up_for<Us>(pawns) & pushes & ~pos.pieces(), UP<Us>, list);
}

// Captures of pawns below the seventh rank: the 9-shift, then the 7-shift.
template <Color Us>
inline ScoredMove* pawn_captures(const Position& pos, Bitboard captures, ScoredMove* list) {
  const Bitboard pawns = pos.pieces(PAWN, Us) & ~relative_rank_bb<Us>(RANK_7);
  list = write_shifted(shift_9<Us>(pawns) & captures, UP_9<Us>, list);
  return write_shifted(shift_7<Us>(pawns) & captures, UP_7<Us>, list);
}

template <Color Us>
inline ScoredMove* pawn_en_passant(const Position& pos, ScoredMove* list) {
  const Square ep = pos.ep_square();
  if (ep == SQ_NONE) return list;
  constexpr Color Them = Us == WHITE ? BLACK : WHITE;
  Bitboard from = pos.pieces(PAWN, Us) & ~relative_rank_bb<Us>(RANK_7) & STEP_ATTACKS[make_piece(Them, PAWN)][ep];
  while (from) (list++)->move = make_en_passant(pop_lsb(from), ep);
  return list;
}

// ---------------------------------------------------------------- pieces

template <PieceType Pt>
inline Bitboard piece_attacks(Color us, Square s, Bitboard occ) {
  if constexpr (Pt == BISHOP) return bishop_attacks(s, occ);
  else if constexpr (Pt == ROOK) return rook_attacks(s, occ);
  else if constexpr (Pt == QUEEN) return queen_attacks(s, occ);
  else return STEP_ATTACKS[make_piece(us, Pt)][s];
}

// Every piece of kind Pt in piece-list order, onto target squares.
template <PieceType Pt>
inline ScoredMove* piece_moves(const Position& pos, Color us, Bitboard target, ScoredMove* list) {
  const Square* squares = pos.squares_of(Pt, us);
  const Bitboard occ = pos.pieces();
  for (int i = 0, n = pos.count(Pt, us); i < n; ++i) {
    const Square from = squares[i];
    list = write_from(from, piece_attacks<Pt>(us, from, occ) & target, list);
  }
  return list;
}

inline ScoredMove* knights_to_queens(const Position& pos, Color us, Bitboard target, ScoredMove* list) {
  list = piece_moves<KNIGHT>(pos, us, target, list);
  list = piece_moves<BISHOP>(pos, us, target, list);
  list = piece_moves<ROOK>(pos, us, target, list);
  return piece_moves<QUEEN>(pos, us, target, list);
}

inline ScoredMove* king_moves(const Position& pos, Color us, Bitboard target, ScoredMove* list) {
  const Square k = pos.king_square(us);
  return write_from(k, STEP_ATTACKS[make_piece(us, KING)][k] & target, list);
}

// ---------------------------------------------------------------- castling

// The squares from a to b, both included, on one rank.
inline Bitboard squares_from_to(Square a, Square b) {
  const Square lo = std::min(a, b), hi = std::max(a, b);
  return (SQUARE_MASK[hi] - SQUARE_MASK[lo]) | SQUARE_MASK[hi];
}

// Castling on one side, written as the king taking its own rook. The squares
// the rook and the king cross (both ends included) may hold only the king or
// that rook; the king's squares must not be attacked. In Chess960 a rook on
// the back rank may be what shields the king's destination, so that square is
// tested again with the castling rook taken off the board.
template <Color Us, bool KingSide>
inline ScoredMove* generate_castling(const Position& pos, ScoredMove* list) {
  constexpr int right = KingSide ? (WHITE_KINGSIDE << Us) : (WHITE_QUEENSIDE << Us);
  if (!pos.can_castle(right)) return list;
  constexpr Color Them = Us == WHITE ? BLACK : WHITE;
  const Square k = pos.king_square(Us);
  const Square r = pos.castling_rook_square(right);
  const Square kf = relative_square(Us, KingSide ? SQ_G1 : SQ_C1);
  const Square rf = relative_square(Us, KingSide ? SQ_F1 : SQ_D1);
  const Bitboard others = pos.pieces() & ~SQUARE_MASK[k] & ~SQUARE_MASK[r];

  if (others & squares_from_to(r, rf)) return list;
  const Bitboard king_path = squares_from_to(k, kf);
  if (others & king_path) return list;
  for (Bitboard b = king_path; b;)
    if (pos.attacked_by(pop_lsb(b), Them, pos.pieces())) return list;
  // A rook that does not stand in the corner may be shielding the king's
  // target from an enemy slider beyond it on the rank. Such set-ups come from
  // Chess960, but also from file letters or "K"/"Q" read in standard chess, so
  // the test follows the rook's square, not the mode.
  if (r != relative_square(Us, KingSide ? SQ_H1 : SQ_A1) &&
      pos.attacked_by(kf, Them, pos.pieces() ^ SQUARE_MASK[r]))
    return list;

  (list++)->move = make_castling(k, r);
  return list;
}

template <Color Us>
inline ScoredMove* castling_moves(const Position& pos, ScoredMove* list) {
  if (!pos.can_castle((WHITE_KINGSIDE | WHITE_QUEENSIDE) << Us)) return list;
  list = generate_castling<Us, true>(pos, list);
  return generate_castling<Us, false>(pos, list);
}

// ---------------------------------------------------------------- other files

template <Color Us>
ScoredMove* generate_evasions(const Position& pos, ScoredMove* list);
template <Color Us>
ScoredMove* generate_checks(const Position& pos, ScoredMove* list);

}  // namespace movegen_detail
