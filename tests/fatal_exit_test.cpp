// Fatal start-up failures end the engine with status 1 instead of hanging:
// the pool's threads that did start must not keep the exit from finishing.
#include <gtest/gtest.h>

#include "engine_process.h"

namespace {

TEST(FatalExit, ThreadCreationFailureExitsWithStatusOne) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "address-space limits and sanitizers do not mix";
  // 100 MB of address space: the binary loads, but the 33 thread stacks do not fit.
  const EngineRun run = run_engine("", {}, ANSWER_WAIT_MS, std::size_t(100000) << 10);
  EXPECT_FALSE(run.timed_out) << "the engine hung after the failure";
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err.rfind("Failed to create thread number ", 0), 0u) << run.err;
}

}  // namespace
