// End-to-end transcripts of the board commands: "position", "ucinewgame",
// "d", "flip", "key" and "perft", run against the built engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"

namespace {

// Carries a newline on both sides, so the row texts between two borders need none.
constexpr char BORDER[] = "\n+---+---+---+---+---+---+---+---+\n";

// Output after the banner of a session that must end normally and print
// nothing on standard error.
std::string session(const std::string& input) {
  // These checks use EXPECT because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns a string.
  const EngineRun run = run_engine(input);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(run.out.rfind(BANNER, 0), 0u);
  return run.out.substr(std::string_view(BANNER).size());
}

// The "Fen is: " line of a "d" printout.
std::string fen_after(const std::string& commands) {
  const std::string out = session(commands + "d\n");
  // Takes the last printout, so an earlier "d" among the commands does not matter.
  const std::size_t at = out.rfind("Fen is: ");
  // The placeholder makes the caller's comparison fail with readable text; without it, substr
  // would throw on a position past the end.
  if (at == std::string::npos) return "(no d output)";
  // The 8 is the length of "Fen is: "; the rest of that line is returned without its newline.
  return out.substr(at + 8, out.find('\n', at) - at - 8);
}

std::string board_rows(const std::vector<std::string>& rows) {
  std::string text;
  // Each row brings the border above it and the last border closes the board, so eight rows give
  // nine borders.
  for (const std::string& row : rows) text += BORDER + row;
  return text + BORDER;
}

}  // namespace

TEST(BoardTranscript, DPrintsTheStartPositionAndItsKey) {
  const std::string out = session("d\nkey\n");
  const std::string board = board_rows({
      "|=r=|=n=|=b=|=q=|=k=|=b=|=n=|=r=|",
      "|=p=|=p=|=p=|=p=|=p=|=p=|=p=|=p=|",
      "|   | . |   | . |   | . |   | . |",
      "| . |   | . |   | . |   | . |   |",
      "|   | . |   | . |   | . |   | . |",
      "| . |   | . |   | . |   | . |   |",
      "| P | P | P | P | P | P | P | P |",
      "| R | N | B | Q | K | B | N | R |",
  });
  const std::string head = board + "Fen is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nKey is: ";
  // The exact text must match before the remainder is parsed, because the stream reads below
  // depend on where the key begins.
  ASSERT_EQ(out.substr(0, head.size()), head);

  // The decimal key of "d" and the hexadecimal key of "key" are the same number.
  std::istringstream rest(out.substr(head.size()));
  std::uint64_t decimal = 0, hex = 0, material = 0, pawn = 0;
  std::string word;
  rest >> decimal >> word;
  ASSERT_EQ(word, "key:");
  // Each pair of word reads skips a two-word label, "material key:" and then "pawn key:". The hex
  // setting stays on the stream, so all three keys are read as hexadecimal.
  rest >> std::hex >> hex >> word >> word >> material >> word >> word >> pawn;
  EXPECT_EQ(decimal, hex);
  EXPECT_NE(material, 0u);
  EXPECT_NE(pawn, 0u);
}

TEST(BoardTranscript, KeyPrintsThreeHexKeysThenDecimalAgain) {
  const std::string out = session("key\nd\n");
  std::istringstream in(out);
  std::string line;
  for (const char* label : {"key: ", "material key: ", "pawn key: "}) {
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(line.rfind(label, 0), 0u) << line;
    const std::string digits = line.substr(std::string(label).size());
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
  }
  const std::size_t at = out.find("Key is: ");
  ASSERT_NE(at, std::string::npos);
  const std::string key = out.substr(at + 8, out.find('\n', at) - at - 8);
  // Output formatting such as hex persists on a stream, so "key" must not leave it switched on for
  // the decimal key that "d" prints next.
  EXPECT_EQ(key.find_first_not_of("0123456789"), std::string::npos) << key;  // decimal again
}

