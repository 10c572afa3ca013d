// The network's two options through the built engine: "eval" with the
// network on, a bad file refused with the network kept, a change during a
// search applied after it, and node counts: unchanged with the option off,
// reproducible with it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_session.h"

namespace {

const std::string NETWORK_FILE = std::string(BRUNVOLT_NETWORK_DIR) + "/brunvolt.nnue";
const char* POSITION = "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
// The same position with the colours exchanged and the board mirrored.
const char* FLIPPED = "position fen r3k2r/pppbbppp/2n2q1P/1P2p3/3pn3/BN2PNP1/P1PPQPB1/R3K2R b KQkq - 0 1";

// Sends the lines and returns every line up to and including the answer
// that starts with `until`.
std::vector<std::string> exchange(EngineSession& engine, const std::vector<std::string>& lines, const char* until) {
  for (const std::string& l : lines) engine.send(l);
  const auto out = engine.read_until(until);
  EXPECT_TRUE(out.has_value()) << "no " << until;
  return out ? *out : std::vector<std::string>{};
}

std::string last_line(EngineSession& engine, const std::vector<std::string>& lines, const char* until) {
  const auto out = exchange(engine, lines, until);
  return out.empty() ? "" : out.back();
}

// The node count of the last "info ... nodes N" line before "bestmove".
long long nodes_of_search(const std::vector<std::string>& setup) {
  EngineSession engine;
  std::vector<std::string> lines = {"setoption name Threads value 1", "setoption name OwnBook value false"};
  lines.insert(lines.end(), setup.begin(), setup.end());
  lines.push_back(POSITION);
  lines.push_back("go depth 6");  // a few seconds a search under the thread sanitizer
  long long nodes = -1;
  for (const std::string& l : exchange(engine, lines, "bestmove")) {
    const auto at = l.find(" nodes ");
    if (l.rfind("info", 0) == 0 && at != std::string::npos) nodes = std::stoll(l.substr(at + 7));
  }
  EXPECT_EQ(engine.close_and_wait(), 0);
  return nodes;
}

TEST(NeuralOptions, EvalGivesTheNetworkValueFromWhitesPointOfView) {
  EngineSession engine;
  const std::string a = last_line(engine, {"setoption name Use Neural Evaluation value true", POSITION, "eval"}, "Neural");
  const std::string b = last_line(engine, {FLIPPED, "eval"}, "Neural");
  ASSERT_EQ(a.rfind("Neural evaluation: ", 0), 0u) << a;
  const double va = std::stod(a.substr(19)), vb = std::stod(b.substr(19));
  EXPECT_NE(va, 0.0);
  EXPECT_DOUBLE_EQ(va, -vb);
  // Off again: the classical table.
  const auto table = exchange(engine, {"setoption name Use Neural Evaluation value false", "eval"}, "Total evaluation");
  EXPECT_GT(table.size(), 10u);
  EXPECT_EQ(engine.close_and_wait(), 0);
}

TEST(NeuralOptions, BadFileIsReportedAndTheNetworkInUseStays) {
  EngineSession engine;
  const std::string before =
      last_line(engine, {"setoption name Use Neural Evaluation value true", POSITION, "eval"}, "Neural");
  EXPECT_EQ(last_line(engine, {"setoption name Neural Evaluation File value /nonexistent/net.nnue"}, "info string"),
            "info string Invalid network file: cannot open /nonexistent/net.nnue");
  EXPECT_EQ(last_line(engine, {"setoption name Neural Evaluation File value " BRUNVOLT_NETWORK_DIR
                               "/brunvolt-reference.txt"},
                      "info string"),
            "info string Invalid network file: not a network file (no BVNN header)");
  // Correctly hashed, but its output sum would overflow.
  EXPECT_EQ(last_line(engine, {"setoption name Neural Evaluation File value " BRUNVOLT_TEST_DATA
                               "/network/output-overflow.nnue"},
                      "info string"),
            "info string Invalid network file: weights out of range");
  EXPECT_EQ(last_line(engine, {"eval"}, "Neural"), before);
  // The committed file is the built-in network: the same value.
  EXPECT_EQ(last_line(engine, {"setoption name Neural Evaluation File value " + NETWORK_FILE, "eval"}, "Neural"),
            before);
  EXPECT_EQ(engine.close_and_wait(), 0);
}

TEST(NeuralOptions, ChangeDuringASearchTakesEffectAfterIt) {
  EngineSession engine;
  engine.send(POSITION);
  engine.send("go infinite");
  EXPECT_EQ(last_line(engine, {"setoption name Use Neural Evaluation value true", "isready"}, "readyok"), "readyok");
  exchange(engine, {"stop"}, "bestmove");
  EXPECT_EQ(last_line(engine, {"eval"}, "Neural").rfind("Neural evaluation: ", 0), 0u);
  EXPECT_EQ(engine.close_and_wait(), 0);
}

TEST(NeuralOptions, OffLeavesNodeCountsAsTheyWereAndOnIsReproducible) {
  const long long classical = nodes_of_search({});
  const long long toggled = nodes_of_search(
      {"setoption name Use Neural Evaluation value true", "setoption name Use Neural Evaluation value false"});
  const long long neural1 = nodes_of_search({"setoption name Use Neural Evaluation value true"});
  const long long neural2 = nodes_of_search({"setoption name Use Neural Evaluation value true"});
  EXPECT_GT(classical, 0);
  EXPECT_EQ(toggled, classical);
  EXPECT_EQ(neural1, neural2);
  EXPECT_NE(neural1, classical);
}

// Four threads split the search, each copy of a split node continuing in
// its own thread's accumulators; the debug and sanitizer builds check
// every accumulator the evaluation reads against the board. At depth 7 every
// node with 4 plies or more left may split ("Min Split Depth" 4), and the
// search stays well inside the answer's time limit under the thread
// sanitizer (8 s alone), where depth 11 took close to a minute on a loaded
// machine.
TEST(NeuralOptions, ParallelSearchWithTheNetworkAnswers) {
  EngineSession engine;
  const std::string answer = last_line(engine,
                                       {"setoption name Threads value 4", "setoption name Min Split Depth value 4",
                                        "setoption name Use Neural Evaluation value true", POSITION, "go depth 7"},
                                       "bestmove");
  EXPECT_EQ(answer.rfind("bestmove ", 0), 0u) << answer;
  EXPECT_EQ(engine.close_and_wait(), 0);
}

}  // namespace
