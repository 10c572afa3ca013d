// Coordinate text, SAN and search-log PV lines.
#include "moves/notation.h"

#include <cstdio>

#include "moves/movegen.h"

namespace {

void append_square(std::string& text, Square s) {
  char sq[2];
  square_text(s, sq);
  // The length is given because sq has room for just the two characters and no terminator.
  text.append(sq, 2);
}

char upper_letter(PieceType pt) { return PIECE_CHARS[pt]; }
char lower_letter(PieceType pt) { return char(PIECE_CHARS[pt] - 'A' + 'a'); }

// Makes m, looks for any legal reply, takes m back; node counter untouched.
bool leaves_no_legal_move(Position& pos, Move m, const CheckContext& ci) {
  const std::uint64_t nodes = pos.nodes_searched();
  PositionState state;
  // The fixed true says that m gives check, so this may be called only after gives_check has
  // confirmed it. An empty reply list then means mate, not stalemate.
  pos.make_move(m, state, ci, true);
  ScoredMove list[MAX_MOVES];
  const bool none = generate<GEN_LEGAL>(pos, list) == list;
  pos.unmake_move(m);
  pos.set_nodes_searched(nodes);
  return none;
}

// What tells the mover apart from the other pieces of its kind that can
// legally reach the same square: nothing, the file, the rank or both.
void append_disambiguation(std::string& text, const Position& pos, Move m, PieceType pt) {
  const Square from = move_from(m), to = move_to(m);
  const Color us = pos.side_to_move();
  // Attacks are taken backwards from the destination, which works because pieces other than pawns
  // attack symmetrically; format_san never calls this for a pawn.
  Bitboard rivals = pos.pieces(pt, us) & attacks_from_piece(make_piece(us, pt), to, pos.pieces()) & ~SQUARE_MASK[from];
  if (!rivals) return;

  const Bitboard pinned = pos.pinned_pieces();
  bool any = false, same_file = false, same_rank = false;
  while (rivals) {
    const Square s = pop_lsb(rivals);
    // Pins are the only test needed, even in check: m is legal, so its destination already answers
    // the check for a rival too.
    if (!pos.legal_given_pins(make_ordinary(s, to), pinned)) continue;
    any = true;
    same_file |= file_of(s) == file_of(from);
    same_rank |= rank_of(s) == rank_of(from);
  }
  if (!any) return;
  char sq[2];
  square_text(from, sq);
  // sq[0] is the file and sq[1] the rank. Knights on b1 and f3 that both reach d2 give "Nbd2";
  // rooks on a1 and a5 that both reach a3 give "R1a3".
  if (same_file && same_rank) text.append(sq, 2);
  else if (same_file) text += sq[1];
  else text += sq[0];
}

std::string time_text(std::int64_t ms) {
  // Fractions of a second are dropped: 65000 ms gives "01:05" and 3725000 ms gives "1:02:05".
  const std::int64_t hours = ms / 3600000;
  const std::int64_t minutes = (ms % 3600000) / 60000;
  const std::int64_t seconds = (ms % 3600000 % 60000) / 1000;
  char buf[48];
  if (hours) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", (long long)hours, (long long)minutes, (long long)seconds);
  else std::snprintf(buf, sizeof buf, "%02lld:%02lld", (long long)minutes, (long long)seconds);
  return buf;
}

// Mates as "#n" / "-#n" in moves, other values in pawns with a sign.
std::string score_text(Value v) {
  // The last branch divides by about 198, so a value of 198 prints as "+1.00" and zero as "+0.00".
  char buf[32];
  if (v > VALUE_MATE_THRESHOLD - 1) std::snprintf(buf, sizeof buf, "#%d", (VALUE_INFINITE - v) / 2);
  else if (v < VALUE_MATED_THRESHOLD + 1) std::snprintf(buf, sizeof buf, "-#%d", (v + VALUE_MATE) / 2);
  else std::snprintf(buf, sizeof buf, "%+.2f", double(float(v) * 0.005050505f));
  return buf;
}

std::string pv_header(int depth, Value value, std::int64_t time_ms, std::uint64_t nodes) {
  char buf[96];
  // n is where the node field starts. All three forms of it pad to eight characters plus two
  // spaces, so 1234567 nodes become "   1234K  " and the header normally stays 28 wide.
  int n = std::snprintf(buf, sizeof buf, "%2d%8s%8s", depth, score_text(value).c_str(), time_text(time_ms).c_str());
  if (nodes < 1000000)
    std::snprintf(buf + n, sizeof buf - n, "%8llu  ", (unsigned long long)nodes);
  else if (nodes < 1000000000)
    std::snprintf(buf + n, sizeof buf - n, "%7lluK  ", (unsigned long long)(nodes / 1000));
  else
    std::snprintf(buf + n, sizeof buf - n, "%7lluM  ", (unsigned long long)(nodes / 1000000));
  return buf;
}

}  // namespace

