// The caches one thread's classical evaluation keeps its work in: the pawn
// table and the material table with its endgame registry. Each thread's
// tables hold one set (eval_front/thread_tables.h).
#pragma once

#include "eval/material.h"
#include "eval/pawns.h"

struct EvalCaches {
  PawnInfoTable pawn_table;
  MaterialInfoTable material_table;

  // Allocates the tables (fatal on failure); a second call does nothing.
  // Needs the Zobrist keys (the material registry is keyed by them).
  void init() {
    pawn_table.init();
    material_table.init();
  }
  bool is_initialised() const { return pawn_table.is_initialised() && material_table.is_initialised(); }
};
