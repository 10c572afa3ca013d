// Draw detection: insufficient material, the fifty-move rule and repetition.
#include <algorithm>

#include "board/position.h"

bool Position::is_draw_by_rule(bool skip_repetition) const {
  // Without pawns, at most a minor piece on the board cannot mate.
  if (!pieces(PAWN) && st->non_pawn_material[WHITE] + st->non_pawn_material[BLACK] <= BISHOP_MG) return true;

  // Fifty-move rule; a side in check may be mated instead, which is the
  // generator's to tell (is_draw in moves/movegen.h).
  if (st->halfmove_clock > 99 && !in_check()) return true;

  // One earlier occurrence is enough: the search treats a repetition as a
  // draw. Only positions with the same side to move, since the last
  // irreversible move or null move, can repeat.
  if (!skip_repetition) {
    const int n = std::min(st->plies_since_null, st->halfmove_clock);
    if (n >= 4) {
      const PositionState* earlier = st->previous->previous;
      for (int i = 4; i <= n; i += 2) {
        earlier = earlier->previous->previous;
        if (earlier->key == st->key) return true;
      }
    }
  }
  return false;
}
