// `brunvolt bench`: searches (or perft-counts) a list of positions and
// reports time, nodes and speed on the error stream.
#pragma once

// Returns the process exit status.
int benchmark(int argc, const char* const argv[]);
