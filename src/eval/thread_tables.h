// The tables one thread's evaluation caches its work in: the pawn table and
// the material table with its endgame registry. Each search thread owns one
// set in its record (threads/thread_pool.h), and so does the command loop
// for "eval"; the evaluation is handed the set of the thread that runs it.
#pragma once

#include <memory>

#include "eval/material.h"
#include "nnue/nnue_accumulator.h"
#include "eval/pawns.h"

struct ThreadTables {
  PawnInfoTable pawn_table;
  MaterialInfoTable material_table;
  // The network's accumulators of the positions this thread evaluates,
  // brought up to date lazily (nnue/nnue_accumulator.h).
  std::unique_ptr<NnueAccumulatorCache> accumulators;

  // Allocates the tables (fatal on failure); a second call does nothing.
  // Needs the Zobrist keys (the material registry is keyed by them).
  void init() {
    pawn_table.init();
    material_table.init();
    if (!accumulators) accumulators.reset(new NnueAccumulatorCache());  // zeroed: no slot holds anything
  }
  bool is_initialised() const { return pawn_table.is_initialised() && material_table.is_initialised(); }
};
