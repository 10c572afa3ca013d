#include "engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

long long now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

struct Pipe {
  int read_end = -1;
  int write_end = -1;
};

bool open_pipe(Pipe& p) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end = fds[0];
  p.write_end = fds[1];
  return true;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Child side: wire the pipes to fds 0-2, set the limit, and become the engine.
[[noreturn]] void exec_engine(const Pipe& in, const Pipe& out, const Pipe& err, char* const argv[],
                              std::size_t address_space_limit) {
  if (address_space_limit != 0) {
    const rlimit limit{address_space_limit, address_space_limit};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
  }
  dup2(in.read_end, STDIN_FILENO);
  dup2(out.write_end, STDOUT_FILENO);
  dup2(err.write_end, STDERR_FILENO);
  execv(argv[0], argv);
  _exit(127);
}

// Reads what is available on `fd` into `sink`; closes it at end of file.
void drain(int& fd, std::string& sink) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) sink.append(buffer, std::size_t(n));
  else if (n == 0 || errno != EINTR) close_fd(fd);
}

// Parent side: write the input and read both outputs at the same time, so
// neither side can block the other on a full pipe.
bool exchange(std::string_view input, int& to_child, int& from_out, int& from_err, EngineRun& run,
              long long deadline) {
  std::size_t written = 0;
  if (input.empty()) close_fd(to_child);
  while (from_out >= 0 || from_err >= 0) {
    const long long left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd fds[3] = {{to_child, POLLOUT, 0}, {from_out, POLLIN, 0}, {from_err, POLLIN, 0}};
    if (poll(fds, 3, int(left)) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (to_child >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(to_child, input.data() + written, input.size() - written);
      if (n > 0) written += std::size_t(n);
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || written == input.size()) close_fd(to_child);
    }
    if (fds[1].revents) drain(from_out, run.out);
    if (fds[2].revents) drain(from_err, run.err);
  }
  close_fd(to_child);
  return true;
}

// A child may close its outputs and still run on; wait for it only until the deadline.
bool wait_until(pid_t pid, int& status, long long deadline) {
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return true;
    if (r < 0 && errno != EINTR) return false;
    if (now_ms() >= deadline) return false;
    usleep(1000);
  }
}

}  // namespace

EngineCommandLine::EngineCommandLine(const std::vector<std::string>& args) : words{BRUNVOLT_BINARY} {
  words.insert(words.end(), args.begin(), args.end());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
}

EngineRun run_engine(std::string_view input, const std::vector<std::string>& args, int time_limit_ms,
                     std::size_t address_space_limit) {
  // A child that exits before reading all its input must not kill the test.
  signal(SIGPIPE, SIG_IGN);

  EngineCommandLine command(args);

  EngineRun run;
  Pipe in, out, err;
  if (!open_pipe(in) || !open_pipe(out) || !open_pipe(err)) return run;
  const long long deadline = now_ms() + time_limit_ms;
  const pid_t pid = fork();
  if (pid == 0) exec_engine(in, out, err, command.argv.data(), address_space_limit);
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  if (pid < 0) {
    close_fd(in.write_end), close_fd(out.read_end), close_fd(err.read_end);
    return run;
  }
  fcntl(in.write_end, F_SETFL, O_NONBLOCK);

  const bool finished = exchange(input, in.write_end, out.read_end, err.read_end, run, deadline);
  close_fd(in.write_end), close_fd(out.read_end), close_fd(err.read_end);
  int status = 0;
  if (!finished || !wait_until(pid, status, deadline)) {
    kill(pid, SIGKILL);
    run.timed_out = true;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.exit_status = 128 + WTERMSIG(status);
  return run;
}
