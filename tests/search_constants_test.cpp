// The record of search constants: the classical record rebuilds the tables
// the search was tuned with, a changed formula parameter rebuilds its table
// (and restoring it restores the table), every field has its option range,
// and a search takes the network's record only with the network on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "eval_front/evaluation_choice.h"
#include "eval_test_init.h"
#include "nnue/nnue_evaluate.h"
#include "search/search.h"
#include "search/search_constants.h"
#include "search/search_state.h"
#include "search/search_tables.h"
#include "threads/table_settings.h"
#include "threads/thread_pool.h"

namespace {

struct TableCopy {
  std::int8_t reductions[2][64][64];
  int futility[16][64];
  int move_counts[32];
};

TableCopy current_tables() {
  TableCopy t;
  std::memcpy(t.reductions, REDUCTIONS, sizeof REDUCTIONS);
  std::memcpy(t.futility, FUTILITY_MARGINS, sizeof FUTILITY_MARGINS);
  std::memcpy(t.move_counts, MOVE_COUNT_LIMITS, sizeof MOVE_COUNT_LIMITS);
  return t;
}

bool same_reductions(const TableCopy& a, const TableCopy& b) {
  return std::memcmp(a.reductions, b.reductions, sizeof a.reductions) == 0;
}
bool same_futility(const TableCopy& a, const TableCopy& b) {
  // Row 0 is never written nor read.
  return std::memcmp(a.futility[1], b.futility[1], sizeof a.futility - sizeof a.futility[0]) == 0;
}
bool same_move_counts(const TableCopy& a, const TableCopy& b) {
  return std::memcmp(a.move_counts, b.move_counts, sizeof a.move_counts) == 0;
}

// The tables as the search's first version wrote them, with its literals.
TableCopy first_version_tables() {
  TableCopy t{};
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m) {
      const double x = std::log(double(d)) * std::log(double(m));
      const double pv = x / 3.0, non_pv = 0.33 + x / 2.25;
      t.reductions[0][d][m] = std::int8_t(pv >= 1.0 ? std::floor(2.0 * pv) : 0);
      t.reductions[1][d][m] = std::int8_t(non_pv >= 1.0 ? std::floor(2.0 * non_pv) : 0);
    }
  for (int d = 1; d < 16; ++d) {
    const int steps = int(std::log(double(d) * double(d) / 2.0) * 1.4426950408889634 + 1.001);
    for (int m = 0; m < 64; ++m) t.futility[d][m] = 112 * steps - 8 * m + 45;
  }
  for (int d = 0; d < 32; ++d) t.move_counts[d] = int(3.001 + 0.25 * double(d) * double(d));
  return t;
}

TEST(SearchConstants, ClassicalRecordBuildsTheFirstVersionsTables) {
  apply_search_constants(CLASSICAL_SEARCH_CONSTANTS);
  const TableCopy want = first_version_tables(), got = current_tables();
  EXPECT_TRUE(same_reductions(got, want));
  EXPECT_TRUE(same_futility(got, want));
  EXPECT_TRUE(same_move_counts(got, want));
  EXPECT_EQ(razor_margin(6), 512 + 16 * 6);
}

TEST(SearchConstants, ChangedParameterRebuildsItsTableAndRestoringRestoresIt) {
  apply_search_constants(CLASSICAL_SEARCH_CONSTANTS);
  const TableCopy classical = current_tables();
  enum Table { REDUCTION, FUTILITY, MOVE_COUNT };
  struct Case {
    int SearchConstants::*member;
    int value;
    Table table;
  };
  const Case cases[] = {
      {&SearchConstants::lmr_pv_divisor, 250, REDUCTION},   {&SearchConstants::lmr_non_pv_base, 60, REDUCTION},
      {&SearchConstants::lmr_non_pv_divisor, 300, REDUCTION}, {&SearchConstants::futility_step, 100, FUTILITY},
      {&SearchConstants::futility_per_move, 5, FUTILITY},     {&SearchConstants::futility_base, 60, FUTILITY},
      {&SearchConstants::move_count_base, 5, MOVE_COUNT},     {&SearchConstants::move_count_quadratic, 30, MOVE_COUNT},
  };
  for (const Case& c : cases) {
    SearchConstants changed = CLASSICAL_SEARCH_CONSTANTS;
    changed.*c.member = c.value;
    apply_search_constants(changed);
    const TableCopy t = current_tables();
    // Only the table the parameter belongs to moves.
    EXPECT_EQ(same_reductions(t, classical), c.table != REDUCTION) << c.value;
    EXPECT_EQ(same_futility(t, classical), c.table != FUTILITY) << c.value;
    EXPECT_EQ(same_move_counts(t, classical), c.table != MOVE_COUNT) << c.value;
    apply_search_constants(CLASSICAL_SEARCH_CONSTANTS);
    const TableCopy back = current_tables();
    EXPECT_TRUE(same_reductions(back, classical) && same_futility(back, classical) &&
                same_move_counts(back, classical))
        << c.value;
  }

  SearchConstants razor = CLASSICAL_SEARCH_CONSTANTS;
  razor.razor_base = 400;
  razor.razor_per_depth = 20;
  apply_search_constants(razor);
  EXPECT_EQ(razor_margin(6), 400 + 20 * 6);
  apply_search_constants(CLASSICAL_SEARCH_CONSTANTS);
}

