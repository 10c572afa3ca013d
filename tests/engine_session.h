// An interactive session with the built engine: send a line, read the
// answer lines as they come, so tests can act while a search is running
// (isready and stop during "go infinite", ponderhit, go after go).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_process.h"

class EngineSession {
 public:
  explicit EngineSession(const std::vector<std::string>& args = {});
  ~EngineSession();
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  void send(std::string_view line);

  // Lines read until one that starts with `prefix` (included), or nothing
  // when the time runs out or the engine closes its output first.
  std::optional<std::vector<std::string>> read_until(std::string_view prefix, int timeout_ms = ANSWER_WAIT_MS);

  // Every line that arrives within `ms`.
  std::vector<std::string> read_for(int ms);

  // Closes the engine's input and waits for it; the exit status, or -1
  // when it had to be killed.
  int close_and_wait(int timeout_ms = ANSWER_WAIT_MS);

 private:
  bool read_line(std::string& line, long long deadline);

  pid_t pid = -1;
  int to_engine = -1;
  int from_engine = -1;
  std::string pending;
};

// A whole session: sends `commands` one after another, waiting after each
// "go" for its "bestmove" and after each "isready" for "readyok" (up to
// ANSWER_WAIT_MS each), then closes the input. The lines answered, banner included;
// nothing when an answer did not come or the engine did not exit with 0.
std::optional<std::vector<std::string>> session_answers(const std::vector<std::string>& commands);
