// FEN text into the position set-up, in standard chess and in Chess960.
// An accepted FEN must give a position that passes is_ok, whose FEN output
// sets up the same position again, and whose legal moves make and unmake
// cleanly; a refused one must leave the previous position untouched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_start_up.h"
#include "moves/movegen.h"

namespace {

// Set up before each input, so that a refusal has something to preserve.
constexpr const char* PREVIOUS_FENS[2] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 11",
};

struct Snapshot {
  std::string fen;
  Key key, pawn_key, material_key;
  Snapshot(const Position& pos)
      : fen(pos.to_fen()), key(pos.key()), pawn_key(pos.pawn_key()), material_key(pos.material_key()) {}
  bool operator==(const Snapshot&) const = default;
};

// Every legal move once: the generators agree with each other, the check
// flag matches the child position, and unmaking restores the keys.
void check_moves(Position& pos) {
  ScoredMove legal[MAX_MOVES];
  const ScoredMove* const legal_end = generate<GEN_LEGAL>(pos, legal);

  ScoredMove pseudo[MAX_MOVES];
  const ScoredMove* const pseudo_end =
      pos.in_check() ? generate<GEN_EVASIONS>(pos, pseudo) : generate<GEN_ALL>(pos, pseudo);
  const Bitboard pinned = pos.pinned_pieces();
  long legal_from_pseudo = 0;
  for (const ScoredMove* it = pseudo; it != pseudo_end; ++it)
    if (pos.legal_given_pins(it->move, pinned)) ++legal_from_pseudo;
  FUZZ_CHECK(legal_from_pseudo == legal_end - legal);

  const Snapshot before(pos);
  const CheckContext ci(pos);
  for (const ScoredMove* it = legal; it != legal_end; ++it) {
    const Move m = it->move;
    FUZZ_CHECK(is_plausible_move(pos, m));
    const bool check = pos.gives_check(m, ci);
    PositionState st;
    pos.make_move(m, st, ci, check);
    FUZZ_CHECK(pos.is_ok());
    FUZZ_CHECK(pos.in_check() == check);
    ScoredMove replies[MAX_MOVES];
    (void)generate<GEN_LEGAL>(pos, replies);
    pos.unmake_move(m);
    FUZZ_CHECK(Snapshot(pos) == before);
  }
}

void check_fen(std::string_view text, bool chess960, const char* previous_fen) {
  Position pos;
  FUZZ_CHECK(pos.set_from_fen(previous_fen, chess960));
  const Snapshot previous(pos);

  if (!pos.set_from_fen(text, chess960)) {
    FUZZ_CHECK(Snapshot(pos) == previous);
    FUZZ_CHECK(pos.is_ok());
    return;
  }
  FUZZ_CHECK(pos.is_ok());
  FUZZ_CHECK(pos.key() == pos.key_from_scratch());

  const Snapshot accepted(pos);
  Position again;
  FUZZ_CHECK(again.set_from_fen(accepted.fen, chess960));
  FUZZ_CHECK(Snapshot(again) == accepted);

  check_moves(pos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  build_tables_once(false);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const char* previous = PREVIOUS_FENS[size % 2];
  check_fen(text, false, previous);
  check_fen(text, true, previous);
  return 0;
}
