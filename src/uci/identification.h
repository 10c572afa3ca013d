// Who this build is: name, version and build features, and the author
// credit. Printed once at start-up and as the "id" lines of the "uci" reply.
#pragma once

#include <string>

// ---------------------------------------------------------------- constants

inline constexpr char ENGINE_NAME[] = "Brunvolt ";  // the trailing blank separates the version
inline constexpr char VERSION_TEXT[] = "2.2.2 QZ";
inline constexpr char BITS_TEXT[] = " 64bit";       // every build is a 64-bit build
inline constexpr char POPCNT_TEXT[] = " SSE4.2";    // every build uses the popcount instruction
inline constexpr char AUTHORS[] = "Ardenquill";

// ---------------------------------------------------------------- functions

// "Brunvolt 2.2.2 QZ 64bit SSE4.2", then "\nid author " (for the "uci" reply)
// or " by " (for the banner), then the authors.
std::string identification_text(bool for_uci);
