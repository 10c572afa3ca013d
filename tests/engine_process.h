// Runs the built engine as a child process for end-to-end tests: feeds it a
// given standard input, collects standard output and standard error, and
// waits for it to exit. A run that outlives its time limit is killed, so a
// hang fails the test instead of blocking the suite.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct EngineRun {
  std::string out;
  std::string err;
  int exit_status = -1;    // the exit code, or 128 + signal number when killed by a signal
  bool timed_out = false;  // killed because the time limit passed
};

// How long a test waits for what must come (an answer, readyok, the
// engine's exit): a guard against a hang, not a measure of speed, so long
// enough for the thread-sanitizer build on a loaded two-core machine.
inline constexpr int ANSWER_WAIT_MS = 300000;

// Starts BRUNVOLT_BINARY with `args` (no shell), writes `input` to its
// standard input and then closes it. A non-zero address_space_limit (bytes)
// caps the engine's address space, for tests of failed allocations.
EngineRun run_engine(std::string_view input, const std::vector<std::string>& args = {},
                     int time_limit_ms = ANSWER_WAIT_MS, std::size_t address_space_limit = 0);

// The sanitizers' shadow memory cannot live under an address-space limit,
// so the tests that set one skip sanitized builds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZED_BUILD = true;
#else
inline constexpr bool SANITIZED_BUILD = false;
#endif

// An optimised build without sanitizers (the release preset): the only one
// where the tests measure answer times or run the widest thread counts.
#if defined(NDEBUG)
inline constexpr bool RELEASE_BUILD = !SANITIZED_BUILD;
#else
inline constexpr bool RELEASE_BUILD = false;
#endif

// The engine's command line: BRUNVOLT_BINARY, then `args`. The pointers
// of `argv` point into `words`.
struct EngineCommandLine {
  explicit EngineCommandLine(const std::vector<std::string>& args);
  std::vector<std::string> words;
  std::vector<char*> argv;  // ends with a null pointer, as execv wants
};

// The first line the engine prints on every start.
inline constexpr char BANNER[] = "Brunvolt 2.2.2 QZ 64bit SSE4.2 by Ardenquill\n";
