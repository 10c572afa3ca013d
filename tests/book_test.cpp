// The opening book on small books written by the tests themselves: keys,
// the search for a key's entries, the weighted choice, the match against the
// legal moves, and files that are empty, short, garbled or unreadable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/random.h"
#include "engine_init.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "search/book.h"
#include "search/polyglot_random.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr Key START_KEY = 0x463B96181691FC9CULL;

// ---------------------------------------------------------------- a tiny book writer

struct TestEntry {
  Key key;
  std::uint16_t move;
  std::uint16_t weight;
};

// A move word of the book format: destination, origin, promotion 0..4.
std::uint16_t word(Square from, Square to, int promotion = 0) {
  return std::uint16_t(to | (from << 6) | (promotion << 12));
}

std::string entry_bytes(const TestEntry& e) {
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes += char((e.key >> shift) & 0xFF);
  bytes += char(e.move >> 8);
  bytes += char(e.move & 0xFF);
  bytes += char(e.weight >> 8);
  bytes += char(e.weight & 0xFF);
  bytes += std::string(4, '\0');  // learning data
  return bytes;
}

std::string book_bytes(std::vector<TestEntry> entries) {
  // Sorted by key as the format requires; equal keys keep the given order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TestEntry& a, const TestEntry& b) { return a.key < b.key; });
  std::string bytes;
  for (const TestEntry& e : entries) bytes += entry_bytes(e);
  return bytes;
}

// Positions reached by moves from a FEN, with the states kept alive.
struct Line {
  Position pos;
  std::deque<PositionState> states;

  explicit Line(const std::string& fen, bool chess960 = false) {
    EXPECT_TRUE(pos.set_from_fen(fen, chess960)) << fen;
  }
  void play(const std::vector<std::string>& moves) {
    for (const std::string& text : moves) {
      const Move m = parse_move(pos, text);
      ASSERT_NE(m, MOVE_NONE) << text;
      const CheckContext ci(pos);
      states.emplace_back();
      pos.make_move(m, states.back(), ci, pos.gives_check(m, ci));
    }
  }
};

bool is_legal(const Position& pos, Move m) {
  ScoredMove list[MAX_MOVES];
  const ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  return std::any_of(static_cast<const ScoredMove*>(list), end, [m](const ScoredMove& sm) { return sm.move == m; });
}

class BookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }

  void TearDown() override {
    for (const std::string& path : written) std::remove(path.c_str());
  }

  // A fresh file name in the test's temporary folder, removed afterwards.
  std::string temp_path() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = ::testing::TempDir() + "brunvolt_book_" + info->name() + "_" +
                       std::to_string(written.size()) + ".bin";
    written.push_back(path);
    return path;
  }
  std::string write_raw(const std::string& bytes) {
    const std::string path = temp_path();
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
  }
  std::string write_book(const std::vector<TestEntry>& entries) { return write_raw(book_bytes(entries)); }

  // How often each move came out of `probes` probes.
  std::map<Move, int> tally(Book& book, const Position& pos, const std::string& path, bool pick_best, int probes) {
    std::map<Move, int> counts;
    for (int i = 0; i < probes; ++i) ++counts[book.probe(pos, path, pick_best)];
    return counts;
  }

  std::vector<std::string> written;
};

// ---------------------------------------------------------------- keys

TEST_F(BookTest, KeysOfTheFormatsExamplePositions) {
  struct Case {
    std::vector<std::string> moves;
    Key key;
  } const cases[] = {
      {{}, START_KEY},
      {{"e2e4"}, 0x823C9B50FD114196ULL},  // e3 is not kept: no black pawn attacks it
      {{"e2e4", "d7d5"}, 0x0756B94461C50FB0ULL},
      {{"e2e4", "d7d5", "e4e5"}, 0x662FAFB965DB29D4ULL},
      {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22A48B5A8E47FF78ULL},  // f6 can be taken: its file counts
      {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652A607CA3F242C1ULL},
      {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00FDD303C946BDD9ULL},
      {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3C8123EA7B067637ULL},
      {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5C3F9B829B279560ULL},
  };
  for (const Case& c : cases) {
    Line line(START);
    line.play(c.moves);
    EXPECT_EQ(polyglot_key(line.pos), c.key) << "after " << c.moves.size() << " moves";
  }
}

