// Searches run through the built engine: the grammar of every line, one
// "bestmove" per "go", legal principal variations, reproducible node
// counts, and the commands that act while a search runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine_init.h"
#include "engine_process.h"
#include "engine_session.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "uci/game.h"
#include "uci_words.h"

namespace {

// Drives the engine as a child process over UCI text and checks what it prints against move
// generation and a brute-force mate solver run inside the test. Scripted tests pass a whole input
// to run_searches, and most then give the output to check_search_output, which sorts the lines
// into a SearchTranscript. The SearchSession tests hold an EngineSession themselves, because they
// must send commands while a search is still running. Any code here that touches a Position needs
// init_engine_tables to have run first, so the helpers or tests call it before setting one up.
const std::regex INFO_LINE(
    R"(info depth \d+ seldepth \d+ score (cp -?\d+|mate -?\d+)( lowerbound| upperbound)? nodes \d+ nps \d+ hashfull \d+ )"
    R"(time \d+ multipv \d+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+)");
// Currmove lines also begin with "info depth" but have no score and no pv, so they need a pattern
// of their own. The patterns are used with regex_match, which must cover the whole line: a
// trailing space or an extra field fails.
const std::regex CURRMOVE_LINE(R"(info depth \d+ currmove [a-h][1-8][a-h][1-8][qrbn]? currmovenumber \d+)");
// The ponder part is mandatory: with no move to ponder on, the line must still end in "ponder
// (none)".
const std::regex BESTMOVE_LINE(R"(bestmove ([a-h][1-8][a-h][1-8][qrbn]?|\(none\)) ponder ([a-h][1-8][a-h][1-8][qrbn]?|\(none\)))");

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Plays `moves` from `fen`; false at the first one that is not legal.
bool legal_line(const std::string& fen, bool chess960, const std::vector<std::string>& moves) {
  // Repeated on each call, so a test that only talks to the engine process need not set up the
  // tables itself.
  init_engine_tables();
  Position pos;
  if (!pos.set_from_fen(fen, chess960)) return false;
  // One state per move, all allocated before the first move is made, so no state is relocated or
  // reused while the position is played forward.
  std::vector<PositionState> states(moves.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move m = parse_move(pos, moves[i]);
    if (m == MOVE_NONE) return false;
    // The check context belongs to the position before the move, so it is rebuilt on each pass and
    // built before make_move changes the board.
    const CheckContext ci(pos);
    pos.make_move(m, states[i], ci, pos.gives_check(m, ci));
  }
  return true;
}

// Returns the words after "pv", or an empty list if there is none. Whole words are compared, so
// "multipv" does not start the list.
std::vector<std::string> pv_of(const std::string& info) {
  const std::vector<std::string> w = words_of(info);
  std::vector<std::string> pv;
  bool in_pv = false;
  for (const std::string& word : w) {
    // Tested before the flag is set, so the word "pv" itself is left out of the moves.
    if (in_pv) pv.push_back(word);
    if (word == "pv") in_pv = true;
  }
  return pv;
}

// Sends the lines of `input`, waiting after each "go" for its "bestmove"
// (a "go" during a search would end that search), and collects the output.
EngineRun run_searches(const std::string& input, const std::vector<std::string>& args = {}) {
  EngineSession engine(args);
  EngineRun run;
  run.out = BANNER;
  std::istringstream lines(input);
  for (std::string line; std::getline(lines, line);) {
    engine.send(line);
    if (line.rfind("go", 0) != 0) continue;
    const auto out = engine.read_until("bestmove");
    if (!out) {
      run.timed_out = true;
      break;
    }
    for (const std::string& l : *out)
      if (l + "\n" != BANNER) run.out += l + "\n";
  }
  run.exit_status = engine.close_and_wait();
  return run;
}

// Lines of one checked output in the order printed. Currmove lines are checked but not kept, so
// infos.back() is the last line with a score and a pv.
struct SearchTranscript {
  std::vector<std::string> infos;
  std::vector<std::string> bestmoves;
};

// Every line after the banner is an info line, a currmove line or the one
// bestmove line; every PV is legal from the position searched.
SearchTranscript check_search_output(const std::string& out, const std::string& fen, bool chess960) {
  // All PVs are replayed from the one fen given, so this suits outputs whose searches share a
  // position. The checks are EXPECTs because gtest allows the fatal ASSERT macros only in
  // functions returning void.
  SearchTranscript t;
  for (const std::string& line : split_lines(out)) {
    if (line + "\n" == BANNER) continue;
    // Must come before the general "info" branch, where a currmove line would fail for lack of a
    // score and a pv.
    if (line.rfind("info depth", 0) == 0 && line.find(" currmove ") != std::string::npos) {
      EXPECT_TRUE(std::regex_match(line, CURRMOVE_LINE)) << line;
    } else if (line.rfind("info", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, INFO_LINE)) << line;
      EXPECT_TRUE(legal_line(fen, chess960, pv_of(line))) << fen << "\n" << line;
      t.infos.push_back(line);
    } else {
      // Any line that is not an info line lands here, so unexpected text both fails the pattern
      // and raises the bestmove count. Output of commands such as "d" therefore cannot go through
      // this function.
      EXPECT_TRUE(std::regex_match(line, BESTMOVE_LINE)) << line;
      t.bestmoves.push_back(line);
    }
  }
  return t;
}

