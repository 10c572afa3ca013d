// The optional search log: a text file that each writer opens, appends one
// block of lines to, and closes again, so other programs can read it while
// the engine runs.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "core/types.h"

class Position;

class Log : public std::ofstream {
 public:
  // Opens the file for appending, creating it if missing. A file that cannot
  // be opened leaves the stream failed, and whatever is written is lost.
  explicit Log(const std::string& file_name);
  ~Log();
};

// Appends one PV line (depth, score, time, nodes and the moves in SAN,
// wrapped at 80 columns) to the file named by "Search Log Filename". pv is
// ended by MOVE_NONE and legal in sequence from root, which is unchanged
// afterwards. Callers check "Use Search Log" first.
void log_pv_line(Position& root, int depth, Value value, std::int64_t time_ms, const Move* pv);
