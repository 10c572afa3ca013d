// Value types shared by every module: colours, pieces, squares, bitboards,
// the 16-bit move, search values, packed middlegame/endgame scores, depths.
// All are plain integers with fixed encodings; table indexing everywhere
// (piece-square tables, hash keys, move lists) relies on them.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- constants

constexpr int MAX_MOVES = 256;
constexpr int MAX_SEARCH_PLY = 100;

// ---------------------------------------------------------------- types

using Bitboard = std::uint64_t;
using Key = std::uint64_t;

enum Color : int { WHITE = 0, BLACK = 1 };

enum PieceType : int {
  PIECE_TYPE_NONE = 0,
  PAWN = 1,
  KNIGHT = 2,
  BISHOP = 3,
  ROOK = 4,
  QUEEN = 5,
  KING = 6
};

// Piece code = kind + 8 * colour; 16 is the empty square.
enum Piece : int {
  W_PAWN = 1, W_KNIGHT, W_BISHOP, W_ROOK, W_QUEEN, W_KING,
  B_PAWN = 9, B_KNIGHT, B_BISHOP, B_ROOK, B_QUEEN, B_KING,
  PIECE_NONE = 16
};

// clang-format off
enum Square : int {
  SQ_A1, SQ_B1, SQ_C1, SQ_D1, SQ_E1, SQ_F1, SQ_G1, SQ_H1,
  SQ_A2, SQ_B2, SQ_C2, SQ_D2, SQ_E2, SQ_F2, SQ_G2, SQ_H2,
  SQ_A3, SQ_B3, SQ_C3, SQ_D3, SQ_E3, SQ_F3, SQ_G3, SQ_H3,
  SQ_A4, SQ_B4, SQ_C4, SQ_D4, SQ_E4, SQ_F4, SQ_G4, SQ_H4,
  SQ_A5, SQ_B5, SQ_C5, SQ_D5, SQ_E5, SQ_F5, SQ_G5, SQ_H5,
  SQ_A6, SQ_B6, SQ_C6, SQ_D6, SQ_E6, SQ_F6, SQ_G6, SQ_H6,
  SQ_A7, SQ_B7, SQ_C7, SQ_D7, SQ_E7, SQ_F7, SQ_G7, SQ_H7,
  SQ_A8, SQ_B8, SQ_C8, SQ_D8, SQ_E8, SQ_F8, SQ_G8, SQ_H8,
  SQ_NONE = 64
};
// clang-format on

enum File : int { FILE_A, FILE_B, FILE_C, FILE_D, FILE_E, FILE_F, FILE_G, FILE_H };
enum Rank : int { RANK_1, RANK_2, RANK_3, RANK_4, RANK_5, RANK_6, RANK_7, RANK_8 };

enum CastleRight : int {
  CASTLING_NONE = 0,
  WHITE_KINGSIDE = 1,
  BLACK_KINGSIDE = 2,
  WHITE_QUEENSIDE = 4,
  BLACK_QUEENSIDE = 8,
  CASTLING_ALL = 15
};

// Move layout: bits 0-5 destination, 6-11 origin, 12-13 promotion kind - 2,
// 14-15 special kind. Castling is encoded as the king taking its own rook.
enum Move : int { MOVE_NONE = 0, MOVE_NULL = 65 };

constexpr int FLAG_PROMOTION = 0x4000;
constexpr int FLAG_EN_PASSANT = 0x8000;
constexpr int FLAG_CASTLING = 0xC000;

struct ScoredMove {
  Move move;
  int score;
};
static_assert(sizeof(ScoredMove) == 8, "move-list entries are 8 bytes");

// Search value, from the side to move's point of view.
using Value = int;

constexpr Value VALUE_ZERO = 0;
constexpr Value VALUE_DRAW = 0;
constexpr Value VALUE_SURE_WIN = 15000;
constexpr Value VALUE_MATE = 30000;
constexpr Value VALUE_INFINITE = 30001;
constexpr Value VALUE_NONE = 30002;
constexpr Value VALUE_MATE_THRESHOLD = VALUE_MATE - MAX_SEARCH_PLY;
constexpr Value VALUE_MATED_THRESHOLD = -VALUE_MATE + MAX_SEARCH_PLY;
// A tablebase win found at ply p scores VALUE_TB_WIN - p: above every
// evaluation of a position with 7 pieces or fewer, below the mate band.
constexpr Value VALUE_TB_WIN = VALUE_MATE_THRESHOLD - 1 - MAX_SEARCH_PLY;
constexpr Value VALUE_TB_WIN_IN_MAX_PLY = VALUE_TB_WIN - MAX_SEARCH_PLY;

constexpr Value PAWN_MG = 198, PAWN_EG = 258;
constexpr Value KNIGHT_MG = 817, KNIGHT_EG = 846;
constexpr Value BISHOP_MG = 836, BISHOP_EG = 857;
constexpr Value ROOK_MG = 1270, ROOK_EG = 1278;
constexpr Value QUEEN_MG = 2521, QUEEN_EG = 2558;

// Indexed by piece code 0..16 (and so also by kind 0..6); the empty square gives 0.
constexpr Value PIECE_VALUE_MG[17] = {0, PAWN_MG, KNIGHT_MG, BISHOP_MG, ROOK_MG, QUEEN_MG, 0, 0, 0,
                                      PAWN_MG, KNIGHT_MG, BISHOP_MG, ROOK_MG, QUEEN_MG, 0, 0, 0};
