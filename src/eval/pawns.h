// Pawn-structure table: everything that depends on the pawns alone is
// computed once per pawn configuration and kept in a small per-thread hash
// table keyed by the position's pawn key. Each entry also caches the king
// shelter of each side for the last king square asked about.
#pragma once

#include "board/bitboard.h"
#include "board/position.h"
#include "core/types.h"
#include "eval/simple_hash.h"

// ---------------------------------------------------------------- constants

constexpr Score PAWN_SCORE_WEIGHT = pack_score(233, 201);

// ---------------------------------------------------------------- types

// Field order and the 72-byte size are part of the table's memory budget.
struct PawnInfo {
  Key key;
  Bitboard passed[2];        // frontmost passed pawn on each file only
  Bitboard attacks[2];       // squares attacked by that colour's pawns
  Square king_squares[2];    // square the cached shelter was computed for, SQ_NONE when none
  Score structure;           // White minus Black, weighted
  int half_open[2];          // bit f set when that colour has no pawn on file f
  Score king_shelters[2];    // cached shelter for king_squares

  Score value() const { return structure; }
  Bitboard pawn_attacks(Color c) const { return attacks[c]; }
  Bitboard passed_pawns(Color c) const { return passed[c]; }
  int half_open_files(Color c) const { return half_open[c]; }
  bool file_is_half_open(Color c, File f) const { return (half_open[c] & (1 << f)) != 0; }

  // Midgame-only bonus for the pawns in front of a king on its own half
  // (ranks 1 to 4); recomputed whenever ksq differs from the cached square.
  Score shelter_score(Color us, const Position& pos, Square ksq) {
    if (king_squares[us] == ksq) return king_shelters[us];
    return compute_shelter(us, pos, ksq);
  }

 private:
  Score compute_shelter(Color us, const Position& pos, Square ksq);
};
static_assert(sizeof(PawnInfo) == 72, "pawn entries are 72 bytes");

// Pointers returned by probe stay valid until the next probe of the same table.
class PawnInfoTable : public SimpleHash<PawnInfo, 16384> {
 public:
  PawnInfo* probe(const Position& pos);
};
