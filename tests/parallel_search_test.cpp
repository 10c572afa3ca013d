// Parallel searches through the built engine, in both parallel modes: many
// short searches at 2, 4 and 8 threads stopped at arbitrary moments, "go"
// after "go", "ponderhit", "Threads" and "Parallel Search" changed between
// searches and "quit" during a search. Every search must answer exactly one
// legal "bestmove" and nothing may hang. Under the thread sanitizer preset
// this is the stress test of the parallel searches.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_init.h"
#include "engine_process.h"
#include "engine_session.h"
#include "moves/notation.h"

namespace {

// Tests refer to these by index: 1 and 3 directly, and the random test through `% 5`, which has to
// change with the number of positions.
const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
};

// The engine is driven through its session, so this process sets up its own tables before it
// parses a move. That happens on every check, so init_engine_tables has to bear repeated calls.
bool legal_in(const std::string& fen, const std::string& move) {
  init_engine_tables();
  Position pos;
  return pos.set_from_fen(fen, false) && parse_move(pos, move) != MOVE_NONE;
}

// Takes the second word, so a "ponder" move after it is ignored; a line of one word gives an empty
// string.
std::string bestmove_of(const std::string& line) {
  std::istringstream in(line);
  std::string word, move;
  in >> word >> move;
  return move;
}

int count_bestmoves(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind("bestmove", 0) == 0;
  return n;
}

const char* const MODES[] = {"SplitPoints", "SharedTable"};

TEST(ParallelSearch, ShortSearchesStoppedAtRandomMomentsEachAnswerOnce) {
  for (const char* mode : MODES) {
    // The fixed seed is set anew for each mode, so both modes get the same positions, limits and
    // pauses. Where the stop falls within a search still depends on the machine.
    std::mt19937 random(20261222);
    EngineSession engine;
    engine.send(std::string("setoption name Parallel Search value ") + mode);
    // Only "go infinite" needs the stop to end. The others may finish within the pause of 0 to 59
    // ms, so "stop" arrives both during a search and after its answer.
    const char* const gos[] = {"go infinite", "go depth 9", "go movetime 40", "go nodes 30000",
                               "go wtime 300 btime 300 winc 5 binc 5"};
    int searches = 0;
    for (int threads : {2, 4, 8}) {
      engine.send("setoption name Threads value " + std::to_string(threads));
      engine.send(std::string("setoption name Use Sleeping Threads value ") + (threads == 4 ? "true" : "false"));
      // The default depends on the processor count, so a fixed value lets nodes split from the
      // same depth on every machine.
      engine.send("setoption name Min Split Depth value 4");
      for (int i = 0; i < 12; ++i) {
        const char* fen = FENS[random() % 5];
        engine.send(std::string("position fen ") + fen);
        engine.send(gos[random() % 5]);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        engine.send("stop");
        const auto lines = engine.read_until("bestmove");
        ASSERT_TRUE(lines.has_value()) << mode << ": no answer, threads " << threads << " search " << i;
        const std::string move = bestmove_of(lines->back());
        EXPECT_TRUE(legal_in(fen, move)) << mode << ": " << fen << " " << lines->back();
        ++searches;
      }
    }
    EXPECT_EQ(searches, 36);
    // "stop" after the answer and between searches changes nothing.
    engine.send("stop");
    engine.send("isready");
    const auto ready = engine.read_until("readyok");
    ASSERT_TRUE(ready.has_value());
    // Each search above read just one answer. A second answer to one of them would have been taken
    // for the next search's, leaving one "bestmove" over to be counted here.
    EXPECT_EQ(count_bestmoves(*ready), 0);
    EXPECT_EQ(engine.close_and_wait(), 0);
  }
}

// The commands are sent without waiting for answers, so a new "go" or a changed option can arrive
// while a search is running. Seven "go" commands must give seven answers.
TEST(ParallelSearch, GoAfterGoAndThreadChangesBetweenSearches) {
  EngineSession engine;
  engine.send("setoption name Threads value 8");
  engine.send(std::string("position fen ") + FENS[1]);
  engine.send("go infinite");
  engine.send("go depth 6");  // ends the infinite search first
  engine.send("setoption name Threads value 3");
  engine.send("setoption name Parallel Search value SharedTable");
  engine.send("go infinite");
  engine.send("go depth 7");
  engine.send("setoption name Threads value 1");
  engine.send("go depth 5");
  engine.send("setoption name Threads value 6");
  engine.send("go ponder depth 8");
  // Under UCI a ponder search holds back its answer until "ponderhit" or "stop", so without this
  // line the seventh answer could not be reached.
  engine.send("ponderhit");
  engine.send("setoption name Parallel Search value SplitPoints");
  engine.send("go depth 6");
  engine.send("isready");
  const auto lines = engine.read_until("readyok");
  ASSERT_TRUE(lines.has_value());
  std::vector<std::string> answers;
  for (const std::string& l : *lines)
    if (l.rfind("bestmove", 0) == 0) answers.push_back(l);
  // isready is read at once, so later answers may still be on their way.
  for (std::size_t want = 7; answers.size() < want;) {
    // Each read ends at the next "bestmove", so it adds one answer; a lost answer fails here.
    const auto more = engine.read_until("bestmove");
    ASSERT_TRUE(more.has_value());
    answers.push_back(more->back());
  }
  // The loop stops at seven, so this catches surplus answers that came before "readyok".
  ASSERT_EQ(answers.size(), 7u);
  // The position is sent once and holds for all seven searches, so one FEN serves for every check.
  for (const std::string& a : answers) EXPECT_TRUE(legal_in(FENS[1], bestmove_of(a))) << a;
  EXPECT_EQ(engine.close_and_wait(), 0);
}

TEST(ParallelSearch, QuitDuringAParallelSearchJoinsEveryThread) {
  // The first letter picks the option: "false" and "true" are values of Use Sleeping Threads with
  // the parallel mode left at its default, while "SharedTable" sets the mode itself.
  for (const char* mode : {"false", "true", "SharedTable"}) {
    const std::string set_mode = mode[0] == 'S' ? std::string("Parallel Search value ") + mode
                                                : std::string("Use Sleeping Threads value ") + mode;
    const std::string input = "setoption name Threads value 8\nsetoption name " + set_mode + "\nposition fen " +
                              FENS[3] + "\ngo infinite\nisready\n";
    EngineSession engine;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) engine.send(line);
    // "readyok" shows that the engine has read the lines up to "isready", "go infinite" included.
    // The pause after it gives the threads time to join the search before "quit".
    ASSERT_TRUE(engine.read_until("readyok").has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    engine.send("quit");
    // "quit" has to end the infinite search with a legal answer before the engine exits, not drop
    // it.
    const auto answer = engine.read_until("bestmove");
    ASSERT_TRUE(answer.has_value()) << mode;
    EXPECT_TRUE(legal_in(FENS[3], bestmove_of(answer->back())));
    EXPECT_EQ(engine.close_and_wait(), 0) << mode;
  }
}

}  // namespace
