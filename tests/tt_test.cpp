// The transposition table: sizing, the store/probe round trip, the
// replacement rule with generation aging, mate-distance conversion, the
// cut-off test, and lock-free use from several threads.
#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <vector>

#include "search/tt.h"

// The failed-allocation tests of this binary (the per-thread tables' in
// simple_hash_test.cpp) ask for more memory than exists; the sanitizers'
// allocators must then answer null as the standard one does instead of
// stopping the program. The table here maps its memory directly.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// A key from its bucket index (low half) and its key_high (upper half).
constexpr Key make_key(std::uint32_t high, std::uint32_t low) { return Key(high) << 32 | low; }

TTData probed(const TranspositionTable& tt, Key key, bool& found) {
  TTData data{};
  found = tt.probe(key, data) != nullptr;
  return data;
}

bool holds(const TranspositionTable& tt, Key key) {
  TTData data;
  return tt.probe(key, data) != nullptr;
}

TEST(TranspositionTable, SizesArePowersOfTwoRoundedDownWithAFloor) {
  TranspositionTable tt;
  EXPECT_EQ(tt.cluster_count(), 0u);
  struct Case {
    int mb;
    std::uint64_t clusters;
  };
  const Case cases[] = {{0, 1024},       {-5, 1024},      {1, 16384},       {2, 32768},
                        {3, 32768},      {32, 524288},    {48, 524288},     {63, 524288},
                        {64, 1048576}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tt.set_size(c.mb)) << c.mb;
    EXPECT_EQ(tt.cluster_count(), c.clusters) << c.mb << " MB";
  }
  for (int mb = 1; mb <= 100; ++mb) {
    ASSERT_TRUE(tt.set_size(mb));
    const std::uint64_t n = tt.cluster_count();
    EXPECT_EQ(n & (n - 1), 0u) << mb;
    EXPECT_LE(n * sizeof(TTBucket), std::uint64_t(mb) << 20) << mb;
    EXPECT_GT(2 * n * sizeof(TTBucket), std::uint64_t(mb) << 20) << mb;
  }
}

TEST(TranspositionTable, ResizingToTheSameCountKeepsTheEntries) {
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(32));
  const Key key = make_key(0xABCD1234, 0x00070001);
  tt.store(key, 55, BOUND_EXACT, 12, make_ordinary(SQ_E2, SQ_E4), 20, 3);
  ASSERT_TRUE(tt.set_size(48));  // 524288 clusters again
  EXPECT_TRUE(holds(tt, key));
  ASSERT_TRUE(tt.set_size(1));
  EXPECT_FALSE(holds(tt, key));
}

TEST(TranspositionTable, FailedAllocationKeepsTheOldTable) {
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(1));
  const Key key = make_key(0x11111111, 0x22222222);
  tt.store(key, -40, BOUND_LOWER, 6, make_ordinary(SQ_G1, SQ_F3), -10, 0);
  // 2^31 MB, 2 PiB: no machine has that.
  EXPECT_FALSE(tt.set_size(INT_MAX));
  EXPECT_EQ(tt.cluster_count(), 16384u);
  bool found;
  const TTData data = probed(tt, key, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(data.move, make_ordinary(SQ_G1, SQ_F3));
}

TEST(TranspositionTable, TablesOfTwoMegabytesAndMoreAreAlignedForHugePages) {
  TranspositionTable tt;
  for (int mb : {2, 4, 64}) {
    ASSERT_TRUE(tt.set_size(mb));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(tt.bucket_of(0)) % (std::uintptr_t(2) << 20), 0u) << mb << " MB";
  }
}

TEST(TranspositionTable, UnsizedTableCanBeUsed) {
  TranspositionTable tt;
  tt.clear();
  const Key key = make_key(0x5EED, 0x1234);
  EXPECT_FALSE(holds(tt, key));
  tt.store(key, 1, BOUND_UPPER, 2, MOVE_NONE, 3, 4);
  tt.prefetch(key);
  EXPECT_TRUE(holds(tt, key));
  tt.clear();
  EXPECT_FALSE(holds(tt, key));
}

