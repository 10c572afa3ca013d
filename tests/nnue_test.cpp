// The evaluation network: the accumulators kept by make/unmake equal a
// refresh, the quantised inference agrees with the trainer's floating-point
// outputs, the kernel builds agree with each other, a position and its
// colour flip evaluate alike, and a bad network file is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/random.h"
#include "nnue/nnue_accumulator.h"
#include "nnue/nnue_evaluate.h"
#include "nnue/nnue_kernels.h"
#include "eval_test_init.h"
#include "moves/movegen.h"
#include "uci/bench_plan.h"

namespace {

const std::string NETWORK_FILE = std::string(BRUNVOLT_NETWORK_DIR) + "/brunvolt.nnue";
const std::string REFERENCE_FILE = std::string(BRUNVOLT_NETWORK_DIR) + "/brunvolt-reference.txt";

// Quantisation (weights rounded to 1/255 and 1/1024) moves the output by a
// few engine units, up to 20 on the reference positions of the networks
// trained so far (14 on the committed one); 2 % of the value plus 25 units
// (an eighth of a pawn) bounds it, while a wrong feature, perspective or
// scale is off by far more.
constexpr double FLOAT_TOLERANCE_UNITS = 25.0, FLOAT_TOLERANCE_SHARE = 0.02;

// Positions with castling, en passant and promotions close at hand.
const char* WALK_FENS[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
};

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Nnue : public ::testing::Test {
 protected:
  void SetUp() override {
    init_eval_test_engine();
    std::string reason;
    ASSERT_TRUE(select_network("", reason));
  }
  void TearDown() override { use_nnue_kernels(best_nnue_kernels()); }
};

bool same_accumulator(const NnueAccumulator& a, const NnueAccumulator& b) {
  return std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

TEST_F(Nnue, BuiltInNetworkIsTheCommittedFile) {
  const std::string bytes = read_bytes(NETWORK_FILE);
  auto net = std::make_unique<NnueNetwork>();
  std::string reason;
  ASSERT_TRUE(read_network(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), *net, reason))
      << reason;
  EXPECT_EQ(std::memcmp(net.get(), &builtin_network(), sizeof(NnueNetwork)), 0);
}

// Random lines of moves, unmoves and null moves, evaluated now and then:
// each time, the cache's accumulator (brought up to date over the steps
// since the last evaluation, or refreshed after many) must equal one
// computed from the board.
TEST_F(Nnue, LazyAccumulatorsEqualARefresh) {
  auto cache = std::make_unique<NnueAccumulatorCache>();
  RandomGenerator rng(20);
  int special_moves = 0, null_moves = 0, short_gaps = 0, long_gaps = 0;
  for (const char* fen : WALK_FENS) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false));

    std::deque<PositionState> states;
    std::vector<Move> line;  // MOVE_NULL for a null move
    std::vector<NullMoveBackup> backups;
    int since_evaluation = 0;
    for (int step = 0; step < 600; ++step) {
      ScoredMove list[MAX_MOVES];
      const int n = int(generate<GEN_LEGAL>(pos, list) - list);
      const std::uint64_t roll = rng.rand() % 10;
      if ((roll < 3 || n == 0 || line.size() > 60) && !line.empty()) {
        const Move m = line.back();
        line.pop_back();
        if (m == MOVE_NULL) {
          pos.unmake_null_move(backups.back());
          backups.pop_back();
        } else {
          pos.unmake_move(m);
          states.pop_back();
        }
      } else if (roll == 3 && !pos.in_check() && (line.empty() || line.back() != MOVE_NULL)) {
        backups.emplace_back();
        pos.make_null_move(backups.back());
        line.push_back(MOVE_NULL);
        ++null_moves;
      } else if (n > 0) {
        // Special moves and captures first when there are any.
        Move m = list[rng.rand() % n].move;
        for (int i = 0; i < n; ++i)
          if (move_special(list[i].move) != 0 && rng.rand() % 2) m = list[i].move;
        special_moves += move_special(m) != 0;
        states.emplace_back();
        const CheckContext ci(pos);
        pos.make_move(m, states.back(), ci, pos.gives_check(m, ci));
        line.push_back(m);
      }
      // Mostly short gaps between evaluations, now and then a long one.
      ++since_evaluation;
      const std::uint64_t chance = step % 100 < 80 ? 3 : 40;
      if (rng.rand() % chance != 0) continue;
      short_gaps += since_evaluation > 1 && since_evaluation <= NNUE_MAX_UPDATE_STEPS;
      long_gaps += since_evaluation > NNUE_MAX_UPDATE_STEPS;
      since_evaluation = 0;
      NnueAccumulator fresh;
      refresh_accumulator(pos, fresh);
      ASSERT_TRUE(same_accumulator(current_accumulator(pos, *cache), fresh))
          << fen << " step " << step << " at " << pos.to_fen();
    }
  }
  EXPECT_GT(special_moves, 20);
  EXPECT_GT(null_moves, 20);
  EXPECT_GT(short_gaps, 50);
  EXPECT_GT(long_gaps, 5);
}