// A position and whether it follows Chess960 rules; the flag goes both to the engine as an option
// and to the test's own parser.
struct DepthCase {
  const char* fen;
  bool chess960;
};

// Covers castling, en passant, promotion and Chess960 positions, so that PVs are likely to contain
// the moves that are hardest to print and parse.
TEST(SearchTranscript, FixedDepthSearchesPrintWellFormedLinesAndOneLegalBestMove) {
  const DepthCase cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", false},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", false},
      {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false},
      {"8/8/8/8/8/6k1/4q3/7K b - - 0 1", false},  // mates and stalemates near the root
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true},
  };
  for (const DepthCase& c : cases) {
    // UCI_Chess960 is sent before the position, so it is already in force when the engine reads a
    // fen with castling letters such as "HFhf".
    const std::string input = std::string("setoption name Threads value 1\nsetoption name UCI_Chess960 value ") +
                              (c.chess960 ? "true" : "false") + "\nposition fen " + c.fen + "\ngo depth 9\n";
    const EngineRun full = run_searches(input);
    ASSERT_FALSE(full.timed_out) << c.fen;
    SCOPED_TRACE(c.fen);
    const SearchTranscript t = check_search_output(full.out, c.fen, c.chess960);
    // Fatal, because the comparison below indexes the first bestmove and the last info line.
    ASSERT_EQ(t.bestmoves.size(), 1u);
    ASSERT_FALSE(t.infos.empty());
    // The move played must be the first move of the last PV printed, not one from an earlier
    // iteration.
    EXPECT_EQ(value_after(t.bestmoves[0], "bestmove"), pv_of(t.infos.back())[0]);
  }
}

// Compares the whole output rather than using check_search_output, since these info lines carry no
// nodes, time or pv and would not match INFO_LINE. Black has no legal move in either position: the
// queen on g7 gives check, so it is mate, while the queen on f7 does not, so it is stalemate and
// scores cp 0.
TEST(SearchTranscript, MateAndStalemateAtTheRootAnswerWithoutASearch) {
  struct Case {
    const char* fen;
    const char* info;
  };
  const Case cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},
  };
  for (const Case& c : cases) {
    const EngineRun run = run_searches(std::string("position fen ") + c.fen + "\ngo depth 5\n");
    EXPECT_EQ(run.out, std::string(BANNER) + c.info + "\nbestmove (none) ponder (none)\n") << c.fen;
  }
}

// Declared ahead because the two functions call each other: one tries the attacker's moves, the
// other the defender's replies.
bool mates_after_move(Position& pos, int n);

// Whether the side to move mates within n moves, by brute force.
bool mates_within(Position& pos, int n) {
  // n must be at least 1: the descent stops only at n == 1 or when a side has no moves. A true
  // result for n also covers shorter mates, since a mate found early is accepted at any n.
  ScoredMove list[MAX_MOVES];
  ScoredMove* const end = generate<GEN_LEGAL>(pos, list);
  const CheckContext ci(pos);
  for (ScoredMove* m = list; m != end; ++m) {
    PositionState st;
    pos.make_move(m->move, st, ci, pos.gives_check(m->move, ci));
    // The result is kept until the move is taken back, so pos is unchanged whichever way the
    // function returns.
    bool mates = mates_after_move(pos, n);
    pos.unmake_move(m->move);
    if (mates) return true;
  }
  return false;
}