TEST(TranspositionTable, StoredFieldsReadBack) {
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(1));
  tt.next_generation();
  tt.next_generation();
  struct Case {
    Value value;
    Bound bound;
    Depth depth;
    Move move;
    Value static_eval, margin;
  };
  const Case cases[] = {
      {-29996, BOUND_UPPER, 17, make_castling(SQ_E1, SQ_H1), -1234, 77},
      {VALUE_NONE, BOUND_NONE, DEPTH_NONE, MOVE_NONE, 250, -3},
      {31, BOUND_EXACT, -4, make_promotion(SQ_B7, SQ_A8, KNIGHT), VALUE_NONE, VALUE_NONE},
      {-32768, BOUND_LOWER, 32767, make_en_passant(SQ_E5, SQ_D6), 32767, -32768},
  };
  std::uint32_t index = 0;
  for (const Case& c : cases) {
    const Key key = make_key(0xF0000000u + index, index * 977);
    ++index;
    tt.store(key, c.value, c.bound, c.depth, c.move, c.static_eval, c.margin);
    bool found;
    const TTData d = probed(tt, key, found);
    ASSERT_TRUE(found) << index;
    EXPECT_EQ(d.key_high, std::uint32_t(key >> 32));
    EXPECT_EQ(d.value, c.value) << index;
    EXPECT_EQ(d.bound, c.bound) << index;
    EXPECT_EQ(d.depth, c.depth) << index;
    EXPECT_EQ(d.move, c.move) << index;
    EXPECT_EQ(d.static_eval, c.static_eval) << index;
    EXPECT_EQ(d.static_eval_margin, c.margin) << index;
    EXPECT_EQ(d.generation, 2) << index;
  }
  // 32-bit values are truncated to the 16-bit fields.
  const Key key = make_key(0x0BADF00D, 5);
  tt.store(key, 65536 + 7, BOUND_EXACT, 65536 - 2, MOVE_NONE, 0, 0);
  bool found;
  const TTData d = probed(tt, key, found);
  EXPECT_EQ(d.value, 7);
  EXPECT_EQ(d.depth, -2);
}

TEST(TranspositionTable, BothBucketAndKeyHighMustMatch) {
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(0));  // 1024 buckets: index = low bits & 1023
  const Key key = make_key(0xCAFE0001, 5);
  tt.store(key, 10, BOUND_EXACT, 8, MOVE_NONE, 0, 0);
  EXPECT_TRUE(holds(tt, key));
  EXPECT_TRUE(holds(tt, make_key(0xCAFE0001, 5 + 1024)));  // same bucket, same upper half
  EXPECT_FALSE(holds(tt, make_key(0xCAFE0001, 6)));        // another bucket
  EXPECT_FALSE(holds(tt, make_key(0xCAFE0002, 5)));        // another position in the bucket
}

TEST(TranspositionTable, StoringWithoutAMoveKeepsTheKnownMove) {
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(0));
  const Move best = make_ordinary(SQ_D2, SQ_D4);
  const Key key = make_key(0x7777, 3);
  tt.store(key, 40, BOUND_LOWER, 10, best, 12, 0);
  tt.store(key, VALUE_NONE, BOUND_NONE, DEPTH_NONE, MOVE_NONE, 15, 2);
  bool found;
  TTData d = probed(tt, key, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(d.move, best);
  EXPECT_EQ(d.depth, DEPTH_NONE);  // everything else is the new write
  EXPECT_EQ(d.static_eval, 15);

  // Over a different position, a move of 0 is written as 0: fill the bucket
  // and replace the slot holding the move.
  for (std::uint32_t high = 0x8001; high <= 0x8003; ++high)
    tt.store(make_key(high, 3), 0, BOUND_LOWER, 20, make_ordinary(SQ_A2, SQ_A3), 0, 0);
  const Key newcomer = make_key(0x9999, 3);
  tt.store(newcomer, 0, BOUND_UPPER, 5, MOVE_NONE, 0, 0);  // slot 0 is the shallowest
  EXPECT_FALSE(holds(tt, key));
  d = probed(tt, newcomer, found);
  ASSERT_TRUE(found);
  EXPECT_EQ(d.move, MOVE_NONE);
}

