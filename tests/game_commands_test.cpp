// The board commands of the command loop, called as functions on a Game.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine_init.h"
#include "uci/game.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test begins with a fresh Game at the
// start position; only the engine tables are shared.
class GameCommands : public ::testing::Test {
 protected:
  // Runs once, before the first fixture and its Game are constructed.
  static void SetUpTestSuite() { init_engine_tables(); }

  // Takes the words that follow "position" on the command line, not the command word itself.
  void position(const std::string& args, bool chess960 = false) {
    std::istringstream words(args);
    command_position(game, words, chess960);
  }
  std::string perft(const std::string& args) {
    std::istringstream words(args);
    std::ostringstream out;
    command_perft(game, words, out);
    return out.str();
  }
  std::string fen() const { return game.position().to_fen(); }

  Game game;
};

TEST_F(GameCommands, BoardPrintOfTheStartPosition) {
  std::ostringstream out;
  command_d(game, out);
  // The border carries its own line breaks at both ends, so the rows of squares are joined to it
  // without any. A dot marks an empty dark square.
  const std::string border = "\n+---+---+---+---+---+---+---+---+\n";
  const std::string expected = border + "|=r=|=n=|=b=|=q=|=k=|=b=|=n=|=r=|" + border + "|=p=|=p=|=p=|=p=|=p=|=p=|=p=|=p=|" +
                               border + "|   | . |   | . |   | . |   | . |" + border + "| . |   | . |   | . |   | . |   |" +
                               border + "|   | . |   | . |   | . |   | . |" + border + "| . |   | . |   | . |   | . |   |" +
                               border + "| P | P | P | P | P | P | P | P |" + border + "| R | N | B | Q | K | B | N | R |" +
                               border + "Fen is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nKey is: " +
                               std::to_string(game.position().key()) + "\n";
  EXPECT_EQ(out.str(), expected);
}

