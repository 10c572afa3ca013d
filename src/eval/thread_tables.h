// Per-thread pawn and material tables, one pair per thread-pool slot
// (33 slots: main search thread, 31 slaves, timer). Until the thread pool
// exists the command loop's thread owns slot 0's tables.
#pragma once

#include "eval/material.h"
#include "eval/pawns.h"

// ---------------------------------------------------------------- constants

constexpr int THREAD_TABLE_SLOTS = 33;

// ---------------------------------------------------------------- functions

// Ids outside 0..THREAD_TABLE_SLOTS-1 are a programming error.
PawnInfoTable& pawn_table_of(int thread_id);
MaterialInfoTable& material_table_of(int thread_id);
// Allocates the slot's tables (fatal on failure); a second call does nothing.
// Needs the Zobrist keys (the material registry is keyed by them).
void init_thread_tables(int thread_id);
