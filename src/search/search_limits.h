// What a "go" asks for: clock times of the side to move and the fixed
// limits. All fields are 0 when not given.
#pragma once

#include <atomic>
#include <cstdint>

// An int that the command loop may change while the search threads read it
// ("ponderhit" clears `ponder` during a search). Copies take the value.
class SharedInt {
 public:
  SharedInt(int v = 0) : value(v) {}
  SharedInt(const SharedInt& other) : value(other.load()) {}
  SharedInt& operator=(const SharedInt& other) {
    value.store(other.load());
    return *this;
  }
  SharedInt& operator=(int v) {
    value.store(v);
    return *this;
  }
  operator int() const { return load(); }

 private:
  int load() const { return value.load(); }
  std::atomic<int> value;
};

struct SearchLimits {
  int time = 0;         // remaining clock time of the side to move, ms
  int increment = 0;    // its increment per move, ms
  int moves_to_go = 0;  // moves until the next time control
  int max_time = 0;     // "movetime", ms
  int max_depth = 0;    // plies
  int max_nodes = 0;
  int infinite = 0;     // search until "stop"
  int mate = 0;         // moves: stop at a proven mate in this many or fewer
  SharedInt ponder;     // ponder search; cleared by "ponderhit"
  // Stops the search inside it, at the node that reaches this count (0 =
  // none). Not a UCI limit: the data generator needs searches that end at
  // the same node on every run, which the timer's check cannot give.
  std::uint64_t exact_nodes = 0;
  // When the "go" arrived, in microseconds of the monotonic clock (0 = when
  // the search starts): the GUI's clock, and "movetime", run from then.
  std::int64_t received_us = 0;

  // The depth limit in plies, 0 = none: a negative one searches depth 1,
  // which every search completes.
  int depth_limit() const { return max_depth < 0 ? 1 : max_depth; }
  // The node limit, 0 = none: a negative one asks for the least search too.
  std::uint64_t node_limit() const { return max_nodes > 0 ? std::uint64_t(max_nodes) : max_nodes < 0 ? 1 : 0; }

  // Depth, time, node and infinite limits switch the clock-based stop rules
  // off, and so does a mate search without a clock.
  bool fixed_limit() const {
    return max_depth || max_time || max_nodes || infinite || exact_nodes || (mate && !time && !increment);
  }
};
