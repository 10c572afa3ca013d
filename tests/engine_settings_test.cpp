// The settings the search is given come from the options in one place:
// each "setoption" shows in the record the next search receives, and a
// refused value leaves the record as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine_init.h"
#include "uci/command_loop.h"
#include "uci/engine_settings.h"
#include "uci/options.h"

namespace {

// Serves bools as well as numbers: a bool converts to int first, so true becomes "1" and false
// "0", which is how the expected values below are spelt.
std::string text(int n) { return std::to_string(n); }

// Every field, in one line, for comparing whole records.
std::string all_fields(const SearchSettings& s) {
  // Obtained by a call, unlike the plain members below: the log's settings follow later option
  // changes, so the line shows them as they stand when this function runs.
  const SearchLogSettings log = s.log_settings();
  // Bars separate the groups and spaces the values, so a failed comparison prints two strings that
  // show where the records differ. A field is compared only if it is written out here, so one
  // added to the record must be added here too.
  return text(s.time.emergency_move_horizon) + " " + text(s.time.emergency_base_time) + " " +
         text(s.time.emergency_move_time) + " " + text(s.time.minimum_thinking_time) + " " + text(s.time.ponder) +
         " " + text(s.time.move_overhead) + " | " + text(s.eval.mobility_mg) + " " + text(s.eval.mobility_eg) + " " + text(s.eval.passed_pawns_mg) + " " +
         text(s.eval.passed_pawns_eg) + " " + text(s.eval.space) + " " + text(s.eval.cowardice) + " " +
         text(s.eval.aggressiveness) + " " + text(s.eval.analyse_mode) + " | " + text(s.tables.hash_mb) + " " +
         text(s.tables.threads) + " " + text(s.tables.clear_hash) + " | " + text(s.split.min_split_depth) + " " +
         text(s.split.max_threads_per_split_point) + " " + text(s.split.use_sleeping_threads) + " | " +
         text(s.multi_pv) + " " + text(s.skill_level) + " | " + text(s.book.own_book) + " " + s.book.file + " " +
         text(s.book.best_move) + " | " + text(log.enabled) + " " + log.file_name + " | " +
         text(s.tablebases.probe_depth) + " " + text(s.tablebases.rule50) + " " + text(s.tablebases.probe_limit);
}

// Ties two sources of defaults together: the values a fresh option table starts with and those of
// a default-constructed SearchSettings. Changing a default in only one of them makes the
// comparison fail. Both tables are local, so the shared `options` is not touched.
TEST(EngineSettings, DefaultOptionsGiveTheDefaultRecord) {
  const OptionTable one_processor(1);
  EXPECT_EQ(all_fields(read_engine_settings(one_processor)), all_fields(SearchSettings{}));

  // The constructor's argument feeds the defaults: a table made for 16 gives 16 threads without
  // any setoption.
  const OptionTable sixteen(16);
  const SearchSettings s = read_engine_settings(sixteen);
  EXPECT_EQ(s.tables.threads, 16);
  EXPECT_EQ(s.split.min_split_depth, 7);
}

// Runs a table of commands through the same entry point, run_command, and reads one setting after
// each. The rows share their state and run in order, so a refused value is recognised by the
// earlier accepted one still being there.
TEST(EngineSettings, EachSetoptionShowsInTheNextSearchsSettings) {
  init_engine_tables();
  using Field = std::function<std::string(const SearchSettings&)>;
  // One row: the command to run, how to pick the setting it concerns out of a record, and the text
  // expected there. Comparing as text lets numbers, switches and file names share one table.
  struct Case {
    const char* line;
    Field field;
    std::string value;  // afterwards
  };
  const Field multi_pv = [](const SearchSettings& s) { return text(s.multi_pv); };
  const Field horizon = [](const SearchSettings& s) { return text(s.time.emergency_move_horizon); };
  const Field ponder = [](const SearchSettings& s) { return text(s.time.ponder); };
  const Field split_depth = [](const SearchSettings& s) { return text(s.split.min_split_depth); };
  const Field book_file = [](const SearchSettings& s) { return s.book.file; };
  const Field log_file = [](const SearchSettings& s) { return s.log_settings().file_name; };
  // Compares the mode by its number: the rows below expect 1 for the shared table and 0 for split
  // points, so renumbering the modes breaks them.
  const Field parallel = [](const SearchSettings& s) { return text(int(s.tables.parallel)); };
  // Order matters here. MultiPV is set to 3, so the refused 0 and 501 must both still read 3; put
  // another accepted value between them and the expectations change. Likewise Emergency Move
  // Horizon keeps 10 after 51, and Min Split Depth keeps 6 after 3. A switch takes true or false,
  // so "yes" leaves Ponder at 0. File names keep their inner spaces, as in "my book.bin". Parallel
  // Search accepts its listed values in any mix of upper and lower case.
  const Case cases[] = {
      {"setoption name MultiPV value 3", multi_pv, "3"},
      {"setoption name MultiPV value 0", multi_pv, "3"},  // out of range: refused
      {"setoption name multipv value 501", multi_pv, "3"},
      {"setoption name Skill Level value 7", [](const SearchSettings& s) { return text(s.skill_level); }, "7"},
      {"setoption name Emergency Move Horizon value 10", horizon, "10"},
      {"setoption name Emergency Move Horizon value 51", horizon, "10"},
      {"setoption name Emergency Base Time value 1000",
       [](const SearchSettings& s) { return text(s.time.emergency_base_time); }, "1000"},
      {"setoption name Emergency Move Time value 300",
       [](const SearchSettings& s) { return text(s.time.emergency_move_time); }, "300"},
      {"setoption name Minimum Thinking Time value 500",
       [](const SearchSettings& s) { return text(s.time.minimum_thinking_time); }, "500"},
      {"setoption name Move Overhead value 5000",
       [](const SearchSettings& s) { return text(s.time.move_overhead); }, "5000"},
      {"setoption name Ponder value false", ponder, "0"},
      {"setoption name Ponder value yes", ponder, "0"},
      {"setoption name Ponder value true", ponder, "1"},
      {"setoption name Mobility (Middle Game) value 150",
       [](const SearchSettings& s) { return text(s.eval.mobility_mg); }, "150"},
      {"setoption name Mobility (Endgame) value 0", [](const SearchSettings& s) { return text(s.eval.mobility_eg); },
       "0"},
      {"setoption name Passed Pawns (Middle Game) value 120",
       [](const SearchSettings& s) { return text(s.eval.passed_pawns_mg); }, "120"},
      {"setoption name Passed Pawns (Endgame) value 80",
       [](const SearchSettings& s) { return text(s.eval.passed_pawns_eg); }, "80"},
      {"setoption name Space value 50", [](const SearchSettings& s) { return text(s.eval.space); }, "50"},
      {"setoption name Cowardice value 200", [](const SearchSettings& s) { return text(s.eval.cowardice); }, "200"},
      {"setoption name Aggressiveness value 30",
       [](const SearchSettings& s) { return text(s.eval.aggressiveness); }, "30"},
      {"setoption name UCI_AnalyseMode value true",
       [](const SearchSettings& s) { return text(s.eval.analyse_mode); }, "1"},
      {"setoption name Min Split Depth value 6", split_depth, "6"},
      {"setoption name Min Split Depth value 3", split_depth, "6"},
      {"setoption name Max Threads per Split Point value 8",
       [](const SearchSettings& s) { return text(s.split.max_threads_per_split_point); }, "8"},
      {"setoption name Use Sleeping Threads value true",
       [](const SearchSettings& s) { return text(s.split.use_sleeping_threads); }, "1"},
      {"setoption name OwnBook value false", [](const SearchSettings& s) { return text(s.book.own_book); }, "0"},
      {"setoption name Best Book Move value true", [](const SearchSettings& s) { return text(s.book.best_move); },
       "1"},
      {"setoption name Book File value my book.bin", book_file, "my book.bin"},
      {"setoption name Book File value true", book_file, "my book.bin"},
      {"setoption name Use Search Log value true",
       [](const SearchSettings& s) { return text(s.log_settings().enabled); }, "1"},
      {"setoption name Search Log Filename value run 2.txt", log_file, "run 2.txt"},
      {"setoption name UCI_ShowWDL value true", [](const SearchSettings& s) { return text(s.show_wdl); }, "1"},
      {"setoption name Search Log Filename value", log_file, "run 2.txt"},  // no value: ignored by a string
#if BRUNVOLT_SYZYGY
      {"setoption name SyzygyProbeDepth value 4", [](const SearchSettings& s) { return text(s.tablebases.probe_depth); },
       "4"},
      {"setoption name Syzygy50MoveRule value false", [](const SearchSettings& s) { return text(s.tablebases.rule50); },
       "0"},
      {"setoption name SyzygyProbeLimit value 8", [](const SearchSettings& s) { return text(s.tablebases.probe_limit); },
       "7"},
      {"setoption name SyzygyProbeLimit value 5", [](const SearchSettings& s) { return text(s.tablebases.probe_limit); },
       "5"},
#endif
      {"setoption name Hash value 64", [](const SearchSettings& s) { return text(s.tables.hash_mb); }, "64"},
      {"setoption name Threads value 2", [](const SearchSettings& s) { return text(s.tables.threads); }, "2"},
      {"setoption name Parallel Search value sharedTABLE", parallel, "1"},
      {"setoption name Parallel Search value Shared", parallel, "1"},  // not listed: refused
      {"setoption name Parallel Search value SplitPoints", parallel, "0"},
      // The two-word spellings of settings saved in GUIs before.
      {"setoption name Parallel Search value sHARED tABLE", parallel, "1"},
      {"setoption name Parallel Search value split points", parallel, "0"},
  };
  LoopState state;
  for (const Case& c : cases) {
    run_command(state, c.line);
    // The record is fetched afresh for each row, as a new search would get it. A failed row prints
    // its command and the loop goes on, but later rows for the same option may then fail as a
    // consequence.
    EXPECT_EQ(c.field(engine_settings()), c.value) << c.line;
  }

  // The log's settings are read when the log is written: a record taken
  // before a change sees it.
  const SearchSettings taken = engine_settings();
  // A row above switched the log on, so `taken` was copied while it was enabled; the copy must
  // nevertheless report it off after this command.
  run_command(state, "setoption name Use Search Log value false");
  EXPECT_FALSE(taken.log_settings().enabled);

  // The rows changed the shared `options`, which outlives this test. Resetting it keeps their
  // values from leaking into whatever runs next in the same process.
  options.reset_to_defaults();
  // Checks that engine_settings follows the shared table after a reset as well, and not only after
  // a setoption.
  EXPECT_EQ(all_fields(engine_settings()), all_fields(read_engine_settings(options)));
  // Comes after the reset, when the Hash 64 and Threads 2 set by the rows are no longer in force.
  request_table_options();
}

}  // namespace
