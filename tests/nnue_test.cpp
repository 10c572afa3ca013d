// The evaluation network: the accumulators kept by make/unmake equal a
// refresh, the quantised inference agrees with the trainer's floating-point
// outputs, the kernel builds agree with each other, a position and its
// colour flip (and, with mirroring, its left-right mirror) evaluate alike,
// and a bad network file is refused. Besides the built-in network, small
// random networks of other shapes (king buckets, mirroring, widths, the
// squared activation) made here, within the loader's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/random.h"
#include "eval/evaluate_detail.h"
#include "eval_front/neural_evaluation.h"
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

// A scratch file's path, one per test process (ctest runs them side by side).
std::string scratch_file(const char* name) {
  return ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + ".nnue";
}

std::uint32_t fnv1a(const std::string& bytes, std::size_t n) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ std::uint8_t(bytes[i])) * 0x01000193u;
  return h;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

// A network's file, written here field by field (independently of the
// reader), hashed.
std::string file_of(const NnueNetwork& net) {
  std::string out = "BVNN";
  for (std::uint32_t v : {3u, 768u, std::uint32_t(net.king_buckets), std::uint32_t(net.mirrored),
                          std::uint32_t(net.hidden), std::uint32_t(net.activation), 8u, std::uint32_t(net.scale)})
    put_u32(out, v);
  out.append(reinterpret_cast<const char*>(net.king_bucket.data()), 64);
  for (const NnueWeights* w : {&net.feature_weights, &net.feature_biases, &net.output_weights})
    for (std::int16_t v : *w) out.append({char(v & 0xFF), char((v >> 8) & 0xFF)});
  for (std::int32_t v : net.output_biases) put_u32(out, std::uint32_t(v));
  put_u32(out, fnv1a(out, out.size()));
  return out;
}

// A random network of this shape whose sums stay well inside the bounds,
// with accumulator values on both sides of the activation's clip.
NnueNetwork random_network(int buckets, bool mirrored, int hidden, NnueActivation activation, std::uint64_t seed) {
  RandomGenerator rng(seed);
  auto uniform = [&](int lo, int hi) { return lo + int(rng.rand() % std::uint64_t(hi - lo + 1)); };
  NnueNetwork net;
  net.king_buckets = buckets;
  net.mirrored = mirrored;
  net.hidden = hidden;
  net.activation = activation;
  for (int s = 0; s < 64; ++s) {
    const int file = s % 8, rank = s / 8;
    // Mirrored: the same from either side; otherwise all 64 squares count.
    net.king_bucket[s] = std::uint8_t(mirrored ? (rank * 4 + std::min(file, 7 - file)) % buckets : (s * 7) % buckets);
  }
  net.feature_weights.resize(std::size_t(buckets) * NNUE_INPUTS * hidden);
  for (auto& v : net.feature_weights) v = std::int16_t(uniform(-40, 40));
  net.feature_biases.resize(hidden);
  for (auto& v : net.feature_biases) v = std::int16_t(uniform(-20, 140));
  net.output_weights.resize(std::size_t(NNUE_OUTPUT_BUCKETS) * 2 * hidden);
  for (auto& v : net.output_weights) v = std::int16_t(uniform(-200, 200));
  for (auto& v : net.output_biases) v = uniform(-50000, 50000);
  return net;
}

struct NetworkCase {
  const char* name;
  int buckets;
  bool mirrored;
  int hidden;
  NnueActivation activation;
};

// The shapes the random networks take; "" is the built-in network.
const NetworkCase SHAPES[] = {
    {"built-in", 0, false, 0, NnueActivation::CLIPPED_RELU},
    {"16 buckets mirrored, 512, squared", 16, true, 512, NnueActivation::SQUARED_CLIPPED_RELU},
    {"16 buckets mirrored, 512, clipped", 16, true, 512, NnueActivation::CLIPPED_RELU},
    {"4 buckets, 768, squared", 4, false, 768, NnueActivation::SQUARED_CLIPPED_RELU},
    {"1 bucket mirrored, 64, clipped", 1, true, 64, NnueActivation::CLIPPED_RELU},
};

