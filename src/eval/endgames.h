// Specialised endgame knowledge. Evaluation functions replace the whole
// evaluation and return a Value from the side to move's point of view;
// scaling functions return a ScaleFactor for the endgame half when their
// stronger side is ahead. Every object is made for one stronger side.
//
// The registry maps the material keys of configurations named by a code
// such as "KBNK" to their objects. A few general objects (KXK, KmmKm, KBPsK,
// KQKRPs, KPsK, KPKP) are chosen by material tests in the material table.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/types.h"
#include "eval/scale.h"

class Position;

// ---------------------------------------------------------------- types

// The numbers are fixed; everything below SCALING_FUNCTIONS is an
// evaluation function, everything above it a scaling function.
enum EndgameType : int {
  KXK = 0,
  KBNK,
  KPK,
  KRKP,
  KRKB,
  KRKN,
  KQKR,
  KBBKN,
  KNNK,
  KmmKm,
  SCALING_FUNCTIONS = 10,
  KBPsK = 11,
  KQKRPs,
  KRPKR,
  KRPPKRP,
  KPsK,
  KBPKB,
  KBPPKB,
  KBPKN,
  KNPK,
  KPKP
};

// The result type of a kind: Value for evaluation functions, ScaleFactor for
// scaling functions. Both are int, so the family is also kept apart by the
// registry's two maps and the material entry's separate slots.
template <EndgameType E>
using EndgameResult = std::conditional_t<(E < SCALING_FUNCTIONS), Value, ScaleFactor>;

template <typename T>
struct EndgameBase {
  virtual ~EndgameBase() = default;
  virtual Color stronger_side() const = 0;
  virtual T apply(const Position& pos) const = 0;
};

template <EndgameType E, typename T = EndgameResult<E>>
struct Endgame : public EndgameBase<T> {
  explicit constexpr Endgame(Color c) : strong_side(c), weak_side(opposite(c)) {}
  Color stronger_side() const override { return strong_side; }
  T apply(const Position& pos) const override;

  Color strong_side;
  Color weak_side;
};

// Every kind's rule lives in endgames_value.cpp or endgames_scale.cpp.
template <> Value Endgame<KXK>::apply(const Position&) const;
template <> Value Endgame<KBNK>::apply(const Position&) const;
template <> Value Endgame<KPK>::apply(const Position&) const;
template <> Value Endgame<KRKP>::apply(const Position&) const;
template <> Value Endgame<KRKB>::apply(const Position&) const;
template <> Value Endgame<KRKN>::apply(const Position&) const;
template <> Value Endgame<KQKR>::apply(const Position&) const;
template <> Value Endgame<KBBKN>::apply(const Position&) const;
template <> Value Endgame<KNNK>::apply(const Position&) const;
template <> Value Endgame<KmmKm>::apply(const Position&) const;
template <> ScaleFactor Endgame<KBPsK>::apply(const Position&) const;
template <> ScaleFactor Endgame<KQKRPs>::apply(const Position&) const;
template <> ScaleFactor Endgame<KRPKR>::apply(const Position&) const;
template <> ScaleFactor Endgame<KRPPKRP>::apply(const Position&) const;
template <> ScaleFactor Endgame<KPsK>::apply(const Position&) const;
template <> ScaleFactor Endgame<KBPKB>::apply(const Position&) const;
template <> ScaleFactor Endgame<KBPPKB>::apply(const Position&) const;
template <> ScaleFactor Endgame<KBPKN>::apply(const Position&) const;
template <> ScaleFactor Endgame<KNPK>::apply(const Position&) const;
template <> ScaleFactor Endgame<KPKP>::apply(const Position&) const;

// Owns two objects (one per stronger side) for each of the 14 codes.
// Building it reads positions, so the Zobrist keys must exist first.
class EndgameRegistry {
 public:
  EndgameRegistry();
  EndgameRegistry(const EndgameRegistry&) = delete;
  EndgameRegistry& operator=(const EndgameRegistry&) = delete;

  // The object stored under a material key, or nullptr.
  const EndgameBase<Value>* find_value(Key key) const;
  const EndgameBase<ScaleFactor>* find_scale(Key key) const;

 private:
  template <EndgameType E>
  void add(std::string_view code);

  std::map<Key, std::unique_ptr<const EndgameBase<Value>>> value_functions_;
  std::map<Key, std::unique_ptr<const EndgameBase<ScaleFactor>>> scale_functions_;
};

// ---------------------------------------------------------------- functions

// The FEN that puts a code's pieces on the eighth rank with the stronger
// side as colour c: "KBNK", WHITE gives "k4KBN/8/8/8/8/8/8/8 w - - 0 10".
// A code that does not start with "K", has no second "K" or is longer than
// eight letters gives an empty text.
std::string fen_of_code(std::string_view code, Color c);

// The material key of the position fen_of_code describes (kings take no
// part, so it equals the key of any position with that material); 0 for a
// code without a FEN.
Key material_key_of_code(std::string_view code, Color c);