// Four positions in one bucket, in slots 0 to 3, then a fifth.
struct ReplacementCase {
  const char* what;
  Depth depths[4];
  Bound bounds[4];
  bool current[4];  // refreshed into the newer generation before the fifth store
  int replaced;
};

TEST(TranspositionTable, ReplacementPrefersOldThenInexactThenShallow) {
  const ReplacementCase cases[] = {
      {"all current: the shallowest, the lowest slot among equals",
       {10, 4, 4, 8}, {BOUND_LOWER, BOUND_UPPER, BOUND_LOWER, BOUND_UPPER}, {true, true, true, true}, 1},
      {"all current and equal: slot 0", {6, 6, 6, 6}, {BOUND_LOWER, BOUND_LOWER, BOUND_LOWER, BOUND_LOWER},
       {true, true, true, true}, 0},
      {"an older entry goes before a shallower current one",
       {4, 10, 12, 8}, {BOUND_LOWER, BOUND_LOWER, BOUND_LOWER, BOUND_LOWER}, {true, false, false, false}, 3},
      {"an older exact entry is kept like a current one",
       {10, 12, 14, 2}, {BOUND_LOWER, BOUND_LOWER, BOUND_LOWER, BOUND_EXACT}, {false, false, false, false}, 0},
      {"an older inexact entry goes when shallower",
       {10, 12, 14, 2}, {BOUND_LOWER, BOUND_LOWER, BOUND_LOWER, BOUND_UPPER}, {false, false, false, false}, 3},
  };
  for (const ReplacementCase& c : cases) {
    TranspositionTable tt;
    ASSERT_TRUE(tt.set_size(0));
    Key keys[4];
    for (int i = 0; i < 4; ++i) {
      keys[i] = make_key(0x100 + i, 77);
      tt.store(keys[i], 0, c.bounds[i], c.depths[i], MOVE_NONE, 0, 0);
    }
    // Slots fill in order: the first key sits in slot 0 of bucket 77.
    EXPECT_EQ(tt.bucket_of(keys[0])->slots[0].key_word.load() & 0xFFFFFFFF, 0x100u);
    tt.next_generation();
    for (int i = 0; i < 4; ++i) {
      if (!c.current[i]) continue;
      TTData data;
      TTEntry* entry = tt.probe(keys[i], data);
      ASSERT_NE(entry, nullptr);
      tt.refresh(entry);
      EXPECT_EQ(tt.probe(keys[i], data), entry);
      EXPECT_EQ(data.generation, tt.generation());
    }
    tt.store(make_key(0x999, 77), 0, BOUND_LOWER, 1, MOVE_NONE, 0, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(holds(tt, keys[i]), i != c.replaced) << c.what << ": slot " << i;
    EXPECT_TRUE(holds(tt, make_key(0x999, 77))) << c.what;
  }
}

TEST(TranspositionTable, GenerationWrapsAndClearKeepsIt) {
  TranspositionTable tt;
  EXPECT_EQ(tt.generation(), 0);
  for (int i = 0; i < 255; ++i) tt.next_generation();
  EXPECT_EQ(tt.generation(), 255);
  tt.clear();
  EXPECT_EQ(tt.generation(), 255);
  tt.next_generation();
  EXPECT_EQ(tt.generation(), 0);
}

// Clearing in shares (as the pool's threads do) reaches every bucket, for
// share counts that do and do not divide the table's huge pages.
TEST(TranspositionTable, ClearingInSharesEmptiesEveryBucket) {
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(8));  // 131072 buckets, four 2 MB pages
  for (int shares : {1, 3, 4, 7, 40}) {
    std::vector<Key> keys;
    for (std::uint32_t bucket = 0; bucket < 131072; bucket += 1021) keys.push_back(make_key(0x7000 + bucket, bucket));
    keys.push_back(make_key(0x1234, 131071));
    for (Key k : keys) tt.store(k, 1, BOUND_EXACT, 2, MOVE_NONE, 0, 0);

    std::vector<int> seen;
    tt.clear([&](const ShareWork& work) {
      for (int i = 0; i < shares; ++i) {
        work(i, shares);
        seen.push_back(i);
      }
    });
    EXPECT_EQ(int(seen.size()), shares);
    for (Key k : keys) EXPECT_FALSE(holds(tt, k)) << shares << " shares, bucket " << std::uint32_t(k);
  }
}