std::string format_move(Move m, bool chess960) {
  if (m == MOVE_NONE) return "(none)";
  if (m == MOVE_NULL) return "0000";
  const Square from = move_from(m);
  Square to = move_to(m);
  // A castling move stores the rook's square, so its file picks the side: e1h1 is written e1g1,
  // and e1a1 is written e1c1.
  if (is_castling(m) && !chess960) to = file_of(to) == FILE_H ? from + 2 : from - 2;

  std::string text;
  append_square(text, from);
  append_square(text, to);
  if (is_promotion(m)) text += lower_letter(promotion_kind(m));
  return text;
}

Move parse_move(const Position& pos, std::string_view text) {
  ScoredMove list[MAX_MOVES];
  // Comparing against generated moves means the result is legal and already carries its castling,
  // en passant or promotion marking.
  const ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  for (const ScoredMove* m = list; m != end; ++m)
    if (format_move(m->move, pos.is_chess960()) == text) return m->move;
  return MOVE_NONE;
}

std::string format_san(Position& pos, Move m) {
  if (m == MOVE_NONE) return "(none)";
  if (m == MOVE_NULL) return "(null)";
  const Square from = move_from(m), to = move_to(m);

  std::string text;
  if (is_castling(m)) {
    // The destination is the rook's square, and squares count up from the a-file, so a lower one
    // means queenside.
    text = to < from ? "O-O-O" : "O-O";
  } else {
    const PieceType pt = kind_of(pos.piece_on(from));
    if (pt != PAWN) {
      text += upper_letter(pt);
      append_disambiguation(text, pos, m, pt);
    }
    // The en passant destination is empty, so that capture needs its own test.
    if (!pos.is_empty(to) || is_en_passant(m)) {
      if (pt == PAWN) text += char('a' + file_of(from));
      text += 'x';
    }
    append_square(text, to);
    if (is_promotion(m)) {
      text += '=';
      text += upper_letter(promotion_kind(m));
    }
  }

  const CheckContext ci(pos);
  // Mate is looked for only after a check, so a stalemating move gets no mark.
  if (pos.gives_check(m, ci)) text += leaves_no_legal_move(pos, m, ci) ? '#' : '+';
  return text;
}

std::string format_pv_line(Position& root, int depth, Value value, std::int64_t time_ms, const Move* pv) {
  const std::uint64_t nodes = root.nodes_searched();
  std::string line = pv_header(depth, value, time_ms, nodes);
  const std::size_t header = line.size();

  // Each move is played so that the next one's SAN is written in the right
  // position; the states live here until everything is taken back.
  PositionState states[MAX_SEARCH_PLY + 2];
  int played = 0;
  std::size_t length = header;
  // The limit is tested before pv is read, which keeps both pv and states within MAX_SEARCH_PLY +
  // 2 entries.
  for (; played < MAX_SEARCH_PLY + 2 && pv[played] != MOVE_NONE; ++played) {
    const std::string san = format_san(root, pv[played]);
    // The trailing space is not counted here: at length 75 a five-character move still fits, a
    // six-character one wraps.
    if (length + san.size() > 80) {
      line += '\n';
      line.append(header, ' ');
      length = header;
    }
    line += san;
    line += ' ';
    length += san.size() + 1;
    const CheckContext ci(root);
    // Each ply needs its own state, since the moves are taken back in reverse only after the whole
    // line is written.
    root.make_move(pv[played], states[played], ci, root.gives_check(pv[played], ci));
  }
  while (played > 0) root.unmake_move(pv[--played]);
  root.set_nodes_searched(nodes);
  return line;
}
