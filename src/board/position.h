// The board every module reads: a mailbox and bitboards kept in step, piece
// lists for iteration, and a pointer to the current PositionState, which
// make_move pushes and unmake_move pops.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "board/bitboard.h"
#include "core/types.h"

class Position;

// The pieces the move into a state changed, for evaluations that keep sums
// over the pieces and bring them up to date when they need a value: piece
// left `from` (SQ_NONE: it came onto the board, a promotion's new piece)
// for `to` (SQ_NONE: it left the board, a captured piece or a promoted
// pawn). A move changes at most three; a set-up state records none.
// Bytes, so that the state stays small.
struct DirtyPieces {
  std::uint8_t count;
  std::uint8_t piece[3];  // Piece
  std::uint8_t from[3];   // Square
  std::uint8_t to[3];     // Square
};

// The part of the position that make_move saves and restores. The fields from
// pawn_key to ep_square are the prefix copied into the next state; key,
// checkers, captured_kind, previous, ply and dirty are always written fresh.
struct PositionState {
  Key pawn_key;
  Key material_key;
  int non_pawn_material[2];
  int castling_rights;
  int halfmove_clock;
  int plies_since_null;
  Score psq_score;
  Square ep_square;

  Key key;
  Bitboard checkers;
  PieceType captured_kind;
  PositionState* previous;
  int ply;  // states since the set-up (0 there): a state's place in its line
  DirtyPieces dirty;
};

// Built once per node for the side to move; lets gives_check and make_move
// decide about checks without making the move.
struct CheckContext {
  explicit CheckContext(const Position& pos);

  Bitboard discoverers;
  Bitboard pinned;
  Bitboard checking_squares[8];  // by piece kind
  Square king_square;            // the enemy king
};

struct NullMoveBackup {
  Key key;
  Square ep_square;
  Score psq_score;
  int halfmove_clock;
  int plies_since_null;
};

// Zobrist keys, drawn at start-up in a fixed order (init_zobrist).
extern Key ZOBRIST_PSQ[16][64];  // [piece code][square]; codes of kinds 1..6 drawn
extern Key ZOBRIST_EP[64];
extern Key ZOBRIST_CASTLE[16];
extern Key ZOBRIST_SIDE;
extern Key ZOBRIST_EXCLUSION;

// Material, PSQ_BASE and the piece's sign folded together; Black mirrored.
extern Score PIECE_SQUARE_TABLE[16][64];

constexpr Score TEMPO_BONUS = pack_score(48, 22);

void init_zobrist();
void init_piece_square_table();

// Why a FEN text was refused; the rules are tested in this order and the
// first one broken is reported.
enum class SetupError {
  NONE,
  UNREADABLE_BOARD,         // a placement beyond the board
  KING_COUNT,               // a king missing or doubled
  PAWN_ON_BACK_RANK,        // a pawn on the first or last rank
  TOO_MANY_PIECES,          // over 16 a side, or more than promotions give
  SIDE_NOT_TO_MOVE_IN_CHECK,
};

// "unreadable board text", "missing or extra king", ...; "" for NONE.
const char* setup_error_text(SetupError error);

class Position {
 public:
  Position() { clear(); }
  Position(const Position&) = delete;
  Position& operator=(const Position&) = delete;

  // ------------------------------------------------------------ set-up
  void clear();
  // Reads a FEN. Text the engine cannot work with safely (see SetupError)
  // is refused with its reason, and the position is left exactly as it was.
  // Castling letters without their king and rook, and en-passant squares no
  // capture can use, are ignored.
  SetupError try_set_from_fen(std::string_view fen, bool is_chess960);
  bool set_from_fen(std::string_view fen, bool is_chess960) {
    return try_set_from_fen(fen, is_chess960) == SetupError::NONE;
  }
  std::string to_fen() const;
  void flip();
  // Copies every field; the history stays reachable through the copied
  // state's previous link, so the source's states must outlive the copy.
  void copy_for_thread(const Position& source, int id);
  void add_castling_right(Color c, Square rook_square);

  // ------------------------------------------------------------ accessors
  Piece piece_on(Square s) const { return board[s]; }
  bool is_empty(Square s) const { return board[s] == PIECE_NONE; }
  Bitboard pieces() const { return occupied; }
  Bitboard pieces(PieceType pt) const { return pieces_by_kind[pt]; }
  Bitboard pieces(PieceType a, PieceType b) const { return pieces_by_kind[a] | pieces_by_kind[b]; }
  Bitboard pieces(Color c) const { return pieces_by_color[c]; }
  Bitboard pieces(PieceType pt, Color c) const { return pieces_by_kind[pt] & pieces_by_color[c]; }
  Bitboard pieces(PieceType a, PieceType b, Color c) const {
    return (pieces_by_kind[a] | pieces_by_kind[b]) & pieces_by_color[c];
  }
  int count(Piece p) const { return piece_count[p]; }
  int count(PieceType pt, Color c) const { return piece_count[make_piece(c, pt)]; }
  // Squares of a piece, ended by SQ_NONE.
  const Square* squares_of(Piece p) const { return piece_list[p]; }
  const Square* squares_of(PieceType pt, Color c) const { return piece_list[make_piece(c, pt)]; }
  Square king_square(Color c) const { return piece_list[make_piece(c, KING)][0]; }