TEST(TranspositionTable, MateAndTablebaseScoresAreStoredAsDistanceFromThePosition) {
  EXPECT_EQ(to_table_value(29990, 6), 29996);
  EXPECT_EQ(from_table_value(29996, 4), 29992);
  EXPECT_EQ(to_table_value(-29990, 6), -29996);
  EXPECT_EQ(from_table_value(-29996, 4), -29992);
  // Tablebase scores, VALUE_TB_WIN - ply, down to the one found at ply 100.
  EXPECT_EQ(to_table_value(29699, 6), 29705);
  EXPECT_EQ(from_table_value(29705, 4), 29701);
  EXPECT_EQ(to_table_value(-29699, 6), -29705);
  for (const Value v : {29698, -29698, 0, 1500, -15000})
    for (const int ply : {0, 1, 50, 100}) {
      EXPECT_EQ(to_table_value(v, ply), v);
      EXPECT_EQ(from_table_value(v, ply), v);
    }
  // Round trip through the 16-bit field for every mate distance and ply.
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(0));
  for (int ply = 0; ply <= MAX_SEARCH_PLY; ++ply)
    for (const Value v : {mate_in(ply + 1), mated_in(ply), Value(VALUE_MATE_THRESHOLD), Value(VALUE_MATED_THRESHOLD),
                          VALUE_TB_WIN - ply, -VALUE_TB_WIN + ply}) {
      const Key key = make_key(0x4000 + ply, ply);
      tt.store(key, to_table_value(v, ply), BOUND_EXACT, 4, MOVE_NONE, 0, 0);
      bool found;
      const TTData d = probed(tt, key, found);
      ASSERT_TRUE(found);
      EXPECT_EQ(from_table_value(d.value, ply), v) << "ply " << ply;
    }
}

TEST(TranspositionTable, CutOffNeedsDepthOrMateAndADecidingBound) {
  struct Case {
    Value value;
    Bound bound;
    Depth entry_depth, depth;
    Value beta;
    bool allowed;
  };
  const Case cases[] = {
      {100, BOUND_LOWER, 8, 8, 50, true},   // fail high, deep enough
      {100, BOUND_LOWER, 6, 8, 50, false},  // too shallow
      {100, BOUND_UPPER, 8, 8, 50, false},  // an upper bound above beta decides nothing
      {20, BOUND_UPPER, 8, 6, 50, true},    // fail low
      {20, BOUND_LOWER, 8, 6, 50, false},
      {50, BOUND_EXACT, 8, 8, 50, true},    // exact: v >= beta with the lower bit
      {49, BOUND_EXACT, 8, 8, 50, true},    // and v < beta with the upper bit
      {50, BOUND_NONE, 8, 8, 50, false},    // an evaluation-only entry never cuts
      {29950, BOUND_LOWER, 2, 20, 50, true},    // a mate found is trusted at any depth
      {-29950, BOUND_UPPER, 2, 20, 50, true},
      {29950, BOUND_LOWER, 2, 20, 29960, false},  // unless beta lies beyond it
      {-29950, BOUND_UPPER, 2, 20, -29960, false},
  };
  for (const Case& c : cases) {
    TTData e{};
    e.value = c.value;
    e.bound = c.bound;
    e.depth = c.entry_depth;
    EXPECT_EQ(table_cut_allowed(e, c.depth, c.beta, 0), c.allowed)
        << "value " << c.value << " bound " << int(c.bound) << " depths " << c.entry_depth << "/" << c.depth
        << " beta " << c.beta;
  }
  // The value is read at the node's ply: stored 29996 at ply 10 is 29986.
  TTData e{};
  e.value = 29996;
  e.bound = BOUND_LOWER;
  e.depth = 0;
  EXPECT_TRUE(table_cut_allowed(e, 20, 29986, 10));
  EXPECT_FALSE(table_cut_allowed(e, 20, 29987, 10));
}

