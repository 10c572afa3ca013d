// Evaluations per second over a fixed list of a few thousand positions
// (the perft suites and seeded random play from them), and the KPK solver
// behind the compiled-in bitbase. Run by hand:
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DBRUNVOLT_MICROBENCH=ON
//   cmake --build build/bench -j8 --target eval_bench && build/bench/bench/eval_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "eval/eval_weights.h"
#include "eval/evaluate_detail.h"
#include "eval/kpk.h"
#include "eval_front/evaluate_position.h"
#include "eval_position_set.h"
#include "eval_test_init.h"

namespace {

using PositionList = std::vector<std::unique_ptr<Position>>;

// The suites and one 80-ply random game from each suite position.
PositionList bench_positions() {
  init_eval_test_engine();
  set_evaluation_weights(WHITE, EvalOptionValues{});
  std::vector<EvalCase> cases = suite_positions(BRUNVOLT_TEST_DATA);
  const std::vector<EvalCase> played = random_play_positions(cases, 1, 80);
  cases.insert(cases.end(), played.begin(), played.end());
  PositionList positions;
  for (const EvalCase& c : cases) {
    auto p = std::make_unique<Position>();
    if (p->set_from_fen(c.fen, c.chess960)) positions.push_back(std::move(p));
  }
  return positions;
}

// Only the positions that take the full evaluation (no specialised endgame).
PositionList normal_path_positions() {
  PositionList all = bench_positions(), normal;
  for (auto& p : all) {
    Value margin;
    EvalBreakdown d;
    evaluate_with_breakdown(*p, test_tables().eval, margin, d);
    if (!d.specialised) normal.push_back(std::move(p));
  }
  return normal;
}

void run_evaluations(benchmark::State& state, const PositionList& positions) {
  Value sum = 0;
  for (auto _ : state) {
    for (const auto& p : positions) {
      Value margin;
      sum += evaluate_position(*p, test_tables(), margin) + margin;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(positions.size()));
  state.counters["positions"] = double(positions.size());
}

void BM_EvaluatePosition(benchmark::State& state) {
  static const PositionList positions = bench_positions();
  run_evaluations(state, positions);
}
BENCHMARK(BM_EvaluatePosition)->Unit(benchmark::kMillisecond);

void BM_EvaluatePositionFullPath(benchmark::State& state) {
  static const PositionList positions = normal_path_positions();
  run_evaluations(state, positions);
}
BENCHMARK(BM_EvaluatePositionFullPath)->Unit(benchmark::kMillisecond);

void BM_SolveKpk(benchmark::State& state) {
  init_eval_test_engine();
  static std::uint32_t words[KPK_WORD_COUNT];
  for (auto _ : state) solve_kpk(words);
}
BENCHMARK(BM_SolveKpk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
