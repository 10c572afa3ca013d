// The machine's processor count, which sets how many threads are worth
// running at once.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>

// Processors online now, at least 1.
inline int online_processors() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n < 1 ? 1 : int(std::min<long>(n, INT_MAX));
}
