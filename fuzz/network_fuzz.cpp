// Network files into the reader behind "Neural Evaluation File". The first
// byte picks the kind of file: the input's own bytes, or the committed
// network edited by the rest of the input (3 bytes of offset, 1 of value
// per edit), truncated or extended, its checksum resealed or not. Whatever
// the file holds, the reader accepts exactly the well-formed files whose
// weights keep the inference's sums in range, reads their numbers as
// stored, and leaves the network alone when it refuses. What it accepts is
// then evaluated, so that the sanitizers watch every step of the inference.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "eval_front/neural_evaluation.h"
#include "eval_front/thread_tables.h"
#include "nnue/nnue_evaluate.h"
#include "nnue/nnue_network.h"
#include "fuzz_start_up.h"

namespace {

const std::vector<unsigned char>& committed_network() {
  static const std::vector<unsigned char> bytes = [] {
    std::ifstream in(BRUNVOLT_NETWORK_FILE, std::ios::binary);
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FUZZ_CHECK(b.size() > NNUE_HEADER_BYTES);
    return b;
  }();
  return bytes;
}

// The file's checksum, computed here independently of the reader.
std::uint32_t fnv1a(const unsigned char* data, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

std::uint32_t u32_at(const std::vector<unsigned char>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

void put_u32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// One position for each of the network's outputs (4 to 32 pieces), and pawn
// and rook against rook for either colour, where a winning rook rule
// enlarges the scale factor; each is evaluated with either side to move.
const char* const EVALUATED[] = {
    "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1",
    "8/3KP3/8/8/8/k7/7r/4R3 w - - 0 1",
    "4r3/K7/7R/8/8/8/3kp3/8 w - - 0 1",
    "r3k1n1/pp3p2/8/8/8/8/PP3P2/R3K1N1 w Qq - 0 1",
    "r3k2r/pp3pp1/8/8/8/8/PP3PP1/R3K2R w KQkq - 0 1",
    "r1b1k2r/pp3ppp/8/8/8/8/PP3PPP/R1B1K2R w KQkq - 0 1",
    "r1bqk2r/pp3ppp/2n5/8/8/2N5/PP3PPP/R1BQK2R w KQkq - 0 1",
    "r3k2r/p1ppqp2/1n2pnp1/3PN3/1p2P3/2N2Q1p/PPP2PPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
};

// The accepted network in use, evaluated: its value keeps the sign of the
// network's output (the scale factor is never negative) and stays below a
// sure win.
void evaluate_accepted(NnueNetwork&& net) {
  build_tables_once(false);
  static ThreadTables tables;
  tables.init();
  select_network(std::make_unique<NnueNetwork>(std::move(net)));
  for (const char* fen : EVALUATED) {
    for (const char* side : {" w ", " b "}) {
      std::string text = fen;
      text.replace(text.find(" w "), 3, side);
      Position pos;
      FUZZ_CHECK(pos.set_from_fen(text, false));
      Value margin;
      const Value v = evaluate_neural(pos, tables, margin);
      if (tables.eval.material_table.probe(pos)->has_evaluation_function()) continue;
      const Value raw = network_value(pos);
      FUZZ_CHECK(v == 0 || (v > 0) == (raw > 0));
      FUZZ_CHECK(v > -VALUE_SURE_WIN && v < VALUE_SURE_WIN);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  std::vector<unsigned char> file;
  if ((mode & 1) == 0) {
    file.assign(data + 1, data + size);
  } else {
    file = committed_network();
    std::size_t i = 1;
    for (; i + 4 <= size; i += 4) {
      const std::size_t at = (std::size_t(data[i]) | std::size_t(data[i + 1]) << 8 | std::size_t(data[i + 2]) << 16) %
                             file.size();
      file[at] = data[i + 3];
    }
    if (mode & 2) put_u32(file, file.size() - 4, fnv1a(file.data(), file.size() - 4));
    // A cut or a longer file: by the last byte left over, if any.
    if ((mode & 4) && i < size) file.resize(data[i] % 2 ? file.size() - 1 - data[i] : file.size() + data[i]);
  }

  const std::string& path = scratch_file("network-fuzz.nnue");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  if (!file.empty()) FUZZ_CHECK(std::fwrite(file.data(), 1, file.size(), out) == file.size());
  FUZZ_CHECK(std::fclose(out) == 0);

  // A network no file gives, to see that a refusal leaves it alone.
  static NnueNetwork net;
  net = NnueNetwork();
  net.hidden = 7;
  net.scale = 0;
  const NnueNetwork before = net;
  std::string reason;
  const bool read = read_network_file(path, net, reason);

  // The header as the format has it: eight u32 fields and the king map.
  const std::size_t n = file.size();
  bool well_formed = n >= 100 && std::memcmp(file.data(), "BVNN", 4) == 0;
  std::uint32_t buckets = 0, mirrored = 0, hidden = 0, activation = 0, scale = 0;
  if (well_formed) {
    buckets = u32_at(file, 12), mirrored = u32_at(file, 16), hidden = u32_at(file, 20);
    activation = u32_at(file, 24), scale = u32_at(file, 32);
    well_formed = u32_at(file, 4) == 3 && u32_at(file, 8) == 768 && u32_at(file, 28) == 8 && buckets >= 1 &&
                  buckets <= 32 && mirrored <= 1 && activation <= 1 && scale >= 1 && scale <= 10000 &&
                  (hidden == 64 || hidden == 128 || hidden == 256 || hidden == 512 || hidden == 768 ||
                   hidden == 1024);
    for (int s = 0; well_formed && s < 64; ++s)
      well_formed = file[36 + s] < buckets && (!mirrored || file[36 + s] == file[36 + (s ^ 7)]);
  }
  well_formed = well_formed && n == 100 + 2 * (std::size_t(buckets) * 768 * hidden + hidden + 16 * hidden) + 36 &&
                u32_at(file, n - 4) == fnv1a(file.data(), n - 4);
  static NnueNetwork expected;
  if (well_formed) {
    // The numbers as stored, read here in file order, and kept only when
    // no sum of the inference can overflow.
    expected = NnueNetwork();
    expected.king_buckets = int(buckets);
    expected.mirrored = mirrored != 0;
    expected.hidden = int(hidden);
    expected.activation = NnueActivation(activation);
    expected.scale = int(scale);
    std::memcpy(expected.king_bucket.data(), file.data() + 36, 64);
    std::size_t at = 100;
    const auto i16s = [&](NnueWeights& w, std::size_t count) {
      w.resize(count);
      for (std::int16_t& v : w) {
        v = std::int16_t(std::uint16_t(file[at] | file[at + 1] << 8));
        at += 2;
      }
    };
    i16s(expected.feature_weights, std::size_t(buckets) * 768 * hidden);
    i16s(expected.feature_biases, hidden);
    i16s(expected.output_weights, std::size_t(16) * hidden);
    for (std::int32_t& v : expected.output_biases) {
      v = std::int32_t(u32_at(file, at));
      at += 4;
    }
    FUZZ_CHECK(at == n - 4);
    well_formed = network_weights_in_range(expected);
  }
  FUZZ_CHECK(read == well_formed);
  if (!read) {
    FUZZ_CHECK(!reason.empty());
    FUZZ_CHECK(net == before);
    return 0;
  }
  FUZZ_CHECK(net == expected);
  evaluate_accepted(std::move(net));
  return 0;
}