// Makes the case's network the one in use (through a file, as the option does).
void use_network(const NetworkCase& c) {
  std::string reason;
  if (c.buckets == 0) {
    ASSERT_TRUE(select_network("", reason));
    return;
  }
  const std::string path = scratch_file("brunvolt_shape_network");
  std::ofstream(path, std::ios::binary) << file_of(random_network(c.buckets, c.mirrored, c.hidden, c.activation, 7));
  ASSERT_TRUE(select_network(path, reason)) << c.name << ": " << reason;
  std::remove(path.c_str());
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

// The sums of pos computed from the board with the network in use.
std::vector<std::int16_t> fresh_sums(const Position& pos) {
  std::vector<std::int16_t> sums(2 * std::size_t(active_network().hidden));
  refresh_accumulator(pos, sums.data());
  return sums;
}

bool same_sums(const std::int16_t* a, const std::vector<std::int16_t>& b) {
  return std::memcmp(a, b.data(), b.size() * sizeof(std::int16_t)) == 0;
}

TEST_F(Nnue, BuiltInNetworkIsTheCommittedFile) {
  const std::string bytes = read_bytes(NETWORK_FILE);
  NnueNetwork net;
  std::string reason;
  ASSERT_TRUE(read_network(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), net, reason))
      << reason;
  EXPECT_TRUE(net == builtin_network());
  // Four king buckets, mirrored, 512 wide, squared, as trained; its file as
  // this test writes one.
  EXPECT_EQ(net.king_buckets, 4);
  EXPECT_TRUE(net.mirrored);
  EXPECT_EQ(net.hidden, 512);
  EXPECT_EQ(net.activation, NnueActivation::SQUARED_CLIPPED_RELU);
  EXPECT_EQ(net.scale, 1000);
  EXPECT_EQ(file_of(net), bytes);
}

// Random lines of moves, unmoves and null moves, evaluated now and then:
// each time, the cache's accumulator (brought up to date over the steps
// since the last evaluation, or refreshed after many, or for a perspective
// whose king changed bucket or crossed the mirror line) must equal one
// computed from the board. For every shape and every kernel build, each
// against its own refresh (EveryKernelBuildGivesTheSameValues ties the
// refreshes together).
TEST_F(Nnue, LazyAccumulatorsEqualARefresh) {
  for (NnueKernelSet set : {NnueKernelSet::PORTABLE, NnueKernelSet::SSE41, NnueKernelSet::AVX2}) {
    if (!use_nnue_kernels(set)) continue;  // not in this build or on this processor
    for (const NetworkCase& shape : SHAPES) {
      use_network(shape);
      const NnueNetwork& net = active_network();
      auto cache = std::make_unique<NnueAccumulatorCache>();
      RandomGenerator rng(20);
      int special_moves = 0, null_moves = 0, short_gaps = 0, long_gaps = 0, view_changes = 0;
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
            const Color us = pos.side_to_move();
            const NnueView before = nnue_view(net, us, pos.king_square(us));
            states.emplace_back();
            const CheckContext ci(pos);
            pos.make_move(m, states.back(), ci, pos.gives_check(m, ci));
            line.push_back(m);
            view_changes += nnue_view(net, us, pos.king_square(us)) != before;
          }
          // Mostly short gaps between evaluations, now and then a long one.
          ++since_evaluation;
          const std::uint64_t chance = step % 100 < 80 ? 3 : 40;
          if (rng.rand() % chance != 0) continue;
          short_gaps += since_evaluation > 1 && since_evaluation <= NNUE_MAX_UPDATE_STEPS;
          long_gaps += since_evaluation > NNUE_MAX_UPDATE_STEPS;
          since_evaluation = 0;
          ASSERT_TRUE(same_sums(current_accumulator(pos, *cache), fresh_sums(pos)))
              << nnue_kernel_name(set) << " " << shape.name << ": " << fen << " step " << step << " at "
              << pos.to_fen();
        }
      }
      EXPECT_GT(special_moves, 20) << shape.name;
      EXPECT_GT(null_moves, 20) << shape.name;
      EXPECT_GT(short_gaps, 50) << shape.name;
      EXPECT_GT(long_gaps, 5) << shape.name;
      if (net.king_buckets > 1 || net.mirrored) {
        EXPECT_GT(view_changes, 5) << shape.name;
      }
    }
  }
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
  for (const NetworkCase& shape : SHAPES) {
    use_network(shape);
    ASSERT_TRUE(use_nnue_kernels(NnueKernelSet::PORTABLE));
    std::vector<Value> portable;
    std::vector<std::vector<std::int16_t>> sums;
    for (const std::string& fen : test_fens()) {
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(fen, false));
      portable.push_back(network_value(pos));
      sums.push_back(fresh_sums(pos));
    }
    for (NnueKernelSet set : {NnueKernelSet::SSE41, NnueKernelSet::AVX2}) {
      if (!use_nnue_kernels(set)) continue;  // not in this build or on this processor
      auto cache = std::make_unique<NnueAccumulatorCache>();
      int i = 0;
      for (const std::string& fen : test_fens()) {
        Position pos;
        ASSERT_TRUE(pos.set_from_fen(fen, false));
        EXPECT_TRUE(same_sums(current_accumulator(pos, *cache), sums[i])) << nnue_kernel_name(set) << " " << fen;
        EXPECT_EQ(network_value(pos), portable[i++]) << shape.name << " " << nnue_kernel_name(set) << " " << fen;
      }
    }
  }
}

