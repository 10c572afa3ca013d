// The per-move time budget and the ply weights it is built on.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "search/ply_weight_curve.h"
#include "search/time_budget.h"

namespace {

SearchLimits clock_limits(int time, int increment = 0, int moves_to_go = 0) {
  SearchLimits limits;
  limits.time = time;
  limits.increment = increment;
  limits.moves_to_go = moves_to_go;
  return limits;
}

TimeOptions ponder_off() {
  TimeOptions opts;
  opts.ponder = false;
  return opts;
}

TEST(PlyWeight, PassesThroughEveryAnchorAndNeverRises) {
  struct Anchor {
    int ply, weight;
  } const anchors[] = {{0, 7780},   {32, 7743},  {64, 6569},  {96, 4085},  {128, 2156}, {160, 1160},
                       {192, 671},  {224, 382},  {256, 217},  {288, 123},  {320, 72},   {352, 40},
                       {384, 19},   {416, 8},    {448, 6},    {480, 4}};
  for (const Anchor& a : anchors) EXPECT_EQ(PLY_WEIGHT[a.ply], a.weight) << "ply " << a.ply;
  for (int p = 0; p <= 19; ++p) EXPECT_EQ(PLY_WEIGHT[p], 7780) << "ply " << p;
  for (int p = 505; p < PLY_WEIGHT_SIZE; ++p) EXPECT_EQ(PLY_WEIGHT[p], 1) << "ply " << p;
  EXPECT_GT(PLY_WEIGHT[504], 1);  // 1 is first reached at 505
  for (int p = 1; p < PLY_WEIGHT_SIZE; ++p) EXPECT_LE(PLY_WEIGHT[p], PLY_WEIGHT[p - 1]) << "ply " << p;
}

// The compiled-in table is what the curve fit gives; a change to the fit
// without regenerating the table fails here.
TEST(PlyWeight, TableIsTheFittedCurve) {
  const std::optional<PlyWeights> fitted = fit_ply_weight();
  ASSERT_TRUE(fitted.has_value());
  for (int p = 0; p < PLY_WEIGHT_SIZE; ++p)
    ASSERT_EQ(PLY_WEIGHT[p], (*fitted)[p]) << "ply " << p << ": rebuild with the regenerate_tables target";
}

// With one move to go there is no later move to share with: both ratios are
// 1, so both times are MT' + max(0, T − EB − EM), never above the clock less
// the move overhead, and the pondering quarter is capped by the maximum. MT'
// is the minimum thinking time, at most a quarter of T − O: a tiny clock keeps
// three quarters of itself.
TEST(TimeBudgetRules, OneMoveToGoSpendsTheWholeUsableClock) {
  struct Case {
    int time, expected;
  } const cases[] = {
      {60000, 20 + 60000 - 200 - 70}, {270, 20}, {100, 20}, {30, 5}, {15, 1}, {10, 0}, {0, 0},
      {INT_MAX, INT_MAX - 250},
  };
  for (const bool ponder : {false, true}) {
    TimeOptions opts;
    opts.ponder = ponder;
    for (const Case& c : cases) {
      const TimeBudget b = compute_time_budget(clock_limits(c.time, 0, 1), 30, opts);
      EXPECT_EQ(b.optimum_time, c.expected) << c.time << " ponder " << ponder;
      EXPECT_EQ(b.maximum_time, c.expected) << c.time << " ponder " << ponder;
      EXPECT_EQ(b.extra_time, 0);
    }
  }
}

TEST(TimeBudgetRules, AClockBelowTheEmergencyReserveGivesTheMinimumThinkingTime) {
  for (const int moves_to_go : {0, 1, 7, 50}) {
    for (const bool ponder : {false, true}) {
      TimeOptions opts;
      opts.ponder = ponder;
      const TimeBudget b = compute_time_budget(clock_limits(269, 0, moves_to_go), 0, opts);
      EXPECT_EQ(b.optimum_time, 20) << moves_to_go << " ponder " << ponder;
      EXPECT_EQ(b.maximum_time, 20) << moves_to_go << " ponder " << ponder;
    }
  }
}

TEST(TimeBudgetRules, PonderingAddsAQuarterBelowTheMaximum) {
  for (const int ply : {0, 40, 100, 300}) {
    const SearchLimits limits = clock_limits(60000, 500);
    const TimeBudget off = compute_time_budget(limits, ply, ponder_off());
    const TimeBudget on = compute_time_budget(limits, ply, TimeOptions{});
    EXPECT_EQ(on.maximum_time, off.maximum_time);
    EXPECT_EQ(on.optimum_time, std::min(off.optimum_time + off.optimum_time / 4, int(off.maximum_time))) << ply;
  }
}

// The example game start: one minute, no increment, ply 0, default options.
// The plain cubic through the fixed weights misses it by a millisecond
// (3796 / 1671 / 1337), the geometric fill by far more (3846 / 1693 / 1355).
TEST(TimeBudgetRules, OneMinuteAtTheStartGivesTheReferenceFigures) {
  const TimeBudget on = compute_time_budget(clock_limits(60000), 0, TimeOptions{});
  const TimeBudget off = compute_time_budget(clock_limits(60000), 0, ponder_off());
  EXPECT_EQ(on.maximum_time, 3795);
  EXPECT_EQ(on.optimum_time, 1670);
  EXPECT_EQ(off.optimum_time, 1336);
  EXPECT_EQ(off.maximum_time, 3795);

  const PlyWeights plain = ply_weight_curve(0);
  const TimeBudget plain_on = compute_time_budget(clock_limits(60000), 0, TimeOptions{}, plain);
  EXPECT_EQ(plain_on.maximum_time, 3796);
  EXPECT_EQ(plain_on.optimum_time, 1671);
}

// optimum <= maximum <= T − O for every clock, including ones whose sums
// overflow 32 bits, and both grow with the clock; negative times count as 0.
TEST(TimeBudgetRules, StaysWithinTheClockAndGrowsWithIt) {
  const int increments[] = {0, 1000, INT_MAX};
  const int moves_to_go_values[] = {0, 1, 2, 20, 50, 51, -3, INT_MAX};
  const int plies[] = {0, 19, 200, 600, -5, INT_MAX};
  const int clocks[] = {0, 1, 50, 269, 270, 1000, 60000, 3600000, 1 << 30, INT_MAX - 1, INT_MAX};
  for (const bool ponder : {false, true}) {
    TimeOptions opts;
    opts.ponder = ponder;
    for (const int inc : increments)
      for (const int mtg : moves_to_go_values)
        for (const int ply : plies) {
          TimeBudget previous = compute_time_budget(clock_limits(0, inc, mtg), ply, opts);
          for (const int t : clocks) {
            const TimeBudget b = compute_time_budget(clock_limits(t, inc, mtg), ply, opts);
            const std::string where = "T " + std::to_string(t) + " I " + std::to_string(inc) + " M " +
                                      std::to_string(mtg) + " P " + std::to_string(ply);
            EXPECT_LE(b.optimum_time, b.maximum_time) << where;
            const int usable = std::max(t - opts.move_overhead, 0);
            EXPECT_LE(b.maximum_time, usable) << where;
            EXPECT_GE(b.optimum_time, std::min(usable / 4, opts.minimum_thinking_time)) << where;
            EXPECT_GE(b.optimum_time, previous.optimum_time) << where;
            EXPECT_GE(b.maximum_time, previous.maximum_time) << where;
            previous = b;
          }
        }
  }
  const TimeBudget zero = compute_time_budget(clock_limits(0, 0), 10, TimeOptions{});
  const TimeBudget negative = compute_time_budget(clock_limits(-5000, -300), 10, TimeOptions{});
  EXPECT_EQ(negative.optimum_time, zero.optimum_time);
  EXPECT_EQ(negative.maximum_time, zero.maximum_time);
  const TimeBudget with_inc = compute_time_budget(clock_limits(60000, 0), 10, TimeOptions{});
  const TimeBudget negative_inc = compute_time_budget(clock_limits(60000, -300), 10, TimeOptions{});
  EXPECT_EQ(negative_inc.optimum_time, with_inc.optimum_time);
  EXPECT_EQ(negative_inc.maximum_time, with_inc.maximum_time);
}

// A later time control is never worse: more moves to go at the same clock
// cannot leave more time for this move, while an increment cannot leave less.
TEST(TimeBudgetRules, MovesToGoAndIncrementPullInOppositeDirections) {
  const TimeOptions opts = ponder_off();
  for (const int t : {1000, 60000, 600000}) {
    const TimeBudget one = compute_time_budget(clock_limits(t, 0, 1), 20, opts);
    const TimeBudget ten = compute_time_budget(clock_limits(t, 0, 10), 20, opts);
    const TimeBudget forty = compute_time_budget(clock_limits(t, 0, 40), 20, opts);
    EXPECT_GT(one.optimum_time, ten.optimum_time) << t;
    EXPECT_GT(ten.optimum_time, forty.optimum_time) << t;
    const TimeBudget inc = compute_time_budget(clock_limits(t, 1000, 40), 20, opts);
    EXPECT_GT(inc.optimum_time, forty.optimum_time) << t;
    EXPECT_GT(inc.maximum_time, forty.maximum_time) << t;
  }
}

// Without the overhead and with the default minimum the rules are those of a
// budget that knows neither (MT' = 20 from T = 80 on). At the default
// overhead no clock of 90 ms or more gets another budget than that.
TEST(TimeBudgetRules, TheDefaultOverheadChangesNoClockOf90MsOrMore) {
  TimeOptions without;
  without.move_overhead = 0;
  for (const int t : {90, 100, 269, 270, 280, 500, 1000, 5000, 60000, 3600000, INT_MAX})
    for (const int inc : {0, 10, 1000})
      for (const int mtg : {0, 1, 2, 30})
        for (const int ply : {0, 60, 300}) {
          const SearchLimits limits = clock_limits(t, inc, mtg);
          const TimeBudget a = compute_time_budget(limits, ply, TimeOptions{});
          const TimeBudget b = compute_time_budget(limits, ply, without);
          const std::string where = "T " + std::to_string(t) + " I " + std::to_string(inc) + " M " +
                                    std::to_string(mtg) + " P " + std::to_string(ply);
          EXPECT_EQ(a.optimum_time, b.optimum_time) << where;
          EXPECT_EQ(a.maximum_time, b.maximum_time) << where;
        }
}

// Tiny clocks against extreme option values. Each row's figures follow from
// the rules by hand: every hypTime is 0 (or h = 1 only, ratio 1), so both
// times are min(T − O, MT' + hypTime) with MT' = min(MT, (T − O) / 4).
TEST(TimeBudgetRules, TinyClocksAndExtremeOptionsByHand) {
  struct Case {
    const char* what;
    int time, increment, moves_to_go;
    TimeOptions opts;
    int expected;  // optimum and maximum alike, with and without pondering
  };
  auto with = [](auto change) {
    TimeOptions o;
    change(o);
    return o;
  };
  const TimeOptions defaults;
  const TimeOptions long_minimum = with([](TimeOptions& o) { o.minimum_thinking_time = 5000; });
  const TimeOptions no_overhead = with([](TimeOptions& o) { o.move_overhead = 0; });
  const TimeOptions huge_overhead = with([](TimeOptions& o) { o.move_overhead = 5000; });
  const TimeOptions no_reserve = with([](TimeOptions& o) {
    o.emergency_base_time = 0;
    o.emergency_move_time = 0;
    o.move_overhead = 0;
    o.minimum_thinking_time = 5000;
  });
  const TimeOptions no_reserve_no_minimum = with([](TimeOptions& o) {
    o.emergency_base_time = 0;
    o.emergency_move_time = 0;
    o.minimum_thinking_time = 0;
  });
  const Case cases[] = {
      {"1 ms, nothing usable", 1, 0, 0, defaults, 0},
      {"5 ms with a long increment", 5, 5000, 0, defaults, 0},
      {"30 ms: a quarter of 20", 30, 0, 0, defaults, 5},
      {"30 ms, no overhead: a quarter of 30", 30, 0, 0, no_overhead, 7},
      {"30 ms, one move to go", 30, 0, 1, defaults, 5},
      {"100 ms, minimum 5000: a quarter of 90", 100, 0, 0, long_minimum, 22},
      {"100 ms, default minimum", 100, 0, 0, defaults, 20},
      {"100 ms + 100, the first six h have hypTime 0", 100, 100, 0, defaults, 20},
      {"1000 ms, minimum 5000: a quarter of 990", 1000, 0, 0, long_minimum, 247},
      {"1000 ms, one move to go", 1000, 0, 1, defaults, 20 + 730},
      {"1000 ms, one move to go, no reserve", 1000, 0, 1, no_reserve, 1000},
      {"1000 ms, one move to go, the overhead kept", 1000, 0, 1, no_reserve_no_minimum, 990},
      {"1000 ms, overhead 5000", 1000, 0, 0, huge_overhead, 0},
      {"1000 ms, overhead 5000, one move to go", 1000, 500, 1, huge_overhead, 0},
  };
  for (const Case& c : cases)
    for (const bool ponder : {false, true}) {
      TimeOptions opts = c.opts;
      opts.ponder = ponder;
      const TimeBudget b = compute_time_budget(clock_limits(c.time, c.increment, c.moves_to_go), 0, opts);
      EXPECT_EQ(b.optimum_time, c.expected) << c.what << (ponder ? ", pondering" : "");
      EXPECT_EQ(b.maximum_time, c.expected) << c.what << (ponder ? ", pondering" : "");
    }
}

// Every clock of 1 to 1000 ms, with and without increment and moves to go,
// against the extreme value of each time option: the move overhead is never
// spent, the minimum takes at most a quarter of what is left, and nothing
// overflows or goes negative.
TEST(TimeBudgetRules, NoOptionValueSpendsTheUsableClock) {
  struct Extreme {
    const char* what;
    void (*apply)(TimeOptions&);
  };
  const Extreme extremes[] = {
      {"defaults", [](TimeOptions&) {}},
      {"horizon 0", [](TimeOptions& o) { o.emergency_move_horizon = 0; }},
      {"horizon 50", [](TimeOptions& o) { o.emergency_move_horizon = 50; }},
      {"base 0", [](TimeOptions& o) { o.emergency_base_time = 0; }},
      {"base 30000", [](TimeOptions& o) { o.emergency_base_time = 30000; }},
      {"move time 0", [](TimeOptions& o) { o.emergency_move_time = 0; }},
      {"move time 5000", [](TimeOptions& o) { o.emergency_move_time = 5000; }},
      {"minimum 0", [](TimeOptions& o) { o.minimum_thinking_time = 0; }},
      {"minimum 5000", [](TimeOptions& o) { o.minimum_thinking_time = 5000; }},
      {"overhead 0", [](TimeOptions& o) { o.move_overhead = 0; }},
      {"overhead 5000", [](TimeOptions& o) { o.move_overhead = 5000; }},
      {"all at 0", [](TimeOptions& o) { o = TimeOptions{0, 0, 0, 0, 0, o.ponder}; }},
      {"all at most", [](TimeOptions& o) { o = TimeOptions{50, 30000, 5000, 5000, 5000, o.ponder}; }},
      {"reserves 0, minimum and overhead most",
       [](TimeOptions& o) { o = TimeOptions{0, 0, 0, 5000, 5000, o.ponder}; }},
  };
  struct Clock {
    int increment, moves_to_go;
  } const clocks[] = {{0, 0}, {100, 0}, {0, 1}, {0, 20}, {50, 5}, {5000, 0}};
  for (const Extreme& e : extremes)
    for (const bool ponder : {false, true})
      for (const Clock& c : clocks)
        for (const int t : {1, 5, 30, 100, 1000}) {
          TimeOptions opts;
          opts.ponder = ponder;
          e.apply(opts);
          const TimeBudget b = compute_time_budget(clock_limits(t, c.increment, c.moves_to_go), 0, opts);
          const int usable = std::max(t - opts.move_overhead, 0);
          const int minimum = std::min(opts.minimum_thinking_time, usable / 4);
          const std::string where = std::string(e.what) + (ponder ? ", pondering" : "") + ": T " + std::to_string(t) +
                                    " I " + std::to_string(c.increment) + " M " + std::to_string(c.moves_to_go);
          EXPECT_LE(b.maximum_time, usable) << where;
          EXPECT_LE(b.optimum_time, b.maximum_time) << where;
          EXPECT_GE(b.optimum_time, minimum) << where;
        }
}

}  // namespace

