#include "uci/search_log.h"

#include "board/position.h"
#include "moves/notation.h"
#include "uci/options.h"

Log::Log(const std::string& file_name) : std::ofstream(file_name, std::ios::out | std::ios::app) {}

Log::~Log() {
  if (is_open()) close();
}

void log_pv_line(Position& root, int depth, Value value, std::int64_t time_ms, const Move* pv) {
  // Built in memory first so the line reaches the file in one piece.
  const std::string line = format_pv_line(root, depth, value, time_ms, pv);
  Log log(option_text("Search Log Filename"));
  log << line << '\n';
}
