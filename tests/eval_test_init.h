// One-time start-up for the evaluation tests: the engine's global tables
// (the KPK bitbase is compiled in) and one set of evaluation tables that
// the tests' evaluations cache in, as a search thread's would.
#pragma once

#include <mutex>

#include "engine_init.h"
#include "eval_front/thread_tables.h"

inline ThreadTables& test_tables() {
  static ThreadTables tables;
  return tables;
}

inline void init_eval_test_engine() {
  init_engine_tables();
  static std::once_flag once;
  std::call_once(once, [] { test_tables().init(); });
}
