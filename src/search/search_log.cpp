/*
 * Appends a search's header, PV lines and closing summary to a text file. Each function holds a
 * local Log, so leaving the function by any return closes the file and flushes the buffered text.
 */
#include "search/search_log.h"

#include "board/position.h"
#include "moves/notation.h"
#include "search/root_moves.h"

Log::Log(const std::string& file_name) : std::ofstream(file_name, std::ios::out | std::ios::app) {}

Log::~Log() {
  if (is_open()) close();
}

void log_header(const std::string& file_name, const Position& root, const SearchLimits& limits) {
  Log log(file_name);
  log << "\nSearching: " << root.to_fen() << "\ninfinite: " << limits.infinite << " ponder: " << int(limits.ponder)
      << " time: " << limits.time << " increment: " << limits.increment << " moves to go: " << limits.moves_to_go
      << std::endl;
}

void log_pv_line(const std::string& file_name, Position& root, int depth, Value value, std::int64_t time_ms,
                 const Move* pv) {
  // Built in memory first so the line reaches the file in one piece.
  const std::string line = format_pv_line(root, depth, value, time_ms, pv);
  Log log(file_name);
  log << line << '\n';
}

void log_summary(const std::string& file_name, Position& root, const RootMove& best, std::int64_t elapsed_ms) {
  const std::uint64_t nodes = root.nodes_searched();
  Log log(file_name);
  // An elapsed time of 0 gives speed 0 instead of a division by zero; 50000 nodes in 250 ms give
  // 200000.
  log << "Nodes: " << nodes << "\nNodes/second: " << (elapsed_ms > 0 ? nodes * 1000 / std::uint64_t(elapsed_ms) : 0);

  if (best.pv[0] == MOVE_NONE) {
    log << "\nBest move: (none)\nPonder move: (none)" << std::endl;
    return;
  }
  log << "\nBest move: " << format_san(root, best.pv[0]);
  PositionState st;
  const CheckContext ci(root);
  // SAN depends on the position, so the best move is formatted before it is played and the ponder
  // move after. st must live until unmake_move.
  root.make_move(best.pv[0], st, ci, root.gives_check(best.pv[0], ci));
  log << "\nPonder move: " << (best.pv[1] != MOVE_NONE ? format_san(root, best.pv[1]) : "(none)") << std::endl;
  root.unmake_move(best.pv[0]);
}
