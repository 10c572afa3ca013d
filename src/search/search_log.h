// The optional search log: a text file that each writer opens, appends one
// block of lines to, and closes again, so other programs can read it while
// the engine runs. Every search adds a header, one line per completed
// iteration and a summary; the caller says whether the log is on and names
// the file at each write (SearchSettings::log_settings).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "core/types.h"
#include "search/search_limits.h"

class Position;
struct RootMove;

class Log : public std::ofstream {
 public:
  // Opens the file for appending, creating it if missing. A file that cannot
  // be opened leaves the stream failed, and whatever is written is lost.
  explicit Log(const std::string& file_name);
  ~Log();
};

// A blank line, "Searching: " and the root's FEN, then the clock limits.
void log_header(const std::string& file_name, const Position& root, const SearchLimits& limits);

// One PV line (depth, score, time, nodes and the moves in SAN, wrapped at
// 80 columns). pv is ended by MOVE_NONE and legal in sequence from root,
// which is unchanged afterwards.
void log_pv_line(const std::string& file_name, Position& root, int depth, Value value, std::int64_t time_ms,
                 const Move* pv);

// The nodes, the speed over elapsed_ms, and the best and ponder moves in SAN
// (the ponder move read after playing the best one on root, which is
// unchanged afterwards).
void log_summary(const std::string& file_name, Position& root, const RootMove& best, std::int64_t elapsed_ms);
