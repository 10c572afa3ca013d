// Flags by which the command loop, the timer and the search threads tell
// each other to stop. Every thread reads them fresh at every node.
#pragma once

#include <atomic>

struct SearchSignals {
  std::atomic<bool> stop_at_ponderhit{false};  // would have stopped, but is pondering
  std::atomic<bool> on_first_root_move{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> root_failed_low{false};

  void clear() {
    stop_at_ponderhit = false;
    on_first_root_move = false;
    stop = false;
    root_failed_low = false;
  }
};

extern SearchSignals signals;