// After the mating side's move: mated now, or mated within n - 1 moves
// after every reply.
bool mates_after_move(Position& pos, int n) {
  ScoredMove replies[MAX_MOVES];
  ScoredMove* const end = generate<GEN_LEGAL>(pos, replies);
  // With no reply left, check decides between mate and stalemate. This comes before the test of n,
  // because a mate on the last allowed move still counts.
  if (end == replies) return pos.in_check();
  // The defender has a reply and the attacker has no moves left. For n = 2, each reply leads to
  // mates_within(pos, 1), whose moves are then judged here with n = 1.
  if (n == 1) return false;
  const CheckContext ci(pos);
  for (ScoredMove* r = replies; r != end; ++r) {
    PositionState st;
    pos.make_move(r->move, st, ci, pos.gives_check(r->move, ci));
    const bool mated = mates_within(pos, n - 1);
    pos.unmake_move(r->move);
    // One reply that escapes is enough to refute the mate; the move has already been taken back.
    if (!mated) return false;
  }
  return true;
}

// The expected distances are first proved by brute force for positive cases, so a wrong fixture
// fails separately from a wrong engine answer. In the last case Black's only move is Kb8, after
// which Rh8 is mate, hence -1.
TEST(SearchTranscript, FixedDepthSearchesFindForcedMates) {
  init_engine_tables();
  struct Case {
    const char* fen;
    int moves;  // mate in this many moves, negative when the side to move is mated
  };
  const Case cases[] = {
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 2},
      {"6k1/8/4K3/8/8/8/8/R7 w - - 0 1", 3},
      {"3k4/8/8/3K4/8/8/8/7R w - - 0 1", 3},
      {"k7/8/1K6/8/8/8/8/7R b - - 0 1", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false));
    if (c.moves > 0) {  // the fixture itself: no shorter mate, this one exists
      // One call with moves - 1 rules out every shorter mate: for a mate in 3, mates_within(pos,
      // 2) also finds mates in 1. The test of moves > 1 keeps n = 0 out of the recursion.
      EXPECT_FALSE(c.moves > 1 && mates_within(pos, c.moves - 1));
      EXPECT_TRUE(mates_within(pos, c.moves));
    }
    const EngineRun run = run_searches(std::string("position fen ") + c.fen + "\ngo depth 10\n");
    const SearchTranscript t = check_search_output(run.out, c.fen, false);
    ASSERT_FALSE(t.infos.empty());
    // The trailing " nodes" pins the number, so "mate 1" does not match "mate 10", and it also
    // rejects a score followed by lowerbound or upperbound.
    EXPECT_NE(t.infos.back().find(" score mate " + std::to_string(c.moves) + " nodes"), std::string::npos)
        << t.infos.back();
    ASSERT_EQ(t.bestmoves.size(), 1u);
    if (c.moves > 0) {  // the move played keeps the mate
      // The brute force above took back its moves, so pos is still the position the engine
      // searched.
      const Move best = parse_move(pos, value_after(t.bestmoves[0], "bestmove"));
      ASSERT_NE(best, MOVE_NONE);
      PositionState st;
      const CheckContext ci(pos);
      pos.make_move(best, st, ci, pos.gives_check(best, ci));
      // The defender is to move now, hence mates_after_move. It takes the full count, since the
      // move just made is the first of the c.moves.
      EXPECT_TRUE(mates_after_move(pos, c.moves));
    }
  }
}

// The "mate N" of an info line without a bound, or 0.
int exact_mate_of(const std::string& info) {
  // Both "lowerbound" and "upperbound" contain "bound". A centipawn score gives 0 like a bound
  // does, and a negative number means the side to move is being mated, so callers looking for a
  // win test for m > 0.
  if (value_after(info, "score") != "mate" || info.find("bound") != std::string::npos) return 0;
  return std::stoi(value_after(info, "mate"));
}

