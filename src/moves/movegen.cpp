// The non-evasion generators (captures, quiets, both together), the legal
// filter and the explicit instantiations every caller links against.
#include "moves/movegen.h"

#include "moves/movegen_internal.h"

using namespace movegen_detail;

namespace {

// Queen promotions, pawn captures, en passant, then the pieces and the king
// onto enemy pieces.
template <Color Us>
ScoredMove* generate_captures(const Position& pos, ScoredMove* list) {
  constexpr Color Them = Us == WHITE ? BLACK : WHITE;
  const Bitboard enemies = pos.pieces(Them);
  list = pawn_promotions<Us, PROMOTE_QUEEN>(pos, enemies, ~pos.pieces(), list);
  list = pawn_captures<Us>(pos, enemies, list);
  list = pawn_en_passant<Us>(pos, list);
  list = knights_to_queens(pos, Us, enemies, list);
  return king_moves(pos, Us, enemies, list);
}

// Pushes, under-promotions, the pieces and the king onto empty squares, then
// castling.
template <Color Us>
ScoredMove* generate_quiets(const Position& pos, ScoredMove* list) {
  constexpr Color Them = Us == WHITE ? BLACK : WHITE;
  const Bitboard empty = ~pos.pieces();
  list = pawn_pushes<Us>(pos, empty, list);
  list = pawn_promotions<Us, PROMOTE_UNDER>(pos, pos.pieces(Them), empty, list);
  list = knights_to_queens(pos, Us, empty, list);
  list = king_moves(pos, Us, empty, list);
  return castling_moves<Us>(pos, list);
}

// Where the parts of a GEN_ALL list begin, for the legality filter.
struct ListMarks {
  ScoredMove* en_passant;
  ScoredMove* pieces;
  ScoredMove* king;
};

// Captures and quiets in one pass, in the one order the search relies on.
template <Color Us>
ScoredMove* generate_all(const Position& pos, ScoredMove* list, ListMarks& marks) {
  constexpr Color Them = Us == WHITE ? BLACK : WHITE;
  const Bitboard enemies = pos.pieces(Them);
  const Bitboard empty = ~pos.pieces();
  const Bitboard target = enemies | empty;
  list = pawn_pushes<Us>(pos, empty, list);
  list = pawn_promotions<Us, PROMOTE_ALL>(pos, enemies, empty, list);
  list = pawn_captures<Us>(pos, enemies, list);
  marks.en_passant = list;
  list = pawn_en_passant<Us>(pos, list);
  marks.pieces = list;
  list = knights_to_queens(pos, Us, target, list);
  marks.king = list;
  list = king_moves(pos, Us, target, list);
  return castling_moves<Us>(pos, list);
}

template <Color Us>
ScoredMove* generate_all(const Position& pos, ScoredMove* list) {
  ListMarks marks;
  return generate_all<Us>(pos, list, marks);
}

template <Color Us, GenKind K>
ScoredMove* generate_for(const Position& pos, ScoredMove* list) {
  if constexpr (K == GEN_CAPTURES) return generate_captures<Us>(pos, list);
  else if constexpr (K == GEN_QUIETS) return generate_quiets<Us>(pos, list);
  else if constexpr (K == GEN_EVASIONS) return generate_evasions<Us>(pos, list);
  else if constexpr (K == GEN_ALL) return generate_all<Us>(pos, list);
  else return generate_checks<Us>(pos, list);
}

// Only king moves, en-passant captures and moves of pinned pieces can fail
// legal_given_pins; every other generated move passes it, so the others are
// accepted without the call.
inline bool needs_legality_test(Move m, Square king, Bitboard pinned) {
  const Square from = move_from(m);
  return from == king || (pinned & SQUARE_MASK[from]) || is_en_passant(m);
}

// A rejected move is replaced by the last entry and the same slot is tested
// again, so the survivors keep a fixed, reproducible order. Moves ahead of the
// first one that can fail are never touched by that, so the scan starts there:
// outside check, with no pinned pawn, that is the en-passant captures, the
// pinned pieces' moves or the king's moves, whichever come first.
template <Color Us>
ScoredMove* generate_legal(const Position& pos, ScoredMove* list) {
  const Bitboard pinned = pos.pinned_pieces();
  const Square king = pos.king_square(Us);
  ScoredMove* end;
  if (pos.in_check()) {
    end = generate_evasions<Us>(pos, list);  // king moves come first
  } else {
    ListMarks marks;
    end = generate_all<Us>(pos, list, marks);
    if (!(pinned & pos.pieces(PAWN))) {
      if (marks.en_passant != marks.pieces) list = marks.en_passant;
      else if (pinned) list = marks.pieces;
      else list = marks.king;
    }
  }
  while (list != end) {
    if (needs_legality_test(list->move, king, pinned) && !pos.legal_given_pins(list->move, pinned))
      list->move = (--end)->move;
    else
      ++list;
  }
  return end;
}

}  // namespace

template <GenKind K>
ScoredMove* generate(const Position& pos, ScoredMove* list) {
  if constexpr (K == GEN_LEGAL)
    return pos.side_to_move() == WHITE ? generate_legal<WHITE>(pos, list) : generate_legal<BLACK>(pos, list);
  else return pos.side_to_move() == WHITE ? generate_for<WHITE, K>(pos, list) : generate_for<BLACK, K>(pos, list);
}

template ScoredMove* generate<GEN_CAPTURES>(const Position&, ScoredMove*);
template ScoredMove* generate<GEN_QUIETS>(const Position&, ScoredMove*);
template ScoredMove* generate<GEN_EVASIONS>(const Position&, ScoredMove*);
template ScoredMove* generate<GEN_ALL>(const Position&, ScoredMove*);
template ScoredMove* generate<GEN_CHECKS>(const Position&, ScoredMove*);
template ScoredMove* generate<GEN_LEGAL>(const Position&, ScoredMove*);

bool in_legal_list(const Position& pos, Move m) {
  ScoredMove list[MAX_MOVES];
  const ScoredMove* end = pos.in_check() ? generate<GEN_EVASIONS>(pos, list) : generate<GEN_ALL>(pos, list);
  const Bitboard pinned = pos.pinned_pieces();
  for (const ScoredMove* it = list; it != end; ++it)
    if (it->move == m && pos.legal_given_pins(m, pinned)) return true;
  return false;
}

bool is_draw(const Position& pos, bool skip_repetition) {
  if (pos.is_draw_by_rule(skip_repetition)) return true;
  if (!pos.fifty_moves_in_check()) return false;
  ScoredMove list[MAX_MOVES];
  return generate<GEN_LEGAL>(pos, list) != list;
}
