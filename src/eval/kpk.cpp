#include "eval/kpk.h"

#include <vector>

#include "board/bitboard.h"

namespace {

enum KpkResult : std::uint8_t { UNDECIDED = 0, INVALID = 1, WIN = 2, DRAW = 3 };

struct KpkPlacement {
  Color side;
  Square black_king;
  Square white_king;
  Square pawn;
};

KpkPlacement decode(int index) {
  KpkPlacement k;
  k.side = Color(index & 1);
  k.black_king = Square((index >> 1) & 63);
  k.white_king = Square((index >> 7) & 63);
  k.pawn = Square(8 * (((index >> 15) & 7) + 1) + ((index >> 13) & 3));
  return k;
}

bool is_invalid(const KpkPlacement& k) {
  return k.white_king == k.pawn || k.black_king == k.white_king || k.black_king == k.pawn ||
         (STEP_ATTACKS[W_KING][k.white_king] & SQUARE_MASK[k.black_king]) ||
         (k.side == WHITE && (STEP_ATTACKS[W_PAWN][k.pawn] & SQUARE_MASK[k.black_king]));
}

// What can be decided from the placement alone, before any iteration.
KpkResult classify_initially(const KpkPlacement& k) {
  if (is_invalid(k)) return INVALID;

  const Square wk = k.white_king, bk = k.black_king, p = k.pawn;
  const Bitboard white_king_attacks = STEP_ATTACKS[W_KING][wk];
  const Square queening = p + 8;

  // A pawn on the seventh with White to move promotes unless the black king
  // can take the new queen unprotected.
  if (rank_of(p) == RANK_7 && k.side == WHITE && queening != wk &&
      (king_distance(bk, queening) > 1 || (white_king_attacks & SQUARE_MASK[queening])))
    return WIN;

  if (k.side == BLACK) {
    const Bitboard covered = white_king_attacks | STEP_ATTACKS[W_PAWN][p];
    const Bitboard black_king_attacks = STEP_ATTACKS[B_KING][bk];
    // No square to go to, or the pawn can be taken.
    if ((black_king_attacks & ~covered) == 0) return DRAW;
    if ((black_king_attacks & SQUARE_MASK[p]) && !(white_king_attacks & SQUARE_MASK[p])) return DRAW;
  }

  // Blockade directly in front of the pawn.
  if (bk == queening && rank_of(p) < RANK_7) return DRAW;
  // White king in front of its pawn, opposed at a distance: the pawn is too far back to win.
  if (k.side == WHITE && wk == queening && bk == p + 24 && rank_of(p) <= RANK_4) return DRAW;
  // A rook pawn with the defending king in the corner.
  if (bk == SQ_A8 && file_of(p) == FILE_A) return DRAW;
  return UNDECIDED;
}

// King steps from each square, padded to eight by repeating the first one:
// a repeated successor changes nothing, and a fixed count keeps the inner
// loops free of unpredictable exits.
struct KingSteps {
  Square to[64][8];
};

KingSteps make_king_steps() {
  KingSteps steps{};
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    Bitboard b = STEP_ATTACKS[W_KING][s];
    const Square first = lsb(b);
    for (int n = 0; n < 8; ++n) steps.to[s][n] = b ? pop_lsb(b) : first;
  }
  return steps;
}

// Each successor's result is gathered as one bit of a mask, so the verdict
// costs no branch per successor.
constexpr unsigned bit_of(KpkResult r) { return 1u << r; }

KpkResult classify_black_to_move(const KpkPlacement& k, const std::uint8_t* table, const KingSteps& steps) {
  unsigned seen = 0;
  const int base = kpk_index(k.white_king, k.pawn, SQ_A1, WHITE);
  for (const Square s : steps.to[k.black_king]) seen |= 1u << table[base + 2 * s];
  if (seen & bit_of(DRAW)) return DRAW;
  return (seen & bit_of(UNDECIDED)) ? UNDECIDED : WIN;
}

KpkResult classify_white_to_move(const KpkPlacement& k, const std::uint8_t* table, const KingSteps& steps) {
  unsigned seen = 0;
  const int base = kpk_index(SQ_A1, k.pawn, k.black_king, BLACK);
  for (const Square s : steps.to[k.white_king]) seen |= 1u << table[base + 128 * s];

  // Promotion itself is decided by the initial classification.
  if (rank_of(k.pawn) < RANK_7) {
    const std::uint8_t single = table[kpk_index(k.white_king, k.pawn + 8, k.black_king, BLACK)];
    seen |= 1u << single;
    if (single != INVALID && rank_of(k.pawn) == RANK_2)
      seen |= 1u << table[kpk_index(k.white_king, k.pawn + 16, k.black_king, BLACK)];
  }
  if (seen & bit_of(WIN)) return WIN;
  return (seen & bit_of(UNDECIDED)) ? UNDECIDED : DRAW;
}

}  // namespace

void solve_kpk(std::uint32_t (&words)[KPK_WORD_COUNT]) {
  std::vector<std::uint8_t> table(KPK_INDEX_COUNT);
  std::vector<int> pending;  // undecided indices in increasing order
  pending.reserve(KPK_INDEX_COUNT);
  for (int i = 0; i < KPK_INDEX_COUNT; ++i) {
    table[i] = classify_initially(decode(i));
    if (table[i] == UNDECIDED) pending.push_back(i);
  }

  // Passes in increasing index order, each seeing the values already changed
  // in it, until one changes nothing. Only undecided indices can change, so a
  // pass visits just those that were still undecided after the previous one.
  const KingSteps steps = make_king_steps();
  bool changed = true;
  while (changed) {
    changed = false;
    std::size_t kept = 0;
    for (const int i : pending) {
      const KpkPlacement k = decode(i);
      const KpkResult r = k.side == WHITE ? classify_white_to_move(k, table.data(), steps)
                                          : classify_black_to_move(k, table.data(), steps);
      // Written without branches: an undecided index stays in the list.
      table[i] = r;
      pending[kept] = i;
      kept += r == UNDECIDED;
      changed |= r != UNDECIDED;
    }
    pending.resize(kept);
  }

  for (std::uint32_t& word : words) word = 0;
  for (int i = 0; i < KPK_INDEX_COUNT; ++i)
    if (table[i] == WIN) words[i >> 5] |= 1u << (i & 31);
}
