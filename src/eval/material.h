// The material table: everything the evaluation needs that depends only on
// how many pieces of each kind are on the board, computed once per material
// configuration and cached per thread under the position's material key.
#pragma once

#include <cstdint>
#include <memory>

#include "core/types.h"
#include "eval/endgames.h"
#include "eval/scale.h"
#include "eval/simple_hash.h"

class Position;

// ---------------------------------------------------------------- constants

// Sums of both sides' non-pawn material (midgame values) that bound the phase.
constexpr int FULL_PHASE_MATERIAL = 15581;
constexpr int ZERO_PHASE_MATERIAL = 3998;

// ---------------------------------------------------------------- types

// One cached configuration. 48 bytes: key, imbalance, the two stored
// factors, the evaluation function, the two scaling functions, space weight
// and game phase.
class MaterialInfo {
 public:
  // Imbalance from White's point of view; the evaluation adds it to both halves.
  Value value() const { return imbalance_; }
  int game_phase() const { return game_phase_; }
  int space_weight() const { return space_weight_; }

  bool has_evaluation_function() const { return evaluation_function_ != nullptr; }
  // Only when has_evaluation_function(); side to move's point of view.
  Value evaluate(const Position& pos) const { return evaluation_function_->apply(pos); }

  // The colour's scaling function's answer when it has an opinion, else the
  // stored factor for that colour.
  ScaleFactor scale_factor(Color c, const Position& pos) const;

  // Read-only views of the entry, for the evaluation report and tests.
  ScaleFactor stored_factor(Color c) const { return factor_[c]; }
  const EndgameBase<Value>* evaluation_function() const { return evaluation_function_; }
  const EndgameBase<ScaleFactor>* scaling_function(Color c) const { return scaling_function_[c]; }

  Key key;  // public: the hash table compares it

 private:
  friend class MaterialInfoTable;

  std::int16_t imbalance_;
  std::uint8_t factor_[2];
  const EndgameBase<Value>* evaluation_function_;
  const EndgameBase<ScaleFactor>* scaling_function_[2];
  std::int32_t space_weight_;
  std::int32_t game_phase_;
};
static_assert(sizeof(MaterialInfo) == 48, "material entries are 48 bytes");

// Per-thread table of 8192 entries that owns the thread's endgame registry.
class MaterialInfoTable : public SimpleHash<MaterialInfo, 8192> {
 public:
  // Allocates the entries (fatal on failure) and, the first time, builds
  // the registry. Needs the Zobrist keys.
  void init();
  // The entry for the position's material, computed on first sight of the
  // key. Valid until the next probe of this table.
  MaterialInfo* probe(const Position& pos);
  const EndgameRegistry* registry() const { return registry_.get(); }

 private:
  void compute(MaterialInfo& e, const Position& pos) const;
  static void set_generic_scaling(MaterialInfo& e, const Position& pos);
  static void set_pawnless_factors(MaterialInfo& e, const Position& pos);

  std::unique_ptr<EndgameRegistry> registry_;
};

// ---------------------------------------------------------------- functions

// Middlegame share 0..128 of a total non-pawn material (both sides).
int phase_of_material(int npm);