// Every field is an option (a field added without one would go untuned),
// with a range around the network's value, and the extremes of each range
// keep the tables defined: a reduction past its byte would turn negative.
TEST(SearchConstants, EveryFieldHasAnOptionWhoseRangeKeepsTheTablesDefined) {
  static_assert(sizeof(SearchConstants) % sizeof(int) == 0);
  // Each int of the record named by exactly one field.
  constexpr std::size_t INTS = sizeof(SearchConstants) / sizeof(int);
  ASSERT_EQ(SEARCH_CONSTANT_FIELD_COUNT, INTS);
  int counts[INTS] = {};
  const SearchConstants probe;
  const auto index_of = [&probe](int SearchConstants::*member) {
    return std::size_t(&(probe.*member) - reinterpret_cast<const int*>(&probe));
  };
  std::set<std::string> names;
  for (std::size_t i = 0; i < SEARCH_CONSTANT_FIELD_COUNT; ++i) {
    const SearchConstantField& f = SEARCH_CONSTANT_FIELDS[i];
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    ++counts[index_of(f.member)];
    EXPECT_EQ(std::string(f.name).find(' '), std::string::npos) << f.name;  // match managers split at blanks
    EXPECT_LT(f.min, NETWORK_SEARCH_CONSTANTS.*f.member) << f.name;
    EXPECT_GT(f.max, NETWORK_SEARCH_CONSTANTS.*f.member) << f.name;
    for (int value : {f.min, f.max}) {
      SearchConstants c = CLASSICAL_SEARCH_CONSTANTS;
      c.*f.member = value;
      apply_search_constants(c);
      for (int kind = 0; kind < 2; ++kind)
        for (int d = 0; d < 64; ++d)
          for (int m = 0; m < 64; ++m) ASSERT_GE(REDUCTIONS[kind][d][m], 0) << f.name << ' ' << value;
      for (int d = 0; d < 32; ++d) ASSERT_GE(MOVE_COUNT_LIMITS[d], 1) << f.name << ' ' << value;
    }
  }
  for (std::size_t i = 0; i < INTS; ++i) EXPECT_EQ(counts[i], 1) << "int " << i << " of the record";
  apply_search_constants(CLASSICAL_SEARCH_CONSTANTS);
}

// A search with the network takes the settings' network record, one
// without it the classical record whatever the settings say; a record
// left by the previous search is not kept.
TEST(SearchConstants, SearchTakesTheNetworkRecordOnlyWithTheNetworkOn) {
  init_eval_test_engine();
  init_search();
  thread_pool.start_up();
  request_table_settings(TableSettings{16, 1, false});
  SearchSettings settings;
  settings.book.own_book = false;
  settings.network_search.lmr_non_pv_base = 80;
  settings.network_search.probcut_margin = 150;

  Position pos;
  ASSERT_TRUE(pos.set_from_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false));
  SearchLimits limits;
  limits.max_depth = 6;
  const auto nodes_of_search = [&](bool neural, const SearchSettings& s) {
    std::string reason;
    if (neural) {
      EXPECT_TRUE(select_network("", reason)) << reason;  // the built-in network, read
    }
    set_neural_evaluation(neural);
    request_table_settings(TableSettings{16, 1, true});
    start_search(pos, limits, {}, s, false);
    return main_search().root.nodes_searched();
  };

  const std::uint64_t classical = nodes_of_search(false, settings);
  EXPECT_TRUE(SEARCH_CONSTANTS == CLASSICAL_SEARCH_CONSTANTS);
  const std::uint64_t tuned_network = nodes_of_search(true, settings);
  EXPECT_TRUE(SEARCH_CONSTANTS == settings.network_search);
  EXPECT_EQ(classical, nodes_of_search(false, settings));
  EXPECT_TRUE(SEARCH_CONSTANTS == CLASSICAL_SEARCH_CONSTANTS);
  SearchSettings untuned;
  untuned.book.own_book = false;
  const std::uint64_t default_network = nodes_of_search(true, untuned);
  EXPECT_TRUE(SEARCH_CONSTANTS == NETWORK_SEARCH_CONSTANTS);
  EXPECT_NE(tuned_network, default_network);

  // With helper threads the records swap between searches too (the
  // sanitizer build watches the tables' rebuild against the helpers).
  limits.max_depth = 5;
  for (const bool neural : {true, false, true}) {
    std::string reason;
    if (neural) {
      EXPECT_TRUE(select_network("", reason)) << reason;
    }
    set_neural_evaluation(neural);
    request_table_settings(TableSettings{16, 3, true});
    start_search(pos, limits, {}, settings, false);
    EXPECT_TRUE(SEARCH_CONSTANTS == (neural ? settings.network_search : CLASSICAL_SEARCH_CONSTANTS)) << neural;
  }

  set_neural_evaluation(false);
  thread_pool.shut_down();
}

}  // namespace