// Checks the stopping point from both sides: no earlier line may already satisfy the request, and
// the last one must. In the final case "go mate 5" is asked where the shortest mate is 3, so an
// exact mate in 5 or 4 would also have ended the search, but 3 is expected.
TEST(SearchTranscript, GoMateAnswersAtTheFirstIterationThatProvesTheMate) {
  init_engine_tables();
  struct Case {
    const char* fen;
    int mate_in;  // the position's shortest mate
    int asked;    // "go mate <asked>"
  };
  const Case cases[] = {
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", 1, 1},
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 2, 2},
      {"6k1/8/4K3/8/8/8/8/R7 w - - 0 1", 3, 3},
      {"3k4/8/8/3K4/8/8/8/7R w - - 0 1", 3, 5},  // "or fewer"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const EngineRun run = run_searches("setoption name Threads value 1\nposition fen " + std::string(c.fen) +
                                       "\ngo mate " + std::to_string(c.asked) + "\n");
    ASSERT_FALSE(run.timed_out);
    const SearchTranscript t = check_search_output(run.out, c.fen, false);
    ASSERT_EQ(t.bestmoves.size(), 1u);
    ASSERT_FALSE(t.infos.empty());
    // The last line is the first one with such a mate: nothing searched after it.
    for (std::size_t i = 0; i + 1 < t.infos.size(); ++i) {
      const int m = exact_mate_of(t.infos[i]);
      // Mates against the side to move and mates longer than asked do not count as an answer, so
      // they may appear in earlier lines.
      EXPECT_FALSE(m > 0 && m <= c.asked) << t.infos[i];
    }
    EXPECT_EQ(exact_mate_of(t.infos.back()), c.mate_in) << t.infos.back();
    EXPECT_EQ(pv_of(t.infos.back())[0], value_after(t.bestmoves[0], "bestmove"));
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false));
    const Move best = parse_move(pos, value_after(t.bestmoves[0], "bestmove"));
    ASSERT_NE(best, MOVE_NONE);
    PositionState st;
    const CheckContext ci(pos);
    pos.make_move(best, st, ci, pos.gives_check(best, ci));
    // The engine's move is checked against the brute force as well, so a correct score with a move
    // that loses the mate still fails.
    EXPECT_TRUE(mates_after_move(pos, c.mate_in));
  }
}

