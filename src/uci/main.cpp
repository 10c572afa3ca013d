// Entry point: fill the global tables in their fixed order, print the banner,
// then run the command loop (or the benchmark), and shut down.
#include <iostream>
#include <string_view>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/thread_tables.h"
#include "uci/command_loop.h"
#include "uci/identification.h"

namespace {

constexpr char USAGE_TEXT[] =
    "\nUsage: brunvolt bench [hash size = 128] [threads = 1] "
    "[limit = 12] [fen positions file = default] "
    "[limited by depth, time, nodes or perft = depth]";

// Every table the search reads without locks is filled here, before any
// thread exists; later tables join this sequence in their order. The magic
// multipliers and the KPK bitbase are compiled-in results of their
// deterministic computations (tools/table_generator.cpp), so start-up only
// fills the attack slices from the magics and reads the bitbase as it is.
void start_up() {
  init_bitboards();
  init_zobrist();
  init_piece_square_table();
  // Until the thread pool exists, the command loop's thread evaluates with
  // the main search thread's tables.
  init_thread_tables(0);
}

}  // namespace

int main(int argc, char* argv[]) {
  start_up();
  std::cout << identification_text(false) << std::endl;

  if (argc < 2) {
    command_loop();
  } else if (std::string_view(argv[1]) == "bench") {
    // The benchmark is not part of this build yet: "bench" ends normally.
  } else {
    std::cerr << USAGE_TEXT << std::endl;
  }
  return 0;
}
