// Time sources. Search timing uses a monotonic clock, so a step of the wall
// clock (a time-zone change, an NTP correction) never cuts or stretches a
// search; the wall clock only seeds the random choices.
#pragma once

#include <chrono>
#include <cstdint>

// Milliseconds of a monotonic clock with an arbitrary origin, in 64 bits.
inline std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Microseconds of the same monotonic clock, for limits kept to the millisecond.
inline std::int64_t now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds since the epoch of the wall clock.
inline std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
