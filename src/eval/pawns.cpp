#include "eval/pawns.h"

#include "eval/score_weight.h"

namespace {

constexpr Score S(int mg, int eg) { return pack_score(mg, eg); }

// [opposed][file]; opposed = an enemy pawn stands in front on the same file.
constexpr Score PAWN_ISOLATION_PENALTY[2][8] = {
    {S(37, 45), S(54, 52), S(60, 52), S(60, 52), S(60, 52), S(60, 52), S(54, 52), S(37, 45)},
    {S(25, 30), S(36, 35), S(40, 35), S(40, 35), S(40, 35), S(40, 35), S(36, 35), S(25, 30)}};

constexpr Score PAWN_DOUBLING_PENALTY[2][8] = {
    {S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)},
    {S(13, 43), S(20, 48), S(23, 48), S(23, 48), S(23, 48), S(23, 48), S(20, 48), S(13, 43)}};

constexpr Score PAWN_BACKWARDNESS_PENALTY[2][8] = {
    {S(30, 42), S(43, 46), S(49, 46), S(49, 46), S(49, 46), S(49, 46), S(43, 46), S(30, 42)},
    {S(20, 28), S(29, 31), S(33, 31), S(33, 31), S(33, 31), S(33, 31), S(29, 31), S(20, 28)}};

constexpr Score PAWN_CHAIN_BONUS[8] = {S(11, -1), S(13, -1), S(13, -1), S(14, -1),
                                       S(14, -1), S(13, -1), S(13, -1), S(11, -1)};

// By relative rank 1..8.
constexpr Score PASSER_CANDIDATE_BONUS[8] = {S(0, 0),   S(6, 13),   S(6, 13), S(14, 29),
                                             S(34, 68), S(83, 166), S(0, 0),  S(0, 0)};

Bitboard shift_forward(Color c, Bitboard b) { return c == WHITE ? shift_up(b) : shift_down(b); }

// The rank just behind r from c's side, or nothing for a pawn on its first rank.
Bitboard rank_behind(Color c, Rank r) {
  const int behind = c == WHITE ? int(r) - 1 : int(r) + 1;
  return behind >= RANK_1 && behind <= RANK_8 ? RANK_MASK[behind] : 0;
}

// A pawn is backward when no friendly neighbour stands beside or behind it
// and the enemy controls its path at least as early as a friendly neighbour
// could come to support it: walk its attack squares forward until they meet
// any pawn; an enemy pawn there or one rank further makes it backward.
bool is_backward(Color us, Square s, Bitboard our_pawns, Bitboard their_pawns) {
  const Color them = opposite(us);
  if (PAWN_ATTACK_SPAN[them][s] & our_pawns) return false;
  Bitboard b = STEP_ATTACKS[make_piece(us, PAWN)][s];
  if (b & their_pawns) return false;
  // A friendly neighbour ahead stops the walk; the emptiness test guards
  // against a pawn standing on its last rank, which has no attack squares.
  while (b && !(b & (our_pawns | their_pawns))) b = shift_forward(us, b);
  return ((b | shift_forward(us, b)) & their_pawns) != 0;
}

// Structure score of one colour's pawns; fills its passed pawns and half-open files.
Score score_pawns(Color us, const Position& pos, PawnInfo& e) {
  const Color them = opposite(us);
  const Bitboard our_pawns = pos.pieces(PAWN, us);
  const Bitboard their_pawns = pos.pieces(PAWN, them);
  Score score = SCORE_ZERO;

  for (const Square* sp = pos.squares_of(PAWN, us); *sp != SQ_NONE; ++sp) {
    const Square s = *sp;
    const File f = file_of(s);
    const Rank r = rank_of(s);

    e.half_open[us] &= ~(1 << f);

    const bool passed = !(PASSER_SPAN[us][s] & their_pawns);
    const bool doubled = (FILE_AHEAD[us][s] & our_pawns) != 0;
    const bool isolated = !(NEIGHBOUR_FILES[f] & our_pawns);
    const bool chain = (NEIGHBOUR_FILES[f] & our_pawns & (RANK_MASK[r] | rank_behind(us, r))) != 0;
    const int opposed = (FILE_AHEAD[us][s] & their_pawns) != 0;
    const bool backward = !passed && !isolated && !chain && is_backward(us, s, our_pawns, their_pawns);

    // Candidate: an unopposed pawn whose supporters on the neighbour files
    // are at least as many as the enemy pawns that can stop it there.
    bool candidate = false;
    if (!opposed && !passed && !backward && !isolated) {
      const Bitboard supporters = our_pawns & PAWN_ATTACK_SPAN[them][s + pawn_push(us)];
      candidate = supporters && popcount(supporters) >= popcount(PAWN_ATTACK_SPAN[us][s] & their_pawns);
    }

    // Only the frontmost pawn of a file can be a passed pawn.
    if (passed && !doubled) e.passed[us] |= SQUARE_MASK[s];

    if (isolated) score -= PAWN_ISOLATION_PENALTY[opposed][f];
    if (doubled) score -= PAWN_DOUBLING_PENALTY[opposed][f];
    if (backward) score -= PAWN_BACKWARDNESS_PENALTY[opposed][f];
    if (chain) score += PAWN_CHAIN_BONUS[f];
    if (candidate) score += PASSER_CANDIDATE_BONUS[relative_rank(us, s)];
  }
  return score;
}

void recompute(PawnInfo& e, const Position& pos) {
  e.key = pos.pawn_key();
  e.passed[WHITE] = e.passed[BLACK] = 0;
  e.king_squares[WHITE] = e.king_squares[BLACK] = SQ_NONE;
  e.king_shelters[WHITE] = e.king_shelters[BLACK] = SCORE_ZERO;
  e.half_open[WHITE] = e.half_open[BLACK] = 0xFF;

  const Bitboard white = pos.pieces(PAWN, WHITE);
  const Bitboard black = pos.pieces(PAWN, BLACK);
  e.attacks[WHITE] = ((white & ~FILE_H_BB) << 9) | ((white & ~FILE_A_BB) << 7);
  e.attacks[BLACK] = ((black & ~FILE_A_BB) >> 9) | ((black & ~FILE_H_BB) >> 7);

  const Score black_score = score_pawns(BLACK, pos, e);
  const Score white_score = score_pawns(WHITE, pos, e);
  e.structure = weight_score(white_score - black_score, PAWN_SCORE_WEIGHT);
}

}  // namespace

PawnInfo* PawnInfoTable::probe(const Position& pos) {
  bool fresh;
  PawnInfo* e = find_or_claim(pos.pawn_key(), fresh);
  if (fresh) recompute(*e, pos);
  return e;
}

// 64, 32 and 16 for each own pawn on the king's file or a neighbour file one,
// two and three ranks in front of the king; only for a king on its own half.
Score PawnInfo::compute_shelter(Color us, const Position& pos, Square ksq) {
  int shelter = 0;
  if (relative_rank(us, ksq) <= RANK_4) {
    const Bitboard pawns = pos.pieces(PAWN, us) & FILE_AND_NEIGHBOURS[file_of(ksq)];
    const int step = us == WHITE ? 1 : -1;
    for (int i = 1, weight = 64; i <= 3; ++i, weight /= 2) {
      const int rank = int(rank_of(ksq)) + step * i;
      shelter += weight * BYTE_POPCOUNT[(pawns >> (8 * rank)) & 0xFF];
    }
  }
  king_squares[us] = ksq;
  king_shelters[us] = pack_score(shelter, 0);
  return king_shelters[us];
}
