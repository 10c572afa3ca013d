// Passed pawns (distance of the kings, a free path, support) and the pawn
// race that decides an ending where one side has only pawns left.
#include <algorithm>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/eval_terms.h"
#include "eval/eval_weights.h"
#include "eval/pawns.h"
#include "eval/score_weight.h"

namespace {

constexpr int NO_RACE = 256;

// Bonus for the path to the queening square: fully safe, safe but not all
// defended, every unsafe square defended, or contested.
template <Color Us>
int free_path_bonus(const Position& pos, const EvalScratch& ei, Square s, int rr) {
  constexpr Color Them = opposite(Us);
  const Bitboard path = FILE_AHEAD[Us][s];
  const Bitboard defended = path & ei.attacked_by[Us][0];

  // A rook or queen behind the pawn on its file attacks the whole path through it.
  const Bitboard behind = FILE_AHEAD[Them][s] & pos.pieces(ROOK, QUEEN, Them);
  const Bitboard unsafe = (behind && (rook_attacks(s, pos.pieces()) & behind))
                              ? path
                              : path & (ei.attacked_by[Them][0] | pos.pieces(Them));
  if (!unsafe) return rr * (defended == path ? 17 : 15);
  return rr * ((unsafe & ~defended) == 0 ? 13 : 8);
}

template <Color Us>
Score passed_pawn_bonus(const Position& pos, const EvalScratch& ei, Square s) {
  constexpr Color Them = opposite(Us);
  const int push = pawn_push(Us);
  const int r = relative_rank(Us, s) - 1;
  const int rr = r * (r - 1);
  const int mbonus = 20 * rr;
  int ebonus = 10 * (rr + r + 1);

  if (rr != 0) {
    const Square block = s + push;
    ebonus += 5 * rr * king_distance(pos.king_square(Them), block) -
              2 * rr * king_distance(pos.king_square(Us), block);
    if (relative_rank(Us, block) != RANK_8) ebonus -= rr * king_distance(pos.king_square(Us), block + push);
    if (pos.is_empty(block)) ebonus += free_path_bonus<Us>(pos, ei, s, rr);
  }

  // Support from a pawn beside it, or one rank behind.
  const Bitboard neighbours = pos.pieces(PAWN, Us) & NEIGHBOUR_FILES[file_of(s)];
  if (neighbours & RANK_MASK[rank_of(s)])
    ebonus += 20 * r;
  else if (neighbours & RANK_MASK[rank_of(s - push)])
    ebonus += 12 * r;

  // Rook pawns: strong against a lone minor, weaker against a rook or queen.
  if (file_of(s) == FILE_A || file_of(s) == FILE_H) {
    if (pos.non_pawn_material(Them) <= KNIGHT_MG)
      ebonus += ebonus / 4;
    else if (pos.pieces(ROOK, QUEEN, Them))
      ebonus -= ebonus / 4;
  }
  return pack_score(mbonus, ebonus);
}

// ---------------------------------------------------------------- pawn race

Square queening_square(Color c, Square s) { return make_square(file_of(s), relative_rank(c, RANK_8)); }

int moves_to_queen(Color c, Square s) {
  return rank_distance(s, queening_square(c, s)) - (relative_rank(c, s) == RANK_2 ? 1 : 0);
}

int plies_to_queen(const Position& pos, Color c, Square s) {
  return 2 * moves_to_queen(c, s) - (pos.side_to_move() == c ? 1 : 0);
}

// Fewest plies in which c queens a passed pawn that the enemy king cannot catch.
int fastest_unstoppable(const Position& pos, const EvalScratch& ei, Color c) {
  const Color them = opposite(c);
  const int to_move = pos.side_to_move() == c ? 1 : 0;
  int best = NO_RACE;
  for (Bitboard b = ei.pawns->passed_pawns(c); b;) {
    const Square s = pop_lsb(b);
    const Bitboard path = FILE_AHEAD[c][s];
    const int moves = moves_to_queen(c, s);
    const int king_reach = king_distance(pos.king_square(them), queening_square(c, s)) - (1 - to_move);
    const bool defended = (path & ei.attacked_by[c][0]) == path;
    if (moves >= king_reach && !defended) continue;
    const int m = moves + popcount(pos.pieces(c) & path);
    if (m < king_reach || defended) best = std::min(best, 2 * m - to_move);
  }
  return best;
}

// True when the loser's pawn s can become a passer in time, by sacrifices
// that break through the winner's blockers, or when its king is close enough.
bool can_counter(const Position& pos, Color winner, Bitboard candidates, Square s, int winner_plies) {
  const Color loser = opposite(winner);
  const Bitboard supporters = candidates & NEIGHBOUR_FILES[file_of(s)];
  const bool opposed = (FILE_AHEAD[loser][s] & pos.pieces(PAWN, winner)) != 0;
  int sacrifice = 0, blockers_counted = 0, nearest_king = NO_RACE, king_plies = NO_RACE;

  for (Bitboard blockers = PASSER_SPAN[loser][s] & pos.pieces(PAWN, winner); blockers;) {
    const Square b = pop_lsb(blockers);
    int need = NO_RACE;
    if (!opposed)
      for (Bitboard sp = supporters & RANKS_AHEAD[winner][rank_of(b + pawn_push(winner))]; sp;)
        need = std::min(need, king_distance(b, pop_lsb(sp)) - 2);
    for (Bitboard other = candidates & PAWN_ATTACK_SPAN[winner][b] & ~SQUARE_MASK[s]; other;)
      need = std::min(need, king_distance(b, pop_lsb(other)) - 2);
    if (need > 0) {
      sacrifice += 2 * need;
      blockers_counted++;
      nearest_king = std::min(nearest_king, king_distance(pos.king_square(loser), b));
      king_plies = 2 * (nearest_king + blockers_counted);
    }
  }
  const int plies = plies_to_queen(pos, loser, s);
  return winner_plies + 3 > plies + sacrifice || winner_plies + 3 > plies + king_plies;
}

}  // namespace

