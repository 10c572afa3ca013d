// Fixed-size per-thread hash table: one slot per key, indexed by the low
// 32 bits of the key masked to Size. A different key with the same low bits
// simply overwrites the slot; there is no probing sequence.
//
// A freshly allocated table is zero-filled, so every entry's key field reads
// 0 -- which is also the pawn key of a pawnless position and the material key
// of bare kings. To stop such a never-written slot from posing as a computed
// entry, each slot has a one-byte "valid" mark kept in a separate array (so
// the entry records keep their own layout and size). A slot matches a key
// only when it is marked valid and its stored key equals the key.
//
// Use:
//   bool fresh;
//   Entry* e = table.find_or_claim(key, fresh);
//   if (fresh) { ...fill *e completely, including e->key... }
// find_or_claim marks the slot valid when it claims it, so the caller must
// fill the entry before the next probe of the same table.
#pragma once

#include <cstdlib>
#include <iostream>
#include <new>

#include "core/types.h"

template <typename Entry, int Size>
class SimpleHash {
  static_assert(Size > 0 && (Size & (Size - 1)) == 0, "Size must be a power of two");

 public:
  SimpleHash() = default;
  SimpleHash(const SimpleHash&) = delete;
  SimpleHash& operator=(const SimpleHash&) = delete;
  virtual ~SimpleHash() {
    delete[] entries_;
    delete[] valid_;
  }

  // Allocates the zero-filled table once; a second call does nothing.
  // Allocation failure is fatal for the engine.
  void init() {
    if (entries_) return;
    entries_ = new (std::nothrow) Entry[Size]();
    valid_ = new (std::nothrow) bool[Size]();
    if (!entries_ || !valid_) {
      std::cerr << "Failed to allocate " << Size * sizeof(Entry) << " bytes for hash table." << std::endl;
      // Not exit(): with the pool's threads alive, the static destructors it
      // runs would hang on their condition variables.
      std::_Exit(1);
    }
  }

  bool is_initialised() const { return entries_ != nullptr; }

  static constexpr int index_of(Key key) { return int(std::uint32_t(key) & std::uint32_t(Size - 1)); }

  // The slot a key owns, whatever it currently holds.
  Entry* slot(Key key) { return &entries_[index_of(key)]; }

  // True when the slot owned by key was computed for exactly this key.
  bool holds(Key key) const {
    const int i = index_of(key);
    return valid_[i] && entries_[i].key == key;
  }

  // Returns the key's slot. fresh = false when it already holds this key's
  // entry; otherwise fresh = true, the slot is marked valid and the caller
  // must recompute the whole entry for the key before using it.
  Entry* find_or_claim(Key key, bool& fresh) {
    const int i = index_of(key);
    fresh = !(valid_[i] && entries_[i].key == key);
    valid_[i] = true;
    return &entries_[i];
  }

 private:
  Entry* entries_ = nullptr;
  bool* valid_ = nullptr;
};
