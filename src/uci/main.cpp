// Entry point: fill the global tables in their fixed order, print the banner,
// then run the command loop (or the benchmark), and shut down.
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "board/bitboard.h"
#include "board/position.h"
#include "search/search.h"
#include "threads/table_settings.h"
#include "threads/thread_pool.h"
#include "uci/bench.h"
#include "uci/bench_plan.h"
#include "uci/command_loop.h"
#include "uci/engine_settings.h"
#include "datagen/datagen.h"
#include "uci/identification.h"

namespace {

// Every table the search reads without locks is filled here, before any
// thread exists; later tables join this sequence in their order. The magic
// multipliers and the KPK bitbase are compiled-in results of their
// deterministic computations (tools/tables/table_generator.cpp), so start-up only
// fills the attack slices from the magics and reads the bitbase as it is.
void start_up() {
  init_bitboards();
  init_zobrist();
  init_piece_square_table();
  init_search();
  thread_pool.start_up();
}

}  // namespace

int main(int argc, char* argv[]) {
  start_up();
  int status = 0;
  std::cout << identification_text(false) << std::endl;

  if (argc < 2) {
    // The default table and threads are made ready while the loop answers
    // (threads/table_settings.h). A "quit" before they are has nothing to
    // keep: the process ends at once instead of finishing them first.
    request_table_settings_at_start_up(engine_settings().tables);
    command_loop();
    if (!start_up_tables_ready(false)) {
      std::cout.flush();
      std::_Exit(0);
    }
  } else if (std::string_view(argv[1]) == "bench") {
    status = benchmark(argc, argv);
  } else if (std::string_view(argv[1]) == "datagen") {
    status = datagen_command(argc, argv);
  } else {
    std::cerr << BENCH_USAGE << DATAGEN_USAGE << std::endl;
  }
  thread_pool.shut_down();
  return status;
}