constexpr Value PIECE_VALUE_EG[17] = {0, PAWN_EG, KNIGHT_EG, BISHOP_EG, ROOK_EG, QUEEN_EG, 0, 0, 0,
                                      PAWN_EG, KNIGHT_EG, BISHOP_EG, ROOK_EG, QUEEN_EG, 0, 0, 0};

// Packed score: middlegame value in the upper half, signed endgame value in the
// lower 16 bits, so both halves are added and subtracted with one operation.
using Score = std::int32_t;

constexpr Score SCORE_ZERO = 0;

// Search depth in half-plies.
using Depth = int;

constexpr Depth ONE_PLY = 2;
constexpr Depth DEPTH_ZERO = 0;
constexpr Depth QS_DEPTH_CHECKS = -2;
constexpr Depth QS_DEPTH_NO_CHECKS = -4;
constexpr Depth QS_DEPTH_RECAPTURES = -8;
constexpr Depth DEPTH_NONE = -254;

// " PNBRQK  pnbrqk  ." indexed by piece code; 16 is the blank of an empty
// square and 17 the dot that the board printout uses for dark empty squares.
constexpr char PIECE_CHARS[] = " PNBRQK  pnbrqk  .";

// ---------------------------------------------------------------- helpers

constexpr Color opposite(Color c) { return Color(c ^ 1); }

constexpr Piece make_piece(Color c, PieceType pt) { return Piece(pt | (c << 3)); }
constexpr PieceType kind_of(Piece p) { return PieceType(p & 7); }
constexpr Color color_of(Piece p) { return Color(p >> 3); }

constexpr Square make_square(File f, Rank r) { return Square(r * 8 + f); }
constexpr File file_of(Square s) { return File(s & 7); }
constexpr Rank rank_of(Square s) { return Rank(s >> 3); }
constexpr bool is_square(int s) { return s >= SQ_A1 && s <= SQ_H8; }

constexpr Square relative_square(Color c, Square s) { return Square(s ^ (56 * c)); }
constexpr Rank relative_rank(Color c, Rank r) { return Rank(r ^ (7 * c)); }
constexpr Rank relative_rank(Color c, Square s) { return relative_rank(c, rank_of(s)); }

// +8 for White, -8 for Black.
constexpr int pawn_push(Color c) { return c == WHITE ? 8 : -8; }

constexpr Square operator+(Square s, int d) { return Square(int(s) + d); }
constexpr Square operator-(Square s, int d) { return Square(int(s) - d); }
inline Square& operator+=(Square& s, int d) { return s = s + d; }
inline Square& operator-=(Square& s, int d) { return s = s - d; }
inline Square& operator++(Square& s) { return s = Square(int(s) + 1); }
inline File& operator++(File& f) { return f = File(int(f) + 1); }
inline Rank& operator++(Rank& r) { return r = Rank(int(r) + 1); }
inline Rank& operator--(Rank& r) { return r = Rank(int(r) - 1); }
inline PieceType& operator++(PieceType& pt) { return pt = PieceType(int(pt) + 1); }

// Two characters: file letter then rank digit.
inline void square_text(Square s, char out[2]) {
  out[0] = char('a' + file_of(s));
  out[1] = char('1' + rank_of(s));
}

constexpr Square move_from(Move m) { return Square((m >> 6) & 63); }
constexpr Square move_to(Move m) { return Square(m & 63); }
constexpr int move_special(Move m) { return m >> 14; }
constexpr bool is_promotion(Move m) { return (m & FLAG_CASTLING) == FLAG_PROMOTION; }
constexpr bool is_en_passant(Move m) { return (m & FLAG_CASTLING) == FLAG_EN_PASSANT; }
constexpr bool is_castling(Move m) { return (m & FLAG_CASTLING) == FLAG_CASTLING; }
constexpr PieceType promotion_kind(Move m) { return PieceType(((m >> 12) & 3) + 2); }

constexpr Move make_ordinary(Square from, Square to) { return Move(to | (from << 6)); }
constexpr Move make_promotion(Square from, Square to, PieceType pt) {
  return Move(to | (from << 6) | FLAG_PROMOTION | ((pt - 2) << 12));
}
constexpr Move make_en_passant(Square from, Square to) { return Move(to | (from << 6) | FLAG_EN_PASSANT); }
constexpr Move make_castling(Square king_from, Square rook_from) {
  return Move(rook_from | (king_from << 6) | FLAG_CASTLING);
}

constexpr Score pack_score(int mg, int eg) {
  return Score(static_cast<std::uint32_t>(mg) * 65536u + static_cast<std::uint32_t>(eg));
}
// The + 32768 undoes the borrow a negative endgame half takes from the upper half.
constexpr Value score_mg(Score s) { return Value((s + 32768) >> 16); }
constexpr Value score_eg(Score s) { return Value(static_cast<std::int16_t>(static_cast<std::uint16_t>(s))); }
// Divides both halves separately, each truncating toward zero.
constexpr Score divide_score(Score s, int n) { return pack_score(score_mg(s) / n, score_eg(s) / n); }

constexpr Value mate_in(int ply) { return VALUE_MATE - ply; }
constexpr Value mated_in(int ply) { return ply - VALUE_MATE; }
