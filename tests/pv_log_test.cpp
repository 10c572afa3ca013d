/*
 * Logs the same one-move line twice through log_pv_line into a fresh temporary directory, then
 * compares the whole file, so both the column layout and the appending are checked.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board/position.h"
#include "engine_init.h"
#include "moves/notation.h"
#include "search/search_log.h"

namespace {

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(PvLog, AppendsTheFormattedLineToTheNamedFile) {
  init_engine_tables();
  char name[] = "/tmp/brunvolt-pv-XXXXXX";
  const std::filesystem::path dir = mkdtemp(name);
  const std::string file = dir / "pv.txt";

  Position pos;
  ASSERT_TRUE(pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  const std::string fen = pos.to_fen();
  const Move pv[] = {parse_move(pos, "e2e4"), MOVE_NONE};
  ASSERT_NE(pv[0], MOVE_NONE);
  log_pv_line(file, pos, 3, 69, 3210, pv);
  log_pv_line(file, pos, 4, -198, 7000, pv);

  // Scores are printed in pawns of 198 units: 69 / 198 gives +0.35 and -198 gives -1.00. Times
  // come in milliseconds and lose their fraction, so 3210 shows as 00:03.
  const std::string expected = " 3   +0.35   00:03       0  e4 \n 4   -1.00   00:07       0  e4 \n";
  EXPECT_EQ(file_text(file), expected);
  EXPECT_EQ(pos.to_fen(), fen);  // the root is unchanged afterwards

  std::filesystem::remove_all(dir);
}
