#include "threads/shared_table_vote.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "search/root_moves.h"
#include "search/search_output.h"
#include "search/search_state.h"
#include "threads/thread_pool.h"

int winning_ballot(const std::vector<Ballot>& ballots) {
  Value lowest = VALUE_INFINITE;
  for (const Ballot& b : ballots)
    if (b.depth > 0) lowest = std::min(lowest, b.score);

  // Weights per ballot's move, summed over the ballots naming the same move.
  std::vector<std::int64_t> tally(ballots.size(), 0);
  for (std::size_t i = 0; i < ballots.size(); ++i) {
    if (ballots[i].depth <= 0) continue;
    const std::int64_t weight = std::int64_t(ballots[i].depth) * (ballots[i].score - lowest + 10);
    for (std::size_t j = 0; j < ballots.size(); ++j)
      if (ballots[j].move == ballots[i].move) tally[j] += weight;
  }

  int best = 0;
  for (std::size_t i = 1; i < ballots.size(); ++i) {
    if (ballots[i].depth <= 0) continue;
    const bool more = tally[i] > tally[best];
    const bool deeper_same = ballots[i].move == ballots[best].move && ballots[i].depth > ballots[best].depth;
    if (more || deeper_same || ballots[best].depth <= 0) best = int(i);
  }
  return best;
}

namespace {

// Whether the vote decides at all. In 4-thread games (2+0.02, 200 games)
// the vote lost 16 +/- 37 Elo against playing the main thread's move, so
// the main thread's move is played; the vote stays for measuring at more
// threads, where it has more ballots.
constexpr bool VOTE_DECIDES = false;

}  // namespace

void choose_shared_table_move(SearchState& s) {
  RootMove& main_move = s.root_moves[0];
  if (!VOTE_DECIDES || s.multi_pv > 1 || s.skill_enabled || std::abs(main_move.score) >= VALUE_MATE_THRESHOLD)
    return;

  const int n = thread_pool.thread_count;
  std::vector<Ballot> ballots(n);
  ballots[0] = {main_move.pv[0], s.completed_depth, main_move.score};
  for (int i = 1; i < n; ++i) {
    const SearchThread& t = thread_pool.threads[i];
    if (t.completed_depth > 0) ballots[i] = {t.completed_pv[0], t.completed_depth, t.completed_score};
  }
  const int winner = winning_ballot(ballots);
  if (winner == 0 || ballots[winner].move == main_move.pv[0]) return;

  const SearchThread& t = thread_pool.threads[winner];
  RootMove* chosen = find_root_move(s.root_moves, ballots[winner].move);
  if (!chosen) return;
  std::swap(*chosen, s.root_moves[0]);
  s.root_moves[0].pv = t.completed_pv;
  s.root_moves[0].score = t.completed_score;
  // The last line printed begins with the move played.
  pv_info_line(s, 0, t.completed_depth, t.completed_score, -VALUE_INFINITE, VALUE_INFINITE);
}
