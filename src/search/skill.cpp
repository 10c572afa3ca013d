#include "search/skill.h"

#include <algorithm>
#include <cstdint>

#include "board/random.h"
#include "core/clock.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/search_tables.h"

Move pick_skill_move(const SearchState& s) {
  const RootMoves& root_moves = s.root_moves;
  static RandomGenerator generator;  // lives for the program, like its sequence

  for (std::int64_t n = wall_clock_ms() % 50; n > 0; --n) generator.rand();

  const int n = std::min(s.line_count, int(root_moves.size()));
  if (n == 0) return MOVE_NONE;
  const Value top = root_moves[0].score;
  const int variance = std::min(top - root_moves[n - 1].score, PAWN_MG);
  const int weakness = 120 - 2 * s.skill_level;

  int best = -1;
  std::int64_t best_handicapped = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && root_moves[i - 1].score > root_moves[i].score + QUICK_MOVE_MARGIN) break;
    const std::uint32_t r = std::uint32_t(generator.rand());
    const Value score = root_moves[i].score;
    // Wide arithmetic: scores of unsearched lines are -VALUE_INFINITE.
    const std::int64_t sum = std::int64_t(top - score) * weakness + std::int64_t(variance) * (r % weakness);
    // Floor division: the sum is never negative once the lines are
    // sorted, but an unsorted list must not turn it into a huge bonus.
    const std::int64_t handicapped = score + (sum >= 0 ? sum / 128 : -((-sum + 127) / 128));
    if (best < 0 || handicapped > best_handicapped) {
      best = i;
      best_handicapped = handicapped;
    }
  }
  return root_moves[best].pv[0];
}
