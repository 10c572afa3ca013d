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
  // The network's accumulators of this thread's search lines
  // (NNUE_ACCUMULATOR_STACK entries); pages untouched until a search with
  // the network uses them.
  std::unique_ptr<NnueAccumulator[]> accumulators;

  // Allocates the tables (fatal on failure); a second call does nothing.
  // Needs the Zobrist keys (the material registry is keyed by them).
  void init() {
    pawn_table.init();
    material_table.init();
    if (!accumulators) accumulators.reset(new NnueAccumulator[NNUE_ACCUMULATOR_STACK]);
  }
  bool is_initialised() const { return pawn_table.is_initialised() && material_table.is_initialised(); }
};
