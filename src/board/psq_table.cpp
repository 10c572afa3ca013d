// The piece-square table behind the incremental psq_score. The base values
// are given for files a to d of White; files e to h mirror them, material is
// folded in, and Black's entries are the negated vertical mirror.
#include <array>

#include "board/position.h"

namespace {

// Expands hand-written quarter tables into packed 64-square arrays at compile time, then combines
// them with material at start-up into the signed table that positions sum over. Each pair holds a
// middlegame and an endgame value, which stay together in one Score from expand onwards.
// init_piece_square_table must run before a position computes its psq_score, because until then
// every entry is zero.
struct Pair {
  int mg, eg;
};
using Quarter = Pair[8][4];  // [rank 1..8][file a..d]

// The first and last ranks are zero fillers, since no pawn may stand there; they keep the rank
// index direct.
constexpr Quarter PAWN_BASE = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{-28, -8}, {-6, -8}, {4, -8}, {14, -8}},
    {{-28, -8}, {-6, -8}, {9, -8}, {36, -8}},
    {{-28, -8}, {-6, -8}, {17, -8}, {58, -8}},
    {{-28, -8}, {-6, -8}, {17, -8}, {36, -8}},
    {{-28, -8}, {-6, -8}, {9, -8}, {14, -8}},
    {{-28, -8}, {-6, -8}, {4, -8}, {14, -8}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

constexpr Quarter KNIGHT_BASE = {
    {{-135, -104}, {-107, -79}, {-80, -55}, {-67, -42}},
    {{-93, -79}, {-67, -55}, {-39, -30}, {-25, -17}},
    {{-53, -55}, {-25, -30}, {1, -6}, {13, 5}},
    {{-25, -42}, {1, -17}, {27, 5}, {41, 18}},
    {{-11, -42}, {13, -17}, {41, 5}, {55, 18}},
    {{-11, -55}, {13, -30}, {41, -6}, {55, 5}},
    {{-53, -79}, {-25, -55}, {1, -30}, {13, -17}},
    {{-193, -104}, {-67, -79}, {-39, -55}, {-25, -42}},
};

constexpr Quarter BISHOP_BASE = {
    {{-40, -59}, {-40, -42}, {-35, -35}, {-30, -26}},
    {{-17, -42}, {0, -26}, {-4, -18}, {0, -11}},
    {{-13, -35}, {-4, -18}, {8, -11}, {4, -4}},
    {{-8, -26}, {0, -11}, {4, -4}, {17, 4}},
    {{-8, -26}, {0, -11}, {4, -4}, {17, 4}},
    {{-13, -35}, {-4, -18}, {8, -11}, {4, -4}},
    {{-17, -42}, {0, -26}, {-4, -18}, {0, -11}},
    {{-17, -59}, {-17, -42}, {-13, -35}, {-8, -26}},
};

// Only the file matters here: all eight ranks are equal, and the endgame value is constant.
constexpr Quarter ROOK_BASE = {
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
    {{-12, 3}, {-7, 3}, {-2, 3}, {2, 3}},
};

constexpr Quarter QUEEN_BASE = {
    {{8, -80}, {8, -54}, {8, -42}, {8, -30}},
    {{8, -54}, {8, -30}, {8, -18}, {8, -6}},
    {{8, -42}, {8, -18}, {8, -6}, {8, 6}},
    {{8, -30}, {8, -6}, {8, 6}, {8, 18}},
    {{8, -30}, {8, -6}, {8, 6}, {8, 18}},
    {{8, -42}, {8, -18}, {8, -6}, {8, 6}},
    {{8, -54}, {8, -30}, {8, -18}, {8, -6}},
    {{8, -80}, {8, -54}, {8, -42}, {8, -30}},
};

// Middlegame values favour the own back rank near the wings, endgame values the centre.
constexpr Quarter KING_BASE = {
    {{287, 18}, {311, 77}, {262, 105}, {214, 135}},
    {{262, 77}, {287, 135}, {238, 165}, {190, 193}},
    {{214, 105}, {238, 165}, {190, 193}, {142, 222}},
    {{190, 135}, {214, 193}, {167, 222}, {119, 251}},
    {{167, 135}, {190, 193}, {142, 222}, {94, 251}},
    {{142, 105}, {167, 165}, {119, 193}, {69, 222}},
    {{119, 77}, {142, 135}, {94, 165}, {46, 193}},
    {{94, 18}, {119, 77}, {69, 105}, {21, 135}},
};

constexpr std::array<Score, 64> expand(const Quarter& q) {
  std::array<Score, 64> full{};
  for (int s = 0; s < 64; ++s) {
    const int file = s & 7;
    // Files e to h fold back onto d to a: g1 is square 6, file 6, so it reads column 7 - 6 = 1,
    // the entry for b1.
    const Pair& p = q[s >> 3][file < 4 ? file : 7 - file];
    full[s] = pack_score(p.mg, p.eg);
  }
  return full;
}

// PSQ_BASE[kind][square], White's point of view, without material.
constexpr std::array<std::array<Score, 64>, KING + 1> PSQ_BASE = {
    std::array<Score, 64>{}, expand(PAWN_BASE),  expand(KNIGHT_BASE), expand(BISHOP_BASE),
    expand(ROOK_BASE),       expand(QUEEN_BASE), expand(KING_BASE)};

}  // namespace

Score PIECE_SQUARE_TABLE[16][64];

void init_piece_square_table() {
  for (PieceType pt = PAWN; pt <= KING; ++pt)
    for (Square s = SQ_A1; s <= SQ_H8; ++s) {
      // Material is part of every entry, so putting a piece on or taking it off changes both
      // balances in one addition.
      const Score v = PSQ_BASE[pt][s] + pack_score(PIECE_VALUE_MG[pt], PIECE_VALUE_EG[pt]);
      PIECE_SQUARE_TABLE[make_piece(WHITE, pt)][s] = v;
      // XOR with 56 flips the rank and keeps the file: a2 (8) becomes a7 (48). The negation makes
      // a plain sum over all pieces White's score minus Black's.
      PIECE_SQUARE_TABLE[make_piece(BLACK, pt)][s ^ 56] = -v;
    }
}
