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

#include <unistd.h>

#include "engine_init.h"
#include "engine_process.h"
#include "moves/movegen.h"
#include "search/tablebases.h"
#include "datagen/datagen.h"
#include "datagen/training_data.h"

namespace {

const std::string OPENINGS = std::string(BRUNVOLT_TEST_DATA) + "/openings/openings-8ply.epd";
// A guard against a hang, not a speed test: a few seconds a run alone, but
// the thread sanitizer on a loaded machine can take many times that.
constexpr int DATAGEN_RUN_LIMIT_MS = 480000;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string scratch_file(const std::string& name) {
  // Per process: test runs of two build folders may share the machine.
  return ::testing::TempDir() + "brunvolt_datagen_" + std::to_string(::getpid()) + "_" + name + ".bin";
}

// An openings file of the given lines in the test's scratch folder, removed
// when it goes out of scope so that test runs leave nothing behind.
struct ScratchOpenings {
  std::string path;
  ScratchOpenings(const std::string& name, const std::vector<std::string>& lines)
      : path(::testing::TempDir() + "brunvolt_openings_" + std::to_string(::getpid()) + "_" + name + ".epd") {
    std::ofstream out(path);
    for (const std::string& l : lines) out << l << "\n";
  }
  ~ScratchOpenings() { std::remove(path.c_str()); }
  ScratchOpenings(const ScratchOpenings&) = delete;
  ScratchOpenings& operator=(const ScratchOpenings&) = delete;
};

// Plays `games` games at 1500 nodes a move; returns the file's bytes.
std::string generate(const std::string& games, const std::string& seed, const std::string& name,
                     const std::string& openings = OPENINGS, const std::vector<std::string>& extra = {}) {
  const std::string path = scratch_file(name);
  std::remove(path.c_str());
  std::vector<std::string> args = {"datagen", games, "1500", seed, openings, path};
  args.insert(args.end(), extra.begin(), extra.end());
  const EngineRun run = run_engine("", args, DATAGEN_RUN_LIMIT_MS);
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

// Games from a line where White is far ahead and from its colour flip: the
// scores are the side to move's (so they change sign with it) and the
// result is the winner's. A score kept from White's point of view, or a
// result with the colours exchanged, fails here.
TEST(Datagen, ScoresAreTheSideToMovesAndResultsTheWinners) {
  struct Case {
    const char* fen;
    Color ahead;
    std::uint8_t result;
  };
  const Case cases[] = {
      {"4k3/pppp4/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", WHITE, RESULT_WHITE_WINS},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPP4/4K3 b kq - 0 1", BLACK, RESULT_BLACK_WINS},
  };
  for (const Case& c : cases) {
    const ScratchOpenings openings("ahead", {c.fen});
    const std::vector<TrainingRecord> records = records_of(generate("2", "3", "ahead", openings.path));
    int seen[2] = {0, 0};
    for (const TrainingRecord& r : records) {
      const Color stm = Color(r.side_to_move);
      ++seen[stm];
      EXPECT_EQ(r.result, c.result) << training_record_fen(r);
      if (stm == c.ahead)
        EXPECT_GT(r.score, 300) << training_record_fen(r);
      else
        EXPECT_LT(r.score, -300) << training_record_fen(r);
    }
    EXPECT_GT(seen[WHITE], 0) << c.fen;
    EXPECT_GT(seen[BLACK], 0) << c.fen;
  }
}

// An openings file none of whose lines can start a game (checkmate,
// stalemate, a draw by material) is refused instead of drawn from forever.
TEST(Datagen, OpeningsWithNoPlayableLineAreRefused) {
  init_engine_tables();
  const ScratchOpenings openings(
      "dead", {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "k7/8/1Q6/8/8/8/8/7K b - - 0 1",
               "8/8/4k3/8/8/3K4/8/8 w - - 0 1", "not a position"});
  const EngineRun run = run_engine("", {"datagen", "1", "1500", "1", openings.path, scratch_file("dead")});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "No playable position in " + openings.path + "\n");
  // One playable line among them is enough.
  EXPECT_TRUE(opening_can_start_game("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
  EXPECT_FALSE(opening_can_start_game("k7/8/1Q6/8/8/8/8/7K b - - 0 1"));
}

TEST(Datagen, TableOutcomesGiveTheGameResult) {
  struct Case {
    unsigned wdl;
    Color stm;
    std::uint8_t result;
  };
  const Case cases[] = {
      {WDL_WIN, WHITE, RESULT_WHITE_WINS},  {WDL_WIN, BLACK, RESULT_BLACK_WINS},
      {WDL_LOSS, WHITE, RESULT_BLACK_WINS}, {WDL_LOSS, BLACK, RESULT_WHITE_WINS},
      {WDL_CURSED_WIN, WHITE, RESULT_DRAW}, {WDL_BLESSED_LOSS, BLACK, RESULT_DRAW},
      {WDL_DRAW, WHITE, RESULT_DRAW},
  };
  for (const Case& c : cases) EXPECT_EQ(result_of_table_outcome(c.wdl, c.stm), c.result) << c.wdl << " " << c.stm;
}

#if BRUNVOLT_SYZYGY
TEST(Datagen, TablesDecideGamesOfFourPiecesWithoutCastling) {
  init_engine_tables();
  ASSERT_EQ(open_tablebases(std::string(BRUNVOLT_TEST_DATA) + "/syzygy").value_or(0), 35);
  struct Case {
    const char* fen;
    bool decided;
    std::uint8_t result;
  };
  const Case cases[] = {
      {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", true, RESULT_WHITE_WINS},      // lost for the side to move
      {"8/8/8/8/8/2K5/8/kq6 w - - 0 1", true, RESULT_BLACK_WINS},
      {"8/8/3k4/8/2b5/8/3B4/3K4 w - - 0 1", true, RESULT_DRAW},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", false, 0},                     // a castling right
      {"4k3/8/8/8/8/8/P3P3/R3K3 w - - 0 1", false, 0},                  // five pieces
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(c.fen, false)) << c.fen;
    std::uint8_t result = 99;
    EXPECT_EQ(tables_decide_game(pos, result), c.decided) << c.fen;
    if (c.decided) {
      EXPECT_EQ(result, c.result) << c.fen;
    }
  }
  open_tablebases("<empty>");

  // End to end: a game that starts inside the tables ends at once and
  // records nothing; without them it is played out.
  const ScratchOpenings openings("krkn", {"8/8/3k4/3n4/8/8/1R6/1K6 w - - 0 1"});
  EXPECT_FALSE(generate("1", "1", "untabled", openings.path).empty());
  const std::string tables = "tables=" + std::string(BRUNVOLT_TEST_DATA) + "/syzygy";
  EXPECT_TRUE(generate("1", "1", "tabled", openings.path, {tables}).empty());
}
#endif

TEST(Datagen, TablesArgument) {
  const std::string tables = "tables=" + std::string(BRUNVOLT_TEST_DATA) + "/syzygy";
  struct Case {
    std::vector<std::string> extra;
    const char* error;  // part of the message; empty: runs
  };
  const std::vector<Case> cases = {
#if BRUNVOLT_SYZYGY
      {{"classical", tables}, ""},
      {{tables}, ""},
      {{"tables=" + ::testing::TempDir()}, "no tables found"},
#else
      {{tables}, "no tablebase support"},
#endif
      {{"tables="}, BRUNVOLT_SYZYGY ? "needs a folder" : "no tablebase support"},
      {{tables, "classical"}, "Usage"},
      {{"classical", "neural"}, "Usage"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"datagen", "1", "1500", "1", OPENINGS, scratch_file("tables")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const EngineRun run = run_engine("", args, DATAGEN_RUN_LIMIT_MS);
    if (*c.error) {
      EXPECT_EQ(run.exit_status, 1) << c.extra.back();
      EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.exit_status, 0) << run.err;
    }
  }
  std::remove(scratch_file("tables").c_str());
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

namespace {

const std::string CHESS960 = std::string(BRUNVOLT_TEST_DATA) + "/chess960.epd";

// How many of White's first-rank squares in a record hold what `rank`
// ("BBQNNRKR") has there.
int first_rank_matches(const TrainingRecord& r, const std::string& rank) {
  const std::string fen = training_record_fen(r);
  std::string placed;
  for (char c : fen.substr(fen.rfind('/') + 1, fen.find(' ') - fen.rfind('/') - 1))
    placed += c >= '1' && c <= '8' ? std::string(std::size_t(c - '0'), '.') : std::string(1, c);
  int n = 0;
  for (int f = 0; f < 8; ++f) n += placed[std::size_t(f)] == rank[std::size_t(f)];
  return n;
}

// Games from a one-position Chess960 file: with the whole share every early
// record still shows its first rank (at most three White moves played by
// ply 1), with half of it some games come from the openings instead (after
// 8 plies of standard chess, rank 1 shares only h1's rook with BBQNNRKR).
TEST(Datagen, Chess960ShareStartsThatShareOfGames) {
  init_engine_tables();
  const std::string rank = "BBQNNRKR";
  const ScratchOpenings one("one960", {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"});
  auto early_kinds = [&](const std::string& share, const std::string& name) {
    int from960 = 0, others = 0;
    for (const TrainingRecord& r :
         records_of(generate("12", "5", name, OPENINGS, {"chess960=" + one.path, "chess960_share=" + share})))
      if (r.ply <= 1) (first_rank_matches(r, rank) >= 5 ? from960 : others) += 1;
    return std::pair{from960, others};
  };
  const auto [all960, all_others] = early_kinds("1000", "all960");
  EXPECT_GT(all960, 0);
  EXPECT_EQ(all_others, 0);
  const auto [half960, half_others] = early_kinds("500", "half960");
  EXPECT_GT(half960, 0);
  EXPECT_GT(half_others, 0);

  const std::vector<std::string> extra = {"chess960=" + CHESS960, "chess960_share=100"};
  const std::string a = generate("6", "21", "s1", OPENINGS, extra);
  EXPECT_EQ(a, generate("6", "21", "s2", OPENINGS, {extra[1], extra[0]}));
  EXPECT_EQ(a, generate("6", "21", "s4", OPENINGS, {"classical", extra[0], extra[1]}));
  EXPECT_NE(a, generate("6", "21", "s3"));
}

TEST(Datagen, Chess960ArgumentsRefused) {
  const ScratchOpenings bad_line("bad960", {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", "x"});
  struct Case {
    std::vector<std::string> extra;
    const char* error;
  } const cases[] = {
      {{"chess960=" + CHESS960}, "go together"},
      {{"chess960_share=100"}, "go together"},
      {{"chess960=" + CHESS960, "chess960_share=0"}, "1 to 1000"},
      {{"chess960=" + CHESS960, "chess960_share=1001"}, "1 to 1000"},
      {{"chess960=" + CHESS960, "chess960_share=ten"}, "1 to 1000"},
      {{"chess960=/nonexistent/960.epd", "chess960_share=100"}, "cannot open"},
      {{"chess960=" + bad_line.path, "chess960_share=100"}, "line 2 of"},
      {{"chess960=" + CHESS960, "chess960_share=100", "chess960_share=200"}, "Usage"},
      {{"chess960=" + CHESS960, "chess960_share=100", "classical"}, "Usage"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"datagen", "1", "1500", "1", OPENINGS, scratch_file("bad960")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const EngineRun run = run_engine("", args, DATAGEN_RUN_LIMIT_MS);
    EXPECT_EQ(run.exit_status, 1) << c.extra.back();
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

}  // namespace
