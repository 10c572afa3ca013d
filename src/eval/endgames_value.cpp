// Evaluation functions: configurations whose value the general evaluation
// gets wrong, scored directly. Each rule is computed for the stronger side
// and returned from the side to move's point of view.
#include "board/bitboard.h"
#include "board/position.h"
#include "eval/endgame_view.h"
#include "eval/endgames.h"

namespace {

// Bonus for the attacking king's closeness, by the distance between the kings.
constexpr int DISTANCE_BONUS[8] = {0, 0, 100, 80, 60, 40, 20, 10};

// Drives the defending king to the edge and into a corner.
// clang-format off
constexpr int EDGE_TABLE[64] = {
  100, 90, 80, 70, 70, 80, 90, 100,
   90, 70, 60, 50, 50, 60, 70,  90,
   80, 60, 40, 30, 30, 40, 60,  80,
   70, 50, 30, 20, 20, 30, 50,  70,
   70, 50, 30, 20, 20, 30, 50,  70,
   80, 60, 40, 30, 30, 40, 60,  80,
   90, 70, 60, 50, 50, 60, 70,  90,
  100, 90, 80, 70, 70, 80, 90, 100,
};

// Bishop and knight mate only in a corner of the bishop's colour: this
// table pulls toward a1 and h8, the dark corners.
constexpr int BN_CORNER_TABLE[64] = {
  200, 190, 180, 170, 160, 150, 140, 130,
  190, 180, 170, 160, 150, 140, 130, 140,
  180, 170, 155, 140, 140, 125, 140, 150,
  170, 160, 140, 120, 110, 140, 150, 160,
  160, 150, 140, 110, 120, 140, 160, 170,
  150, 140, 125, 140, 140, 155, 170, 180,
  140, 130, 140, 150, 160, 170, 180, 190,
  130, 140, 150, 160, 170, 180, 190, 200,
};
// clang-format on

// KRKN: the further the defending king from its knight, the easier the win.
constexpr int KNIGHT_DISTANCE_BONUS[8] = {0, 10, 14, 20, 30, 42, 58, 80};

}  // namespace

// Enough material to mate a bare king: push the king to the edge and bring
// the own king closer. A sure win once a queen, rook or two bishops are there.
template <>
Value Endgame<KXK>::apply(const Position& pos) const {
  const Square strong_king = pos.king_square(strong_side);
  const Square weak_king = pos.king_square(weak_side);
  Value result = pos.non_pawn_material(strong_side) + pos.count(PAWN, strong_side) * PAWN_EG +
                 EDGE_TABLE[weak_king] + DISTANCE_BONUS[king_distance(strong_king, weak_king)];
  if (pos.count(QUEEN, strong_side) || pos.count(ROOK, strong_side) || pos.count(BISHOP, strong_side) > 1)
    result += VALUE_SURE_WIN;
  return for_side_to_move(strong_side, pos, result);
}

// Drive the defending king into a corner the bishop controls. The corner
// table is built for a dark bishop; with a light one both kings are mirrored
// across the centre files so the light corners a8 and h1 score high.
template <>
Value Endgame<KBNK>::apply(const Position& pos) const {
  Square strong_king = pos.king_square(strong_side);
  Square weak_king = pos.king_square(weak_side);
  const Square bishop = pos.squares_of(BISHOP, strong_side)[0];
  if (bishop != SQ_NONE && opposite_colors(bishop, SQ_A1)) {
    strong_king = Square(strong_king ^ 7);
    weak_king = Square(weak_king ^ 7);
  }
  const Value result =
      VALUE_SURE_WIN + DISTANCE_BONUS[king_distance(strong_king, weak_king)] + BN_CORNER_TABLE[weak_king];
  return for_side_to_move(strong_side, pos, result);
}

// Exact by the bitbase; a won position is worth more the further the pawn is.
template <>
Value Endgame<KPK>::apply(const Position& pos) const {
  const std::optional<KpkVerdict> kpk = kpk_verdict(pos, strong_side);
  if (!kpk || !kpk->wins) return VALUE_DRAW;
  const Value result = VALUE_SURE_WIN + PAWN_EG + Value(rank_of(kpk->pawn));
  return for_side_to_move(strong_side, pos, result);
}