// Run under ThreadSanitizer this shows the lock-free table is race-free.
// Each key word carries a move made from its own key, and each data word a
// value made from its own depth, so a hit always shows consistent words.
TEST(TranspositionTable, ConcurrentStoresAndProbesKeepEachWordWhole) {
  TranspositionTable tt;
  ASSERT_TRUE(tt.set_size(0));
  constexpr int THREADS = 4;
  // Thread t writes these keys into eight buckets; the others read them.
  auto key_of = [](int t, std::uint32_t i) { return make_key(1 + (i * 7 + std::uint32_t(t) * 16) % 64, i % 8); };
  std::vector<std::thread> threads;
  std::vector<int> bad(THREADS, 0), hits(THREADS, 0);
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (std::uint32_t i = 0; i < 50000; ++i) {
        const Key key = key_of(t, i);
        const Depth depth = Depth(i % 50);
        tt.store(key, 3 * depth, BOUND_LOWER, depth, Move(key >> 32), 0, 0);
        for (const Key probe_key : {key, key_of((t + 1) % THREADS, i)}) {
          TTData d;
          if (TTEntry* e = tt.probe(probe_key, d)) {
            ++hits[t];
            if (d.move != Move(d.key_high) || d.value != 3 * d.depth) ++bad[t];
            tt.refresh(e);
          }
        }
      }
    });
  for (std::thread& th : threads) th.join();
  int total_hits = 0;
  for (int t = 0; t < THREADS; ++t) {
    total_hits += hits[t];
    EXPECT_EQ(bad[t], 0) << "thread " << t;
  }
  EXPECT_GT(total_hits, 0);
}

}  // namespace

namespace {

TEST(TranspositionTable, HashfullCountsTheCurrentSearchsEntriesInTheFirstThousandBuckets) {
  TranspositionTable tt;
  EXPECT_EQ(tt.hashfull(), 0);  // unsized
  ASSERT_TRUE(tt.set_size(0));  // 1024 buckets
  tt.next_generation();
  EXPECT_EQ(tt.hashfull(), 0);
  // 400 entries in buckets 0..99 (four each): 400 of the 4000 sampled.
  for (std::uint32_t b = 0; b < 100; ++b)
    for (std::uint32_t high = 1; high <= 4; ++high) tt.store(make_key(high, b), 0, BOUND_EXACT, 2, MOVE_NONE, 0, 0);
  EXPECT_EQ(tt.hashfull(), 100);
  // Buckets past the first thousand are not sampled.
  for (std::uint32_t b = 1000; b < 1024; ++b) tt.store(make_key(7, b), 0, BOUND_EXACT, 2, MOVE_NONE, 0, 0);
  EXPECT_EQ(tt.hashfull(), 100);

  // A new search starts from 0; what it writes or uses counts again.
  tt.next_generation();
  EXPECT_EQ(tt.hashfull(), 0);
  tt.store(make_key(9, 500), 0, BOUND_LOWER, 2, MOVE_NONE, 0, 0);
  TTData data;
  tt.refresh(tt.probe(make_key(1, 0), data));
  tt.refresh(tt.probe(make_key(2, 0), data));
  tt.refresh(tt.probe(make_key(3, 0), data));
  EXPECT_EQ(tt.hashfull(), 1);  // 4 of 4000

  for (std::uint32_t b = 0; b < 1000; ++b)
    for (std::uint32_t high = 11; high <= 14; ++high) tt.store(make_key(high, b), 0, BOUND_UPPER, 4, MOVE_NONE, 0, 0);
  EXPECT_EQ(tt.hashfull(), 1000);
}

}  // namespace
