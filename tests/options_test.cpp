/*
 * Checks the option table by direct calls, with no engine started: which texts an option takes,
 * how a stored text reads as a number, flag or string, how names compare and how the list is
 * ordered. Tests that change an option do so on an OptionTable of their own, so the global table
 * still holds the defaults that one test reads through option_int, option_bool and option_text. A
 * table built from a processor count already holds the engine's options, while one built without
 * it is filled through add.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "uci/options.h"

namespace {

// Each case takes two routes from the default value: EngineOption::set_value on a copy, then
// OptionTable::set_value by name. Both must end with the same stored text.
TEST(OptionValues, SetValueAcceptsOnlyTextsThatSuitTheOption) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
    int reads_as;  // option_int after the attempt
  };
  // An accepted text is stored as typed, not normalised: "64MB" stays "64MB" and reads as 64. A
  // refused one leaves the default, so Hash reads 32 and Ponder 1. The limits of Hash, 4 and 8192,
  // are themselves accepted.
  const std::vector<Case> cases = {
      {"Hash", "64", true, 64},
      {"Hash", "4", true, 4},
      {"Hash", "8192", true, 8192},
      {"Hash", "2", false, 32},
      {"Hash", "9000", false, 32},
      {"Hash", "64MB", true, 64},
      {"Hash", "  +128", true, 128},
      {"Hash", "", false, 32},
      {"Hash", "true", false, 32},
      {"Hash", "-64", false, 32},
      {"Hash", "99999999999999999999", false, 32},  // saturates, so stays out of range
      {"Space", "abc", true, 0},                    // no digits reads as 0, which is in range
      {"Space", "-0", true, 0},
      {"Ponder", "yes", false, 1},
      {"Ponder", "TRUE", false, 1},
      {"Ponder", "false", true, 0},
      {"Ponder", "false ", false, 1},
      {"Book File", "true", false, 0},
      {"Book File", "false", false, 0},
      {"Book File", "my book.bin", true, 0},
      {"Clear Hash", "true", true, 1},
      {"Clear Hash", "1", false, 0},
      {"UCI_Chess960", "true", true, 1},
  };
  for (const Case& c : cases) {
    OptionTable table(4);
    // This is a copy, so setting it leaves the table at its default for the second route below.
    EngineOption option = *table.find(c.name);
    const std::string before = option.current_value;
    EXPECT_EQ(option.set_value(c.text), c.accepted) << c.name << " = '" << c.text << "'";
    EXPECT_EQ(option.current_value, c.accepted ? c.text : before) << c.name << " = '" << c.text << "'";

    // The table's result only tells that the name is known. It is true even for a refused text,
    // such as Hash "2", so the refusal has to be seen in the stored value.
    EXPECT_TRUE(table.set_value(c.name, c.text));
    EXPECT_EQ(table.read_text(c.name), option.current_value) << c.name;
    EXPECT_EQ(table.read_int(c.name), c.reads_as) << c.name << " = '" << c.text << "'";
    // The table was new, so `before` is also the default, which a change of the current value must
    // not touch.
    EXPECT_EQ(table.find(c.name)->default_value, before) << c.name;
  }
}

// Leading blanks and one sign are skipped, then digits are read up to the first other character.
// In "- 5" the space comes before any digit, so the result is 0. Numbers beyond the int range stop
// at INT_MAX or INT_MIN.
TEST(OptionValues, SpinReadingFollowsDecimalPrefix) {
  struct Case {
    const char* text;
    int value;
  };
  for (Case c : {Case{"42", 42}, Case{" \t-17x", -17}, Case{"+", 0}, Case{"", 0}, Case{"- 5", 0}, Case{"007", 7},
                 Case{"2147483647", INT_MAX}, Case{"2147483648", INT_MAX}, Case{"-2147483648", INT_MIN},
                 Case{"-99999999999999999999", INT_MIN}})
    EXPECT_EQ(parse_option_int(c.text), c.value) << c.text;
}

TEST(OptionReaders, ConvertByKindAndNeverInsert) {
  OptionTable table(4);
  EXPECT_EQ(table.read_int("Ponder"), 1);
  EXPECT_TRUE(table.read_bool("Ponder"));
  EXPECT_EQ(table.read_int("Use Search Log"), 0);
  EXPECT_EQ(table.read_text("Search Log Filename"), "SearchLog.txt");
  EXPECT_EQ(table.read_int("Search Log Filename"), 0);  // a string reads as a number only when "true"
  EXPECT_EQ(table.read_int("Skill Level"), 20);
  table.set_value("Skill Level", "0");
  EXPECT_FALSE(table.read_bool("Skill Level"));

  // Taken before the unknown names are tried: a lookup that created an entry would raise the size
  // or make contains true.
  const std::size_t size = table.size();
  EXPECT_EQ(table.read_int("No Such Option"), 0);
  EXPECT_FALSE(table.read_bool("No Such Option"));
  EXPECT_EQ(table.read_text("No Such Option"), "");
  EXPECT_FALSE(table.set_value("No Such Option", "1"));
  EXPECT_FALSE(table.contains("No Such Option"));
  EXPECT_EQ(table.size(), size);
}

// Needs the global table unchanged, so a test in the same process that sets a global option would
// break it. The Threads default is the number of online processors held within 1 to 32, which also
// turns a failed sysconf (-1) into 1.
TEST(OptionReaders, GlobalTableHoldsTheDefaults) {
  EXPECT_EQ(options.size(), BRUNVOLT_SYZYGY ? 36u : 32u);
  EXPECT_EQ(option_int("Hash"), 32);
  EXPECT_TRUE(option_bool("OwnBook"));
  EXPECT_EQ(option_text("Book File"), "book.bin");
  EXPECT_EQ(option_int("threads"), std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, 32L));
}

TEST(OptionNames, CompareWithoutLetterCase) {
  OptionTable table(4);
  for (const char* name : {"hash", "HASH", "Hash", "hAsH"}) EXPECT_TRUE(table.contains(name)) << name;
  EXPECT_TRUE(table.contains("uci_chess960"));
  EXPECT_TRUE(table.contains("CLEAR HASH"));
  // Only letter case is ignored; a trailing or doubled space makes a different name.
  EXPECT_FALSE(table.contains("Hash "));
  EXPECT_FALSE(table.contains("Clear  Hash"));

  table.set_value("hash", "64");
  EXPECT_EQ(table.read_int("Hash"), 64);

  const CaseInsensitiveLess less;
  EXPECT_TRUE(less("apple", "Banana"));
  EXPECT_TRUE(less("HASH", "hashes"));  // a prefix sorts first
  // Neither name sorts before the other, which is how an ordered container recognises two
  // spellings as one key.
  EXPECT_FALSE(less("Hash", "hASH"));
  EXPECT_FALSE(less("hASH", "Hash"));
  EXPECT_TRUE(less("UCI_Chess960", "Use Search Log"));
  EXPECT_TRUE(less("A_", "aB"));  // compared lower-cased: '_' sorts before 'b', though after 'B'
  EXPECT_FALSE(less("aB", "A_"));
}

TEST(OptionTableOrder, ListingFollowsCreationNotTheAlphabet) {
  OptionTable table;
  table.add("Zeta", spin_option(5, 1, 9));
  table.add("alpha", check_option(true));
  table.add("Mid", string_option("x y"));
  table.add("Go", button_option());
  // The replacement takes over the new value and range, but keeps the first position and the first
  // spelling, "Zeta", in the listing.
  table.add("ZETA", spin_option(6, 0, 7));  // replaces Zeta in its place
  EXPECT_EQ(table.find("alpha")->idx, 1u);
  EXPECT_EQ(table.uci_listing(),
            "\noption name Zeta type spin default 6 min 0 max 7"
            "\noption name alpha type check default true"
            "\noption name Mid type string default x y"
            "\noption name Go type button");
}

TEST(ComboOption, TakesAListedValueOrAnAliasInAnyCaseAndStoresTheListedSpelling) {
  OptionTable table;
  table.add("Mode", combo_option("SplitPoints", {"SplitPoints", "SharedTable"},
                                 {{"Split Points", "SplitPoints"}, {"Shared Table", "SharedTable"}}));
  // The aliases are never listed.
  EXPECT_EQ(table.uci_listing(), "\noption name Mode type combo default SplitPoints var SplitPoints var SharedTable");
  struct Case {
    const char* text;
    const char* stored;
  };
  // The cases share one table and their order matters: a refused text shows what the case before
  // it left. The empty text, for example, keeps SharedTable and does not fall back to the default
  // SplitPoints.
  for (Case c : {Case{"sharedtable", "SharedTable"}, Case{"SPLITPOINTS", "SplitPoints"},
                 Case{"shared table", "SharedTable"}, Case{"Shared", "SharedTable"}, Case{"", "SharedTable"},
                 Case{"Shared Table ", "SharedTable"}, Case{"Shared  Table", "SharedTable"},
                 Case{"true", "SharedTable"}, Case{"sPlIt pOiNtS", "SplitPoints"}, Case{"Split", "SplitPoints"},
                 Case{"SharedTable", "SharedTable"}}) {
    table.set_value("Mode", c.text);
    EXPECT_EQ(table.read_text("Mode"), c.stored) << "after '" << c.text << "'";
  }
}

// Threads is the processor count held within 1 to 32, so 64 gives 32 and an unknown count of 0
// gives 1. Min Split Depth is 4 up to 7 processors and 7 from 8 on.
TEST(OptionDefaults, ThreadsAndMinSplitDepthFollowTheProcessorCount) {
  struct Case {
    int processors, threads, min_split_depth;
  };
  for (Case c : {Case{4, 4, 4}, Case{7, 7, 4}, Case{8, 8, 7}, Case{16, 16, 7}, Case{32, 32, 7}, Case{64, 32, 7},
                 Case{1, 1, 4}, Case{0, 1, 4}}) {
    OptionTable table(c.processors);
    EXPECT_EQ(table.read_int("Threads"), c.threads) << c.processors;
    EXPECT_EQ(table.read_int("Min Split Depth"), c.min_split_depth) << c.processors;
  }
}

// Values longer than the small-string buffer make every write reallocate, so
// an unguarded read would copy freed memory (caught by the sanitizer build)
// or a torn text.
TEST(OptionTableThreads, ReadsAndWritesDoNotInterfere) {
  OptionTable table(4);
  const std::string a(100, 'a');
  const std::string b(300, 'b');
  std::atomic<bool> done{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!done) {
        const std::string v = table.read_text("Search Log Filename");
        // A reader may see the default before the first write, then one of the two long texts;
        // anything else is a mixed read.
        if (v != a && v != b && v != "SearchLog.txt") ++bad;
        // The listing walks the whole table while the writer runs; its text is not needed.
        table.uci_listing();
      }
    });
  for (int i = 0; i < 20000; ++i) table.set_value("Search Log Filename", i % 2 ? a : b);
  // Must come before the joins, since the readers loop until they see it.
  done = true;
  for (std::thread& r : readers) r.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
