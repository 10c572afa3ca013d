// Reading the words of "go" into limits and search moves.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "engine_init.h"
#include "moves/notation.h"
#include "uci/go_command.h"
#include "uci/game.h"

namespace {

class GoCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_engine_tables(); }

  GoRequest parse(const std::string& words, const char* fen = START_FEN) {
    EXPECT_TRUE(pos.set_from_fen(fen, false)) << fen;
    std::istringstream in(words);
    return parse_go(in, pos);
  }

  Position pos;
};

// The eight numeric fields in one comparable row: time, increment,
// moves_to_go, max_time, max_depth, max_nodes, infinite, ponder.
std::vector<int> fields(const SearchLimits& l) {
  return {l.time, l.increment, l.moves_to_go, l.max_time, l.max_depth, l.max_nodes, l.infinite, l.ponder};
}

TEST_F(GoCommand, ReadsEveryLimitInAnyOrder) {
  const char* const black_to_move = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  struct Case {
    const char* words;
    const char* fen;
    std::vector<int> expected;
  } const cases[] = {
      {"", START_FEN, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"wtime 1000 btime 2000", black_to_move, {2000, 0, 0, 0, 0, 0, 0, 0}},
      {"wtime 1000 btime 2000", START_FEN, {1000, 0, 0, 0, 0, 0, 0, 0}},
      {"binc 30 winc 10 btime 5 wtime 7 movestogo 12", black_to_move, {5, 30, 12, 0, 0, 0, 0, 0}},
      {"binc 30 winc 10 btime 5 wtime 7 movestogo 12", START_FEN, {7, 10, 12, 0, 0, 0, 0, 0}},
      {"ponder wtime 60000 btime 1 infinite", START_FEN, {60000, 0, 0, 0, 0, 0, 1, 1}},
      {"nodes 5000 depth 9 movetime 750", START_FEN, {0, 0, 0, 750, 9, 5000, 0, 0}},
      {"depth 3 depth 7", START_FEN, {0, 0, 0, 0, 7, 0, 0, 0}},  // the last one counts
      // Unknown words are skipped, numbers or not.
      {"fast depth 4 500 please nodes 8", START_FEN, {0, 0, 0, 0, 4, 8, 0, 0}},
      // A number is the word's leading integer, with a sign, saturated.
      {"depth +6 nodes 12abc", START_FEN, {0, 0, 0, 0, 6, 12, 0, 0}},
      {"nodes 99999999999999999999 depth -99999999999999999999", START_FEN, {0, 0, 0, 0, INT_MIN, INT_MAX, 0, 0}},
      {"movetime 2147483648 movestogo -2147483648", START_FEN, {0, 0, INT_MIN, INT_MAX, 0, 0, 0, 0}},
      // A negative clock or increment is no time at all.
      {"wtime -500 winc -20 btime 900", START_FEN, {0, 0, 0, 0, 0, 0, 0, 0}},
      // A missing or malformed number ends the line; what came before stays.
      {"depth 5 nodes x infinite", START_FEN, {0, 0, 0, 0, 5, 0, 0, 0}},
      {"infinite wtime - depth 5", START_FEN, {0, 0, 0, 0, 0, 0, 1, 0}},
      {"infinite depth", START_FEN, {0, 0, 0, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    const GoRequest request = parse(c.words, c.fen);
    EXPECT_EQ(fields(request.limits), c.expected) << '"' << c.words << '"';
    EXPECT_TRUE(request.search_moves.empty()) << '"' << c.words << '"';
  }
}

TEST_F(GoCommand, MateTakesAPositiveNumberAndIsSkippedWithoutOne) {
  struct Case {
    const char* words;
    int mate;
    int depth;
  } const cases[] = {
      {"mate 3", 3, 0},
      {"depth 9 mate 2", 2, 9},
      {"mate 0 depth 5", 0, 5},
      {"mate -4 depth 5", 0, 5},
      {"mate depth 5", 0, 5},  // the word after "mate" is read as a word
      {"mate", 0, 0},
      {"mate 4 mate 0", 4, 0},
  };
  for (const Case& c : cases) {
    const GoRequest request = parse(c.words);
    EXPECT_EQ(request.limits.mate, c.mate) << '"' << c.words << '"';
    EXPECT_EQ(request.limits.max_depth, c.depth) << '"' << c.words << '"';
  }
}

TEST_F(GoCommand, SearchMovesKeepsTheDistinctLegalMovesInOrder) {
  const GoRequest request = parse("depth 8 searchmoves g1f3 e2e4 g1f3 e2e5 E2E4 d2d4");
  EXPECT_EQ(request.limits.max_depth, 8);
  EXPECT_EQ(request.search_moves, (std::vector<Move>{parse_move(pos, "g1f3"), parse_move(pos, "e2e4"),
                                                     parse_move(pos, "d2d4")}));
}

TEST_F(GoCommand, SearchMovesTakesEveryRemainingWord) {
  const GoRequest request = parse("searchmoves e2e4 depth 3 infinite");
  EXPECT_EQ(request.search_moves, std::vector<Move>{parse_move(pos, "e2e4")});
  EXPECT_EQ(fields(request.limits), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0}));
}

// Naming only illegal moves must not leave the search with nothing to search:
// the list stays empty, which means every legal move.
TEST_F(GoCommand, SearchMovesNamingNoLegalMoveMeansEveryMove) {
  for (const char* words : {"searchmoves e2e5 zz 0000 (none)", "searchmoves", "movetime 100 searchmoves e7e5"}) {
    const GoRequest request = parse(words);
    EXPECT_TRUE(request.search_moves.empty()) << words;
  }
}

TEST_F(GoCommand, SearchMovesAreReadAgainstThePosition) {
  const GoRequest castle = parse("searchmoves e1g1 e1h1 a1a2",
                                 "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  EXPECT_EQ(castle.search_moves, (std::vector<Move>{make_castling(SQ_E1, SQ_H1), make_ordinary(SQ_A1, SQ_A2)}));
  const GoRequest black = parse("searchmoves e2e4 e7e5", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  EXPECT_EQ(black.search_moves, std::vector<Move>{make_ordinary(SQ_E7, SQ_E5)});
}

}  // namespace
