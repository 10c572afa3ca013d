// A node shared by several threads: its master and the slaves it booked
// draw the node's remaining moves from one move selector.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/types.h"
#include "search/search_frame.h"

class Position;
class MoveSelector;
struct SearchThread;

constexpr int MAX_THREADS = 32;
constexpr int TIMER_SLOT = 32;
constexpr int MAX_OPEN_SPLIT_POINTS = 8;

struct SplitPoint {
  SplitPoint* parent;
  const Position* pos;
  Depth depth;
  Value beta;
  NodeType node_type;
  int master;
  Move threat_move;
  MoveSelector* move_selector;
  SearchFrame* frame;

  std::mutex lock;  // guards the fields below and the move selector
  std::uint64_t nodes;
  // Written under the lock; atomic so a searching thread may read the
  // current alpha without it.
  std::atomic<Value> alpha;
  std::atomic<Value> best_value;
  int move_count;
  std::atomic<bool> cutoff;
  std::atomic<bool> slaves[MAX_THREADS];
};

// Opens a split point at the node if the rules allow it, works there with
// the booked slaves until all are done, and returns the node's best value
// (`best_value` unchanged when no split took place).
Value open_split_point(Position& pos, SearchFrame* frame, Value alpha, Value beta, Value best_value, Depth depth,
                       Move threat_move, int move_count, MoveSelector& selector, NodeType node_type);

// Books the free threads (lowest slots first, up to the per-split-point
// maximum) as slaves of `sp` and wakes them; the number of workers,
// master included.
int book_slaves(SplitPoint& sp, const SearchThread& master);

bool any_slave_available(const SearchThread& master);
bool cutoff_in_chain(const SearchThread& thread);

// Where idle slaves wait for work; a master also waits here, at its own
// split point, until its slaves have left.
void slave_loop(SearchThread& thread, SplitPoint* own_split_point);
