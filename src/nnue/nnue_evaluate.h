// The network's value of a position, and which network is in use. "Neural
// Evaluation File" chooses the network; it changes only while no search
// runs, so the search threads read it without locks. The evaluation front
// (eval_front/neural_evaluation.h) makes the evaluation out of the value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/types.h"
#include "nnue/nnue_network.h"

class Position;
struct NnueAccumulatorCache;

// ---------------------------------------------------------------- functions

// The network in use: the built-in one until a file is chosen. It must
// have been read (load_network_in_use or select_network) by then.
const NnueNetwork& active_network();
// Reads the network in use unless it has been: the built-in one, before any
// file is chosen. Called when the network is switched on, while no search runs.
void load_network_in_use();
// A number that changes whenever another network comes into use (never 0),
// so that sums computed with an earlier one are not taken for its own.
std::uint32_t active_network_id();
// Makes the network of `path` (empty: the built-in one) the one in use.
// A file that cannot be used keeps the network in use and gives the reason.
bool select_network(const std::string& path, std::string& reason);
// The same with a network already read (by read_network, whose checks it
// must have passed); null: the built-in one.
void select_network(std::unique_ptr<NnueNetwork> net);

// The network's output for the side to move, in engine units, times the
// file's output scale, before the material's scale factor: with the
// thread's cache (brought up to date lazily), or computed from the board.
Value network_value(const Position& pos, NnueAccumulatorCache& cache);
Value network_value(const Position& pos);
