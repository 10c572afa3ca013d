// Leaf counts of the legal-move tree, for the "perft" command and the
// benchmark, and the reference every generator change is checked against.
#include "moves/movegen.h"

std::uint64_t perft(Position& pos, Depth depth) {
  if (depth < ONE_PLY) return 1;

  ScoredMove list[MAX_MOVES];
  ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  if (depth == ONE_PLY) return std::uint64_t(end - list);

  const CheckContext ci(pos);
  PositionState state;
  std::uint64_t leaves = 0;
  for (const ScoredMove* m = list; m != end; ++m) {
    pos.make_move(m->move, state, ci, pos.gives_check(m->move, ci));
    leaves += perft(pos, depth - ONE_PLY);
    pos.unmake_move(m->move);
  }
  return leaves;
}