  Color side_to_move() const { return side; }
  Square ep_square() const { return st->ep_square; }
  int castling_rights() const { return st->castling_rights; }
  bool can_castle(int rights) const { return (st->castling_rights & rights) != 0; }
  Square castling_rook_square(int right) const { return castling_rook[right]; }
  int castling_mask_of(Square s) const { return castling_mask[s]; }
  int halfmove_clock() const { return st->halfmove_clock; }
  int plies_since_null() const { return st->plies_since_null; }
  Key key() const { return st->key; }
  Key pawn_key() const { return st->pawn_key; }
  Key material_key() const { return st->material_key; }
  int non_pawn_material(Color c) const { return st->non_pawn_material[c]; }
  Score psq_score() const { return st->psq_score; }
  Bitboard checkers() const { return st->checkers; }
  bool in_check() const { return st->checkers != 0; }
  PieceType captured_kind() const { return st->captured_kind; }
  const PositionState* state() const { return st; }
  std::uint64_t nodes_searched() const { return nodes; }
  void set_nodes_searched(std::uint64_t n) { nodes = n; }
  int thread_id() const { return owner_thread; }
  void set_thread_id(int id) { owner_thread = id; }
  bool is_chess960() const { return chess960; }
  int game_setup_ply() const { return setup_ply; }

  // ------------------------------------------------------------ attacks, checks, legality
  Bitboard attackers_to(Square s, Bitboard occ) const;  // pieces of both colours
  Bitboard attackers_to(Square s) const { return attackers_to(s, occupied); }
  // Whether a piece of colour c attacks s: attackers_to(s, occ) & pieces(c),
  // decided with as few lookups as possible.
  bool attacked_by(Square s, Color c, Bitboard occ) const;
  Bitboard pinned_pieces() const;
  Bitboard discovering_pieces() const;
  bool gives_check(Move m, const CheckContext& ci) const;
  // For a generated move (an evasion when in check): whether it leaves the
  // own king safe. Inline, since the generator asks it for every move.
  bool legal_given_pins(Move m, Bitboard pinned) const;
  // For a move without a special kind (castling, en passant, promotion;
  // false for those): whether it is pseudo-legal here and answers a check,
  // pins aside. The full test, special moves included, is
  // is_plausible_move in moves/movegen.h.
  bool is_plausible_ordinary_move(Move m) const;
  // Promotions, en passant and moves onto an occupied square; castling
  // (the king "takes" its own rook) is neither.
  bool capture_or_promotion(Move m) const {
    return !is_castling(m) && (is_promotion(m) || is_en_passant(m) || board[move_to(m)] != PIECE_NONE);
  }

  // ------------------------------------------------------------ doing and undoing moves
  // The caller owns new_state and keeps it alive until unmake_move.
  void make_move(Move m, PositionState& new_state, const CheckContext& ci, bool gives_check_flag);
  void unmake_move(Move m);
  void make_null_move(NullMoveBackup& backup);
  void unmake_null_move(const NullMoveBackup& backup);

  // ------------------------------------------------------------ exchanges and draws
  Value see(Move m) const;
  Value see_quick(Move m) const;
  // Drawn by too little material to mate, by a repetition since the last
  // irreversible or null move (unless skipped), or by the fifty-move rule
  // when not in check. A side in check on the hundredth ply is left to
  // is_draw in moves/movegen.h, which asks the generator for a way out.
  bool is_draw_by_rule(bool skip_repetition) const;
  bool fifty_moves_in_check() const { return st->halfmove_clock > 99 && in_check(); }

  // ------------------------------------------------------------ from-scratch values (set-up, checks)
  Key key_from_scratch() const;
  Key pawn_key_from_scratch() const;
  Key material_key_from_scratch() const;
  Score psq_from_scratch() const;
  int material_from_scratch(Color c) const;  // non-pawn material of c
  // Full consistency check of the invariants; used by asserts and tests.
  bool is_ok() const;

 private:
  // Placement updates shared by set-up and make/unmake (defined below so that
  // make_move inlines them). Removal moves the list's last entry into the
  // freed slot; insertion appends; move generation follows that order.
  void put_piece(Piece p, Square s);
  void remove_piece(Square s);
  void move_piece(Square from, Square to);
  void do_castling(Square king_from, Square rook_from, bool undo);
  void make_castling_move(Move m, Key k);

  // Set-up helpers: read_fen parses into a cleared object and refuses what
  // may not be used.
  SetupError read_fen(std::string_view fen, bool is_chess960);
  void read_castling_letter(char letter);
  bool ep_square_possible(Square ep) const;
  void set_state_from_scratch();
  void copy_fields(const Position& source);