namespace {

TimeBudget budget_of(int optimum, int maximum, int extra = 0) {
  TimeBudget b;
  b.optimum_time = optimum;
  b.maximum_time = maximum;
  b.extra_time = extra;
  return b;
}

TEST(StopRules, TheTimersTestByLimitsElapsedTimeAndRootProgress) {
  SearchLimits clock = clock_limits(60000);
  SearchLimits pondering = clock;
  pondering.ponder = 1;
  SearchLimits movetime;
  movetime.max_time = 1000;
  SearchLimits short_movetime;
  short_movetime.max_time = 1;
  SearchLimits nodes;
  nodes.max_nodes = 100000;
  SearchLimits negative_nodes;
  negative_nodes.max_nodes = -5;
  SearchLimits depth;
  depth.max_depth = 10;
  SearchLimits infinite;
  infinite.infinite = 1;
  const RootProgress later{false, false}, first{true, false}, first_failed_low{true, true}, in_first{true, false, true};

  // Elapsed times in microseconds; "movetime" stops a millisecond before
  // its end, so that the answer arrives within it.
  struct Case {
    const char* what;
    const SearchLimits& limits;
    TimeBudget budget;
    std::int64_t elapsed_us;
    RootProgress progress;
    std::uint64_t nodes;
    bool stop;
  };
  const Case cases[] = {
      {"10 ms of the maximum left", clock, budget_of(1670, 3795), 3785999, later, 0, false},
      {"9 ms left", clock, budget_of(1670, 3795), 3786000, later, 0, true},
      {"first move, within the available time", clock, budget_of(1670, 3795, 500), 2170999, first, 0, false},
      {"first move, past it", clock, budget_of(1670, 3795, 500), 2171000, first, 0, true},
      {"past it on a later move", clock, budget_of(1670, 3795, 500), 2171000, later, 0, false},
      {"past it on the first move after a fail low", clock, budget_of(1670, 3795, 500), 2171000, first_failed_low, 0,
       false},
      {"pondering, the maximum long gone", pondering, budget_of(1670, 3795), 10000000, first, 0, false},
      {"movetime, more than a millisecond left", movetime, budget_of(0, 0), 998999, first, 0, false},
      {"movetime, a millisecond left", movetime, budget_of(0, 0), 999000, later, 0, true},
      {"movetime 1, after depth 1", short_movetime, budget_of(0, 0), 0, later, 0, true},
      {"nodes not reached", nodes, budget_of(0, 0), 50000000, first, 99999, false},
      {"nodes reached", nodes, budget_of(0, 0), 0, later, 100000, true},
      {"negative nodes: depth 1 only", negative_nodes, budget_of(0, 0), 0, later, 1, true},
      {"depth limit, whatever the clock", depth, budget_of(0, 0), 1000000000, first, 1u << 30, false},
      {"infinite, whatever the clock", infinite, budget_of(0, 0), 1000000000, first, 1u << 30, false},
      // Depth 1 is searched in full under every limit the timer tests.
      {"clock gone, first iteration", clock, budget_of(0, 0), 1000000, in_first, 0, false},
      {"movetime reached, first iteration", movetime, budget_of(0, 0), 1000000, in_first, 0, false},
      {"nodes reached, first iteration", nodes, budget_of(0, 0), 0, in_first, 100000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(timer_says_stop(c.limits, c.budget, c.elapsed_us, c.progress, c.nodes), c.stop) << c.what;
}

TEST(StopRules, IterationVerdictByElapsedShareDepthAndStability) {
  const TimeBudget b = budget_of(1000, 3000, 0);  // 620 and 400 ms are the marks
  struct Case {
    std::int64_t elapsed;
    int depth;
    bool never_changed, after_capture;
    IterationVerdict verdict;
  };
  const Case cases[] = {
      {620, 20, false, false, IterationVerdict::TEST_EASY_MOVE},
      {621, 3, false, false, IterationVerdict::STOP},
      {621, 20, true, true, IterationVerdict::STOP},
      {400, 20, false, false, IterationVerdict::GO_ON},
      {401, 20, false, false, IterationVerdict::TEST_EASY_MOVE},
      {401, 11, false, false, IterationVerdict::GO_ON},
      {0, 12, true, true, IterationVerdict::TEST_EASY_MOVE},
      {0, 12, true, false, IterationVerdict::GO_ON},
      {0, 12, false, true, IterationVerdict::GO_ON},
      {0, 11, true, true, IterationVerdict::GO_ON},
  };
  for (const Case& c : cases)
    EXPECT_EQ(after_iteration(b, c.elapsed, c.depth, c.never_changed, c.after_capture), c.verdict)
        << c.elapsed << " ms, depth " << c.depth << (c.never_changed ? ", never changed" : "")
        << (c.after_capture ? ", after a capture" : "");
  // The extra time counts: 1000 + 500 available puts the mark at 930 ms.
  EXPECT_EQ(after_iteration(budget_of(1000, 3000, 500), 930, 3, false, false), IterationVerdict::GO_ON);
  EXPECT_EQ(after_iteration(budget_of(1000, 3000, 500), 931, 3, false, false), IterationVerdict::STOP);
}

TEST(StopRules, ExtraTimeForChangesOfTheBestMoveFromDepthFiveTo49) {
  struct Case {
    int depth, changes, previous;
    int extra;  // from 77 before
  };
  const Case cases[] = {{4, 3, 3, 77},  {5, 0, 0, 0},      {5, 1, 0, 835},  {5, 0, 1, 556},
                        {49, 2, 3, 3338}, {50, 2, 3, 77}, {20, 0, 0, 0}};
  for (const Case& c : cases) {
    TimeBudget b = budget_of(1670, 3795, 77);
    grant_extra_time(b, c.depth, c.changes, c.previous);
    EXPECT_EQ(b.extra_time, c.extra) << "depth " << c.depth << ", " << c.changes << " and " << c.previous;
  }
  // A clock of weeks: capped, not overflowed.
  TimeBudget huge = budget_of(2000000000, 2100000000);
  grant_extra_time(huge, 10, 40, 40);
  EXPECT_EQ(huge.extra_time, INT_MAX);
}

}  // namespace
