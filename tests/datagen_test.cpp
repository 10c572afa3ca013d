// The data generator: its records round-trip, the same seed writes the same
// bytes, and what it writes is what the trainer is promised (quiet
// positions of real games, with their search score and the game's result).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_init.h"
#include "engine_process.h"
#include "moves/movegen.h"
#include "uci/training_data.h"

namespace {

const std::string OPENINGS = std::string(BRUNVOLT_TEST_DATA) + "/openings/openings-8ply.epd";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string scratch_file(const std::string& name) {
  return ::testing::TempDir() + "brunvolt_datagen_" + name + ".bin";
}

// Plays `games` games at 1500 nodes a move; returns the file's bytes.
std::string generate(const std::string& games, const std::string& seed, const std::string& name) {
  const std::string path = scratch_file(name);
  std::remove(path.c_str());
  const EngineRun run = run_engine("", {"datagen", games, "1500", seed, OPENINGS, path}, 120000);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::string bytes = read_file(path);
  std::remove(path.c_str());
  return bytes;
}

std::vector<TrainingRecord> records_of(const std::string& bytes) {
  std::vector<TrainingRecord> r(bytes.size() / sizeof(TrainingRecord));
  std::memcpy(r.data(), bytes.data(), r.size() * sizeof(TrainingRecord));
  return r;
}

TEST(TrainingRecord, PiecesAndSideToMoveRoundTrip) {
  init_engine_tables();
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",  // 32 pieces: every nibble used
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1",
      "4k3/8/8/8/8/8/8/4K2Q w - - 0 1",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b - - 0 1",
  };
  for (const char* fen : fens) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false)) << fen;
    const TrainingRecord r = make_training_record(pos, -1234, 77, 0x1234);
    EXPECT_EQ(training_record_fen(r), fen);
    EXPECT_EQ(r.score, -1234);
    EXPECT_EQ(r.ply, 77);
    EXPECT_EQ(r.best_move, 0x1234);
    EXPECT_EQ(r.result, RESULT_DRAW);
  }
}

TEST(Datagen, SameSeedSameBytesAndAnotherSeedOthers) {
  const std::string a = generate("3", "11", "a");
  const std::string b = generate("3", "11", "b");
  const std::string c = generate("3", "12", "c");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.size() % sizeof(TrainingRecord), 0u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(Datagen, RecordsAreQuietPositionsOfFinishedGames) {
  init_engine_tables();
  const std::vector<TrainingRecord> records = records_of(generate("4", "5", "sanity"));
  ASSERT_GT(records.size(), 20u);
  int games = 0;
  int previous_ply = 1 << 20;
  std::uint8_t game_result = 0;
  for (const TrainingRecord& r : records) {
    const std::string fen = training_record_fen(r);
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false)) << fen;
    EXPECT_FALSE(pos.in_check()) << fen;
    EXPECT_LT(std::abs(int(r.score)), VALUE_SURE_WIN) << fen;
    ASSERT_LE(r.result, RESULT_WHITE_WINS);

    // Plies rise within a game; a game's records share its result.
    if (r.ply <= previous_ply) {
      ++games;
      game_result = r.result;
    }
    EXPECT_EQ(r.result, game_result) << fen;
    previous_ply = r.ply;

    // The best move is a legal move that neither captures nor promotes
    // (castling excepted: the record keeps no castling rights).
    const Move m = Move(r.best_move);
    if (is_castling(m)) continue;
    ScoredMove list[MAX_MOVES];
    ScoredMove* end = generate<GEN_LEGAL>(pos, list);
    EXPECT_NE(std::find_if(list, end, [&](const ScoredMove& s) { return s.move == m; }), end) << fen;
    EXPECT_FALSE(pos.capture_or_promotion(m)) << fen;
  }
  EXPECT_GE(games, 2);  // a game may record nothing; four should not all
}

TEST(Datagen, RefusesBadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"datagen", "3", "1500", "1", OPENINGS},                                    // too few
      {"datagen", "0", "1500", "1", OPENINGS, scratch_file("bad")},               // no games
      {"datagen", "3", "50", "1", OPENINGS, scratch_file("bad")},                 // too few nodes
      {"datagen", "3", "1500", "-1", OPENINGS, scratch_file("bad")},              // negative seed
      {"datagen", "3", "1500", "1", "/nonexistent/openings", scratch_file("bad")},  // no openings
  };
  for (const auto& args : cases) {
    const EngineRun run = run_engine("", args);
    EXPECT_EQ(run.exit_status, 1) << args.size();
    EXPECT_NE(run.err.find("datagen"), std::string::npos) << run.err;
  }
}

}  // namespace
