// Reading and writing FEN text.
//
// A FEN is parsed into a scratch position and copied in only when it passed
// every set-up rule, so a refused text leaves the position exactly as it was.
// Reading choices: white space before every field is skipped; a missing side
// field means White; missing counters mean halfmove clock 0 and full-move
// number 1; counters are clamped to 0..MAX_COUNTER (a negative clock or a
// huge move number would otherwise overflow later arithmetic).
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "board/position.h"

namespace {

constexpr long MAX_COUNTER = 1 << 20;

bool is_blank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Reads characters of one FEN text; every field reader starts at pos.
struct FenReader {
  std::string_view text;
  std::size_t pos = 0;

  bool at_end() const { return pos >= text.size(); }
  char peek() const { return at_end() ? '\0' : text[pos]; }
  char next() { return at_end() ? '\0' : text[pos++]; }
  void skip_blanks() {
    while (!at_end() && is_blank(text[pos])) ++pos;
  }

  // An optionally signed decimal number; false when there is none.
  bool read_counter(long& value) {
    skip_blanks();
    const bool negative = peek() == '-';
    if (negative || peek() == '+') ++pos;
    if (!std::isdigit(static_cast<unsigned char>(peek()))) return false;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) v = std::min(v * 10 + (next() - '0'), MAX_COUNTER);
    value = std::max(negative ? -v : v, 0L);
    return true;
  }
};

Piece piece_from_char(char ch) {
  for (int p = W_PAWN; p <= B_KING; ++p)
    if (PIECE_CHARS[p] == ch && kind_of(Piece(p)) != PIECE_TYPE_NONE) return Piece(p);
  return PIECE_NONE;
}

// The placement field as a board, read without limits so that the set-up
// rules can be tested in their order before any piece goes into the lists.
struct Placement {
  Piece cells[64];
  int side_count[2];
};

bool read_placement(FenReader& in, Placement& out) {
  std::fill(std::begin(out.cells), std::end(out.cells), PIECE_NONE);
  out.side_count[WHITE] = out.side_count[BLACK] = 0;
  // From a8 down; "/" moves to the first file of the next rank (from an
  // unfinished rank it skips one rank, as the square arithmetic does).
  int sq = SQ_A8, rank_start = SQ_A8;
  while (!in.at_end() && !is_blank(in.peek())) {
    const char ch = in.next();
    if (ch >= '0' && ch <= '9') {
      sq += ch - '0';
      if (sq - rank_start > 8) return false;
    } else if (ch == '/') {
      sq = (sq & ~7) - 16;
      rank_start = sq;
      if (sq < 0) return false;
    } else if (const Piece p = piece_from_char(ch); p != PIECE_NONE) {
      if (sq - rank_start >= 8) return false;
      out.cells[sq++] = p;
      ++out.side_count[color_of(p)];
    }
  }
  return true;
}

int count_on(const Placement& placement, Piece piece) {
  return int(std::count(std::begin(placement.cells), std::end(placement.cells), piece));
}

// Kings, back-rank pawns and piece counts: the rules the board alone decides.
SetupError placement_error(const Placement& placement) {
  if (count_on(placement, W_KING) != 1 || count_on(placement, B_KING) != 1) return SetupError::KING_COUNT;
  for (int sq = 0; sq < 64; ++sq) {
    const Rank r = rank_of(Square(sq));
    if (kind_of(placement.cells[sq]) == PAWN && (r == RANK_1 || r == RANK_8)) return SetupError::PAWN_ON_BACK_RANK;
  }
  // At most 16 a side (the piece lists), and no more pieces than promotions
  // can give: beyond that the packed piece-square and evaluation sums (16
  // bits a half) would overflow.
  for (Color c : {WHITE, BLACK}) {
    if (placement.side_count[c] > 16) return SetupError::TOO_MANY_PIECES;
    int promoted = 0;
    for (const auto& [kind, originals] : {std::pair{KNIGHT, 2}, {BISHOP, 2}, {ROOK, 2}, {QUEEN, 1}})
      promoted += std::max(count_on(placement, make_piece(c, kind)) - originals, 0);
    if (count_on(placement, make_piece(c, PAWN)) + promoted > 8) return SetupError::TOO_MANY_PIECES;
  }
  return SetupError::NONE;
}

}  // namespace

const char* setup_error_text(SetupError error) {
  switch (error) {
    case SetupError::NONE:
      return "";
    case SetupError::UNREADABLE_BOARD:
      return "unreadable board text";
    case SetupError::KING_COUNT:
      return "missing or extra king";
    case SetupError::PAWN_ON_BACK_RANK:
      return "pawn on the first or last rank";
    case SetupError::TOO_MANY_PIECES:
      return "too many pieces";
    case SetupError::SIDE_NOT_TO_MOVE_IN_CHECK:
      return "side not to move in check";
  }
  return "";
}

SetupError Position::try_set_from_fen(std::string_view fen, bool is_chess960) {
  Position scratch;
  scratch.owner_thread = owner_thread;
  const SetupError error = scratch.read_fen(fen, is_chess960);
  if (error == SetupError::NONE) copy_for_thread(scratch, owner_thread);
  return error;
}

