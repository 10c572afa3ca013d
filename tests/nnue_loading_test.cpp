// When the network is read, through the built engine: as its option is set,
// or, when that happens during a search, after the search has answered and
// before the next "readyok"; never by a search, whose clock would pay for
// it. A file that cannot be read shows when: its message comes before the
// "readyok" that follows, and no search prints it. (The built-in network
// gives no message; in debug and sanitizer builds the evaluation asserts
// that the network in use was read before it, so every transcript that
// searches with the network checks that case.)
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine_session.h"

namespace {

const char* const BAD_FILE = "/nonexistent/brunvolt-loading.nnue";
const std::string BAD_FILE_MESSAGE = std::string("info string Invalid network file: cannot open ") + BAD_FILE;

std::vector<std::string> answer_to(EngineSession& engine, const std::vector<std::string>& lines, const char* until) {
  for (const std::string& l : lines) engine.send(l);
  const std::optional<std::vector<std::string>> out = engine.read_until(until);
  EXPECT_TRUE(out.has_value()) << "no " << until;
  return out.value_or(std::vector<std::string>{});
}

int messages_in(const std::vector<std::string>& lines) {
  int n = 0;
  for (const std::string& l : lines) n += l.find("Invalid network file") != std::string::npos;
  return n;
}

TEST(NetworkLoading, AFileIsReadWhenItsOptionIsSetNotByTheNextSearch) {
  EngineSession engine;
  answer_to(engine, {"uci"}, "uciok");
  EXPECT_EQ(answer_to(engine, {"setoption name Use Neural Evaluation value true", "isready"}, "readyok"),
            std::vector<std::string>{"readyok"});
  EXPECT_EQ(answer_to(engine, {"setoption name Neural Evaluation File value " + std::string(BAD_FILE), "isready"},
                      "readyok"),
            (std::vector<std::string>{BAD_FILE_MESSAGE, "readyok"}));
  const std::vector<std::string> search = answer_to(engine, {"position startpos", "go depth 2"}, "bestmove");
  EXPECT_EQ(messages_in(search), 0);
  EXPECT_EQ(engine.close_and_wait(), 0);
}

// Set during a search: read once that search has answered (it may have
// started with the network it has), before the next "readyok".
TEST(NetworkLoading, AFileSetDuringASearchIsReadAfterItsAnswerBeforeReadyok) {
  EngineSession engine;
  engine.send("setoption name Use Neural Evaluation value true");
  engine.send("position startpos");
  engine.send("go infinite");
  // "readyok" at once during a search.
  const std::vector<std::string> during = answer_to(
      engine, {"setoption name Neural Evaluation File value " + std::string(BAD_FILE), "isready"}, "readyok");
  EXPECT_EQ(messages_in(during), 0);
  EXPECT_EQ(messages_in(answer_to(engine, {"stop"}, "bestmove")), 0);
  EXPECT_EQ(answer_to(engine, {"isready"}, "readyok"), (std::vector<std::string>{BAD_FILE_MESSAGE, "readyok"}));
  EXPECT_EQ(engine.close_and_wait(), 0);
}

}  // namespace
