/*
 * Keeps one engine running as a child process and talks to it line by line over two pipes. The
 * constructor forks and execs the program, and send writes commands to it. Both read_until and
 * read_for go through read_line, which cuts complete lines out of the shared buffer `pending` and
 * honours a deadline on the monotonic clock. close_and_wait ends the session by closing the
 * engine's input, and the destructor calls it too. session_answers drives a whole scripted session
 * on top of these.
 */
#include "engine_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "engine_process.h"

namespace {

long long monotonic_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

EngineSession::EngineSession(const std::vector<std::string>& args) {
  signal(SIGPIPE, SIG_IGN);
  // Built before the fork, so the child has no strings to allocate between fork and execv.
  EngineCommandLine command(args);

  int in[2], out[2];
  // O_CLOEXEC closes the original pipe ends at exec while the dup2 copies survive, so no stray
  // write end in the engine delays end of file.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]);
    return;
  }
  pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    execv(command.argv[0], command.argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  to_engine = in[1];
  from_engine = out[0];
}

EngineSession::~EngineSession() { close_and_wait(); }

void EngineSession::send(std::string_view line) {
  if (to_engine < 0) return;
  std::string text(line);
  text += '\n';
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(to_engine, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

bool EngineSession::read_line(std::string& line, long long deadline) {
  for (;;) {
    // Buffered lines are served first, even past the deadline. If one read brings "a", a newline
    // and "b", then "a" is returned and "b" stays in `pending` until its own newline arrives.
    const std::size_t eol = pending.find('\n');
    if (eol != std::string::npos) {
      line = pending.substr(0, eol);
      pending.erase(0, eol + 1);
      return true;
    }
    if (from_engine < 0) return false;
    const long long left = deadline - monotonic_ms();
    if (left <= 0) return false;
    pollfd fd{from_engine, POLLIN, 0};
    const int r = poll(&fd, 1, int(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(from_engine, buffer, sizeof buffer);
    if (n > 0) {
      pending.append(buffer, std::size_t(n));
    } else if (n == 0 || errno != EINTR) {
      close(from_engine);
      from_engine = -1;
    }
  }
}

std::optional<std::vector<std::string>> EngineSession::read_until(std::string_view prefix, int timeout_ms) {
  const long long deadline = monotonic_ms() + timeout_ms;
  std::vector<std::string> lines;
  std::string line;
  while (read_line(line, deadline)) {
    lines.push_back(line);
    if (line.compare(0, prefix.size(), prefix) == 0) return lines;
  }
  return std::nullopt;
}

std::vector<std::string> EngineSession::read_for(int ms) {
  const long long deadline = monotonic_ms() + ms;
  std::vector<std::string> lines;
  std::string line;
  while (read_line(line, deadline)) lines.push_back(line);
  return lines;
}

int EngineSession::close_and_wait(int timeout_ms) {
  // A finished call leaves pid at -1, so the destructor's later call does nothing more.
  if (pid <= 0) return -1;
  if (to_engine >= 0) close(to_engine);
  to_engine = -1;
  const long long deadline = monotonic_ms() + timeout_ms;
  int status = 0;
  int result = -1;
  for (;;) {
    // Keep reading so a full pipe never blocks the engine's exit.
    read_for(5);
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      // Death by signal 11, for example, gives 139.
      result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (monotonic_ms() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
  }
  if (from_engine >= 0) close(from_engine);
  from_engine = -1;
  pid = -1;
  return result;
}

std::optional<std::vector<std::string>> session_answers(const std::vector<std::string>& commands) {
  EngineSession engine;
  std::vector<std::string> out;
  for (const std::string& command : commands) {
    engine.send(command);
    // Other commands are not waited for: what they print is collected with the next awaited
    // answer, and output after the last one is dropped by close_and_wait.
    const char* end = command.rfind("go", 0) == 0 ? "bestmove" : command == "isready" ? "readyok" : nullptr;
    if (!end) continue;
    const auto lines = engine.read_until(end);
    if (!lines) return std::nullopt;
    out.insert(out.end(), lines->begin(), lines->end());
  }
  if (engine.close_and_wait() != 0) return std::nullopt;
  return out;
}