// Parses into this freshly constructed object and returns the first set-up
// rule the text breaks.
SetupError Position::read_fen(std::string_view fen, bool is_chess960) {
  FenReader in{fen};
  in.skip_blanks();

  Placement placement;
  if (!read_placement(in, placement)) return SetupError::UNREADABLE_BOARD;
  if (const SetupError error = placement_error(placement); error != SetupError::NONE) return error;
  // In text order, a8..h8 down to a1..h1: it fixes the order of the piece lists.
  for (int r = RANK_8; r >= RANK_1; --r)
    for (int f = FILE_A; f <= FILE_H; ++f)
      if (const Square sq = make_square(File(f), Rank(r)); placement.cells[sq] != PIECE_NONE)
        put_piece(placement.cells[sq], sq);

  in.skip_blanks();
  side = in.at_end() || in.next() == 'w' ? WHITE : BLACK;
  in.next();  // the separating blank

  in.skip_blanks();
  while (!in.at_end() && !is_blank(in.peek())) read_castling_letter(in.next());

  in.skip_blanks();
  if (const char file = in.next(); file >= 'a' && file <= 'h') {
    const char rank = in.next();
    if (rank == '3' || rank == '6') {
      const Square ep = make_square(File(file - 'a'), Rank(rank - '1'));
      if (ep_square_possible(ep)) st->ep_square = ep;
    }
  }

  long halfmove = 0, fullmove = 1;
  if (in.read_counter(halfmove)) in.read_counter(fullmove);
  st->halfmove_clock = int(halfmove);
  setup_ply = std::max(2 * (int(fullmove) - 1), 0) + (side == BLACK);

  // The king of the side not to move could be captured.
  if (attackers_to(king_square(opposite(side))) & pieces(side)) return SetupError::SIDE_NOT_TO_MOVE_IN_CHECK;
  chess960 = is_chess960;
  set_state_from_scratch();
  return SetupError::NONE;
}

// One castling letter: "K"/"Q" take the first rook from the h-/a-file edge,
// "A".."H" the rook on that file. A letter whose king is not on its back rank,
// whose rook is missing or on the wrong side of the king, or whose right is
// already present is ignored.
void Position::read_castling_letter(char letter) {
  const Color c = std::islower(static_cast<unsigned char>(letter)) ? BLACK : WHITE;
  const char up = char(std::toupper(static_cast<unsigned char>(letter)));
  if (piece_count[make_piece(c, KING)] != 1) return;
  const Square ksq = king_square(c);
  if (relative_rank(c, ksq) != RANK_1) return;

  const Piece rook = make_piece(c, ROOK);
  const Rank back = rank_of(ksq);
  Square rsq = SQ_NONE;
  if (up == 'K') {
    for (int f = FILE_H; f >= FILE_A && rsq == SQ_NONE; --f)
      if (board[make_square(File(f), back)] == rook) rsq = make_square(File(f), back);
    if (rsq == SQ_NONE || rsq < ksq) return;
  } else if (up == 'Q') {
    for (int f = FILE_A; f <= FILE_H && rsq == SQ_NONE; ++f)
      if (board[make_square(File(f), back)] == rook) rsq = make_square(File(f), back);
    if (rsq == SQ_NONE || rsq > ksq) return;
  } else if (up >= 'A' && up <= 'H') {
    rsq = make_square(File(up - 'A'), back);
    if (board[rsq] != rook) return;
  } else {
    return;
  }

  const int right = rsq < ksq ? (WHITE_QUEENSIDE << c) : (WHITE_KINGSIDE << c);
  if (!(st->castling_rights & right)) add_castling_right(c, rsq);
}

// An en-passant square is kept only when a double push can have just passed
// it and a pawn of the side to move can take there: the enemy pawn stands in
// front of it, it and the square behind it are empty.
bool Position::ep_square_possible(Square ep) const {
  const Color us = side, them = opposite(side);
  if (relative_rank(us, ep) != RANK_6) return false;
  return board[ep - pawn_push(us)] == make_piece(them, PAWN) && board[ep] == PIECE_NONE &&
         board[ep + pawn_push(us)] == PIECE_NONE &&
         (STEP_ATTACKS[make_piece(them, PAWN)][ep] & pieces(PAWN, us)) != 0;
}

std::string Position::to_fen() const {
  std::string fen;
  for (int r = RANK_8; r >= RANK_1; --r) {
    int empty = 0;
    for (int f = FILE_A; f <= FILE_H; ++f) {
      const Piece p = board[make_square(File(f), Rank(r))];
      if (p == PIECE_NONE) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += PIECE_CHARS[p];
    }
    if (empty) fen += char('0' + empty);
    if (r > RANK_1) fen += '/';
  }

  fen += side == WHITE ? " w " : " b ";
  const std::size_t rights_start = fen.size();
  constexpr struct {
    int right;
    char letter;
  } ORDER[] = {{WHITE_KINGSIDE, 'K'}, {WHITE_QUEENSIDE, 'Q'}, {BLACK_KINGSIDE, 'k'}, {BLACK_QUEENSIDE, 'q'}};
  for (const auto& [right, letter] : ORDER) {
    if (!can_castle(right)) continue;
    if (!chess960) {
      fen += letter;
    } else {
      const char file_letter = char('a' + file_of(castling_rook[right]));
      fen += (right & (WHITE_KINGSIDE | WHITE_QUEENSIDE)) ? char(std::toupper(file_letter)) : file_letter;
    }
  }
  if (fen.size() == rights_start) fen += '-';

  if (st->ep_square == SQ_NONE) {
    fen += " - ";
  } else {
    char text[2];
    square_text(st->ep_square, text);
    fen += ' ';
    fen.append(text, 2);
    fen += ' ';
  }
  fen += std::to_string(st->halfmove_clock) + ' ' + std::to_string((setup_ply - (side == BLACK)) / 2 + 1);
  return fen;
}
