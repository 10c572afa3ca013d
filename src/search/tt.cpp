#include "search/tt.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr std::uint64_t MIN_CLUSTERS = 1024;

// A table of this size or more is aligned to it, so that the kernel can back
// it with transparent huge pages: a probe then rarely misses the TLB.
constexpr std::size_t HUGE_PAGE_BYTES = std::size_t(2) << 20;

// Fresh zero pages for `bytes` of buckets, not yet touched; nullptr when the
// system has no room.
void* map_table_memory(std::size_t bytes) {
  const std::size_t slack = bytes >= HUGE_PAGE_BYTES ? HUGE_PAGE_BYTES : 0;
  void* const mapped = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  if (slack == 0) return mapped;

  // Trim the mapping to a 2 MB-aligned start and exactly `bytes`.
  char* const start = static_cast<char*>(mapped);
  const std::size_t head = (HUGE_PAGE_BYTES - reinterpret_cast<std::uintptr_t>(start) % HUGE_PAGE_BYTES) % HUGE_PAGE_BYTES;
  if (head) munmap(start, head);
  if (slack - head) munmap(start + head + bytes, slack - head);
  // Only a hint: without transparent huge pages the table works the same.
  madvise(start + head, bytes, MADV_HUGEPAGE);
  return start + head;
}

constexpr std::uint64_t GENERATION_MASK = 0xFFULL << 56;

std::uint64_t pack_key_word(std::uint32_t key_high, Move move, Bound bound, std::uint8_t generation) {
  return std::uint64_t(key_high) | std::uint64_t(std::uint16_t(move)) << 32 | std::uint64_t(bound) << 48 |
         std::uint64_t(generation) << 56;
}

std::uint64_t pack_data_word(Value value, Depth depth, Value static_eval, Value static_eval_margin) {
  return std::uint64_t(std::uint16_t(value)) | std::uint64_t(std::uint16_t(depth)) << 16 |
         std::uint64_t(std::uint16_t(static_eval)) << 32 | std::uint64_t(std::uint16_t(static_eval_margin)) << 48;
}

// Empty buckets in [first, first + n), each share of them on its own
// thread; a share is whole huge pages, so each page has one toucher.
void construct_buckets(TTBucket* first, std::uint64_t n, const ShareRunner& run) {
  run([first, n](int share, int shares) {
    const auto [begin, end] = share_range(n, HUGE_PAGE_BYTES / sizeof(TTBucket), share, shares);
    for (std::uint64_t i = begin; i < end; ++i) new (&first[i]) TTBucket;
  });
}

std::uint32_t key_high_of(std::uint64_t key_word) { return std::uint32_t(key_word); }
Move move_of(std::uint64_t key_word) { return Move((key_word >> 32) & 0xFFFF); }
Bound bound_of(std::uint64_t key_word) { return Bound((key_word >> 48) & 0xFF); }
std::uint8_t generation_of(std::uint64_t key_word) { return std::uint8_t(key_word >> 56); }
Depth depth_of(std::uint64_t data_word) { return std::int16_t(data_word >> 16); }

}  // namespace

TTBucket TranspositionTable::UNSIZED_BUCKET;
TranspositionTable TT;

TranspositionTable::~TranspositionTable() {
  if (table != &UNSIZED_BUCKET) munmap(table, count * sizeof(TTBucket));
}

bool TranspositionTable::set_size(int mb, const ShareRunner& run) {
  const std::uint64_t bytes = mb > 0 ? std::uint64_t(mb) << 20 : 0;
  std::uint64_t clusters = MIN_CLUSTERS;
  while (2 * clusters * sizeof(TTBucket) <= bytes) clusters *= 2;
  if (clusters == count) return true;

  void* const memory = map_table_memory(clusters * sizeof(TTBucket));
  if (!memory) return false;
  // Constructing the buckets (empty, as their entries' initialisers say)
  // touches every page, so the searches do not pay the page faults.
  TTBucket* const fresh = static_cast<TTBucket*>(memory);
  construct_buckets(fresh, clusters, run);
  if (table != &UNSIZED_BUCKET) munmap(table, count * sizeof(TTBucket));
  table = fresh;
  count = clusters;
  index_mask = clusters - 1;
  return true;
}