  // Attack tests of the legality checks (defined below).
  bool slider_sees(Square ksq, Bitboard occ, Color attacker) const;

  Piece board[64];
  Bitboard pieces_by_kind[8];
  Bitboard pieces_by_color[2];
  Bitboard occupied;
  int piece_count[16];
  Square piece_list[16][16];
  int index[64];
  int castling_mask[64];
  Square castling_rook[16] = {};
  PositionState start_state;
  std::uint64_t nodes;
  int setup_ply = 0;
  Color side;
  int owner_thread = 0;
  PositionState* st;
  bool chess960 = false;
};

// ---------------------------------------------------------------- inline attack and legality tests

inline Bitboard Position::attackers_to(Square s, Bitboard occ) const {
  return (STEP_ATTACKS[B_PAWN][s] & pieces(PAWN, WHITE)) | (STEP_ATTACKS[W_PAWN][s] & pieces(PAWN, BLACK)) |
         (STEP_ATTACKS[W_KNIGHT][s] & pieces(KNIGHT)) | (STEP_ATTACKS[W_KING][s] & pieces(KING)) |
         (rook_attacks(s, occ) & pieces(ROOK, QUEEN)) | (bishop_attacks(s, occ) & pieces(BISHOP, QUEEN));
}

// Whether the king on ksq would see a rook-line or diagonal slider of
// `attacker` through the occupancy occ.
inline bool Position::slider_sees(Square ksq, Bitboard occ, Color attacker) const {
  return (rook_attacks(ksq, occ) & pieces(ROOK, QUEEN, attacker)) ||
         (bishop_attacks(ksq, occ) & pieces(BISHOP, QUEEN, attacker));
}

// Whether a piece of colour c attacks s with the occupancy occ; the cheap
// step attacks are tried first, and a slider lookup, whose large table is
// often out of cache, only when such a slider shares a line with s.
inline bool Position::attacked_by(Square s, Color c, Bitboard occ) const {
  if ((STEP_ATTACKS[make_piece(opposite(c), PAWN)][s] & pieces(PAWN, c)) ||
      (STEP_ATTACKS[W_KNIGHT][s] & pieces(KNIGHT, c)) || (STEP_ATTACKS[W_KING][s] & pieces(KING, c)))
    return true;
  const Bitboard rooks = pieces(ROOK, QUEEN, c) & EMPTY_BOARD_ATTACKS[ROOK][s];
  const Bitboard bishops = pieces(BISHOP, QUEEN, c) & EMPTY_BOARD_ATTACKS[BISHOP][s];
  return (rooks && (rook_attacks(s, occ) & rooks)) || (bishops && (bishop_attacks(s, occ) & bishops));
}

inline bool Position::legal_given_pins(Move m, Bitboard pinned) const {
  const Color us = side, them = opposite(side);
  const Square from = move_from(m), to = move_to(m);
  const Square ksq = king_square(us);

  if (is_en_passant(m)) {
    const Square captured = to - pawn_push(us);
    const Bitboard occ = (occupied ^ SQUARE_MASK[from] ^ SQUARE_MASK[captured]) | SQUARE_MASK[to];
    return !slider_sees(ksq, occ, them);
  }
  if (is_castling(m)) return true;  // the generator checked the king's path
  // The occupancy still holds the king on from; evasions already exclude
  // the squares behind the king on a checker's line.
  if (from == ksq) return !attacked_by(to, them, occupied);
  return !(pinned & SQUARE_MASK[from]) || aligned(from, to, ksq);
}

// ---------------------------------------------------------------- inline placement updates

inline void Position::put_piece(Piece p, Square s) {
  const Bitboard b = SQUARE_MASK[s];
  board[s] = p;
  pieces_by_kind[kind_of(p)] |= b;
  pieces_by_color[color_of(p)] |= b;
  occupied |= b;
  index[s] = piece_count[p];
  piece_list[p][piece_count[p]++] = s;
}

inline void Position::remove_piece(Square s) {
  const Piece p = board[s];
  const Bitboard b = SQUARE_MASK[s];
  pieces_by_kind[kind_of(p)] ^= b;
  pieces_by_color[color_of(p)] ^= b;
  occupied ^= b;
  board[s] = PIECE_NONE;
  const Square last = piece_list[p][--piece_count[p]];
  index[last] = index[s];
  piece_list[p][index[last]] = last;
  piece_list[p][piece_count[p]] = SQ_NONE;
}

inline void Position::move_piece(Square from, Square to) {
  const Piece p = board[from];
  const Bitboard b = SQUARE_MASK[from] | SQUARE_MASK[to];
  pieces_by_kind[kind_of(p)] ^= b;
  pieces_by_color[color_of(p)] ^= b;
  occupied ^= b;
  board[from] = PIECE_NONE;
  board[to] = p;
  index[to] = index[from];
  piece_list[p][index[to]] = to;
}