TEST(BoardTranscript, PositionCommands) {
  struct Case {
    std::string commands, fen;
  };
  // Move reading stops at the first word that is no move: after "a1a2 zz a2a3" the king stands on
  // a2. Without the word "moves", a trailing e2e4 is ignored. Four king moves cost both sides
  // their castling rights and bring the fifty-move counter to 4, while the move number stays at 1.
  // One flip swaps colours, ranks and side to move, so White's pawn on e4 becomes Black's on e5; a
  // second flip restores the position.
  const std::vector<Case> cases = {
      {"position startpos moves e2e4 e7e5\n", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"},
      {"position startpos e2e4\n", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2 zz a2a3\n", "8/8/8/8/8/8/K7/7k b - - 1 1"},
      {"position fen 8/8/8/8/8/8/8/K6k w - - 0 1 moves a1a2\nucinewgame\n",
       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"position startpos moves e2e4 e7e5 e1e2 e8e7 e2e1 e7e8\n",
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 4 1"},
      {"position startpos moves e2e4\nflip\n", "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"position startpos moves e2e4\nflip\nflip\n", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"},
      {"position banana\n", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"position\n", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(fen_after(c.commands), c.fen) << c.commands;
}

TEST(BoardTranscript, Chess960CastlingFollowsTheOption) {
  // H and F name the files of the castling rooks, which stand on f1, h1, f8 and h8 beside kings on
  // g1 and g8.
  const std::string fen = "position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9";
  EXPECT_EQ(fen_after("setoption name UCI_Chess960 value true\n" + fen + "\n"),
            "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
  // Without the option the same letters are still understood, but the rights are written back as
  // KQkq. This call is a session of its own, so the setting above does not carry over.
  EXPECT_EQ(fen_after(fen + "\n"), "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9");
}

TEST(BoardTranscript, MalformedFenLeavesThePositionAsItWas) {
  // The position after e2e4 e7e5 rather than the start position, so a bad FEN that reset the board
  // would be noticed too.
  const std::string before = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1";
  const std::vector<std::string> bad = {
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",   // a rank of nine squares
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",  // nine ranks
      "8/8/8/8/8/8/8/8 w - - 0 1",                                   // no kings
      "k7/8/8/8/8/8/8/KK6 w - - 0 1",                                // two white kings
      "k7/8/8/8/8/8/8/K6P w - - 0 1",                                // pawn on the first rank
      "k6P/8/8/8/8/8/8/K7 w - - 0 1",                                // pawn on the last rank
      "k7/8/8/8/8/8/8/R6K w - - 0 1",                                // the side not to move is in check
      "kQQQQQQQ/QQQQQQQQ/QQ6/8/8/8/8/K7 w - - 0 1",                  // seventeen white pieces
      "",
      "garbage",
  };
  for (const std::string& fen : bad) {
    const std::string out = session("position startpos moves e2e4 e7e5\nposition fen " + fen + "\nd\nisready\n");
    EXPECT_NE(out.find("Fen is: " + before + "\n"), std::string::npos) << fen;
    // The closing "isready" shows that the engine still answers after the bad FEN; "readyok\n" is
    // 8 characters long.
    EXPECT_EQ(out.substr(out.size() - 8), "readyok\n") << fen;
  }
}

TEST(BoardTranscript, PerftPrintsNodesTimeAndSpeed) {
  // Only the first and last of the four perft commands have a readable depth. They give 8902 leaf
  // nodes from the start position at depth 3 and 191 from the given FEN at depth 2.
  const std::string out = session("perft 3\nperft\nperft x\nposition fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1\nperft 2\nisready\n");
  std::istringstream in(out);
  std::string line;
  for (const char* nodes : {"Nodes 8902", "Nodes 191"}) {
    // A report is four lines: an empty one, the nodes, the time and the speed. Any output from the
    // two commands in between would shift the second pass and fail it.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, nodes);
    for (const char* label : {"Time (ms) ", "Nodes/second "}) {
      ASSERT_TRUE(std::getline(in, line));
      ASSERT_EQ(line.rfind(label, 0), 0u) << line;
      const std::string number = line.substr(std::string(label).size());
      // Checked separately because the digit search below also finds nothing wrong with an empty
      // string.
      EXPECT_FALSE(number.empty());
      EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << line;
    }
  }
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "readyok");  // "perft" without a readable depth prints nothing
}