TEST_F(BookTest, EachCastlingRightHasItsOwnKeyEntry) {
  // The engine's right bits are ordered differently from the book format's.
  struct Case {
    const char* rights;
    int missing_entry;
  } const cases[] = {{"Qkq", 768}, {"Kkq", 769}, {"KQq", 770}, {"KQk", 771}};
  for (const Case& c : cases) {
    Line line(std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w ") + c.rights + " - 0 1");
    EXPECT_EQ(polyglot_key(line.pos), START_KEY ^ POLYGLOT_RANDOM[c.missing_entry]) << c.rights;
  }
}

// ---------------------------------------------------------------- finding and choosing entries

TEST_F(BookTest, SingleEntryIsPlayedWheneverItWeighsSomething) {
  Line line(START);
  Book book;
  const std::string heavy = write_book({{START_KEY, word(SQ_E2, SQ_E4), 1}});
  const std::string deleted = write_book({{START_KEY, word(SQ_E2, SQ_E4), 0}});

  EXPECT_EQ(tally(book, line.pos, heavy, false, 20), (std::map<Move, int>{{make_ordinary(SQ_E2, SQ_E4), 20}}));
  EXPECT_EQ(tally(book, line.pos, deleted, false, 20), (std::map<Move, int>{{MOVE_NONE, 20}}));
  // The "best move" rule takes an entry as heavy as every earlier one, 0 included.
  EXPECT_EQ(tally(book, line.pos, deleted, true, 20), (std::map<Move, int>{{make_ordinary(SQ_E2, SQ_E4), 20}}));
}

TEST_F(BookTest, FindsTheFirstEntryOfAKeyWhereverItsRunLies) {
  // Every move of the run comes out, so the search cannot have started
  // inside the run; neighbours with other keys never do.
  const std::vector<std::uint16_t> run = {word(SQ_E2, SQ_E4), word(SQ_D2, SQ_D4), word(SQ_G1, SQ_F3),
                                          word(SQ_C2, SQ_C4)};
  struct Layout {
    int before, after;
  } const layouts[] = {{0, 0}, {0, 5}, {5, 0}, {1, 1}, {7, 12}, {100, 3}, {3, 100}, {64, 64}};

  Line line(START);
  for (const Layout& l : layouts) {
    std::vector<TestEntry> entries;
    for (int i = 0; i < l.before; ++i) entries.push_back({START_KEY - 1 - Key(i), word(SQ_B1, SQ_C3), 100});
    for (std::uint16_t m : run) entries.push_back({START_KEY, m, 1});
    for (int i = 0; i < l.after; ++i) entries.push_back({START_KEY + 1 + Key(i), word(SQ_B1, SQ_A3), 100});

    Book book;
    const std::map<Move, int> counts = tally(book, line.pos, write_book(entries), false, 400);
    EXPECT_EQ(counts.size(), run.size()) << l.before << " before, " << l.after << " after";
    for (std::uint16_t m : run) EXPECT_GT(counts.count(Move(m)), 0u) << l.before << " before, " << l.after << " after";
  }
}

TEST_F(BookTest, ChoiceFollowsTheWeights) {
  Line line(START);
  Book book;
  const std::string path = write_book(
      {{START_KEY, word(SQ_E2, SQ_E4), 1}, {START_KEY, word(SQ_D2, SQ_D4), 2}, {START_KEY, word(SQ_G1, SQ_F3), 5}});

  const int probes = 8000;
  const std::map<Move, int> counts = tally(book, line.pos, path, false, probes);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_NEAR(counts.at(make_ordinary(SQ_E2, SQ_E4)), probes * 1 / 8, 200);
  EXPECT_NEAR(counts.at(make_ordinary(SQ_D2, SQ_D4)), probes * 2 / 8, 200);
  EXPECT_NEAR(counts.at(make_ordinary(SQ_G1, SQ_F3)), probes * 5 / 8, 200);
}

TEST_F(BookTest, BestBookMoveTakesTheHeaviestUnlessALaterEntryWinsTheDraw) {
  const Move e4 = make_ordinary(SQ_E2, SQ_E4), d4 = make_ordinary(SQ_D2, SQ_D4), c4 = make_ordinary(SQ_C2, SQ_C4);
  Line line(START);
  Book book;

  // Heaviest last: nothing can replace it.
  const std::string rising = write_book(
      {{START_KEY, word(SQ_E2, SQ_E4), 10}, {START_KEY, word(SQ_C2, SQ_C4), 20}, {START_KEY, word(SQ_D2, SQ_D4), 70}});
  EXPECT_EQ(tally(book, line.pos, rising, true, 300), (std::map<Move, int>{{d4, 300}}));

  // A tie goes to the later entry.
  const std::string tied = write_book({{START_KEY, word(SQ_D2, SQ_D4), 30}, {START_KEY, word(SQ_C2, SQ_C4), 30}});
  EXPECT_EQ(tally(book, line.pos, tied, true, 300), (std::map<Move, int>{{c4, 300}}));

  // A lighter entry after the heaviest still replaces it with its own odds, 10 in 80.
  const std::string falling = write_book({{START_KEY, word(SQ_D2, SQ_D4), 70}, {START_KEY, word(SQ_E2, SQ_E4), 10}});
  const std::map<Move, int> counts = tally(book, line.pos, falling, true, 4000);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_NEAR(counts.at(e4), 500, 120);
  EXPECT_EQ(counts.at(d4) + counts.at(e4), 4000);
}

TEST_F(BookTest, ZeroWeightEntriesAreTakenOnlyByTheBestMoveRule) {
  const Move nf3 = make_ordinary(SQ_G1, SQ_F3), d4 = make_ordinary(SQ_D2, SQ_D4);
  struct Case {
    std::vector<std::uint16_t> weights;  // for e2e4, d2d4, g1f3 in this order, as many as given
    bool pick_best;
    Move only_result;
  } const cases[] = {
      {{0, 0, 5}, false, nf3},  // no draw against a total of 0
      {{0, 0, 5}, true, nf3},
      {{0, 0}, false, MOVE_NONE},
      {{0, 0}, true, d4},  // each ties the best so far, 0
      {{7, 0}, false, make_ordinary(SQ_E2, SQ_E4)},
      {{7, 0}, true, make_ordinary(SQ_E2, SQ_E4)},
  };
  const std::uint16_t moves[] = {word(SQ_E2, SQ_E4), word(SQ_D2, SQ_D4), word(SQ_G1, SQ_F3)};

  Line line(START);
  for (const Case& c : cases) {
    std::vector<TestEntry> entries;
    for (std::size_t i = 0; i < c.weights.size(); ++i) entries.push_back({START_KEY, moves[i], c.weights[i]});
    Book book;
    EXPECT_EQ(tally(book, line.pos, write_book(entries), c.pick_best, 200), (std::map<Move, int>{{c.only_result, 200}}))
        << c.weights.size() << " entries, pick_best " << c.pick_best;
  }
}

// ---------------------------------------------------------------- matching the legal moves

TEST_F(BookTest, BookMovesBecomeTheEnginesMoves) {
  struct Case {
    const char* fen;
    bool chess960;
    std::uint16_t book_move;
    Move expected;
  } const cases[] = {
      // Castling is written as the king taking its own rook.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, word(SQ_E1, SQ_H1), make_castling(SQ_E1, SQ_H1)},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, word(SQ_E1, SQ_A1), make_castling(SQ_E1, SQ_A1)},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, word(SQ_E8, SQ_H8), make_castling(SQ_E8, SQ_H8)},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", false, word(SQ_E8, SQ_A8), make_castling(SQ_E8, SQ_A8)},
      {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", true, word(SQ_E1, SQ_G1), make_castling(SQ_E1, SQ_G1)},
      {"4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", true, word(SQ_E1, SQ_B1), make_castling(SQ_E1, SQ_B1)},
      // En passant keeps the pawn's origin and destination.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, word(SQ_E5, SQ_D6), make_en_passant(SQ_E5, SQ_D6)},
      // Promotions by their kind, on a push and on a capture.
      {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", false, word(SQ_A7, SQ_A8, 1), make_promotion(SQ_A7, SQ_A8, KNIGHT)},
      {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", false, word(SQ_A7, SQ_A8, 2), make_promotion(SQ_A7, SQ_A8, BISHOP)},
      {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", false, word(SQ_A7, SQ_A8, 3), make_promotion(SQ_A7, SQ_A8, ROOK)},
      {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", false, word(SQ_A7, SQ_A8, 4), make_promotion(SQ_A7, SQ_A8, QUEEN)},
      {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", false, word(SQ_A7, SQ_B8, 1), make_promotion(SQ_A7, SQ_B8, KNIGHT)},
      {"7k/8/8/8/8/8/p7/7K b - - 0 1", false, word(SQ_A2, SQ_A1, 1), make_promotion(SQ_A2, SQ_A1, KNIGHT)},
  };
  for (const Case& c : cases) {
    Line line(c.fen, c.chess960);
    Book book;
    const std::string path = write_book({{polyglot_key(line.pos), c.book_move, 1}});
    EXPECT_EQ(book.probe(line.pos, path, false), c.expected) << c.fen << " book move " << c.book_move;
  }
}

TEST_F(BookTest, BookMovesThatAreNotLegalAreNotPlayed) {
  struct Case {
    const char* fen;
    std::uint16_t book_move;
  } const cases[] = {
      {START, word(SQ_E2, SQ_E5)},                                   // no such move
      {START, word(SQ_E7, SQ_E5)},                                   // the opponent's pawn
      {START, word(SQ_A1, SQ_A1)},                                   // the empty move word
      {START, word(SQ_E2, SQ_E4, 4)},                                // a promotion field on a push
      {START, word(SQ_E2, SQ_E4, 6)},                                // a promotion field beyond queen
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", word(SQ_E1, SQ_G1)},  // the king's two-square step
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", word(SQ_E1, SQ_H1)},     // no castling right
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", word(SQ_E1, SQ_H1)},  // in check
      {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", word(SQ_E2, SQ_D3)},     // pinned bishop
      {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", word(SQ_A7, SQ_A8)},        // promotion without its kind
      {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", word(SQ_A7, SQ_A8, 5)},
  };
  for (const Case& c : cases) {
    Line line(c.fen);
    Book book;
    const std::string path = write_book({{polyglot_key(line.pos), c.book_move, 1}});
    EXPECT_EQ(book.probe(line.pos, path, true), MOVE_NONE) << c.fen << " book move " << c.book_move;
  }
}

// ---------------------------------------------------------------- files

TEST_F(BookTest, EmptyMissingShortAndForeignBooksGiveNoMove) {
  Line line(START);
  Book book;
  EXPECT_EQ(book.probe(line.pos, write_raw(""), true), MOVE_NONE);
  EXPECT_EQ(book.entry_count(), 0u);
  EXPECT_EQ(book.probe(line.pos, write_raw(std::string(15, '\x46')), true), MOVE_NONE);  // less than one entry
  EXPECT_EQ(book.probe(line.pos, ::testing::TempDir() + "brunvolt_no_such_book.bin", true), MOVE_NONE);
  const std::string others =
      write_book({{START_KEY - 1, word(SQ_E2, SQ_E4), 1}, {START_KEY + 1, word(SQ_D2, SQ_D4), 1}});
  EXPECT_EQ(book.probe(line.pos, others, true), MOVE_NONE);
}

TEST_F(BookTest, TrailingFragmentIsNotAnEntry) {
  Line line(START);
  Book book;
  // Two whole entries and ten bytes of a third with the same key.
  const std::string bytes = book_bytes({{START_KEY, word(SQ_E2, SQ_E4), 1}, {START_KEY, word(SQ_C2, SQ_C4), 1}}) +
                            entry_bytes({START_KEY, word(SQ_D2, SQ_D4), 60000}).substr(0, 10);
  const std::string path = write_raw(bytes);
  const std::map<Move, int> counts = tally(book, line.pos, path, false, 200);
  EXPECT_EQ(book.entry_count(), 2u);
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts.count(make_ordinary(SQ_D2, SQ_D4)), 0u);
}

TEST_F(BookTest, GarbageNeverGivesAnIllegalMove) {
  // Unsorted keys, many of them those of the two probed positions, with
  // legal, impossible and random move words, random weights and an odd
  // length. Where the search lands in such a file depends on the file, so
  // several are tried.
  Line start(START);
  Line after_e4(START);
  after_e4.play({"e2e4"});
  const Position* const positions[] = {&start.pos, &after_e4.pos};
  ScoredMove legal[2][MAX_MOVES];
  int legal_count[2];
  for (int p = 0; p < 2; ++p) legal_count[p] = int(generate<GEN_LEGAL>(*positions[p], legal[p]) - legal[p]);

  RandomGenerator rng;
  Book book;
  int played = 0;
  for (int file = 0; file < 16; ++file) {
    std::string bytes;
    for (int i = 0; i < 500; ++i) {
      const std::uint64_t r = rng.rand();
      const int p = int(r % 2);
      TestEntry e{r % 3 == 2 ? rng.rand() : polyglot_key(*positions[p]), std::uint16_t(rng.rand()),
                  std::uint16_t(rng.rand())};
      if ((r >> 4) % 2 == 0) e.move = std::uint16_t(legal[p][(r >> 8) % legal_count[p]].move & 0xFFF);
      bytes += entry_bytes(e);
    }
    bytes += std::string("\x01\x02\x03\x04\x05", 5);
    const std::string path = write_raw(bytes);

    for (int i = 0; i < 20; ++i) {
      for (const Position* pos : positions) {
        const Move m = book.probe(*pos, path, i % 2 == 0);
        if (m == MOVE_NONE) continue;
        ++played;
        EXPECT_TRUE(is_legal(*pos, m)) << "file " << file << " move " << m;
      }
    }
  }
  EXPECT_GT(played, 0);  // the legal words do get through

  // A directory opens and reports a size, but nothing can be read from it.
  EXPECT_EQ(book.probe(start.pos, ::testing::TempDir(), true), MOVE_NONE);
}

TEST_F(BookTest, ReopensWhenTheFileNameChanges) {
  Line line(START);
  Book book;
  const std::string a = write_book({{START_KEY, word(SQ_E2, SQ_E4), 1}});
  const std::string b = write_book({{START_KEY, word(SQ_D2, SQ_D4), 1}});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(book.probe(line.pos, a, false), make_ordinary(SQ_E2, SQ_E4));
    EXPECT_EQ(book.probe(line.pos, b, false), make_ordinary(SQ_D2, SQ_D4));
  }

  // A failed open remembers nothing, so the book is found once it exists.
  const std::string later = temp_path();
  EXPECT_EQ(book.probe(line.pos, later, false), MOVE_NONE);
  std::ofstream(later, std::ios::binary) << book_bytes({{START_KEY, word(SQ_G1, SQ_F3), 1}});
  EXPECT_EQ(book.probe(line.pos, later, false), make_ordinary(SQ_G1, SQ_F3));
}

TEST_F(BookTest, ProbeAfterReadingToTheEndOfTheFileStillWorks) {
  Line start(START);
  Line after_e4(START);
  after_e4.play({"e2e4"});
  Line absent("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
  const Key e4_key = polyglot_key(after_e4.pos);
  ASSERT_GT(e4_key, START_KEY);  // the 1.e4 entries are the last in the book
  ASSERT_GT(polyglot_key(absent.pos), e4_key);  // and this key is beyond them

  Book book;
  const std::string path = write_book({{START_KEY, word(SQ_E2, SQ_E4), 1}, {e4_key, word(SQ_C7, SQ_C5), 1}});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(book.probe(after_e4.pos, path, false), make_ordinary(SQ_C7, SQ_C5));
    EXPECT_EQ(book.probe(start.pos, path, false), make_ordinary(SQ_E2, SQ_E4));
    EXPECT_EQ(book.probe(absent.pos, path, false), MOVE_NONE);
  }
}

TEST_F(BookTest, FileThatCannotBeMeasuredIsReportedAndTheGameGoesOn) {
  const std::string unmeasurable = "/proc/self/status";  // opens, but cannot seek to its end
  if (!std::ifstream(unmeasurable)) GTEST_SKIP() << unmeasurable << " is not available";

  Line line(START);
  Book book;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const Move m = book.probe(line.pos, unmeasurable, true);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(m, MOVE_NONE);
  EXPECT_EQ(err, "Failed to open book file " + unmeasurable + "\n");
  EXPECT_EQ(out, "info string Failed to open book file " + unmeasurable + "\n");
  const std::string good = write_book({{START_KEY, word(SQ_E2, SQ_E4), 1}});
  EXPECT_EQ(book.probe(line.pos, good, true), make_ordinary(SQ_E2, SQ_E4));
}

// ---------------------------------------------------------------- the generator and the engine's book

TEST_F(BookTest, SkippingOutputsShiftsTheChoices) {
  // Each probe of a two-entry key draws twice, so a book that skipped two
  // outputs makes the choices another book makes from its second probe on.
  Line line(START);
  const std::string path = write_book({{START_KEY, word(SQ_E2, SQ_E4), 1}, {START_KEY, word(SQ_D2, SQ_D4), 1}});
  Book probed, skipped, fresh;
  probed.probe(line.pos, path, false);
  skipped.skip_random(2);

  std::vector<Move> a, b, c;
  for (int i = 0; i < 64; ++i) {
    a.push_back(probed.probe(line.pos, path, false));
    b.push_back(skipped.probe(line.pos, path, false));
    c.push_back(fresh.probe(line.pos, path, false));
  }
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(BookTest, BookMoveFollowsTheSettings) {
  Line line(START);
  const Move e4 = make_ordinary(SQ_E2, SQ_E4), d4 = make_ordinary(SQ_D2, SQ_D4);
  BookSettings settings;
  settings.file = write_book({{START_KEY, word(SQ_D2, SQ_D4), 100}, {START_KEY, word(SQ_E2, SQ_E4), 0}});

  settings.own_book = false;
  EXPECT_EQ(book_move(line.pos, settings), MOVE_NONE);

  settings.own_book = true;
  settings.best_move = false;
  EXPECT_EQ(book_move(line.pos, settings), d4);

  // The deleted entry never ties the 100 before it; in a book of deleted
  // moves only the best-move rule gives one, the last.
  settings.best_move = true;
  EXPECT_EQ(book_move(line.pos, settings), d4);
  settings.file = write_book({{START_KEY, word(SQ_D2, SQ_D4), 0}, {START_KEY, word(SQ_E2, SQ_E4), 0}});
  EXPECT_EQ(book_move(line.pos, settings), e4);
  settings.best_move = false;
  EXPECT_EQ(book_move(line.pos, settings), MOVE_NONE);
}

}  // namespace
