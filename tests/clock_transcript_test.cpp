// Short clocks through the built engine: the move played has been searched
// (depth 1 of every MultiPV line), whatever the clock and the time options.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_session.h"
#include "uci_words.h"

namespace {

TEST(ClockTranscript, EveryGoSearchesDepthOneOfEveryLineFirst) {
  struct Case {
    const char* setoption;  // or empty
    const char* go;
  } const cases[] = {
      {"", "go wtime 30 btime 30"},
      {"", "go wtime 30 btime 30 movestogo 1"},
      {"", "go wtime 40 btime 40 winc 5 binc 5"},
      {"", "go"},
      {"", "go nodes 1"},
      {"", "go movetime 1"},
      {"setoption name Minimum Thinking Time value 5000", "go wtime 100 btime 100"},
      {"setoption name Move Overhead value 5000", "go wtime 1000 btime 1000"},
      {"setoption name Emergency Base Time value 0", "go wtime 30 btime 30 movestogo 1"},
  };
  for (const int multi_pv : {1, 3}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.setoption) + " / " + c.go + " / MultiPV " + std::to_string(multi_pv);
      EngineSession engine;
      engine.send("setoption name Threads value 1");
      engine.send("setoption name MultiPV value " + std::to_string(multi_pv));
      if (*c.setoption) engine.send(c.setoption);
      engine.send("position startpos moves e2e4 e7e5");
      engine.send(c.go);
      const auto out = engine.read_until("bestmove");
      ASSERT_TRUE(out.has_value()) << what;

      // Every line of depth 1 has an exact score from a search of more
      // than the root node, and the move played leads the last line 1.
      std::set<std::string> lines_of_depth_one;
      std::string last_first_line_move;
      for (const std::string& line : *out) {
        const std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0] != "info" || value_after(w, "pv").empty()) continue;
        if (value_after(w, "multipv") == "1") last_first_line_move = value_after(w, "pv");
        if (value_after(w, "depth") != "1") continue;
        lines_of_depth_one.insert(value_after(w, "multipv"));
        EXPECT_EQ(line.find("bound"), std::string::npos) << what << "\n" << line;
        EXPECT_EQ(line.find("mate"), std::string::npos) << what << "\n" << line;
        EXPECT_GT(std::stoll(value_after(w, "nodes")), 1) << what << "\n" << line;
      }
      EXPECT_EQ(int(lines_of_depth_one.size()), multi_pv) << what;
      const std::vector<std::string> best = words_of(out->back());
      ASSERT_EQ(best.size(), 4u) << what;
      EXPECT_EQ(best[1], last_first_line_move) << what;
      EXPECT_NE(best[1], "(none)") << what;
      EXPECT_EQ(engine.close_and_wait(), 0) << what;
    }
  }
}

}  // namespace