TEST_F(GameCommands, KeysInHexadecimalThenDecimalAgain) {
  position("fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  std::ostringstream out;
  command_key(game, out);
  // Stream flags persist, so a command that left the stream in hexadecimal would make this print
  // "ff".
  out << 255;
  char expected[200];
  std::snprintf(expected, sizeof expected, "key: %llx\nmaterial key: %llx\npawn key: %llx\n255",
                (unsigned long long)game.position().key(), (unsigned long long)game.position().material_key(),
                (unsigned long long)game.position().pawn_key());
  EXPECT_EQ(out.str(), expected);
  EXPECT_NE(game.position().pawn_key(), 0u);
}

// The cases share one Game, so each also shows that a new position replaces the line before it. In
// the third, g1f3 would be legal but is not played, because e1e3 before it has already ended the
// list.
TEST_F(GameCommands, PositionPlaysMovesUpToTheFirstNonMove) {
  struct Case {
    const char* args;
    const char* fen;
    std::size_t played;
  } const cases[] = {
      {"startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", 2},
      {"startpos e2e4", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
      {"startpos moves e2e4 e7e5 e1e3 g1f3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1", 2},
      {"fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2 zz a2a3", "8/8/8/8/8/8/K7/7k b - - 1 1", 1},
      {"fen 8/8/8/8/8/8/8/K6k   w - - 0 1", "8/8/8/8/8/8/8/K6k w - - 0 1", 0},
      {"startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 e1g1",
       "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1", 7},
  };
  for (const Case& c : cases) {
    position(c.args);
    EXPECT_EQ(fen(), c.fen) << c.args;
    // The line holds one state per move played, so its size tells how many were accepted.
    EXPECT_EQ(game.line->states.size(), c.played) << c.args;
    // With no moves played the container is empty and back() must not be called.
    if (c.played) {
      EXPECT_EQ(game.position().state(), &game.line->states.back()) << c.args;
    }
  }
}

TEST_F(GameCommands, Chess960CastlingIsKingTakesRook) {
  position("fen 4k3/8/8/8/8/8/8/RK5R w HA - 0 1 moves b1a1", true);
  EXPECT_EQ(fen(), "4k3/8/8/8/8/8/8/2KR3R b - - 0 1");
  // The king ends on c1 in both cases. Only the target square tells them apart: its own rook's
  // square means castling, an empty one a plain step that leaves the rook on a1.
  position("fen 4k3/8/8/8/8/8/8/RK5R w HA - 0 1 moves b1c1", true);
  EXPECT_EQ(fen(), "4k3/8/8/8/8/8/8/R1K4R b - - 1 1");
}

// A refused FEN or an unknown word after "position" changes nothing.
TEST_F(GameCommands, MalformedPositionKeepsTheGame) {
  position("startpos moves e2e4 e7e5");
  const std::string before = fen();
  // Holding the pointer shows that the very same line object is kept, not an equal one rebuilt. It
  // also keeps that object alive, so a new one cannot turn up at its address.
  const auto line = game.line;
  // "start" and "startpos_" check that the keyword is matched as a whole word, and the lists with
  // moves check that nothing is played on the old position after a refusal.
  for (const char* bad : {"fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e2e4", "fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w",
                          "fen 4k3/8/8/8/8/8/8/4K2P w - - 0 1", "fen", "", "start", "startpos_ moves e2e4"}) {
    position(bad);
    EXPECT_EQ(fen(), before) << bad;
    EXPECT_EQ(game.line, line) << bad;
  }
  // The history behind the position is still the one that was played.
  ASSERT_EQ(game.line->states.size(), 2u);
  EXPECT_EQ(game.position().state(), &game.line->states[1]);
  EXPECT_EQ(game.position().state()->previous, &game.line->states[0]);
}

// Far more moves than any fixed ring holds; the chain must stay intact, and a
// copy taken for a search must survive the commands that follow it.
TEST_F(GameCommands, HistoryIsSoundForLongGamesAndLaterCommands) {
  const std::string start = "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1";
  std::string args = "fen " + start + " moves";
  // Knight and king go out and back, so the starting placement returns every four plies: 75 rounds
  // make 300 states.
  for (int i = 0; i < 75; ++i) args += " g1f3 e8d8 f3g1 d8e8";
  position(args);
  ASSERT_EQ(game.line->states.size(), 300u);

  Position search_copy;
  search_copy.copy_for_thread(game.position(), 0);
  // The commands below replace the game's line while the copy's history is still to be walked.
  // This reference keeps the old states alive until then, as a running search must.
  std::shared_ptr<const GameLine> held = game.line;
  position("startpos moves d2d4");
  command_ucinewgame(game);
  command_flip(game);
  position("fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2");

  Position fresh;
  ASSERT_TRUE(fresh.set_from_fen(start, false));
  int links = 0;
  const PositionState* st = search_copy.state();
  EXPECT_EQ(st->key, fresh.key());
  for (const PositionState* p = st->previous; p; p = p->previous) {
    ++links;
    // Going back, multiples of four land on the starting placement. Two plies off, White is again
    // to move but the knight is on f3 and the king on d8, so the key must differ. The 300th link
    // is the state set up from the FEN, and the chain ends there.
    if (links % 4 == 0) {
      EXPECT_EQ(p->key, fresh.key()) << links;
    } else if (links % 4 == 2) {
      EXPECT_NE(p->key, fresh.key()) << links;
    }
  }
  EXPECT_EQ(links, 300);
}

TEST_F(GameCommands, NewGameAndFlip) {
  position("fen 4k3/8/8/8/8/8/8/RK5R w HA - 0 1", true);
  // Must clear the Chess960 mode as well as the board.
  command_ucinewgame(game);
  EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_FALSE(game.position().is_chess960());

  position("startpos moves e2e4");
  command_flip(game);
  EXPECT_EQ(fen(), "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // Flipping twice must restore the position, including the side to move.
  command_flip(game);
  EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
}

TEST_F(GameCommands, PerftPrintsCountTimeAndSpeed) {
  const std::string out = perft("3");
  // 8902 is the well-known count of three-ply move sequences from the start position.
  ASSERT_EQ(out.rfind("\nNodes 8902\nTime (ms) ", 0), 0u) << out;
  const std::size_t speed = out.find("\nNodes/second ");
  ASSERT_NE(speed, std::string::npos) << out;
  // 14 is the length of the label searched for, with its line break and trailing space.
  EXPECT_GT(std::stoll(out.substr(speed + 14)), 0);
  EXPECT_EQ(out.back(), '\n');

  // A missing or non-numeric depth prints nothing, while a negative one counts the current
  // position as a single node.
  EXPECT_EQ(perft(""), "");
  EXPECT_EQ(perft("x"), "");
  EXPECT_EQ(perft("-5").rfind("\nNodes 1\n", 0), 0u);
  EXPECT_EQ(fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

}  // namespace