// Rook against pawn: a win unless the pawn, supported by its king, runs
// faster than the attacking king can come back.
template <>
Value Endgame<KRKP>::apply(const Position& pos) const {
  const Square pawn_square = pos.squares_of(PAWN, weak_side)[0];
  const Square rook_square = pos.squares_of(ROOK, strong_side)[0];
  if (pawn_square == SQ_NONE || rook_square == SQ_NONE || !pawn_rank_plausible(pawn_square))
    return VALUE_DRAW;
  const OrientedView view = oriented(strong_side);
  const Square wk = view(pos.king_square(strong_side));
  const Square wr = view(rook_square);
  const Square bk = view(pos.king_square(weak_side));
  const Square bp = view(pawn_square);
  const Square queening = make_square(file_of(bp), RANK_1);
  const Square front = bp - 8;
  const int tempo = view.side_to_move(pos) == WHITE ? 1 : 0;

  Value result;
  if (file_of(wk) == file_of(bp) && wk < bp)
    result = ROOK_EG - king_distance(wk, bp);  // the king stops the pawn
  else if (king_distance(bk, bp) - (1 - tempo) >= 3 && king_distance(bk, wr) >= 3)
    result = ROOK_EG - king_distance(wk, bp);  // the pawn is too far from its king
  else if (rank_of(bk) <= RANK_3 && king_distance(bk, bp) == 1 && rank_of(wk) >= RANK_4 &&
           king_distance(wk, bp) - tempo > 2)
    result = 80 - 8 * king_distance(wk, bp);  // the pawn is far advanced and supported
  else
    result = 200 - 8 * king_distance(wk, front) + 8 * king_distance(bk, front) + 8 * king_distance(bp, queening);
  return for_side_to_move(strong_side, pos, result);
}

// Rook against bishop: usually a draw; the edge only helps.
template <>
Value Endgame<KRKB>::apply(const Position& pos) const {
  return for_side_to_move(strong_side, pos, EDGE_TABLE[pos.king_square(weak_side)]);
}

// Rook against knight: winning chances grow when king and knight are apart.
template <>
Value Endgame<KRKN>::apply(const Position& pos) const {
  const Square weak_king = pos.king_square(weak_side);
  const Square knight = pos.squares_of(KNIGHT, weak_side)[0];
  Value result = EDGE_TABLE[weak_king];
  if (knight != SQ_NONE) result += KNIGHT_DISTANCE_BONUS[king_distance(weak_king, knight)];
  return for_side_to_move(strong_side, pos, result);
}

// Queen against rook: a win worth the material difference, faster at the edge.
template <>
Value Endgame<KQKR>::apply(const Position& pos) const {
  const Square strong_king = pos.king_square(strong_side);
  const Square weak_king = pos.king_square(weak_side);
  const Value result =
      QUEEN_EG - ROOK_EG + EDGE_TABLE[weak_king] + DISTANCE_BONUS[king_distance(strong_king, weak_king)];
  return for_side_to_move(strong_side, pos, result);
}

// Two bishops against knight: split king and knight, keep the knight on
// squares where it has few moves.
template <>
Value Endgame<KBBKN>::apply(const Position& pos) const {
  const Square strong_king = pos.king_square(strong_side);
  const Square weak_king = pos.king_square(weak_side);
  const Square knight = pos.squares_of(KNIGHT, weak_side)[0];
  Value result = BISHOP_EG + DISTANCE_BONUS[king_distance(strong_king, weak_king)];
  if (knight != SQ_NONE)
    result += 32 * king_distance(weak_king, knight) + 8 * (8 - popcount(STEP_ATTACKS[W_KNIGHT][knight]));
  return for_side_to_move(strong_side, pos, result);
}

// Two knights cannot force mate.
template <>
Value Endgame<KNNK>::apply(const Position&) const {
  return VALUE_DRAW;
}

// At most two minor pieces each and nothing else: no forced win.
template <>
Value Endgame<KmmKm>::apply(const Position&) const {
  return VALUE_DRAW;
}
