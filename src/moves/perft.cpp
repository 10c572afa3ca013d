// Leaf counts of the legal-move tree, for the "perft" command and the
// benchmark, and the reference every generator change is checked against.
#include "moves/movegen.h"
#include "moves/movegen_internal.h"

using namespace movegen_detail;

namespace {

// Moves of the pieces of kind Pt onto target. A pinned piece keeps only the
// destinations on its line with the king, which is all legal_given_pins asks
// of it.
template <PieceType Pt>
int count_piece_moves(const Position& pos, Color us, Bitboard target, Bitboard pinned, Square king) {
  int n = 0;
  for (Bitboard pieces = pos.pieces(Pt, us); pieces;) {
    const Square from = pop_lsb(pieces);
    Bitboard to = piece_attacks<Pt>(us, from, pos.pieces()) & target;
    if (pinned & SQUARE_MASK[from]) {
      while (to) n += aligned(from, pop_lsb(to), king);
    } else {
      n += popcount(to);
    }
  }
  return n;
}

// The moves of one pinned pawn that stay on its line with the king.
template <Color Us>
int count_pinned_pawn_moves(Square from, Square king, Bitboard empty, Bitboard enemies) {
  const Bitboard pawn = SQUARE_MASK[from];
  const Bitboard single = shift_up_for<Us>(pawn) & empty;
  Bitboard to = single | (shift_up_for<Us>(single & relative_rank_bb<Us>(RANK_3)) & empty) |
                ((shift_9<Us>(pawn) | shift_7<Us>(pawn)) & enemies);
  int n = 0;
  while (to) n += aligned(from, pop_lsb(to), king);
  return relative_rank_bb<Us>(RANK_7) & pawn ? 4 * n : n;
}

// The size of the GEN_LEGAL list, counted from the same target sets as the
// generator but without writing the moves: all the last ply of perft needs.
// Outside check only king moves, en-passant captures and pinned pieces need a
// look at single moves; in check the evasion generator does the work.
template <Color Us>
int count_legal_moves(const Position& pos) {
  if (pos.in_check()) {
    ScoredMove list[MAX_MOVES];
    return int(generate<GEN_LEGAL>(pos, list) - list);
  }
  constexpr Color Them = opposite(Us);
  const Bitboard pinned = pos.pinned_pieces();
  const Square king = pos.king_square(Us);
  const Bitboard occupied = pos.pieces(), empty = ~occupied, enemies = pos.pieces(Them);
  const Bitboard target = empty | enemies;

  const Bitboard seventh = relative_rank_bb<Us>(RANK_7);
  const Bitboard free_pawns = pos.pieces(PAWN, Us) & ~pinned;
  const Bitboard pawns = free_pawns & ~seventh, promoting = free_pawns & seventh;
  const Bitboard single = shift_up_for<Us>(pawns) & empty;
  int n = popcount(single) + popcount(shift_up_for<Us>(single & relative_rank_bb<Us>(RANK_3)) & empty) +
          popcount(shift_9<Us>(pawns) & enemies) + popcount(shift_7<Us>(pawns) & enemies);
  if (promoting)  // four kinds per promotion
    n += 4 * (popcount(shift_9<Us>(promoting) & enemies) + popcount(shift_7<Us>(promoting) & enemies) +
              popcount(shift_up_for<Us>(promoting) & empty));
  for (Bitboard b = pos.pieces(PAWN, Us) & pinned; b;)
    n += count_pinned_pawn_moves<Us>(pop_lsb(b), king, empty, enemies);
  if (const Square ep = pos.ep_square(); ep != SQ_NONE)
    for (Bitboard b = pos.pieces(PAWN, Us) & ~seventh & STEP_ATTACKS[make_piece(Them, PAWN)][ep]; b;)
      n += pos.legal_given_pins(make_en_passant(pop_lsb(b), ep), pinned);

  n += count_piece_moves<KNIGHT>(pos, Us, target, pinned, king);
  n += count_piece_moves<BISHOP>(pos, Us, target, pinned, king);
  n += count_piece_moves<ROOK>(pos, Us, target, pinned, king);
  n += count_piece_moves<QUEEN>(pos, Us, target, pinned, king);

  for (Bitboard to = STEP_ATTACKS[make_piece(Us, KING)][king] & target; to;)
    n += !pos.attacked_by(pop_lsb(to), Them, occupied);

  ScoredMove castlings[2];  // castling is legal once generated
  return n + int(castling_moves<Us>(pos, castlings) - castlings);
}

}  // namespace

std::uint64_t perft(Position& pos, Depth depth) {
  if (depth < ONE_PLY) return 1;
  if (depth == ONE_PLY)
    return std::uint64_t(pos.side_to_move() == WHITE ? count_legal_moves<WHITE>(pos) : count_legal_moves<BLACK>(pos));

  ScoredMove list[MAX_MOVES];
  ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  const CheckContext ci(pos);
  PositionState state;
  std::uint64_t leaves = 0;
  for (const ScoredMove* m = list; m != end; ++m) {
    pos.make_move(m->move, state, ci, pos.gives_check(m->move, ci));
    leaves += perft(pos, depth - ONE_PLY);
    pos.unmake_move(m->move);
  }
  return leaves;
}
