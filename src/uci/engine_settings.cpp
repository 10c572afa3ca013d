/*
 * Turns the named options into one typed SearchSettings record and keeps a copy of it per thread.
 * engine_settings compares the option table's change count with the one it last saw and runs
 * read_engine_settings again only when they differ. request_table_options passes on the tables
 * part of that record, and is_table_option tells the "setoption" handler when such a request is
 * due.
 */
#include "uci/engine_settings.h"

#include <cstdint>

#include "threads/table_settings.h"
#include "uci/options.h"

SearchSettings read_engine_settings(const OptionTable& table) {
  SearchSettings s;
  s.time.emergency_move_horizon = table.read_int(OPTION_EMERGENCY_MOVE_HORIZON);
  s.time.emergency_base_time = table.read_int(OPTION_EMERGENCY_BASE_TIME);
  s.time.emergency_move_time = table.read_int(OPTION_EMERGENCY_MOVE_TIME);
  s.time.minimum_thinking_time = table.read_int(OPTION_MINIMUM_THINKING_TIME);
  s.time.ponder = table.read_bool(OPTION_PONDER);
  s.time.move_overhead = table.read_int(OPTION_MOVE_OVERHEAD);

  s.eval.mobility_mg = table.read_int(OPTION_MOBILITY_MG);
  s.eval.mobility_eg = table.read_int(OPTION_MOBILITY_EG);
  s.eval.passed_pawns_mg = table.read_int(OPTION_PASSED_PAWNS_MG);
  s.eval.passed_pawns_eg = table.read_int(OPTION_PASSED_PAWNS_EG);
  s.eval.space = table.read_int(OPTION_SPACE);
  s.eval.cowardice = table.read_int(OPTION_COWARDICE);
  s.eval.aggressiveness = table.read_int(OPTION_AGGRESSIVENESS);
  s.eval.analyse_mode = table.read_bool(OPTION_UCI_ANALYSE_MODE);

  s.tables.hash_mb = table.read_int(OPTION_HASH);
  s.tables.threads = table.read_int(OPTION_THREADS);
  s.tables.clear_hash = table.read_bool(OPTION_CLEAR_HASH);
  // Text other than PARALLEL_SHARED_TABLE selects split points, so this choice has no failure
  // case.
  s.tables.parallel = table.read_text(OPTION_PARALLEL_SEARCH) == PARALLEL_SHARED_TABLE ? ParallelSearch::SHARED_TABLE
                                                                                       : ParallelSearch::SPLIT_POINTS;

  s.split.min_split_depth = table.read_int(OPTION_MIN_SPLIT_DEPTH);
  s.split.max_threads_per_split_point = table.read_int(OPTION_MAX_THREADS_PER_SPLIT_POINT);
  s.split.use_sleeping_threads = table.read_bool(OPTION_USE_SLEEPING_THREADS);

  s.multi_pv = table.read_int(OPTION_MULTI_PV);
  s.skill_level = table.read_int(OPTION_SKILL_LEVEL);

  s.book.own_book = table.read_bool(OPTION_OWN_BOOK);
  s.book.file = table.read_text(OPTION_BOOK_FILE);
  s.book.best_move = table.read_bool(OPTION_BEST_BOOK_MOVE);

#if BRUNVOLT_SYZYGY
  s.tablebases.probe_depth = table.read_int(OPTION_SYZYGY_PROBE_DEPTH);
  s.tablebases.rule50 = table.read_bool(OPTION_SYZYGY_50_MOVE_RULE);
  s.tablebases.probe_limit = table.read_int(OPTION_SYZYGY_PROBE_LIMIT);
#endif

  s.show_wdl = table.read_bool(OPTION_UCI_SHOW_WDL);
#if BRUNVOLT_TUNING
  for (std::size_t i = 0; i < SEARCH_CONSTANT_FIELD_COUNT; ++i)
    s.network_search.*SEARCH_CONSTANT_FIELDS[i].member = table.read_int(SEARCH_CONSTANT_FIELDS[i].name);
#endif

  // The closure copies this pointer and reads the table when called, so the log options stay live
  // even in a kept record, while the other fields stay as they were read.
  const OptionTable* const source = &table;
  s.search_log = [source] {
    return SearchLogSettings{source->read_bool(OPTION_USE_SEARCH_LOG), source->read_text(OPTION_SEARCH_LOG_FILENAME)};
  };
  return s;
}

// Every "go" asks for the settings; reading some thirty options each time
// showed in the profile of short searches, so the record is kept until an
// option changes.
SearchSettings engine_settings() {
  // No count short of 2^64 - 1 equals this start value, so a thread's first call reads the table.
  thread_local std::uint64_t read_at = ~std::uint64_t(0);
  thread_local SearchSettings kept;
  // Taken before the options are read: a change counted during the read leaves read_at behind, and
  // the next call reads again.
  const std::uint64_t changes = options.changes();
  if (changes != read_at) {
    kept = read_engine_settings(options);
    read_at = changes;
  }
  return kept;
}

void request_table_options() {
  // This copy predates the button's release, so the request still carries clear_hash as true. Left
  // pressed, the option would make later requests, such as one for a new thread count, ask for
  // clearing again.
  const TableSettings s = engine_settings().tables;
  if (s.clear_hash) options.set_value(OPTION_CLEAR_HASH, "false");
  request_table_settings(s);
}

bool is_table_option(std::string_view name) {
  // Two names match when neither sorts before the other, so "hash" and "HASH" are the same option.
  const CaseInsensitiveLess less;
  for (std::string_view option : {OPTION_HASH, OPTION_THREADS, OPTION_CLEAR_HASH, OPTION_PARALLEL_SEARCH})
    if (!less(name, option) && !less(option, name)) return true;
  return false;
}
