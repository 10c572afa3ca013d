// tests/data/chess960.epd (made by tools/network/chess960_positions.py): the 960
// start positions in the usual numbering, each one the engine sets up in
// Chess960 mode with all four castling rights.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/position.h"
#include "engine_init.h"

namespace {

// A file that fails to open yields an empty vector, not an error, so both tests assert 960 lines
// before relying on the contents.
std::vector<std::string> chess960_lines() {
  std::ifstream in(std::string(BRUNVOLT_TEST_DATA) + "/chess960.epd");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// White's back rank, as the FEN writes it ("RNBQKBNR").
std::string back_rank(const std::string& fen) { return fen.substr(fen.rfind('/', fen.find(' ')) + 1, 8); }

TEST(Chess960Positions, NumberingMatchesKnownPositions) {
  const std::vector<std::string> lines = chess960_lines();
  ASSERT_EQ(lines.size(), 960u);
  struct Case {
    int number;
    const char* rank;
  } const cases[] = {{0, "BBQNNRKR"}, {1, "BQNBNRKR"}, {518, "RNBQKBNR"}, {959, "RKRNNQBB"}};
  for (const Case& c : cases) EXPECT_EQ(back_rank(lines[c.number]), c.rank) << c.number;
  // Castling rights name the rooks' files, H and A, instead of KQkq.
  EXPECT_EQ(lines[518], "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
}

TEST(Chess960Positions, AllDistinctLegalAndLoaded) {
  init_engine_tables();
  const std::vector<std::string> lines = chess960_lines();
  ASSERT_EQ(lines.size(), 960u);
  std::set<std::string> ranks;
  for (const std::string& fen : lines) {
    const std::string rank = back_rank(fen);
    ranks.insert(rank);
    // Searching from both ends finds the outermost pair; a missing rook or king gives npos and
    // fails the order check below.
    const std::size_t b1 = rank.find('B'), b2 = rank.rfind('B');
    const std::size_t r1 = rank.find('R'), r2 = rank.rfind('R'), k = rank.find('K');
    EXPECT_NE(b1, b2) << fen;
    // Along one rank square colours alternate, so files of different parity mean opposite colours:
    // BBQNNRKR has bishops on 0 and 1.
    EXPECT_NE(b1 % 2, b2 % 2) << "bishops on one colour: " << fen;
    EXPECT_TRUE(r1 < k && k < r2) << "king not between the rooks: " << fen;
    // Multisets compare piece counts regardless of order.
    EXPECT_EQ(std::multiset<char>(rank.begin(), rank.end()), std::multiset<char>({'R', 'N', 'B', 'Q', 'K', 'B', 'N', 'R'}))
        << fen;

    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, true)) << fen;
    // 15 is four set bits, one for each right.
    EXPECT_EQ(pos.castling_rights(), 15) << "all four rights: " << fen;
    EXPECT_EQ(pos.to_fen(), fen);
  }
  // Legal set-ups number 4 * 4 * 6 * 10 = 960 (bishops, queen, knights), so 960 distinct ones
  // leave none out.
  EXPECT_EQ(ranks.size(), 960u);
}

}  // namespace
