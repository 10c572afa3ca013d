// Node counting across threads: after a parallel search the root
// position's count equals the sum of what every thread searched.
#include <gtest/gtest.h>

#include "eval_test_init.h"
#include "search/search.h"
#include "search/search_state.h"
#include "threads/table_settings.h"
#include "threads/thread_pool.h"

namespace {

TEST(ParallelNodes, RootCountEqualsTheSumOverThreads) {
  init_eval_test_engine();
  init_search();
  thread_pool.start_up();
  request_table_settings(TableSettings{16, 4, false});
  SearchSettings settings;
  settings.split.min_split_depth = 4;
  settings.book.own_book = false;

  Position pos;
  ASSERT_TRUE(pos.set_from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false));
  SearchLimits limits;
  limits.max_depth = 12;
  start_search(pos, limits, {}, settings, false);

  std::uint64_t sum = 0, slaves = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t n = thread_pool.threads[i].published_nodes.load();
    sum += n;
    if (i > 0) slaves += n;
  }
  EXPECT_GT(slaves, 0u) << "the search never split";
  EXPECT_EQ(main_search().root.nodes_searched(), sum);
  thread_pool.shut_down();
}

}  // namespace