std::vector<std::pair<double, std::string>> reference_lines() {
  std::vector<std::pair<double, std::string>> lines;
  std::ifstream in(REFERENCE_FILE);
  for (std::string text; std::getline(in, text);) {
    std::istringstream words(text);
    double v;
    if (!(words >> v)) continue;
    std::string fen;
    std::getline(words >> std::ws, fen);
    lines.emplace_back(v, fen);
  }
  return lines;
}

TEST_F(Nnue, QuantisedOutputAgreesWithTheTrainersFloatOutput) {
  const auto lines = reference_lines();
  ASSERT_GE(lines.size(), 8u) << REFERENCE_FILE;
  for (const auto& [expected, fen] : lines) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false)) << fen;
    const double got = network_value(pos);
    EXPECT_NEAR(got, expected, FLOAT_TOLERANCE_UNITS + FLOAT_TOLERANCE_SHARE * std::abs(expected)) << fen;
  }
}

std::vector<std::string> test_fens() {
  std::vector<std::string> fens(BENCH_FENS.begin(), BENCH_FENS.end());
  for (const char* f : WALK_FENS) fens.emplace_back(f);
  return fens;
}

TEST_F(Nnue, EveryKernelBuildGivesTheSameValues) {
  ASSERT_TRUE(use_nnue_kernels(NnueKernelSet::PORTABLE));
  std::vector<Value> portable;
  for (const std::string& fen : test_fens()) {
    Position pos;
    ASSERT_TRUE(pos.set_from_fen(fen, false));
    portable.push_back(network_value(pos));
  }
  for (NnueKernelSet set : {NnueKernelSet::SSE41, NnueKernelSet::AVX2}) {
    if (!use_nnue_kernels(set)) continue;  // not in this build or on this processor
    int i = 0;
    for (const std::string& fen : test_fens()) {
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(fen, false));
      EXPECT_EQ(network_value(pos), portable[i++]) << nnue_kernel_name(set) << " " << fen;
    }
  }
}

TEST_F(Nnue, ColourFlippedPositionEvaluatesAlike) {
  for (const std::string& fen : test_fens()) {
    Position pos, flipped;
    ASSERT_TRUE(pos.set_from_fen(fen, false));
    ASSERT_TRUE(flipped.set_from_fen(fen, false));
    flipped.flip();
    Value m1, m2;
    EXPECT_EQ(network_value(pos), network_value(flipped)) << fen;
    EXPECT_EQ(evaluate_neural(pos, test_tables(), m1), evaluate_neural(flipped, test_tables(), m2)) << fen;
    EXPECT_EQ(m1, 0);
  }
}

TEST_F(Nnue, SpecialisedEndgamesAndScaleFactorsStillApply) {
  Position pos;
  Value margin = 1;
  // King and rook against king: the specialised value, unchanged.
  ASSERT_TRUE(pos.set_from_fen("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false));
  EXPECT_EQ(evaluate_neural(pos, test_tables(), margin), 16350);
  EXPECT_EQ(margin, 0);
  // Rook pawns against a king in the corner: scale factor 0, a dead draw.
  ASSERT_TRUE(pos.set_from_fen("k7/8/8/8/P7/P7/8/7K w - - 0 1", false));
  EXPECT_EQ(evaluate_neural(pos, test_tables(), margin), 0);
  // Elsewhere the network's value, kept below a sure win.
  ASSERT_TRUE(pos.set_from_fen(BENCH_FENS[1], false));
  EXPECT_EQ(evaluate_neural(pos, test_tables(), margin), network_value(pos));
}

TEST_F(Nnue, BadNetworkFilesAreRefusedAndTheNetworkInUseStays) {
  const std::string good = read_bytes(NETWORK_FILE);
  ASSERT_EQ(good.size(), NNUE_FILE_BYTES);
  std::string bad_magic = good, bad_version = good, bad_byte = good;
  bad_magic[0] = 'X';
  bad_version[4] = 1;
  bad_byte[5000] ^= 1;
  struct Case {
    std::string bytes;
    const char* reason_part;
  };
  const Case cases[] = {
      {good.substr(0, good.size() - 1), "size"},
      {good + "x", "size"},
      {std::string(), "size"},
      {bad_magic, "BVNN"},
      {bad_version, "version"},
      {bad_byte, "checksum"},
  };

  Position pos;
  ASSERT_TRUE(pos.set_from_fen(BENCH_FENS[1], false));
  const Value before = network_value(pos);
  const NnueNetwork* in_use = &active_network();
  const std::string path = ::testing::TempDir() + "brunvolt_bad_network.nnue";
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::string reason;
    EXPECT_FALSE(select_network(path, reason));
    EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
    EXPECT_EQ(&active_network(), in_use);
    EXPECT_EQ(network_value(pos), before);
  }
  std::string reason;
  EXPECT_FALSE(select_network("/nonexistent/net.nnue", reason));
  EXPECT_NE(reason.find("cannot open"), std::string::npos) << reason;
  // The committed file itself loads, as a file.
  EXPECT_TRUE(select_network(NETWORK_FILE, reason)) << reason;
  EXPECT_EQ(network_value(pos), before);
  std::remove(path.c_str());
}

std::uint32_t fnv1a(const std::string& bytes, std::size_t n) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ std::uint8_t(bytes[i])) * 0x01000193u;
  return h;
}

