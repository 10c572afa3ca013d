// Polyglot book bytes into the book probe. The first byte picks the position
// and the pick-best rule, the rest is the book file. Whatever the file holds,
// the probe answers a legal move of the position or MOVE_NONE.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_start_up.h"
#include "moves/movegen.h"
#include "search/book.h"

namespace {

// Positions with castling rights, an en-passant square, promotions and
// Chess960 castling, so that every kind of move word can match.
struct BookPosition {
  const char* fen;
  bool chess960;
};
constexpr BookPosition POSITIONS[8] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 10", false},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 10", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", false},
    {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", false},
    {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
    {"8/8/8/8/8/8/6k1/4K2R w K - 0 1", false},
};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  build_tables_once(false);
  if (size == 0) return 0;
  const BookPosition& chosen = POSITIONS[data[0] % 8];
  const bool pick_best = (data[0] & 8) != 0;

  const std::string& path = scratch_file("book-fuzz.bin");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  if (size > 1) FUZZ_CHECK(std::fwrite(data + 1, 1, size - 1, file) == size - 1);
  FUZZ_CHECK(std::fclose(file) == 0);

  Position pos;
  FUZZ_CHECK(pos.set_from_fen(chosen.fen, chosen.chess960));

  // A new book each time: one that keeps its file open would not see the
  // new contents under the same name.
  Book book;
  const Move first = book.probe(pos, path, pick_best);
  FUZZ_CHECK(book.entry_count() == (size - 1) / BOOK_ENTRY_SIZE);
  // A second probe of the same open file must be just as sound.
  const Move second = book.probe(pos, path, pick_best);
  for (const Move m : {first, second}) {
    if (m == MOVE_NONE) continue;
    ScoredMove legal[MAX_MOVES];
    const ScoredMove* const end = generate<GEN_LEGAL>(pos, legal);
    bool found = false;
    for (const ScoredMove* it = legal; it != end; ++it) found = found || it->move == m;
    FUZZ_CHECK(found);
  }
  return 0;
}
