// The tables one thread's evaluation caches its work in: the classical
// evaluation's pawn and material tables (the network's evaluation reads the
// material table too) and the network's accumulators. Each search thread
// owns one set in its record (threads/thread_pool.h), and so does the
// command loop for "eval"; the evaluation is handed the set of the thread
// that runs it.
#pragma once

#include <memory>

#include "eval/eval_caches.h"
#include "nnue/nnue_accumulator.h"

struct ThreadTables {
  EvalCaches eval;
  // The network's accumulators of the positions this thread evaluates,
  // brought up to date lazily (nnue/nnue_accumulator.h).
  std::unique_ptr<NnueAccumulatorCache> accumulators;

  // Allocates the tables (fatal on failure); a second call does nothing.
  // Needs the Zobrist keys (the material registry is keyed by them).
  void init() {
    eval.init();
    if (!accumulators) accumulators.reset(new NnueAccumulatorCache());  // zeroed: no slot holds anything
  }
  bool is_initialised() const { return eval.is_initialised(); }
};
