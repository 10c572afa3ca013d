// Work that can be cut into equal shares and run on several threads at once,
// such as the first touch of a large table's pages.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

// ---------------------------------------------------------------- types

// Does share `share` (0-based) of `shares` parts of some work.
using ShareWork = std::function<void(int share, int shares)>;

// Runs every share of the work, perhaps at the same time on several
// threads, and returns when all of them are done.
using ShareRunner = std::function<void(const ShareWork& work)>;

// ---------------------------------------------------------------- functions

// The runner that does the whole work on the calling thread.
inline void run_as_one_share(const ShareWork& work) { work(0, 1); }

// Share `share` of [0, n) cut into `shares` parts in units of `unit`, so
// that no unit is split between two shares: the half-open range it covers.
inline std::pair<std::uint64_t, std::uint64_t> share_range(std::uint64_t n, std::uint64_t unit, int share, int shares) {
  const std::uint64_t units = (n + unit - 1) / unit;
  const std::uint64_t first = units * std::uint64_t(share) / std::uint64_t(shares);
  const std::uint64_t last = units * std::uint64_t(share + 1) / std::uint64_t(shares);
  return {std::min(first * unit, n), std::min(last * unit, n)};
}
