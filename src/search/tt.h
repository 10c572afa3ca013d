// The transposition table: one hash table of search results shared by every
// search thread, sized from the "Hash" option and aged by a generation that
// advances once per search.
//
// Layout. The table is an array of 64-byte buckets (one cache line), each of
// four 16-byte entries. An entry is two 64-bit words:
//   key word:  bits 0-31 key_high (upper half of the position key, 0 = empty),
//              32-47 move, 48-55 bound, 56-63 generation;
//   data word: bits 0-15 value, 16-31 depth, 32-47 static_eval,
//              48-63 static_eval_margin, each a signed 16-bit field.
// The lower 32 key bits, masked by the bucket count, pick the bucket.
//
// Threads read and write entries without locks. Each word is an atomic with
// relaxed ordering, so no access is a data race; a reader may still pair the
// key word of one write with the data word of another. Such an entry is wrong
// but harmless like any key collision: table moves are checked against the
// position before they are played.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "core/types.h"
#include "core/work_shares.h"

// ---------------------------------------------------------------- types

// The two bits are tested separately: BOUND_LOWER means the value is a lower
// bound (the search failed high), BOUND_UPPER an upper bound (failed low).
enum Bound : std::uint8_t { BOUND_NONE = 0, BOUND_UPPER = 1, BOUND_LOWER = 2, BOUND_EXACT = 3 };

struct TTEntry {
  std::atomic<std::uint64_t> key_word{0};
  std::atomic<std::uint64_t> data_word{0};
};

struct alignas(64) TTBucket {
  TTEntry slots[4];
};

static_assert(sizeof(TTEntry) == 16, "a table entry is 16 bytes");
static_assert(sizeof(TTBucket) == 64, "a bucket fills one cache line");

// A copy of one entry's fields as read by probe; the value is in stored form.
struct TTData {
  std::uint32_t key_high;
  Move move;
  Bound bound;
  std::uint8_t generation;
  Value value;
  Depth depth;
  Value static_eval;
  Value static_eval_margin;
};

class TranspositionTable {
 public:
  TranspositionTable() = default;
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Resizes to the largest power-of-two bucket count that fits in mb
  // megabytes, never below 1024 buckets. A size that maps to the current
  // count keeps the contents. The new table is allocated before the old one
  // is released: when the allocation fails, false is returned and the old
  // table (and its contents) stays in use, for the caller to report.
  // The new table's pages are touched at once, in shares given to `run`.
  // Only while no search thread runs, like clear and next_generation.
  bool set_size(int mb, const ShareRunner& run = run_as_one_share);
  // Every entry to zero, in shares given to `run`; the generation is kept.
  void clear(const ShareRunner& run = run_as_one_share);
  void next_generation() { current_generation = std::uint8_t(current_generation + 1); }

  std::uint8_t generation() const { return current_generation; }
  // 0 until the first set_size; probe and store then use a one-bucket stand-in.
  std::uint64_t cluster_count() const { return count; }

  // Per mille of the entries written (or used for a cut-off) in the current
  // search, from a sample: the entries of the first thousand buckets.
  int hashfull() const;

  TTBucket* bucket_of(Key key) const { return table + (std::uint32_t(key) & index_mask); }

  // The first entry of the key's bucket (slots 0 to 3) whose key_high matches
  // the key's upper half, with its fields copied into data; nullptr if none.
  // Changes nothing.
  TTEntry* probe(Key key, TTData& data) const;
  // Marks an entry found by probe as used by the current search.
  void refresh(TTEntry* entry) const;
  // Writes into the slot of the same position or an empty one, otherwise
  // replaces the least useful slot: one from an older search, not exact, and
  // shallow. Values are truncated to the 16-bit fields.
  void store(Key key, Value value, Bound bound, Depth depth, Move move, Value static_eval,
             Value static_eval_margin);

  // Starts loading the key's bucket, so the child node's probe finds it cached.
  void prefetch(Key key) const {
    const char* address = reinterpret_cast<const char*>(bucket_of(key));
    __builtin_prefetch(address, 0, 1);
    __builtin_prefetch(address + 64, 0, 1);
  }

 private:
  std::uint64_t count = 0;
  TTBucket* table = &UNSIZED_BUCKET;
  std::uint8_t current_generation = 0;
  std::uint64_t index_mask = 0;

  static TTBucket UNSIZED_BUCKET;
};

extern TranspositionTable TT;

// ---------------------------------------------------------------- value conversion

// Mate and tablebase scores are stored as the distance from the stored
// position, so that they stay right when it is reached at another ply.
constexpr Value to_table_value(Value v, int ply) {
  return v >= VALUE_TB_WIN_IN_MAX_PLY ? v + ply : v <= -VALUE_TB_WIN_IN_MAX_PLY ? v - ply : v;
}

constexpr Value from_table_value(Value v, int ply) {
  return v >= VALUE_TB_WIN_IN_MAX_PLY ? v - ply : v <= -VALUE_TB_WIN_IN_MAX_PLY ? v + ply : v;
}

// Whether a non-PV node at this depth may return the entry's value: the entry
// is deep enough (a mate score counts at any depth) and its bound decides
// against beta.
inline bool table_cut_allowed(const TTData& entry, Depth depth, Value beta, int ply) {
  const Value v = from_table_value(entry.value, ply);
  const bool deep_enough =
      entry.depth >= depth || v >= std::max(VALUE_MATE_THRESHOLD, beta) || v < std::min(VALUE_MATED_THRESHOLD, beta);
  return deep_enough && (((entry.bound & BOUND_LOWER) && v >= beta) || ((entry.bound & BOUND_UPPER) && v < beta));
}
