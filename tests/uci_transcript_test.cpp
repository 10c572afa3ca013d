// End-to-end transcripts: the built engine, fed whole UCI sessions through
// its standard input, must print exactly the expected text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "engine_session.h"

namespace {

// Runs a session and checks the common frame: banner first, nothing on
// standard error, normal exit. Returns what follows the banner.
std::string session(std::string_view input) {
  const EngineRun run = run_engine(input);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  // rfind with position 0 can match only at the very start, so this is a prefix test and not a
  // search through the whole output.
  if (run.out.rfind(BANNER, 0) != 0) {
    // A function that returns a value can't use the ASSERT macros, so the failure is recorded here
    // and the function returns by hand. The cut at 200 characters keeps a huge output out of the
    // message.
    ADD_FAILURE() << "no banner in: " << run.out.substr(0, 200);
    return run.out;
  }
  return run.out.substr(std::string_view(BANNER).size());
}

// Builds the reply that the whole "uci" output is compared with, character by character. Two
// defaults depend on the machine and are computed here; the rest is literal text, so a changed
// default, range or order of options must be changed here as well.
std::string expected_uci_reply() {
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when it can't tell, and the clamp turns that into 1. The L suffixes matter
  // because std::clamp needs all three arguments to have one type.
  const long threads = std::clamp(cpus, 1L, 32L);
  // With 4 processors the reply shows 4 threads and a split depth of 4; with 8 it shows 8 and 7;
  // with 64 the threads stop at 32 and the depth is 7.
  const long min_split = threads > 7 ? 7 : 4;
  return "id name Brunvolt 2.2.2 QZ 64bit SSE4.2\n"
         "id author Ardenquill\n"
         "\n"
         "option name Use Search Log type check default false\n"
         "option name Search Log Filename type string default SearchLog.txt\n"
         "option name Book File type string default book.bin\n"
         "option name Best Book Move type check default false\n"
         "option name Mobility (Middle Game) type spin default 100 min 0 max 200\n"
         "option name Mobility (Endgame) type spin default 100 min 0 max 200\n"
         "option name Passed Pawns (Middle Game) type spin default 100 min 0 max 200\n"
         "option name Passed Pawns (Endgame) type spin default 100 min 0 max 200\n"
         "option name Space type spin default 100 min 0 max 200\n"
         "option name Aggressiveness type spin default 100 min 0 max 200\n"
         "option name Cowardice type spin default 100 min 0 max 200\n"
         "option name Min Split Depth type spin default " + std::to_string(min_split) + " min 4 max 7\n"
         "option name Max Threads per Split Point type spin default 5 min 4 max 8\n"
         "option name Threads type spin default " + std::to_string(threads) + " min 1 max 32\n"
         "option name Use Sleeping Threads type check default false\n"
         "option name Hash type spin default 32 min 4 max 8192\n"
         "option name Clear Hash type button\n"
         "option name Ponder type check default true\n"
         "option name OwnBook type check default true\n"
         "option name MultiPV type spin default 1 min 1 max 500\n"
         "option name Skill Level type spin default 20 min 0 max 20\n"
         "option name Emergency Move Horizon type spin default 40 min 0 max 50\n"
         "option name Emergency Base Time type spin default 200 min 0 max 30000\n"
         "option name Emergency Move Time type spin default 70 min 0 max 5000\n"
         "option name Minimum Thinking Time type spin default 20 min 0 max 5000\n"
         "option name UCI_Chess960 type check default false\n"
         "option name UCI_AnalyseMode type check default false\n"
#if BRUNVOLT_SYZYGY
         "option name SyzygyPath type string default <empty>\n"
         "option name SyzygyProbeDepth type spin default 1 min 1 max 100\n"
         "option name Syzygy50MoveRule type check default true\n"
         "option name SyzygyProbeLimit type spin default 7 min 0 max 7\n"
#endif
         "option name Use Neural Evaluation type check default false\n"
         "option name Neural Evaluation File type string default <empty>\n"
         "option name Parallel Search type combo default SplitPoints var SplitPoints var SharedTable\n"
         "option name Move Overhead type spin default 10 min 0 max 5000\n"
         "option name UCI_ShowWDL type check default false\n"
         "uciok\n";
}

TEST(UciTranscript, BannerIsTheOnlyOutputBeforeQuit) {
  // The "isready" is bait: if the engine went on reading after "quit", a "readyok" would follow
  // the banner.
  const EngineRun run = run_engine("quit\nisready\n");
  EXPECT_EQ(run.out, BANNER);  // nothing after "quit" is read
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(UciTranscript, UciListsIdentificationAndEveryOptionInCreationOrder) {
  EXPECT_EQ(session("uci\nquit\n"), expected_uci_reply());
}

TEST(UciTranscript, CommandsAnswerInOrder) {
  struct Case {
    std::string input, output;
  };
  // Most of these inputs have no "quit" and rely on the end of input to stop the engine. The echo
  // of an unknown command keeps its inner spacing, as the double space before "baz" shows, and
  // "isreadyx" pins that a command must match as a whole word, not as a prefix.
  const std::vector<Case> cases = {
      {"isready\n", "readyok\n"},
      {"isready\nisready\nquit\n", "readyok\nreadyok\n"},
      {"foo bar  baz\n", "Unknown command: foo bar  baz\n"},
      {"ISREADY\n", "Unknown command: ISREADY\n"},  // command words are case-sensitive
      {"isreadyx\nuciok\n", "Unknown command: isreadyx\nUnknown command: uciok\n"},
      {"  isready  extra words\n", "readyok\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(session(c.input), c.output) << c.input;
}

TEST(UciTranscript, SetoptionReportsOnlyUnknownNames) {
  struct Case {
    std::string input, output;
  };
  // An empty output shows only that the name was found, in upper or lower case; which value the
  // option then holds is not checked here. In the refused names, runs of spaces shrink to one, and
  // neither a longer name ("Hash Table") nor a shorter one ("Has") matches "Hash". The word
  // "value" ends the name, so "setoption name value 5" reports an empty one.
  const std::vector<Case> cases = {
      {"setoption name Hash value 64\n", ""},
      {"setoption name hash value 64\n", ""},
      {"setoption name HASH value 2\n", ""},        // out of range: ignored silently
      {"setoption name Hash value 64MB\n", ""},
      {"setoption name Clear Hash\n", ""},          // a button press
      {"setoption name clear hash value\n", ""},
      {"setoption name Book File value my book.bin\n", ""},
      {"setoption name Ponder value yes\n", ""},
      {"setoption name Nonsense value 3\n", "No such option: Nonsense\n"},
      {"setoption name No  Such   Thing value 1 2\n", "No such option: No Such Thing\n"},
      {"setoption name Hash Table value 64\n", "No such option: Hash Table\n"},
      {"setoption name Has value 64\n", "No such option: Has\n"},
      {"setoption\n", "No such option: \n"},
      {"setoption name\n", "No such option: \n"},
      {"setoption name value 5\n", "No such option: \n"},
      {"setoption Hash value 64\n", "No such option: \n"},  // the first word stands for "name"
  };
  // The added "isready" proves that the engine still answers after the command, and its "readyok"
  // marks where the command's own output must have ended.
  for (const Case& c : cases) EXPECT_EQ(session(c.input + "isready\n"), c.output + "readyok\n") << c.input;
}

TEST(UciTranscript, EndOfInputActsAsQuit) {
  EXPECT_EQ(session(""), "");
  EXPECT_EQ(session("isready"), "readyok\n");  // last line without a newline still counts
  EXPECT_EQ(session("isready\n"), "readyok\n");
}

TEST(UciTranscript, SurvivesBadInput) {
  struct Case {
    std::string name, input, output;
  };
  // The length is given because a string built from the bare literal would stop at the first NUL.
  // Each of the two lines is 9 bytes with its newline and its NUL, 18 together.
  const std::string nul_line("is\0ready\n\0isready\n", 18);
  // Control bytes act as blanks. The NUL in "is\0ready" splits it into two words, while the one
  // before "isready" is only a leading blank and the command still works. In the last case two
  // control bytes become two spaces, which with the one after the colon make three. The carriage
  // return that ends a line leaves no blank in the echo.
  const std::vector<Case> cases = {
      {"empty lines", "\n\n\n", ""},
      {"blank lines", "   \n\t\n", ""},
      {"CRLF line ends", "isready\r\n\r\nfoo\r\n", "readyok\nUnknown command: foo\n"},
      {"carriage returns inside", "setoption name Hash\rvalue 64\r\r\n", ""},
      {"NUL bytes", nul_line, "Unknown command: is ready\nreadyok\n"},
      {"other control bytes", "\x01\x1b[2Jisready\x7f\n", "Unknown command:   [2Jisready \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(session(c.input + "isready\n"), c.output + "readyok\n") << c.name;
}

// A FEN the set-up refuses is reported with the first rule it breaks, and
// the previous position (with its moves) stays for the next command.
TEST(UciTranscript, RefusedPositionIsReportedAndTheOldOneKept) {
  // The board-text cases hold a digit 9, a rank of nine pawns and a board of nine ranks. Ten
  // queens would take nine promotions, one more than eight pawns allow; eight knights, eight pawns
  // and a king are 17 men. In the last case the queen on a1 checks the king on h8 with White to
  // move; the same board with Black to move is accepted at the end of the test.
  struct Case {
    const char* fen;
    const char* reason;
  } const cases[] = {
      {"8/8/9/8/8/8/8/K6k w - - 0 1", "unreadable board text"},
      {"k7/ppppppppp/8/8/8/8/8/7K w - - 0 1", "unreadable board text"},
      {"8/8/8/8/8/8/8/8/k6K w - - 0 1", "unreadable board text"},
      {"8/8/8/8/8/8/8/K7 w - - 0 1", "missing or extra king"},
      {"k6k/8/8/8/8/8/8/K7 w - - 0 1", "missing or extra king"},
      {"", "missing or extra king"},
      {"P7/8/8/8/8/8/8/7K w - - 0 1", "missing or extra king"},  // the king rule comes first
      {"k7/8/8/8/8/8/8/P6K w - - 0 1", "pawn on the first or last rank"},
      {"k6p/8/8/8/8/8/8/7K b - - 0 1", "pawn on the first or last rank"},
      {"k7/8/8/8/8/8/QQQQQQQQ/QQ5K w - - 0 1", "too many pieces"},
      {"k7/8/8/8/8/NNNNNNNN/PPPPPPPP/7K w - - 0 1", "too many pieces"},
      {"k7/8/8/8/8/8/QQQQQQQQ/QQ5K b - - 0 1", "too many pieces"},  // also in check: the count comes first
      {"7k/8/6K1/8/8/8/8/Q7 w - - 0 1", "side not to move in check"},
  };
  const std::string old_position = "position startpos moves e2e4\n";
  // The answer to "key" after e2e4 serves as the fingerprint of the old position. It comes from a
  // run of its own, so no key has to be written into the test.
  const std::string kept = session(old_position + "key\nquit\n");
  // The refused command carries "moves e7e5", which would be legal in the old position. An engine
  // that dropped the FEN but still played the move would therefore print a different key.
  for (const Case& c : cases)
    EXPECT_EQ(session(old_position + "position fen " + c.fen + " moves e7e5\nkey\nquit\n"),
              std::string("info string Invalid position: ") + c.reason + "\n" + kept)
        << c.fen;
  // An accepted FEN prints nothing.
  EXPECT_EQ(session("position fen 7k/8/6K1/8/8/8/8/Q7 b - - 0 1\nquit\n"), "");
}

TEST(UciTranscript, SurvivesBinaryGarbage) {
  std::string garbage;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same bytes in each
  // run, so a failure can be repeated.
  unsigned x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    // The byte comes from bits 16 to 23, since the lowest bits of such a generator repeat after
    // short cycles.
    garbage += char(x >> 16);
  }
  // The newline in front closes the last garbage line; without it "isready" would be glued to
  // whatever bytes came before.
  const std::string out = session(garbage + "\nisready\n");
  // "readyok\n" has 8 characters. On a shorter output the subtraction below would wrap around and
  // substr would throw, so the test must stop here.
  ASSERT_GE(out.size(), 8u);
  EXPECT_EQ(out.substr(out.size() - 8), "readyok\n");
}

TEST(UciTranscript, HandlesMegabyteLines) {
  // 1 << 20 is 1,048,576 characters. The echo must return the word in full, so a fixed-size line
  // buffer on the way in or out would show up.
  const std::string word(1 << 20, 'x');
  EXPECT_EQ(session(word + "\nisready\n"), "Unknown command: " + word + "\nreadyok\n");

  // A number far beyond any integer type must be ignored like other bad values, without a message
  // or a crash.
  const std::string digits(1 << 20, '9');
  EXPECT_EQ(session("setoption name Hash value " + digits + "\nisready\n"), "readyok\n");
  EXPECT_EQ(session("setoption name " + word + " value 1\nisready\n"), "No such option: " + word + "\nreadyok\n");
}

TEST(UciCommandLine, BenchPerftCountsEveryBuiltInPosition) {
  // The arguments follow the order in the usage text: hash size, threads, limit, positions, and
  // what the limit means. Here that is perft to depth 1 on the built-in positions.
  const EngineRun run = run_engine("", {"bench", "16", "1", "1", "default", "perft"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, BANNER);  // the loop does not run
  // The start position has 20 legal moves, hence 20 leaf nodes at depth 1.
  ASSERT_EQ(run.err.rfind("\nPosition: 1/16\n\nPerft 1 leaf nodes: 20\n", 0), 0u) << run.err;
  std::uint64_t sum = 0;
  // Adds up the counts printed for the single positions. The label "leaf nodes: " is 12 characters
  // long, so the number starts at + 12, and stoull stops at the first character that is not a
  // digit.
  for (std::size_t at = run.err.find("leaf nodes: "); at != std::string::npos;
       at = run.err.find("leaf nodes: ", at + 1))
    sum += std::stoull(run.err.substr(at + 12));
  EXPECT_NE(run.err.find("\nPosition: 16/16\n"), std::string::npos);
  EXPECT_NE(run.err.find("\n===========================\nTotal time (ms) : "), std::string::npos);
  // The reported total must equal the sum of the counts. The text after the number belongs to the
  // pattern so that a longer number with the same first digits can't pass.
  EXPECT_NE(run.err.find("\nNodes searched  : " + std::to_string(sum) + "\nNodes/second    : "), std::string::npos)
      << run.err;
}

TEST(UciCommandLine, BenchReadsFenFilesAndRefusesMissingOnes) {
  const EngineRun missing = run_engine("", {"bench", "16", "1", "2", "/nonexistent/positions.fen", "perft"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "Unable to open file /nonexistent/positions.fen\n");

  // The process id in the name keeps test processes that run at the same time from sharing a file.
  const std::string file = testing::TempDir() + "bench_positions_" + std::to_string(getpid()) + ".fen";
  {
    // The inner block closes the stream, which writes the text out before the engine opens the
    // file.
    std::ofstream out(file);
    out << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n\n\nnot a position\n"
           "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1\n";
  }
  const EngineRun run = run_engine("", {"bench", "16", "1", "2", file, "perft"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err.rfind("\nPosition: 1/3\n\nPerft 2 leaf nodes: 400\n\nPosition: 2/3\n"
                          "Invalid FEN at line 4: not a position\n\nPosition: 3/3\n\nPerft 2 leaf nodes: 191\n",
                          0),
            0u)
      << run.err;
  // 400 + 191 = 591: the invalid line takes a position number but adds no nodes.
  EXPECT_NE(run.err.find("Nodes searched  : 591\n"), std::string::npos);

  // A depth-limited search of the same file: one bestmove per valid position.
  const EngineRun search = run_engine("", {"bench", "8", "1", "4", file, "depth"});
  EXPECT_EQ(search.exit_status, 0);
  std::size_t bestmoves = 0;
  for (std::size_t at = search.out.find("bestmove "); at != std::string::npos; at = search.out.find("bestmove ", at + 1))
    ++bestmoves;
  EXPECT_EQ(bestmoves, 2u);
  std::remove(file.c_str());
}

TEST(UciCommandLine, OtherArgumentsPrintTheUsageText) {
  const std::string usage =
      "\nUsage: brunvolt bench [hash size = 128] [threads = 1] [limit = 12] "
      "[fen positions file = default] [limited by depth, time, nodes or perft = depth] "
      "[evaluation: classical, neural or a network file = classical]\n"
      "Usage: brunvolt datagen <games> <nodes per move> <seed> <openings file> <output file> "
      "[evaluation: classical, neural or a network file = classical] [tables=<folder>] "
      "[chess960=<file> chess960_share=<games per mille, 1-1000>]\n";
  // The three cases are an unknown word, "bench" in second place, and an empty argument, which is
  // not the same as having no arguments.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"help"}, {"uci", "bench"}, {""}}) {
    const EngineRun run = run_engine("isready\n", args);
    EXPECT_EQ(run.out, BANNER) << args[0];  // the loop does not run
    EXPECT_EQ(run.err, usage) << args[0];
    EXPECT_EQ(run.exit_status, 0) << args[0];
    EXPECT_FALSE(run.timed_out);
  }
}

}  // namespace

namespace {

// With no time left the harness must kill the engine and report it, rather than wait.
TEST(EngineHarness, ExpiredTimeLimitKillsTheRun) {
  const EngineRun run = run_engine("isready\n", {}, 0);
  EXPECT_TRUE(run.timed_out);
}

}  // namespace

// A book that knows the start position answers "go" with its move and no
// search; with "OwnBook" off the same "go" searches.
TEST(UciBook, OwnBookAnswersWithTheBookMoveWithoutASearch) {
  const std::string path = testing::TempDir() + "brunvolt_uci_book_" + std::to_string(getpid()) + ".bin";
  {
    // Start-position key, e2e4 (to e4 = 28, from e2 = 12 << 6), weight 1.
    const unsigned char entry[16] = {0x46, 0x3B, 0x96, 0x18, 0x16, 0x91, 0xFC, 0x9C,
                                     0x03, 0x1C, 0x00, 0x01, 0, 0, 0, 0};
    // The stream is binary so that no byte is translated, and the block closes the file before the
    // engine reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(entry), sizeof entry);
  }
  const std::string setup = "setoption name Book File value " + path + "\nposition startpos\n";
  const EngineRun book = run_engine(setup + "setoption name OwnBook value true\ngo depth 6\n");
  // Comparing the whole output also rules out any "info" line, which is how the test knows that no
  // search ran. The book has only the one move, so there is none to ponder on.
  EXPECT_EQ(book.out, std::string(BANNER) + "bestmove e2e4 ponder (none)\n");

  // This run sends no "position" command and reads the answers while the engine is still running.
  EngineSession engine;
  engine.send("setoption name Book File value " + path);
  engine.send("setoption name OwnBook value false");
  engine.send("go depth 2");
  const auto searched = engine.read_until("bestmove");
  // The checks below read through the optional, which is undefined when it is empty, so a missing
  // "bestmove" has to end the test.
  ASSERT_TRUE(searched.has_value());
  // The space after the 1 keeps a depth such as 10 from matching. The book's answer above has no
  // such line, so finding one shows that the engine searched.
  EXPECT_EQ(searched->at(1).rfind("info depth 1 ", 0), 0u) << searched->at(1);
  std::remove(path.c_str());
}