// In the last three cases a mate in 1 is on the board, so reaching depth 5 shows that an unusable
// mate number sets no mate limit, and that the depth after it is still read.
TEST(SearchTranscript, GoMateWithoutSuchAMateEndsAtItsOtherLimit) {
  struct Case {
    const char* fen;
    const char* go;
    int last_depth;
  };
  const Case cases[] = {
      {START_FEN, "go mate 2 depth 6", 6},
      // A mate in 2 is no mate in 1: the search goes on to its depth.
      {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", "go depth 7 mate 1", 7},
      // "mate 0", a negative or a missing number: skipped, the rest is read.
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go mate 0 depth 5", 5},
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go mate -1 depth 5", 5},
      {"7k/8/6K1/8/8/8/8/R7 w - - 0 1", "go mate depth 5", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    const EngineRun run =
        run_searches("setoption name Threads value 1\nposition fen " + std::string(c.fen) + "\n" + c.go + "\n");
    ASSERT_FALSE(run.timed_out);
    const SearchTranscript t = check_search_output(run.out, c.fen, false);
    ASSERT_EQ(t.bestmoves.size(), 1u);
    ASSERT_FALSE(t.infos.empty());
    // The depth of the last info line shows which limit ended the search: stopping at a mate would
    // leave a smaller number here.
    EXPECT_EQ(value_after(t.infos.back(), "depth"), std::to_string(c.last_depth)) << t.infos.back();
  }
}

// Returns the node count of the last scored line, each match overwriting the one before. The "
// nodes " test skips currmove lines, and the result is empty if no line has a count.
std::string last_nodes(const std::string& out) {
  std::string nodes;
  for (const std::string& line : split_lines(out))
    if (line.rfind("info depth", 0) == 0 && line.find(" nodes ") != std::string::npos)
      nodes = value_after(line, "nodes");
  return nodes;
}

// Runs the same two searches in two fresh processes. Only moves, depths and node counts are
// compared, since time and nps differ from run to run.
TEST(SearchTranscript, SingleThreadedDepthSearchesReproduceTheirNodeCounts) {
  const std::string input =
      "setoption name Threads value 1\n"
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\ngo depth 10\n"
      "position startpos moves e2e4 e7e5\ngo depth 10\n";
  const EngineRun a = run_searches(input);
  const EngineRun b = run_searches(input);
  ASSERT_FALSE(last_nodes(a.out).empty());
  EXPECT_EQ(a.out.substr(a.out.rfind("bestmove")), b.out.substr(b.out.rfind("bestmove")));
  // Lines of completed iterations only: after two seconds (a slow build)
  // currmove lines and the bounds of re-searches are printed too, as time
  // allows.
  const auto iteration_nodes = [](const std::string& out) {
    std::vector<std::string> nodes;
    for (const std::string& line : split_lines(out))
      if (line.find(" nodes ") != std::string::npos && line.find("bound") == std::string::npos)
        nodes.push_back(value_after(line, "depth") + ":" + value_after(line, "nodes"));
    return nodes;
  };
  EXPECT_EQ(iteration_nodes(a.out), iteration_nodes(b.out));
  // Two searches of ten iterations each, with one unbounded line per iteration.
  EXPECT_EQ(iteration_nodes(a.out).size(), 20u);

  const EngineRun bench_a = run_engine("", {"bench", "16", "1", "7"});
  const EngineRun bench_b = run_engine("", {"bench", "16", "1", "7"});
  const auto nodes_line = [](const std::string& err) {
    const std::size_t at = err.find("Nodes searched  : ");
    // Cuts from the label to the end of its line. A missing label gives an empty string, which the
    // ASSERT below catches before two empty strings could compare as equal.
    return at == std::string::npos ? std::string() : err.substr(at, err.find('\n', at) - at);
  };
  ASSERT_FALSE(nodes_line(bench_a.err).empty()) << bench_a.err;
  EXPECT_EQ(nodes_line(bench_a.err), nodes_line(bench_b.err));
}

TEST(SearchTranscript, HashfullRisesFromZeroAsASearchFillsTheTable) {
  // A 1 MB table (65536 entries) and searches that write far more.
  const EngineRun run = run_searches(
      "setoption name Threads value 1\nsetoption name Hash value 1\n"
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\ngo depth 12\n"
      "position startpos moves e2e4\ngo depth 12\n");
  ASSERT_FALSE(run.timed_out);
  // Starts with one empty list and opens another at each "bestmove", so two searches leave three
  // lists, the last one empty.
  std::vector<std::vector<int>> searches(1);
  for (const std::string& line : split_lines(run.out)) {
    if (line.rfind("bestmove", 0) == 0) searches.emplace_back();
    if (line.find(" hashfull ") != std::string::npos)
      searches.back().push_back(std::stoi(value_after(line, "hashfull")));
  }
  ASSERT_EQ(searches.size(), 3u);
  for (int s = 0; s < 2; ++s) {
    const std::vector<int>& h = searches[s];
    // Also guards front() and back() below, which need a list that is not empty.
    ASSERT_GE(h.size(), 11u) << s;
    EXPECT_EQ(h.front(), 0) << s;  // the second search's entries start anew too
    EXPECT_TRUE(std::is_sorted(h.begin(), h.end())) << s;
    // UCI gives hashfull in permille, so this asks for at least 5 percent full, and 1000 is the
    // upper end of the scale.
    EXPECT_GE(h.back(), 50) << s;
    EXPECT_LE(h.back(), 1000) << s;
  }
}

// Three lines are asked for where only two moves exist. At depth 1 the first line is printed
// alone, then again together with the second, giving 1/1, 1/1, 1/2; the final iteration must end
// with 6/1 and 6/2.
TEST(SearchTranscript, MultiPvPrintsOneLinePerMoveUpToTheLegalMoves) {
  // In check with two legal moves: Ka2 and Kb2.
  const char* fen = "7k/8/8/8/8/8/8/K6r w - - 0 1";
  const EngineRun run =
      run_searches(std::string("setoption name MultiPV value 3\nposition fen ") + fen + "\ngo depth 6\n");
  const SearchTranscript t = check_search_output(run.out, fen, false);
  ASSERT_EQ(t.bestmoves.size(), 1u);
  // After each line is searched every line is printed again, except at
  // depth 1 the ones not searched yet; there is never a third line.
  ASSERT_GE(t.infos.size(), 3u);
  for (const std::string& line : t.infos) EXPECT_NE(value_after(line, "multipv"), "3") << line;
  EXPECT_EQ(value_after(t.infos[0], "depth") + "/" + value_after(t.infos[0], "multipv"), "1/1");
  EXPECT_EQ(value_after(t.infos[1], "depth") + "/" + value_after(t.infos[1], "multipv"), "1/1");
  EXPECT_EQ(value_after(t.infos[2], "depth") + "/" + value_after(t.infos[2], "multipv"), "1/2");
  const std::string& last = t.infos.back();
  const std::string& before = t.infos[t.infos.size() - 2];
  EXPECT_EQ(value_after(before, "depth") + "/" + value_after(before, "multipv"), "6/1");
  EXPECT_EQ(value_after(last, "depth") + "/" + value_after(last, "multipv"), "6/2");
  EXPECT_NE(pv_of(before)[0], pv_of(last)[0]);  // distinct root moves
}

// The second run lists only an illegal move and a word that is no move. Dropping both must not
// leave the root without moves, so a real move is still expected.
TEST(SearchTranscript, SearchMovesRestrictTheRootAndIllegalOnesAreIgnored) {
  const EngineRun run = run_searches("position startpos\ngo depth 6 searchmoves a2a3 h2h4\n");
  const SearchTranscript t = check_search_output(run.out, START_FEN, false);
  ASSERT_EQ(t.bestmoves.size(), 1u);
  const std::string best = value_after(t.bestmoves[0], "bestmove");
  EXPECT_TRUE(best == "a2a3" || best == "h2h4") << best;

  const EngineRun none = run_searches("position startpos\ngo depth 4 searchmoves e2e5 zz\n");
  const SearchTranscript t2 = check_search_output(none.out, START_FEN, false);
  ASSERT_EQ(t2.bestmoves.size(), 1u);
  EXPECT_NE(t2.bestmoves[0], "bestmove (none) ponder (none)");
}

// Only legality is required here; unlike in the fixed-depth test, the move is not compared with
// the last PV.
TEST(SearchTranscript, SkillLevelStillPlaysLegalMoves) {
  const EngineRun run = run_searches("setoption name Skill Level value 3\nposition startpos\ngo depth 6\n");
  const SearchTranscript t = check_search_output(run.out, START_FEN, false);
  ASSERT_EQ(t.bestmoves.size(), 1u);
  EXPECT_TRUE(legal_line(START_FEN, false, {value_after(t.bestmoves[0], "bestmove")}));
}

// ---------------------------------------------------------------- while searching

bool has_bestmove(const std::vector<std::string>& lines) {
  for (const std::string& l : lines)
    if (l.rfind("bestmove", 0) == 0) return true;
  return false;
}

TEST(SearchSession, InfiniteSearchAnswersIsreadyAndWaitsForStop) {
  EngineSession engine;
  engine.send("position startpos");
  engine.send("go infinite");
  engine.send("isready");
  const auto ready = engine.read_until("readyok");
  ASSERT_TRUE(ready.has_value());
  EXPECT_FALSE(has_bestmove(*ready));
  EXPECT_FALSE(has_bestmove(engine.read_for(500)));
  engine.send("stop");
  const auto done = engine.read_until("bestmove");
  ASSERT_TRUE(done.has_value());
  EXPECT_TRUE(std::regex_match(done->back(), BESTMOVE_LINE)) << done->back();
  EXPECT_FALSE(has_bestmove(engine.read_for(200)));
  EXPECT_EQ(engine.close_and_wait(), 0);
}

TEST(SearchSession, PonderSearchAnswersOnlyAfterPonderhit) {
  EngineSession engine;
  engine.send("position startpos moves e2e4");
  engine.send("go ponder depth 4");  // ends by itself long before the ponderhit
  EXPECT_FALSE(has_bestmove(engine.read_for(700)));
  engine.send("ponderhit");
  const auto done = engine.read_until("bestmove");
  ASSERT_TRUE(done.has_value());
  EXPECT_TRUE(std::regex_match(done->back(), BESTMOVE_LINE));

  // A ponder search under a clock that becomes the real search.
  engine.send("go ponder wtime 2000 btime 2000");
  EXPECT_FALSE(has_bestmove(engine.read_for(300)));
  engine.send("ponderhit");
  EXPECT_TRUE(engine.read_until("bestmove").has_value());
  EXPECT_EQ(engine.close_and_wait(), 0);
}

TEST(SearchSession, GoMateRunsUntilStopAndWaitsLikeOtherLimitsUnderPonderOrInfinite) {
  EngineSession engine;
  engine.send("setoption name Threads value 1");
  // No mate in the start position and no other limit: only "stop" ends it.
  engine.send("position startpos");
  engine.send("go mate 3");
  const auto deep = engine.read_until("info depth 11 ");
  ASSERT_TRUE(deep.has_value());
  EXPECT_FALSE(has_bestmove(*deep));
  engine.send("stop");
  const auto stopped = engine.read_until("bestmove");
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(std::regex_match(stopped->back(), BESTMOVE_LINE)) << stopped->back();

  // The mate is found at once, but a ponder or infinite search answers only
  // after "ponderhit" or "stop".
  for (const char* go : {"go ponder mate 1", "go infinite mate 1"}) {
    engine.send("position fen 7k/8/6K1/8/8/8/8/R7 w - - 0 1");
    engine.send(go);
    // Depth 1 finds the mate, however slow the build, and the last line shows it.
    std::vector<std::string> lines = engine.read_until("info depth 1 ").value_or(std::vector<std::string>{});
    const std::vector<std::string> later = engine.read_for(500);
    lines.insert(lines.end(), later.begin(), later.end());
    EXPECT_FALSE(has_bestmove(lines)) << go;
    ASSERT_FALSE(lines.empty()) << go;
    EXPECT_EQ(exact_mate_of(lines.back()), 1) << go << ": " << lines.back();
    engine.send(std::string(go).find("ponder") != std::string::npos ? "ponderhit" : "stop");
    const auto done = engine.read_until("bestmove");
    ASSERT_TRUE(done.has_value()) << go;
    EXPECT_EQ(done->back().rfind("bestmove a1a8 ", 0), 0u) << done->back();
  }
  EXPECT_EQ(engine.close_and_wait(), 0);
}

TEST(SearchSession, GoDuringASearchEndsItFirstAndEachGoGetsOneBestmove) {
  EngineSession engine;
  engine.send("go infinite");
  engine.read_for(200);
  engine.send("go depth 3");
  const auto first = engine.read_until("bestmove");
  ASSERT_TRUE(first.has_value());
  const auto second = engine.read_until("bestmove");
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(has_bestmove(engine.read_for(300)));
  EXPECT_EQ(engine.close_and_wait(), 0);
}

// Every limit ends the search: "movetime" and the clock within their time
// (checked with a slow machine's allowance), "nodes" at N to N + 4096 nodes, plus 4096 for
// each thread beyond the first, counted on the last line before the
// answer, in both parallel modes. That line begins with the move played.
TEST(SearchSession, TimeAndNodeLimitsStopTheSearch) {
  constexpr std::uint64_t ANY = ~std::uint64_t(0);
  struct Case {
    int threads;
    const char* mode;
    const char* go;
    std::uint64_t min_nodes, max_nodes;
    int answer_ms;  // 0: not timed
  } const cases[] = {
      {1, "SplitPoints", "go movetime 20", 0, ANY, 20 + 500},
      {1, "SplitPoints", "go movetime 150", 0, ANY, 150 + 500},
      {1, "SplitPoints", "go nodes 1000", 1000, 1000 + 4096, 0},
      {1, "SplitPoints", "go nodes 30000", 30000, 30000 + 4096, 0},
      {1, "SplitPoints", "go wtime 800 btime 800", 0, ANY, 800 + 500},
      {1, "SplitPoints", "go wtime 50 winc 10", 0, ANY, 50 + 500},
      {2, "SplitPoints", "go nodes 30000", 30000, 30000 + 2 * 4096, 0},
      {2, "SharedTable", "go nodes 30000", 30000, 30000 + 2 * 4096, 0},
      {4, "SharedTable", "go nodes 1000", 1000, 1000 + 4 * 4096, 0},
      {4, "SplitPoints", "go movetime 50", 0, ANY, 50 + 500},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.go) + " at " + std::to_string(c.threads) + " " + c.mode;
    EngineSession engine;
    engine.send("setoption name Threads value " + std::to_string(c.threads));
    engine.send(std::string("setoption name Parallel Search value ") + c.mode);
    engine.send("position startpos");
    engine.send("isready");
    ASSERT_TRUE(engine.read_until("readyok").has_value()) << what;
    const auto sent = std::chrono::steady_clock::now();
    engine.send(c.go);
    const auto done = engine.read_until("bestmove");
    const auto answer_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    ASSERT_TRUE(done.has_value()) << what;
    EXPECT_TRUE(std::regex_match(done->back(), BESTMOVE_LINE)) << what;
    std::string last_info;
    for (const std::string& line : *done)
      if (line.find(" pv ") != std::string::npos) last_info = line;
    ASSERT_FALSE(last_info.empty()) << what;
    EXPECT_EQ(pv_of(last_info)[0], value_after(done->back(), "bestmove")) << what;
    const std::uint64_t nodes = std::stoull(value_after(last_info, "nodes"));
    EXPECT_GE(nodes, c.min_nodes) << what;
    EXPECT_LE(nodes, c.max_nodes) << what;
    if (RELEASE_BUILD && c.answer_ms) {
      EXPECT_LE(answer_ms, c.answer_ms) << what;
    }
    EXPECT_EQ(engine.close_and_wait(), 0) << what;
  }
}

// The move played was searched: "stop" right after "go", and a negative
// depth, still give depth 1 of every line. No line shows a score that no
// search gave: a move new to the MultiPV lines, or one not reached when
// the search stopped, once showed "mate 0" (and a lost start position).
TEST(SearchSession, AnswersComeAfterDepthOneAndLinesShowOnlySearchedScores) {
  struct Case {
    const char* what;
    std::vector<std::string> commands;  // the last one's output is checked
    int lines;                          // MultiPV
  } const cases[] = {
      {"go, then stop at once", {"go", "stop"}, 1},
      {"go infinite, then stop at once", {"go infinite", "stop"}, 1},
      {"go infinite, then stop at once, three lines", {"go infinite", "stop"}, 3},
      {"a negative depth", {"go depth -3"}, 1},
      {"three lines to depth 12", {"go depth 12"}, 3},
  };
  for (const Case& c : cases) {
    EngineSession engine;
    engine.send("setoption name Threads value 1");
    engine.send("setoption name UCI_ShowWDL value true");
    engine.send("setoption name MultiPV value " + std::to_string(c.lines));
    engine.send("position startpos");
    for (const std::string& command : c.commands) engine.send(command);
    const auto done = engine.read_until("bestmove");
    ASSERT_TRUE(done.has_value()) << c.what;
    std::vector<bool> depth_one(c.lines + 1, false);
    std::string last_info;
    for (const std::string& line : *done) {
      if (line.find(" pv ") == std::string::npos) continue;
      EXPECT_EQ(line.find("mate 0"), std::string::npos) << c.what << ": " << line;
      EXPECT_EQ(line.find("wdl 0 0 1000"), std::string::npos) << c.what << ": " << line;
      const int multipv = std::stoi(value_after(line, "multipv"));
      if (value_after(line, "depth") == "1" && multipv <= c.lines) depth_one[multipv] = true;
      if (multipv == 1) last_info = line;
    }
    for (int i = 1; i <= c.lines; ++i) EXPECT_TRUE(depth_one[i]) << c.what << ": line " << i << " at depth 1";
    ASSERT_FALSE(last_info.empty()) << c.what;
    EXPECT_EQ(pv_of(last_info)[0], value_after(done->back(), "bestmove")) << c.what;
    EXPECT_EQ(engine.close_and_wait(), 0) << c.what;
  }
}

TEST(SearchSession, QuitAndEndOfInputStopARunningSearch) {
  for (const char* input : {"go infinite\nquit\n", "go infinite\n", "setoption name Threads value 4\ngo infinite\n"}) {
    const EngineRun run = run_engine(input);
    EXPECT_FALSE(run.timed_out) << input;
    EXPECT_EQ(run.exit_status, 0) << input;
    const SearchTranscript t = check_search_output(run.out, START_FEN, false);
    EXPECT_EQ(t.bestmoves.size(), 1u) << input;
  }
}

TEST(SearchSession, PositionAndOptionsMayChangeWhileSearching) {
  EngineSession engine;
  engine.send("go infinite");
  engine.send("position startpos moves e2e4 e7e5");
  engine.send("ucinewgame");
  engine.send("setoption name Hash value 8");
  engine.send("d");
  engine.send("eval");  // stops the search first: the weights are shared
  engine.send("isready");
  const auto lines = engine.read_until("readyok");
  ASSERT_TRUE(lines.has_value());
  int bestmoves = 0;
  for (const std::string& l : *lines) bestmoves += l.rfind("bestmove", 0) == 0;
  EXPECT_EQ(bestmoves, 1);
  EXPECT_EQ(engine.close_and_wait(), 0);
}

}  // namespace

