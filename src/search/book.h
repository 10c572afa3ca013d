// The opening book: Polyglot files, a sequence of 16-byte big-endian entries
// sorted by key:
//
//   offset 0   8 bytes  key of the position (polyglot_key)
//   offset 8   2 bytes  move: bits 0-5 destination, 6-11 origin, 12-14
//                       promotion (0 none, 1 knight, 2 bishop, 3 rook, 4 queen)
//   offset 10  2 bytes  weight, unsigned
//   offset 12  4 bytes  learning data, unused
//
// Castling is written as the king taking its own rook, which is also the
// engine's encoding. One Book lives for the whole run; it keeps its file open
// between searches and reopens only when asked for another file name. Only the
// main search thread uses it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "board/position.h"
#include "board/random.h"
#include "core/types.h"
#include "search/search_settings.h"

// ---------------------------------------------------------------- constants

constexpr int BOOK_ENTRY_SIZE = 16;

// ---------------------------------------------------------------- types

class Book : public std::ifstream {
 public:
  Book() = default;  // generator at its fixed seed, no file open
  ~Book();
  Book(const Book&) = delete;
  Book& operator=(const Book&) = delete;

  // Opens file_name for binary reading and counts its entries (whole 16-byte
  // records; a trailing fragment is ignored). A file that cannot be opened
  // fails silently; one that opens but whose size cannot be taken fails with
  // "Failed to open book file <name>" on standard error and as an "info
  // string". Either failure leaves no file open and no remembered name, so
  // the next probe tries again.
  bool open(const std::string& file_name);

  // A legal move of pos chosen from the book's entries for pos, or MOVE_NONE.
  // Reopens when file_name differs from the open one. Each entry replaces the
  // choice so far with probability weight / running total (an entry met while
  // the total is still 0 only by the pick_best rule); with pick_best an entry
  // at least as heavy as every earlier one is taken outright. Reads stay
  // inside the file whatever it holds, and one probe's end of file does not
  // affect the next.
  Move probe(const Position& pos, const std::string& file_name, bool pick_best);

  // Advances the generator by count outputs (think seeds it from the clock).
  void skip_random(std::uint64_t count);

  std::uint64_t entry_count() const { return entries; }

 private:
  RandomGenerator random;
  std::string name;
  std::uint64_t entries = 0;
};

// ---------------------------------------------------------------- functions

// The Polyglot key: pieces, castling rights, the en-passant file (the position
// keeps an en-passant square only when a pawn of the side to move attacks it)
// and White to move.
Key polyglot_key(const Position& pos);

// The engine's one book, made on the first call with its generator advanced
// by the wall clock's milliseconds modulo 10000. Main search thread only.
Book& engine_book();

// The book move of think: MOVE_NONE unless settings.own_book; otherwise the
// probe of engine_book() for root with the settings' file and best-move rule.
// The move is legal in root; the caller still checks it against its root
// moves.
Move book_move(const Position& root, const BookSettings& settings);
