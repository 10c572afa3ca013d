// The data generator's exact node limit: the search ends where the count
// is reached, on every run alike.
#include <gtest/gtest.h>

#include "eval_test_init.h"
#include "search/search.h"
#include "search/search_state.h"
#include "threads/table_settings.h"
#include "threads/thread_pool.h"

namespace {

TEST(ExactNodeLimit, SearchEndsWhereTheCountIsReachedAndRepeats) {
  init_eval_test_engine();
  init_search();
  thread_pool.start_up();
  request_table_settings(TableSettings{16, 1, false});
  SearchSettings settings;
  settings.book.own_book = false;

  Position pos;
  ASSERT_TRUE(pos.set_from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false));
  for (std::uint64_t limit : {1000u, 5000u, 20000u}) {
    SearchLimits limits;
    limits.exact_nodes = limit;
    std::uint64_t nodes[2];
    Move best[2];
    for (int run = 0; run < 2; ++run) {
      request_table_settings(TableSettings{16, 1, true});  // a cleared table, as the generator's games start
      start_search(pos, limits, {}, settings, false);
      nodes[run] = main_search().root.nodes_searched();
      best[run] = main_search().root_moves[0].pv[0];
    }
    // Moves already under way in the line that reached the count still
    // finish (each child returns at once): a handful past the limit.
    EXPECT_GE(nodes[0], limit);
    EXPECT_LE(nodes[0], limit + 32) << limit;  // 2, 7 and 8 past it when written
    EXPECT_EQ(nodes[0], nodes[1]) << limit;
    EXPECT_EQ(best[0], best[1]) << limit;
  }
  thread_pool.shut_down();
}

}  // namespace