namespace {

// With "Use Search Log" on, every search appends a header, one line per
// iteration and a summary to the named file.
TEST(SearchLog, EverySearchAppendsHeaderLinesAndSummary) {
  // The process id keeps test processes running at the same time from sharing a log file.
  const std::string path = testing::TempDir() + "brunvolt_search_log_" + std::to_string(getpid()) + ".txt";
  // The engine appends, so a file left over from an earlier run would raise the counts below.
  std::remove(path.c_str());
  const EngineRun run = run_searches("setoption name Use Search Log value true\nsetoption name Search Log Filename value " +
                                     path + "\nposition startpos\ngo depth 3\nposition startpos moves e2e4\ngo depth 3\n");
  ASSERT_FALSE(run.timed_out);
  std::ifstream in(path);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto count = [&](const std::string& what) {
    int n = 0;
    // Moves on by one character after each match, so overlapping matches are counted too. Patterns
    // that begin with a newline match only at the start of a line.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\nSearching: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"), 1) << text;
  EXPECT_EQ(count("\nSearching: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n"), 1) << text;
  // Both searches are limited by depth alone, so every clock field is expected to be 0.
  EXPECT_EQ(count("infinite: 0 ponder: 0 time: 0 increment: 0 moves to go: 0\n"), 2);
  EXPECT_EQ(count("\nNodes: "), 2);
  EXPECT_EQ(count("\nBest move: "), 2);
  EXPECT_EQ(count("\nPonder move: "), 2);
  EXPECT_LT(text.find("Searching: rnbqkbnr/pppppppp/8/8/8/8"), text.find("Searching: rnbqkbnr/pppppppp/8/8/4P3"));
  std::remove(path.c_str());
}

}  // namespace