template <Color Us>
Score score_passed_pawns(const Position& pos, const EvalScratch& ei) {
  Score sum = SCORE_ZERO;
  for (Bitboard b = ei.pawns->passed_pawns(Us); b;) sum += passed_pawn_bonus<Us>(pos, ei, pop_lsb(b));
  return weight_score(sum, EVAL_WEIGHTS[WEIGHT_PASSED_PAWNS]);
}

template Score score_passed_pawns<WHITE>(const Position&, const EvalScratch&);
template Score score_passed_pawns<BLACK>(const Position&, const EvalScratch&);

Score score_pawn_race(const Position& pos, const EvalScratch& ei) {
  int plies[2] = {NO_RACE, NO_RACE};
  for (Color c : {WHITE, BLACK})
    if (pos.non_pawn_material(opposite(c)) == 0) plies[c] = fastest_unstoppable(pos, ei, c);

  if (std::abs(plies[WHITE] - plies[BLACK]) < 3) return SCORE_ZERO;
  const Color winner = plies[WHITE] < plies[BLACK] ? WHITE : BLACK;
  const Color loser = opposite(winner);

  // The loser's pawns that could still matter: fast enough and frontmost on their file.
  Bitboard candidates = pos.pieces(PAWN, loser);
  for (Bitboard b = candidates; b;) {
    const Square s = pop_lsb(b);
    if (plies[winner] + 3 <= plies_to_queen(pos, loser, s) || (FILE_AHEAD[loser][s] & pos.pieces(PAWN, loser)))
      candidates &= ~SQUARE_MASK[s];
  }
  if (candidates & ei.pawns->passed_pawns(loser)) return SCORE_ZERO;

  for (Bitboard b = candidates; b;)
    if (can_counter(pos, winner, candidates, pop_lsb(b), plies[winner])) return SCORE_ZERO;

  const Score bonus = pack_score(0, 1280 - 32 * plies[winner]);
  return winner == WHITE ? bonus : -bonus;
}
