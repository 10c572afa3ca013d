/*
 * Checks a hash table with one entry per slot, chosen by the key's low bits. The tests write
 * through a helper that stores a payload only when the table reports the claim as fresh, so the
 * payload read back shows whether an entry survived or was replaced. The last test makes the
 * allocation fail.
 */
#include <gtest/gtest.h>

#include "eval/simple_hash.h"

namespace {

struct Entry {
  Key key;
  int payload;
};

using SmallTable = SimpleHash<Entry, 16>;

// Claims the key's slot, filling it as a caller would after a recompute.
bool claim(SmallTable& t, Key key, int payload) {
  bool fresh;
  Entry* e = t.find_or_claim(key, fresh);
  if (fresh) *e = Entry{key, payload};
  return fresh;
}

TEST(SimpleHash, ZeroKeyDoesNotMatchANeverWrittenSlot) {
  SmallTable t;
  t.init();
  EXPECT_FALSE(t.holds(0));
  EXPECT_EQ(t.slot(0)->key, 0u);  // the zero-filled slot still reads key 0
  EXPECT_TRUE(claim(t, 0, 7));
  EXPECT_TRUE(t.holds(0));
  // The key is already held, so payload 8 is dropped and 7 stays.
  EXPECT_FALSE(claim(t, 0, 8));
  EXPECT_EQ(t.slot(0)->payload, 7);
}

TEST(SimpleHash, KeysSharingASlotReplaceEachOther) {
  SmallTable t;
  t.init();
  const Key a = 0x1234'0000'0003ULL;
  const Key same_low_bits = a + (1ULL << 40);  // differs only above bit 31
  // With 16 slots, low parts 3 and 19 both give index 3.
  const Key same_index = a + 16;
  EXPECT_EQ(t.slot(a), t.slot(same_low_bits));
  EXPECT_EQ(t.slot(a), t.slot(same_index));
  EXPECT_NE(t.slot(a), t.slot(a + 1));

  EXPECT_TRUE(claim(t, a, 1));
  // Fresh although the low 32 bits match, so the upper key bits must be compared too.
  EXPECT_TRUE(claim(t, same_low_bits, 2));
  EXPECT_FALSE(t.holds(a));
  EXPECT_TRUE(claim(t, same_index, 3));
  EXPECT_TRUE(claim(t, a, 4));
  EXPECT_FALSE(claim(t, a, 5));
  EXPECT_EQ(t.slot(a)->payload, 4);
}

TEST(SimpleHash, SecondInitKeepsTheEntries) {
  SmallTable t;
  t.init();
  claim(t, 5, 9);
  t.init();
  EXPECT_TRUE(t.holds(5));
  EXPECT_EQ(t.slot(5)->payload, 9);
}

// An entry type far too large to allocate 1024 of.
struct Huge {
  Key key;
  // With the 8-byte key an entry takes 2^46 bytes, so 1024 of them need 2^56, the number in the
  // expected message.
  char bytes[(1ULL << 46) - 8];
};

void init_huge_table() {
  SimpleHash<Huge, 1024> t;
  t.init();
}

TEST(SimpleHashDeathTest, FailedAllocationExitsWithMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers abort on oversized allocations themselves";
#endif
  EXPECT_EXIT(init_huge_table(), ::testing::ExitedWithCode(1),
              "^Failed to allocate 72057594037927936 bytes for hash table.\n$");
}

}  // namespace
