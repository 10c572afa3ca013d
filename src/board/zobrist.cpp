// Zobrist keys. They are drawn from one freshly seeded generator in a fixed
// order (pieces, en-passant files, castling sets, side, exclusion), so every
// key, and with it every hash signature, is the same on every run.
#include "board/position.h"
#include "board/random.h"

Key ZOBRIST_PSQ[16][64];
Key ZOBRIST_EP[64];
Key ZOBRIST_CASTLE[16];
Key ZOBRIST_SIDE;
Key ZOBRIST_EXCLUSION;

void init_zobrist() {
  RandomGenerator rng;
  for (Color c : {WHITE, BLACK})
    for (PieceType pt = PAWN; pt <= KING; ++pt)
      for (Square s = SQ_A1; s <= SQ_H8; ++s) ZOBRIST_PSQ[make_piece(c, pt)][s] = rng.rand();
  for (Square s = SQ_A1; s <= SQ_H8; ++s) ZOBRIST_EP[s] = rng.rand();
  for (int rights = 0; rights < 16; ++rights) ZOBRIST_CASTLE[rights] = rng.rand();
  ZOBRIST_SIDE = rng.rand();
  ZOBRIST_EXCLUSION = rng.rand();
}
