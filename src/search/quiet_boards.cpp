#include "search/quiet_boards.h"

#include "board/bitboard.h"

namespace {

void collect_armies(Army& army, PieceType largest, int size, std::vector<Army>& out) {
  out.push_back(army);
  if (int(army.size()) == size) return;
  for (PieceType pt = largest; pt >= PAWN; pt = PieceType(pt - 1)) {
    army.push_back(pt);
    collect_armies(army, pt, size, out);
    army.pop_back();
  }
}

struct Placement {
  Board board;
  Bitboard occupied = 0;
};

// Whether the piece p on s attacks an enemy piece or is attacked by one,
// on the board with p on it. Adding a piece only blocks lines, so the other
// pieces' pairs stay quiet when this one is.
bool attacks_or_attacked(const Placement& pl, Piece p, Square s) {
  const Bitboard occ = pl.occupied | SQUARE_MASK[s];
  const Color us = color_of(p);
  for (Bitboard rest = pl.occupied; rest;) {
    const Square t = pop_lsb(rest);
    const Piece q = pl.board[t];
    if (color_of(q) == us) continue;
    if (attacks_from_piece(p, s, occ) & SQUARE_MASK[t]) return true;
    if (attacks_from_piece(q, t, occ) & SQUARE_MASK[s]) return true;
  }
  return false;
}

// Depth-first: the k-th piece tries the squares in the attempt's order and
// backs up when none is left. Kings and the pieces of long reach go first,
// when the board is emptiest.
bool place_from(Placement& pl, const std::vector<Piece>& pieces, std::size_t k, int start, int& budget) {
  if (k == pieces.size()) return true;
  const Piece p = pieces[k];
  for (int i = 0; i < 64; ++i) {
    if (--budget < 0) return false;
    // 29 is prime to 64: the walk visits every square once.
    const Square s = Square((start + 7 * int(k) + i * 29) % 64);
    if (pl.board[s] != PIECE_NONE) continue;
    if (kind_of(p) == PAWN && (rank_of(s) < RANK_3 || rank_of(s) > RANK_6)) continue;
    if (attacks_or_attacked(pl, p, s)) continue;
    pl.board[s] = p;
    pl.occupied |= SQUARE_MASK[s];
    if (place_from(pl, pieces, k + 1, start, budget)) return true;
    pl.board[s] = PIECE_NONE;
    pl.occupied &= ~SQUARE_MASK[s];
  }
  return false;
}

}  // namespace

std::optional<Board> place_armies(const Army& white, const Army& black, int attempt) {
  std::vector<Piece> pieces{W_KING, B_KING};
  for (PieceType pt = QUEEN; pt >= PAWN; pt = PieceType(pt - 1)) {
    for (PieceType a : white)
      if (a == pt) pieces.push_back(make_piece(WHITE, pt));
    for (PieceType a : black)
      if (a == pt) pieces.push_back(make_piece(BLACK, pt));
  }
  Placement pl;
  pl.board.fill(PIECE_NONE);
  // Enough for every material of up to 7 pieces many times over; it only
  // bounds the work for armies that cannot be placed at all.
  int budget = 1 << 20;
  if (!place_from(pl, pieces, 0, attempt * 13, budget)) return std::nullopt;
  return pl.board;
}

std::vector<Army> armies_up_to(int size) {
  std::vector<Army> armies;
  Army army;
  collect_armies(army, QUEEN, size, armies);
  return armies;
}
