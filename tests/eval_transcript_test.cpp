// End-to-end transcript of the "eval" command.
#include <gtest/gtest.h>

#include <string>

#include "engine_process.h"

TEST(EvalTranscript, StartPositionReport) {
  const EngineRun run = run_engine("eval\nisready\n");
  const std::string expected = std::string(BANNER) +
      "           Eval term |    White    |    Black    |     Total     \n"
      "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
      "---------------------+-------------+-------------+---------------\n"
      "Material, PST, Tempo |   ---   --- |   ---   --- |   0.12   0.06 \n"
      "  Material imbalance |   ---   --- |   ---   --- |   0.00   0.00 \n"
      "               Pawns |   ---   --- |   ---   --- |   0.00   0.00 \n"
      "             Knights |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "             Bishops |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "               Rooks | -0.45  0.00 | -0.45  0.00 |  +0.00  +0.00 \n"
      "              Queens |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "            Mobility | -0.62 -1.19 | -0.62 -1.19 |  +0.00  +0.00 \n"
      "         King safety |  0.97  0.00 |  0.97  0.00 |  +0.00  +0.00 \n"
      "             Threats |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "        Passed pawns |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
      "   Unstoppable pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "               Space |  0.46  0.00 |  0.46  0.00 |  +0.00  +0.00 \n"
      "---------------------+-------------+-------------+---------------\n"
      "               Total |   ---   --- |   ---   --- |  +0.12  +0.06 \n"
      "\n"
      "Uncertainty margin: White: +0.00, Black: +0.00\n"
      "Scaling: 100.00% MG,   0.00% * 100.00% EG.\n"
      "Total evaluation: 0.12\n"
      "readyok\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(EvalTranscript, SpecialisedEndgameShowsOnlyTheEmptyTable) {
  const EngineRun run = run_engine("position fen 4k3/8/8/8/8/8/8/R3K3 w - - 0 1\neval\nisready\n");
  const std::string zero_pair = "|  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n";
  const std::string expected = std::string(BANNER) +
      "           Eval term |    White    |    Black    |     Total     \n"
      "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
      "---------------------+-------------+-------------+---------------\n"
      "Material, PST, Tempo |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "  Material imbalance |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "               Pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "             Knights " + zero_pair +
      "             Bishops " + zero_pair +
      "               Rooks " + zero_pair +
      "              Queens " + zero_pair +
      "            Mobility " + zero_pair +
      "         King safety " + zero_pair +
      "             Threats " + zero_pair +
      "        Passed pawns " + zero_pair +
      "   Unstoppable pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "               Space " + zero_pair +
      "---------------------+-------------+-------------+---------------\n"
      "               Total |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
      "\n"
      "readyok\n";
  EXPECT_EQ(run.out, expected);
}
