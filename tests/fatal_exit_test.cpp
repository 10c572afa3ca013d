// Fatal start-up failures end the engine with status 1 instead of hanging:
// the pool's threads that did start must not keep the exit from finishing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;  // their shadow memory cannot live under an address-space limit
#else
constexpr bool SANITIZED = false;
#endif

TEST(FatalExit, ThreadCreationFailureExitsWithStatusOne) {
  if (SANITIZED) GTEST_SKIP() << "address-space limits and sanitizers do not mix";
  // 100 MB of address space: the binary loads, but the 33 thread stacks do not fit.
  const std::string err_file = ::testing::TempDir() + "brunvolt_fatal_exit_" + std::to_string(getpid()) + ".err";
  const std::string command = "ulimit -v 100000; timeout 30 " BRUNVOLT_BINARY " </dev/null >/dev/null 2>" + err_file;
  const int status = std::system(("sh -c '" + command + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "124 means the engine hung after the failure";

  std::string err;
  if (std::FILE* f = std::fopen(err_file.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f)) err += buffer;
    std::fclose(f);
  }
  std::remove(err_file.c_str());
  EXPECT_EQ(err.rfind("Failed to create thread number ", 0), 0u) << err;
}

}  // namespace
