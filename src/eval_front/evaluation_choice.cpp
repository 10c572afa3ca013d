/*
 * Keeps one process-wide flag, initially off, whose relaxed accesses order no other memory
 * operations.
 */
#include "eval_front/evaluation_choice.h"

#include <atomic>

namespace {

std::atomic<bool> NEURAL_ON{false};

}  // namespace

bool neural_evaluation_on() { return NEURAL_ON.load(std::memory_order_relaxed); }
void set_neural_evaluation(bool on) { NEURAL_ON.store(on, std::memory_order_relaxed); }
