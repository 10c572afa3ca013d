// One-time start-up for the evaluation tests: the engine's global tables
// (the KPK bitbase is compiled in) and thread 0's pawn and material tables.
#pragma once

#include <mutex>

#include "engine_init.h"
#include "eval/thread_tables.h"

inline void init_eval_test_engine() {
  init_engine_tables();
  static std::once_flag once;
  std::call_once(once, [] { init_thread_tables(0); });
}