// The committed network with `change` applied to its parsed weights, written
// back as a correctly hashed file's bytes.
template <class Change>
std::string changed_network(Change change) {
  auto net = std::make_unique<NnueNetwork>(builtin_network());
  change(*net);
  std::string bytes = read_bytes(NETWORK_FILE);
  std::size_t at = 20;
  auto put = [&](const void* p, std::size_t n) {
    std::memcpy(bytes.data() + at, p, n);  // the engine runs little-endian only
    at += n;
  };
  put(net->feature_weights, sizeof net->feature_weights);
  put(net->feature_biases, sizeof net->feature_biases);
  put(net->output_weights, sizeof net->output_weights);
  put(net->output_biases, sizeof net->output_biases);
  const std::uint32_t h = fnv1a(bytes, at);
  put(&h, 4);
  return bytes;
}

// Each bound at its edge: the largest weights the inference can carry load,
// one step beyond is refused. The accumulator's bound counts the 32 largest
// rows of a column (a position has at most 32 pieces), not all 768.
TEST_F(Nnue, WeightsBeyondTheInferencesIntegerRangesAreRefused) {
  const std::int16_t bias0 = builtin_network().feature_biases[0];
  const int room = 32767 - std::abs(bias0);
  auto column0 = [](int v) {
    return [v](NnueNetwork& n) {
      for (auto& row : n.feature_weights) row[0] = std::int16_t(v);
    };
  };
  auto bucket7 = [](int w, int bias) {
    return [w, bias](NnueNetwork& n) {
      for (auto& x : n.output_weights[7]) x = std::int16_t(w);
      n.output_biases[7] = bias;
    };
  };
  const std::int32_t out_max = std::int32_t(2147483647LL / (255 * 512));  // 16448
  const std::int32_t out_rest = std::int32_t(2147483647LL - std::int64_t(out_max) * 255 * 512);
  struct Case {
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {changed_network(column0(room / 32)), true},
      {changed_network(column0(room / 32 + 1)), false},
      {changed_network(column0(-(room / 32 + 1))), false},
      {changed_network(bucket7(out_max, out_rest)), true},
      {changed_network(bucket7(out_max, out_rest + 1)), false},
      {changed_network(bucket7(-out_max - 1, 0)), false},
      {read_bytes(std::string(BRUNVOLT_TEST_DATA) + "/network/output-overflow.nnue"), false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.bytes.size(), NNUE_FILE_BYTES);
    auto net = std::make_unique<NnueNetwork>();
    std::memset(net.get(), 0x5A, sizeof(NnueNetwork));
    std::string reason;
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const bool loaded = read_network(bytes, c.bytes.size(), *net, reason);
    EXPECT_EQ(loaded, c.loads) << reason;
    if (!loaded) {
      EXPECT_EQ(reason, "weights out of range");
      EXPECT_EQ(reinterpret_cast<const unsigned char*>(net.get())[100], 0x5A);  // left alone
    }
  }
}

// Sums cached under one network are not served under another, even for the
// same position in the same cache.
TEST_F(Nnue, CachedAccumulatorsFollowTheNetworkInUse) {
  const std::string path = ::testing::TempDir() + "brunvolt_other_network.nnue";
  std::ofstream(path, std::ios::binary) << changed_network([](NnueNetwork& n) {
    for (auto& b : n.feature_biases) b = std::int16_t(b + 7);
  });
  auto cache = std::make_unique<NnueAccumulatorCache>();
  Position pos;
  ASSERT_TRUE(pos.set_from_fen(BENCH_FENS[1], false));
  const NnueAccumulator built_in = current_accumulator(pos, *cache);
  std::string reason;
  ASSERT_TRUE(select_network(path, reason)) << reason;
  NnueAccumulator fresh;
  refresh_accumulator(pos, fresh);
  ASSERT_FALSE(same_accumulator(fresh, built_in));
  EXPECT_TRUE(same_accumulator(current_accumulator(pos, *cache), fresh));
  ASSERT_TRUE(select_network("", reason));
  EXPECT_TRUE(same_accumulator(current_accumulator(pos, *cache), built_in));
  std::remove(path.c_str());
}

}  // namespace
