#include "eval/thread_tables.h"

#include <cassert>

namespace {

// Objects exist from program start; their entry arrays are allocated only
// when a slot is first used, so idle slots cost a few pointers.
PawnInfoTable PAWN_TABLES[THREAD_TABLE_SLOTS];
MaterialInfoTable MATERIAL_TABLES[THREAD_TABLE_SLOTS];

}  // namespace

PawnInfoTable& pawn_table_of(int thread_id) {
  assert(thread_id >= 0 && thread_id < THREAD_TABLE_SLOTS);
  return PAWN_TABLES[thread_id];
}

MaterialInfoTable& material_table_of(int thread_id) {
  assert(thread_id >= 0 && thread_id < THREAD_TABLE_SLOTS);
  return MATERIAL_TABLES[thread_id];
}

void init_thread_tables(int thread_id) {
  pawn_table_of(thread_id).init();
  material_table_of(thread_id).init();
}
