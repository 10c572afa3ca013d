#include "nnue/nnue_evaluate.h"

#include <cassert>
#include <cstring>
#include <memory>

#include "board/position.h"
#include "nnue/nnue_accumulator.h"
#include "nnue/nnue_kernels.h"

namespace {

const NnueNetwork* ACTIVE = nullptr;  // null: none read yet (the built-in one comes first)
std::unique_ptr<NnueNetwork> LOADED;  // the network of the chosen file
std::uint32_t ACTIVE_ID = 1;

}  // namespace

const NnueNetwork& active_network() {
  // Reading the built-in network takes milliseconds: a search that did it
  // would spend them on its clock.
  assert(ACTIVE && "the network is read when its option is set");
  return ACTIVE ? *ACTIVE : builtin_network();
}
std::uint32_t active_network_id() { return ACTIVE_ID; }

void load_network_in_use() {
  if (!ACTIVE) ACTIVE = &builtin_network();
}

void select_network(std::unique_ptr<NnueNetwork> net) {
  LOADED = std::move(net);
  ACTIVE = LOADED ? LOADED.get() : &builtin_network();
  ACTIVE_ID = ACTIVE_ID == UINT32_MAX ? 1 : ACTIVE_ID + 1;
}

bool select_network(const std::string& path, std::string& reason) {
  if (path.empty()) {
    select_network(nullptr);
    return true;
  }
  auto net = std::make_unique<NnueNetwork>();
  if (!read_network_file(path, *net, reason)) return false;
  select_network(std::move(net));
  return true;
}

#ifndef NDEBUG
namespace {

// Debug and sanitizer builds check every accumulator the evaluation reads
// against the board, lazily updated ones and split-point copies included.
bool matches_board(const Position& pos, const std::int16_t* sums, const NnueNetwork& net, const NnueKernels& k) {
  std::int16_t fresh[2 * NNUE_MAX_HIDDEN];
  refresh_accumulator(pos, fresh, net, k);
  return std::memcmp(fresh, sums, sizeof(std::int16_t) * 2 * net.hidden) == 0;
}

}  // namespace
#endif

namespace {

Value output_of(const Position& pos, const std::int16_t* sums, const NnueNetwork& net, const NnueKernels& k) {
  assert(matches_board(pos, sums, net, k));
  const Color us = pos.side_to_move();
  const int bucket = nnue_output_bucket(popcount(pos.pieces()));
  const std::int64_t sum =
      std::int64_t(k.output_sum(sums + us * net.hidden, sums + opposite(us) * net.hidden, net.output_row(bucket))) +
      net.output_biases[bucket];
  return Value(nnue_output_value(sum, net.activation, net.scale));
}

}  // namespace

Value network_value(const Position& pos, NnueAccumulatorCache& cache) {
  const NnueNetwork& net = active_network();
  const NnueKernels& k = nnue_kernels(net.hidden, net.activation);
  return output_of(pos, current_accumulator(pos, cache, net, k, ACTIVE_ID), net, k);
}

Value network_value(const Position& pos) {
  const NnueNetwork& net = active_network();
  const NnueKernels& k = nnue_kernels(net.hidden, net.activation);
  std::int16_t scratch[2 * NNUE_MAX_HIDDEN];
  refresh_accumulator(pos, scratch, net, k);
  return output_of(pos, scratch, net, k);
}
