// The committed key table against the published list it was generated from.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "search/polyglot_random.h"

namespace {

// Reads the published list as hexadecimal words and compares it with the compiled table entry by
// entry, after a fatal size check that keeps the index inside the list.
TEST(PolyglotRandomTest, CommittedTableEqualsThePublishedList) {
  std::ifstream in(std::string(BRUNVOLT_TEST_DATA) + "/polyglot/random64.txt");
  ASSERT_TRUE(in) << "tests/data/polyglot/random64.txt is missing";

  std::vector<std::uint64_t> published;
  std::string word;
  while (in >> word) published.push_back(std::stoull(word, nullptr, 16));

  ASSERT_EQ(published.size(), std::size_t(POLYGLOT_RANDOM_COUNT));
  for (int i = 0; i < POLYGLOT_RANDOM_COUNT; ++i) EXPECT_EQ(POLYGLOT_RANDOM[i], published[i]) << "entry " << i;
}

// Pins the two ends by literal values, so this check needs no data file.
TEST(PolyglotRandomTest, EndsOfTheTable) {
  EXPECT_EQ(POLYGLOT_RANDOM[0], 0x9D39247E33776D41ULL);
  EXPECT_EQ(POLYGLOT_RANDOM[780], 0xF8D626AAAF278509ULL);
}

}  // namespace
