// What the engine's options ask of a search, as typed values. The command
// loop reads them from its option table (uci/engine_settings.h) and hands
// them to the search with its limits, so the search reads no option text.
// The defaults are the options' defaults on a one-processor machine.
#pragma once

#include <functional>
#include <string>

#include "eval/eval_weights.h"
#include "search/search_constants.h"
#include "search/time_budget.h"

// ---------------------------------------------------------------- types

// How the threads beyond the first take part in a search: by joining the
// move loops of nodes deep enough to split ("SplitPoints"), or each by
// searching the whole tree with tables of its own, sharing only the
// transposition table ("SharedTable").
enum class ParallelSearch { SPLIT_POINTS, SHARED_TABLE };

// The settings that size or empty the tables; they take effect between
// searches (threads/table_settings.h), not through a search's copy.
struct TableSettings {
  int hash_mb = 32;
  int threads = 1;
  bool clear_hash = false;  // empty the transposition table (after sizing it)
  ParallelSearch parallel = ParallelSearch::SPLIT_POINTS;  // the threads' tables depend on it
};

// How idle threads join a node's move loop.
struct SplitSettings {
  int min_split_depth = 4;  // plies
  int max_threads_per_split_point = 5;
  bool use_sleeping_threads = false;
};

struct BookSettings {
  bool own_book = true;  // try the book before searching
  std::string file = "book.bin";
  bool best_move = false;  // prefer the heaviest entry
};

// What the search probes in the endgame tablebases (with the engine built
// with them); the command loop opens the tables when their folders are set.
struct TablebaseSettings {
  int probe_depth = 1;  // plies left to search, at the largest piece count probed
  bool rule50 = true;   // a win or loss beyond the fifty-move rule counts as a draw
  int probe_limit = 7;  // positions with more pieces are not probed
};

struct SearchLogSettings {
  bool enabled = false;
  std::string file_name = "SearchLog.txt";
};

// Where the search log's settings come from. They are asked for at every
// write, so a change made during a search reaches its next line.
using SearchLogSource = std::function<SearchLogSettings()>;

struct SearchSettings {
  TimeOptions time;
  EvalOptionValues eval;
  TableSettings tables;
  SplitSettings split;
  int multi_pv = 1;
  int skill_level = 20;  // below 20 the engine plays weaker on purpose
  BookSettings book;
  TablebaseSettings tablebases;
  SearchLogSource search_log;  // none: no log
  bool show_wdl = false;       // "wdl W D L" after each score
  // The search record used with the network on; the tuning build's options
  // set it.
  SearchConstants network_search = NETWORK_SEARCH_CONSTANTS;

  SearchLogSettings log_settings() const { return search_log ? search_log() : SearchLogSettings{}; }
};