// The left-right mirror of a FEN's board, without castling rights or an
// en-passant square (which the network does not see).
std::string mirrored_fen(const std::string& fen) {
  std::istringstream words(fen);
  std::string placement, side;
  words >> placement >> side;
  std::string out, rank;
  for (char c : placement + "/") {
    if (c != '/') {
      rank.push_back(c);
      continue;
    }
    out.append(rank.rbegin(), rank.rend());
    out.push_back('/');
    rank.clear();
  }
  out.pop_back();
  return out + " " + side + " - - 0 1";
}

TEST_F(Nnue, ColourFlippedPositionEvaluatesAlike) {
  for (const NetworkCase& shape : SHAPES) {
    use_network(shape);
    for (const std::string& fen : test_fens()) {
      Position pos, flipped;
      ASSERT_TRUE(pos.set_from_fen(fen, false));
      ASSERT_TRUE(flipped.set_from_fen(fen, false));
      flipped.flip();
      Value m1, m2;
      EXPECT_EQ(network_value(pos), network_value(flipped)) << shape.name << " " << fen;
      EXPECT_EQ(evaluate_neural(pos, test_tables(), m1), evaluate_neural(flipped, test_tables(), m2)) << fen;
      EXPECT_EQ(m1, 0);
    }
  }
}

// With mirroring, each perspective reads its king on files a-d: a board and
// its left-right mirror are the same input, unlike without.
TEST_F(Nnue, MirroredNetworkSeesALeftRightMirrorAlike) {
  for (const NetworkCase& shape : SHAPES) {
    use_network(shape);
    int differ = 0;
    for (const std::string& fen : test_fens()) {
      Position plain, mirror;
      ASSERT_TRUE(plain.set_from_fen(mirrored_fen(mirrored_fen(fen)), false));
      ASSERT_TRUE(mirror.set_from_fen(mirrored_fen(fen), false)) << mirrored_fen(fen);
      if (active_network().mirrored) {
        EXPECT_EQ(network_value(plain), network_value(mirror)) << shape.name << " " << fen;
      }
      differ += network_value(plain) != network_value(mirror);
    }
    if (!active_network().mirrored) {
      EXPECT_GT(differ, 5) << shape.name;
    }
  }
}

