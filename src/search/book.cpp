// Polyglot book probing: the key, the binary search for a key's first entry,
// the weighted choice and the match against the legal moves.
#include "search/book.h"

#include <algorithm>
#include <iostream>

#include "board/bitboard.h"
#include "core/clock.h"
#include "core/console.h"
#include "moves/movegen.h"
#include "search/polyglot_random.h"

namespace {

// Offset of a piece's 64 squares in POLYGLOT_RANDOM, by the engine's Piece
// code: the book format counts black pawn, white pawn, black knight, ...
constexpr int POLYGLOT_PIECE_OFFSET[16] = {
    0, 64, 192, 320, 448, 576, 704, 0,   // -, white P N B R Q K, -
    0, 0,  128, 256, 384, 512, 640, 0};  // -, black P N B R Q K, -

// The book format's order of castling rights, in the engine's right bits.
constexpr int POLYGLOT_CASTLE_RIGHTS[4] = {WHITE_KINGSIDE, WHITE_QUEENSIDE, BLACK_KINGSIDE, BLACK_QUEENSIDE};

struct BookEntry {
  Key key;
  std::uint16_t move;
  std::uint16_t weight;
};

std::uint64_t read_big_endian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// One whole entry at the stream's position; false (and a failed stream) when
// fewer than 16 bytes are left.
bool read_entry(std::istream& in, BookEntry& entry) {
  unsigned char bytes[BOOK_ENTRY_SIZE];
  if (!in.read(reinterpret_cast<char*>(bytes), BOOK_ENTRY_SIZE)) return false;
  entry.key = read_big_endian(bytes, 8);
  entry.move = std::uint16_t(read_big_endian(bytes + 8, 2));
  entry.weight = std::uint16_t(read_big_endian(bytes + 10, 2));
  return true;
}

// The legal move of pos that the book's move word stands for, or MOVE_NONE.
// A word without promotion never matches a promotion: a pawn reaching the
// last rank must say what it becomes.
Move legal_move_for(const Position& pos, std::uint16_t book_move) {
  const Square from = Square((book_move >> 6) & 63);
  const Square to = Square(book_move & 63);
  const int promotion = (book_move >> 12) & 7;

  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  for (const ScoredMove* it = list; it != end; ++it) {
    const Move m = it->move;
    if (move_from(m) != from || move_to(m) != to) continue;
    if (promotion == 0 ? !is_promotion(m) : is_promotion(m) && promotion_kind(m) == KNIGHT + promotion - 1)
      return m;
  }
  return MOVE_NONE;
}

}  // namespace

// ---------------------------------------------------------------- key

Key polyglot_key(const Position& pos) {
  Key key = 0;

  Bitboard occupied = pos.pieces();
  while (occupied) {
    const Square s = pop_lsb(occupied);
    key ^= POLYGLOT_RANDOM[POLYGLOT_PIECE_OFFSET[pos.piece_on(s)] + s];
  }
  for (int i = 0; i < 4; ++i)
    if (pos.can_castle(POLYGLOT_CASTLE_RIGHTS[i])) key ^= POLYGLOT_RANDOM[POLYGLOT_CASTLE_OFFSET + i];
  if (pos.ep_square() != SQ_NONE) key ^= POLYGLOT_RANDOM[POLYGLOT_EP_OFFSET + file_of(pos.ep_square())];
  if (pos.side_to_move() == WHITE) key ^= POLYGLOT_RANDOM[POLYGLOT_TURN_OFFSET];
  return key;
}

// ---------------------------------------------------------------- Book

Book::~Book() {
  if (is_open()) close();
}

void Book::skip_random(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) random.rand();
}

bool Book::open(const std::string& file_name) {
  name.clear();
  entries = 0;
  if (is_open()) close();
  clear();

  std::ifstream::open(file_name, std::ios::in | std::ios::binary);
  if (!is_open()) {
    clear();
    return false;
  }

  // Measured by a separate seek, so that a file that opens but cannot be
  // measured is told apart from one that does not open. It is reported and
  // the game goes on without the book.
  seekg(0, std::ios::end);
  const std::streamoff size = tellg();
  if (!good() || size < 0) {
    close();
    clear();
    std::cerr << "Failed to open book file " << file_name << std::endl;
    send_line("info string Failed to open book file " + file_name);
    return false;
  }

  entries = std::uint64_t(size) / BOOK_ENTRY_SIZE;
  name = file_name;
  return true;
}

Move Book::probe(const Position& pos, const std::string& file_name, bool pick_best) {
  if (file_name != name && !open(file_name)) return MOVE_NONE;
  if (entries == 0) return MOVE_NONE;

  // A failed read of an earlier probe (a file cut short since it was opened)
  // must not end this one.
  clear();
  const Key key = polyglot_key(pos);

  // Binary search for the first entry with the key. Every offset read is
  // below entries x 16, inside the file.
  BookEntry entry;
  std::uint64_t low = 0, high = entries - 1;
  while (low < high) {
    const std::uint64_t mid = low + (high - low) / 2;
    seekg(std::streamoff(mid * BOOK_ENTRY_SIZE));
    if (!read_entry(*this, entry)) return MOVE_NONE;
    if (entry.key < key)
      low = mid + 1;
    else
      high = mid;
  }
  seekg(std::streamoff(low * BOOK_ENTRY_SIZE));

  // Weighted choice: each entry replaces the choice so far with probability
  // weight / running total, which leaves every entry chosen in proportion to
  // its weight. While the total is still 0 (deleted moves weigh 0) there is
  // nothing to draw against, so only the pick_best rule can take the entry.
  // The generator still advances once per entry. Reading stops at the last
  // whole entry, so a key at the end of the book never reads past the file.
  std::uint16_t chosen = 0, best = 0;
  std::uint64_t total = 0;
  for (std::uint64_t i = low; i < entries && read_entry(*this, entry) && entry.key == key; ++i) {
    best = std::max(best, entry.weight);
    total += entry.weight;
    const std::uint32_t r = std::uint32_t(random.rand());
    if ((total > 0 && r % total < entry.weight) || (pick_best && entry.weight == best)) chosen = entry.move;
  }

  return chosen == 0 ? MOVE_NONE : legal_move_for(pos, chosen);
}

// ---------------------------------------------------------------- the engine's book

Book& engine_book() {
  static Book* const book = [] {
    static Book instance;
    instance.skip_random(std::uint64_t(wall_clock_ms()) % 10000);
    return &instance;
  }();
  return *book;
}

Move book_move(const Position& root, const BookSettings& settings) {
  Book& book = engine_book();
  if (!settings.own_book) return MOVE_NONE;
  return book.probe(root, settings.file, settings.best_move);
}
