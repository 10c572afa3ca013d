// Internal to the evaluation: the per-call scratch record and the term
// functions that the main routine (evaluate.cpp) strings together. Every
// attack set is computed once, in the piece pass, and shared by the later
// terms through the scratch.
#pragma once

#include "core/types.h"

class Position;
class MaterialInfo;
struct PawnInfo;

// ---------------------------------------------------------------- types

struct EvalScratch {
  MaterialInfo* material;
  PawnInfo* pawns;
  // [colour][kind]: index 0 is the union of all kinds, PAWN the pawn
  // entry's attacks, KING the king's attack set.
  Bitboard attacked_by[2][8];
  // [attacker]: squares around the enemy king that count, or empty.
  Bitboard king_zone[2];
  int king_attackers_count[2];
  int king_attackers_weight[2];
  int king_adjacent_attacks[2];
};

// ---------------------------------------------------------------- functions

// Sets up the king and pawn attack sets and the king zones (before pieces).
void init_king_zones(const Position& pos, EvalScratch& ei);

// Scores Us's pieces of one kind (outposts, pawn threats, rook/queen/bishop
// terms) and adds their mobility to `mobility`; fills the attack sets.
template <Color Us, PieceType Kind>
Score score_pieces_of_kind(const Position& pos, EvalScratch& ei, Score& mobility);

// Shelter minus king danger of Us's king; adds the danger to `margin`.
template <Color Us>
Score score_king(const Position& pos, EvalScratch& ei, Value& margin);

// Bonus for Us's attacks on enemy pieces not defended by pawns.
template <Color Us>
Score score_threats(const Position& pos, const EvalScratch& ei);

// Weighted bonus for Us's passed pawns.
template <Color Us>
Score score_passed_pawns(const Position& pos, const EvalScratch& ei);

// Endgame bonus, White's point of view, for a pawn race one side wins by at
// least three plies when the other side has no pieces; (0, 0) otherwise.
Score score_pawn_race(const Position& pos, const EvalScratch& ei);

// Safe squares in Us's central space area, counted twice behind its pawns.
template <Color Us>
int space_count(const Position& pos, const EvalScratch& ei);
