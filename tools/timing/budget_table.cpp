// Prints the time budget (optimum / maximum ms) of small clocks against
// extreme time options (MT minimum thinking time, O move overhead, EB/EM
// emergency base and move time, EH emergency horizon), at game ply 0: each
// cell is optimum/maximum with "Ponder" off, then the optimum with it on.
// Build and run: cmake --build --preset release --target brunvolt_budget_table
//                && build/release/brunvolt_budget_table
#include <cstdio>

#include "search/time_budget.h"

int main() {
  struct Options {
    const char* name;
    TimeOptions opts;
  } const options[] = {
      {"defaults", TimeOptions{}},
      {"MT 5000", TimeOptions{40, 200, 70, 5000, 10, false}},
      {"MT 0", TimeOptions{40, 200, 70, 0, 10, false}},
      {"O 0", TimeOptions{40, 200, 70, 20, 0, false}},
      {"O 5000", TimeOptions{40, 200, 70, 20, 5000, false}},
      {"EB 0 EM 0", TimeOptions{40, 0, 0, 20, 10, false}},
      {"EB 30000", TimeOptions{40, 30000, 70, 20, 10, false}},
      {"EM 5000", TimeOptions{40, 200, 5000, 20, 10, false}},
      {"EH 0", TimeOptions{0, 200, 70, 20, 10, false}},
      {"all 0", TimeOptions{0, 0, 0, 0, 0, false}},
      {"all max", TimeOptions{50, 30000, 5000, 5000, 5000, false}},
  };
  struct Clock {
    const char* name;
    int increment, moves_to_go;
  } const clocks[] = {{"T", 0, 0}, {"T+100", 100, 0}, {"T mtg 1", 0, 1}, {"T mtg 20", 0, 20}};
  const int times[] = {1, 5, 30, 100, 1000};
  std::printf("| options | clock |");
  for (const int t : times) std::printf(" T=%d |", t);
  std::printf("\n|---|---|---|---|---|---|---|\n");
  for (const Options& o : options)
    for (const Clock& c : clocks) {
      std::printf("| %s | %s |", o.name, c.name);
      for (const int t : times) {
        SearchLimits limits;
        limits.time = t;
        limits.increment = c.increment;
        limits.moves_to_go = c.moves_to_go;
        TimeOptions off = o.opts, on = o.opts;
        off.ponder = false;
        on.ponder = true;
        const TimeBudget b = compute_time_budget(limits, 0, off);
        const TimeBudget p = compute_time_budget(limits, 0, on);
        std::printf(" %d/%d (%d) |", int(b.optimum_time), int(b.maximum_time), int(p.optimum_time));
      }
      std::printf("\n");
    }
}