// The file's output scale multiplies the value: files that differ in it
// alone give 0.8, 1 and 1.2 times the value (within the rounding of the
// final division).
TEST_F(Nnue, OutputScaleMultipliesTheValue) {
  NnueNetwork net = random_network(4, true, 256, NnueActivation::SQUARED_CLIPPED_RELU, 3);
  const std::string path = scratch_file("brunvolt_scaled_network");
  std::map<int, std::vector<Value>> values;
  for (int scale : {800, 1000, 1200}) {
    net.scale = scale;
    std::ofstream(path, std::ios::binary) << file_of(net);
    std::string reason;
    ASSERT_TRUE(select_network(path, reason)) << reason;
    for (const std::string& fen : test_fens()) {
      Position pos;
      ASSERT_TRUE(pos.set_from_fen(fen, false));
      values[scale].push_back(network_value(pos));
    }
  }
  std::remove(path.c_str());
  int large = 0;
  for (std::size_t i = 0; i < values[1000].size(); ++i) {
    const double v = values[1000][i];
    EXPECT_NEAR(values[800][i], 0.8 * v, 1.0);
    EXPECT_NEAR(values[1200][i], 1.2 * v, 1.0);
    large += std::abs(v) > 100;
  }
  EXPECT_GT(large, 3);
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

// The committed file with the header's u32 field at `at` set to `v`.
std::string with_field(std::string bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(v >> (8 * i));
  return bytes;
}

TEST_F(Nnue, BadNetworkFilesAreRefusedAndTheNetworkInUseStays) {
  const std::string good = read_bytes(NETWORK_FILE);
  const NnueNetwork& built_in = builtin_network();
  const std::size_t size = nnue_file_bytes(built_in.king_buckets, built_in.hidden);
  ASSERT_EQ(good.size(), size);
  const auto size_reason = [&](std::size_t got, std::size_t expected) {
    return "size " + std::to_string(got) + " bytes, expected " + std::to_string(expected);
  };
  // Another bucket count and width than the built-in's, in its header: more
  // buckets, so that its map stays valid and the size is what is wrong.
  ASSERT_LT(built_in.king_buckets, 32);
  const int other_buckets = built_in.king_buckets + 1, other_width = built_in.hidden == 512 ? 256 : 512;
  // A file is read to at most one byte past the size its header gives.
  const auto promised = [&](std::size_t expected) { return size_reason(std::min(size, expected + 1), expected); };
  std::string bad_magic = good, bad_byte = good, bad_map = good;
  bad_magic[0] = 'X';
  bad_byte[5000] ^= 1;
  bad_map[36 + 10] = char(built_in.king_buckets);  // a bucket beyond the count
  NnueNetwork asymmetric = random_network(4, true, 64, NnueActivation::CLIPPED_RELU, 5);
  asymmetric.king_bucket[0] = std::uint8_t((asymmetric.king_bucket[7] + 1) % 4);
  struct Case {
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {good.substr(0, good.size() - 1), size_reason(size - 1, size)},
      {good + "x", size_reason(size + 1, size)},
      {std::string(), "size 0 bytes, shorter than the header"},
      {good.substr(0, 99), "size 99 bytes, shorter than the header"},
      {bad_magic, "not a network file (no BVNN header)"},
      // The file as it was before version 3, and one from the future.
      {with_field(good, 4, 2), "unsupported version 2 (this engine reads version 3)"},
      {with_field(good, 4, 4), "unsupported version 4 (this engine reads version 3)"},
      {with_field(good, 8, 769), "unsupported shape (inputs 769, outputs 8)"},
      {with_field(good, 28, 16), "unsupported shape (inputs 768, outputs 16)"},
      {with_field(good, 12, 0), "unsupported king bucket count 0"},
      {with_field(good, 12, 33), "unsupported king bucket count 33"},
      {with_field(good, 16, 2), "unsupported mirroring 2"},
      {with_field(good, 20, 384), "unsupported hidden width 384"},
      {with_field(good, 20, 0), "unsupported hidden width 0"},
      {with_field(good, 24, 2), "unsupported activation 2"},
      {with_field(good, 32, 0), "output scale 0 out of range 1..10000"},
      {with_field(good, 32, 10001), "output scale 10001 out of range 1..10000"},
      {bad_map, "bad king bucket map"},
      {file_of(asymmetric), "bad king bucket map"},
      // A header that promises other sizes than the bytes that follow.
      {with_field(good, 12, other_buckets), promised(nnue_file_bytes(other_buckets, built_in.hidden))},
      {with_field(good, 20, other_width), promised(nnue_file_bytes(built_in.king_buckets, other_width))},
      {bad_byte, "checksum mismatch (damaged file)"},
  };

  Position pos;
  ASSERT_TRUE(pos.set_from_fen(BENCH_FENS[1], false));
  const Value before = network_value(pos);
  const NnueNetwork* in_use = &active_network();
  const std::string path = scratch_file("brunvolt_bad_network");
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::string reason;
    EXPECT_FALSE(select_network(path, reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(&active_network(), in_use);
    EXPECT_EQ(network_value(pos), before);
  }
  std::string reason;
  EXPECT_FALSE(select_network("/nonexistent/net.nnue", reason));
  EXPECT_NE(reason.find("cannot open"), std::string::npos) << reason;
  // The committed file itself loads, as a file, and so does a file of
  // another shape.
  EXPECT_TRUE(select_network(NETWORK_FILE, reason)) << reason;
  EXPECT_EQ(network_value(pos), before);
  std::ofstream(path, std::ios::binary) << file_of(random_network(2, false, 128, NnueActivation::CLIPPED_RELU, 1));
  EXPECT_TRUE(select_network(path, reason)) << reason;
  std::remove(path.c_str());
}

// Each bound at its edge: the largest weights the inference can carry load,
// one step beyond is refused. The accumulator's bound counts the 32 largest
// rows of a column within one king bucket (a position has at most 32
// pieces, and a perspective reads one bucket), not all of them; the
// output's bound is by the activation's top (255 clipped, 254 squared).
TEST_F(Nnue, WeightsBeyondTheInferencesIntegerRangesAreRefused) {
  const NnueNetwork built_in = builtin_network();
  const int room = 32767 - std::abs(built_in.feature_biases[0]);
  auto column0 = [&](int v) {
    NnueNetwork n = built_in;
    for (int f = 0; f < NNUE_INPUTS; ++f) n.feature_weights[std::size_t(f) * n.hidden] = std::int16_t(v);
    return file_of(n);
  };
  // Two buckets: rows of column 0 set to v, `per_bucket` in each bucket, or
  // all in the second one.
  auto two_buckets = [](int v, int first, int second) {
    NnueNetwork n = random_network(2, false, 64, NnueActivation::CLIPPED_RELU, 2);
    n.feature_biases[0] = 0;
    for (int f = 0; f < NNUE_INPUTS; ++f) n.feature_weights[std::size_t(f) * 64] = 0;
    for (int i = 0; i < first; ++i) n.feature_weights[std::size_t(i) * 64] = std::int16_t(v);
    for (int i = 0; i < second; ++i) n.feature_weights[std::size_t(NNUE_INPUTS + i) * 64] = std::int16_t(v);
    return file_of(n);
  };
  auto bucket7 = [&](NnueActivation a, int w, int bias) {
    NnueNetwork n = built_in;
    n.activation = a;
    for (int i = 0; i < 2 * n.hidden; ++i) n.output_weights[std::size_t(7) * 2 * n.hidden + i] = std::int16_t(w);
    n.output_biases[7] = bias;
    return file_of(n);
  };
  const auto out_edge = [&](int top) {
    const std::int64_t inputs = 2 * built_in.hidden;
    const std::int32_t w = std::int32_t(2147483647LL / (top * inputs));
    return std::pair{w, std::int32_t(2147483647LL - std::int64_t(w) * top * inputs)};
  };
  const auto [crelu_w, crelu_rest] = out_edge(255);  // 16448 for 256 wide
  const auto [screlu_w, screlu_rest] = out_edge(254);
  const NnueActivation CLIPPED = NnueActivation::CLIPPED_RELU, SQUARED = NnueActivation::SQUARED_CLIPPED_RELU;
  struct Case {
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {column0(room / 32), true},
      {column0(room / 32 + 1), false},
      {column0(-(room / 32 + 1)), false},
      {two_buckets(1500, 20, 20), true},  // 40 large rows, but at most 20 in one bucket
      {two_buckets(1500, 0, 21), true},
      {two_buckets(1500, 0, 22), false},  // 22 * 1500 > 32767 in the second bucket
      {two_buckets(-1500, 22, 0), false},
      {bucket7(CLIPPED, crelu_w, crelu_rest), true},
      {bucket7(CLIPPED, crelu_w, crelu_rest + 1), false},
      {bucket7(CLIPPED, -crelu_w - 1, 0), false},
      {bucket7(SQUARED, screlu_w, screlu_rest), true},
      {bucket7(SQUARED, screlu_w, screlu_rest + 1), false},
      {bucket7(CLIPPED, screlu_w, screlu_rest), false},  // fits the squared top (254), not the clipped one
      {read_bytes(std::string(BRUNVOLT_TEST_DATA) + "/network/output-overflow.nnue"), false},
  };
  ASSERT_GT(screlu_w, crelu_w);
  for (const Case& c : cases) {
    NnueNetwork net = random_network(1, false, 64, CLIPPED, 9);
    const NnueNetwork untouched = net;
    std::string reason;
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const bool loaded = read_network(bytes, c.bytes.size(), net, reason);
    EXPECT_EQ(loaded, c.loads) << reason << " case " << (&c - cases);
    if (!loaded) {
      EXPECT_EQ(reason, "weights out of range");
      EXPECT_TRUE(net == untouched);  // left alone
    }
  }
}

// Every transformer value at the clip (biases 255, weights 0) and every
// output weight `weight`: 2048 activations at the top, an output sum of
// 2048 * top * weight for the side to move in every position.
NnueNetwork saturated_network(NnueActivation activation, int weight, int scale) {
  NnueNetwork n;
  n.hidden = 1024;
  n.activation = activation;
  n.scale = scale;
  n.feature_weights.assign(std::size_t(NNUE_INPUTS) * n.hidden, 0);
  n.feature_biases.assign(std::size_t(n.hidden), 255);
  n.output_weights.assign(std::size_t(NNUE_OUTPUT_BUCKETS) * 2 * n.hidden, std::int16_t(weight));
  return n;
}

// The output sum at the edge of int32 (4112 * 255 * 2048 = 2147450880
// clipped, 4128 * 254 * 2048 = 2147352576 squared) loads at any scale, but
// its value in engine units grows with the file's output scale and is then
// multiplied by the endgame scale factor (up to 128, the winning rook
// endings'): the scale is refused where that product would leave int, and a
// file that loads evaluates with the sign of its output, capped below a sure
// win. Clipped: 2147450880 * 2040 / (255 * 1024) = 16776960, times 128 =
// 2147450880; at 2041 the product is 2148503552. Squared: 2147352576 * 2032
// * 256 / (65025 * 1024) = 16775934, times 128 = 2147319552; at 2033 the
// product is 2148376192.
TEST_F(Nnue, TheValueTimesAnyScaleFactorStaysWithinInt) {
  const NnueActivation CLIPPED = NnueActivation::CLIPPED_RELU, SQUARED = NnueActivation::SQUARED_CLIPPED_RELU;
  struct Case {
    NnueActivation activation;
    int weight, scale;
    Value value;  // the side to move's network value; 0: refused
  };
  const Case cases[] = {
      {CLIPPED, 4112, 10000, 0},        {CLIPPED, 4112, 5000, 0},       {CLIPPED, 4112, 2041, 0},
      {CLIPPED, -4112, 2041, 0},        {CLIPPED, 4112, 2040, 16776960}, {CLIPPED, -4112, 2040, -16776960},
      {SQUARED, 4128, 2033, 0},         {SQUARED, 4128, 2032, 16775934}, {SQUARED, -4128, 2032, -16775934},
  };
  // Pawn and rook against rook, the pawn on the seventh with the rook behind
  // it: a rule that enlarges the factor, for White and for Black, each with
  // White to move. A network that favours the side to move favours White in
  // the first, one that favours the other side Black in the second.
  const char* const WINNING_ROOK[] = {"8/3KP3/8/8/8/k7/7r/4R3 w - - 0 1", "4r3/K7/7R/8/8/8/3kp3/8 w - - 0 1"};
  const std::string path = scratch_file("brunvolt_saturated_network");
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary) << file_of(saturated_network(c.activation, c.weight, c.scale));
    std::string reason;
    const bool loaded = select_network(path, reason);
    const std::string name = std::to_string(c.weight) + " at scale " + std::to_string(c.scale);
    EXPECT_EQ(loaded, c.value != 0) << name << ": " << reason;
    if (!loaded) {
      EXPECT_EQ(reason, "weights out of range") << name;
      continue;
    }
    const Value capped = c.value > 0 ? VALUE_SURE_WIN - 1 : -(VALUE_SURE_WIN - 1);
    Position pos;
    Value margin;
    ASSERT_TRUE(pos.set_from_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
    EXPECT_EQ(network_value(pos), c.value) << name;
    EXPECT_EQ(evaluate_neural(pos, test_tables(), margin), capped) << name;
    ASSERT_TRUE(pos.set_from_fen(WINNING_ROOK[c.value > 0 ? 0 : 1], false));
    const Color favoured = c.value > 0 ? WHITE : BLACK;
    EXPECT_GT(scale_factor_of(pos, *test_tables().eval.material_table.probe(pos), favoured), SCALE_NORMAL);
    EXPECT_EQ(network_value(pos), c.value) << name;
    EXPECT_EQ(evaluate_neural(pos, test_tables(), margin), capped) << name;
  }
  std::remove(path.c_str());
}

// Sums cached under one network are not served under another, even for the
// same position in the same cache; a network of another width resizes it.
TEST_F(Nnue, CachedAccumulatorsFollowTheNetworkInUse) {
  const std::string path = scratch_file("brunvolt_other_network");
  const std::string wide = scratch_file("brunvolt_wide_network");
  NnueNetwork other = builtin_network();
  for (auto& b : other.feature_biases) b = std::int16_t(b + 7);
  std::ofstream(path, std::ios::binary) << file_of(other);
  std::ofstream(wide, std::ios::binary) << file_of(random_network(8, true, 1024, NnueActivation::CLIPPED_RELU, 4));
  auto cache = std::make_unique<NnueAccumulatorCache>();
  Position pos;
  ASSERT_TRUE(pos.set_from_fen(BENCH_FENS[1], false));
  const std::vector<std::int16_t> built_in = fresh_sums(pos);
  EXPECT_TRUE(same_sums(current_accumulator(pos, *cache), built_in));
  std::string reason;
  for (const std::string& file : {path, wide}) {
    ASSERT_TRUE(select_network(file, reason)) << reason;
    const std::vector<std::int16_t> fresh = fresh_sums(pos);
    EXPECT_TRUE(same_sums(current_accumulator(pos, *cache), fresh)) << file;
  }
  ASSERT_TRUE(select_network("", reason));
  EXPECT_TRUE(same_sums(current_accumulator(pos, *cache), built_in));
  std::remove(path.c_str());
  std::remove(wide.c_str());
}

}  // namespace