// No search runs, so the buckets can simply be made anew.
void TranspositionTable::clear(const ShareRunner& run) { construct_buckets(table, count ? count : 1, run); }

int TranspositionTable::hashfull() const {
  const std::uint64_t buckets = std::min<std::uint64_t>(count, 1000);
  std::uint64_t current = 0;
  for (std::uint64_t b = 0; b < buckets; ++b)
    for (const TTEntry& e : table[b].slots) {
      const std::uint64_t key_word = e.key_word.load(std::memory_order_relaxed);
      current += key_high_of(key_word) != 0 && generation_of(key_word) == current_generation;
    }
  return buckets ? int(current * 1000 / (buckets * 4)) : 0;
}

TTEntry* TranspositionTable::probe(Key key, TTData& data) const {
  const std::uint32_t key_high = std::uint32_t(key >> 32);
  for (TTEntry& e : bucket_of(key)->slots) {
    const std::uint64_t key_word = e.key_word.load(std::memory_order_relaxed);
    if (key_high_of(key_word) != key_high) continue;
    const std::uint64_t data_word = e.data_word.load(std::memory_order_relaxed);
    data.key_high = key_high;
    data.move = move_of(key_word);
    data.bound = bound_of(key_word);
    data.generation = generation_of(key_word);
    data.value = std::int16_t(data_word);
    data.depth = std::int16_t(data_word >> 16);
    data.static_eval = std::int16_t(data_word >> 32);
    data.static_eval_margin = std::int16_t(data_word >> 48);
    return &e;
  }
  return nullptr;
}

// Only the generation changes; if another thread rewrote the entry meanwhile,
// its write is left alone.
void TranspositionTable::refresh(TTEntry* entry) const {
  std::uint64_t key_word = entry->key_word.load(std::memory_order_relaxed);
  const std::uint64_t refreshed = (key_word & ~GENERATION_MASK) | std::uint64_t(current_generation) << 56;
  entry->key_word.compare_exchange_strong(key_word, refreshed, std::memory_order_relaxed);
}

void TranspositionTable::store(Key key, Value value, Bound bound, Depth depth, Move move, Value static_eval,
                               Value static_eval_margin) {
  const std::uint32_t key_high = std::uint32_t(key >> 32);
  const std::uint8_t g = current_generation;
  TTEntry* const slots = bucket_of(key)->slots;

  TTEntry* replace = &slots[0];
  std::uint64_t replace_key_word = 0;
  Depth replace_depth = 0;
  for (int i = 0; i < 4; ++i) {
    TTEntry& s = slots[i];
    const std::uint64_t key_word = s.key_word.load(std::memory_order_relaxed);
    const std::uint32_t stored = key_high_of(key_word);
    if (stored == 0 || stored == key_high) {
      // An evaluation-only store must not erase a known best move.
      if (move == MOVE_NONE && stored == key_high) move = move_of(key_word);
      replace = &s;
      break;
    }
    const Depth slot_depth = depth_of(s.data_word.load(std::memory_order_relaxed));
    if (i == 0) {
      replace_key_word = key_word;
      replace_depth = slot_depth;
      continue;
    }
    // Older searches' entries go first, exact ones are kept like current
    // ones, and among equals the shallower entry goes.
    const int score = (generation_of(replace_key_word) == g ? 2 : 0) +
                      (generation_of(key_word) == g || bound_of(key_word) == BOUND_EXACT ? -2 : 0) +
                      (slot_depth < replace_depth ? 1 : 0);
    if (score > 0) {
      replace = &s;
      replace_key_word = key_word;
      replace_depth = slot_depth;
    }
  }

  replace->data_word.store(pack_data_word(value, depth, static_eval, static_eval_margin), std::memory_order_relaxed);
  replace->key_word.store(pack_key_word(key_high, move, bound, g), std::memory_order_relaxed);
}
