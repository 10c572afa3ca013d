// End-to-end transcripts of the "eval" command: the engine prints the report
// of its current position, with the weights set for the side to move, and a
// line end. The report's own text is checked term by term in trace_test.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "engine_process.h"
#include "eval/eval_weights.h"
#include "eval/trace.h"
#include "eval_test_init.h"

namespace {

std::string report_of(const std::string& fen) {
  init_eval_test_engine();
  Position pos;
  EXPECT_TRUE(pos.set_from_fen(fen, false));
  set_evaluation_weights(pos.side_to_move(), EvalOptionValues{});
  return evaluation_report(pos, test_tables().eval);
}

}  // namespace

TEST(EvalTranscript, PrintsTheReportOfTheCurrentPosition) {
  struct Case {
    std::string commands, fen;
  };
  const Case cases[] = {
      {"", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"},
      {"position startpos moves e2e4 d7d5 d1h5\n", "rnbqkbnr/ppp1pppp/8/3p3Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 1"},
      {"position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1\n", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1"},  // specialised endgame
  };
  for (const Case& c : cases) {
    const EngineRun run = run_engine(c.commands + "eval\nisready\n");
    EXPECT_EQ(run.out, std::string(BANNER) + report_of(c.fen) + "\nreadyok\n") << c.fen;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

TEST(EvalTranscript, StartPositionTotal) {
  const EngineRun run = run_engine("eval\n");
  EXPECT_NE(run.out.find("\nTotal evaluation: 0.12\n"), std::string::npos) << run.out;
}
