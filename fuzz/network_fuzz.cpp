// Network files into the reader behind "Neural Evaluation File". The first
// byte picks the kind of file: the input's own bytes, or the committed
// network edited by the rest of the input (3 bytes of offset, 1 of value
// per edit), truncated or extended, its checksum resealed or not. Whatever
// the file holds, the reader accepts exactly the well-formed files whose
// weights keep the inference's sums in range, reads their numbers as
// stored, and leaves the network alone when it refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "nnue/nnue_network.h"
#include "fuzz_start_up.h"

namespace {

const std::vector<unsigned char>& committed_network() {
  static const std::vector<unsigned char> bytes = [] {
    std::ifstream in(BRUNVOLT_NETWORK_FILE, std::ios::binary);
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FUZZ_CHECK(b.size() == NNUE_FILE_BYTES);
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

  static const auto net = std::make_unique<NnueNetwork>();
  static const auto before = std::make_unique<NnueNetwork>();
  static const auto expected = std::make_unique<NnueNetwork>();
  std::memset(net.get(), 0x5a, sizeof(NnueNetwork));
  std::memcpy(before.get(), net.get(), sizeof(NnueNetwork));
  std::string reason;
  const bool read = read_network_file(path, *net, reason);

  bool well_formed = file.size() == NNUE_FILE_BYTES && std::memcmp(file.data(), "BVNN", 4) == 0 &&
                     u32_at(file, 4) == NNUE_VERSION && u32_at(file, 8) == NNUE_INPUTS &&
                     u32_at(file, 12) == NNUE_HIDDEN && u32_at(file, 16) == NNUE_OUTPUT_BUCKETS &&
                     u32_at(file, file.size() - 4) == fnv1a(file.data(), file.size() - 4);
  if (well_formed) {
    // The numbers as stored, read here in file order, and kept only when
    // no sum of the inference can overflow.
    std::memset(expected.get(), 0, sizeof(NnueNetwork));
    std::size_t at = 20;
    const auto i16 = [&](std::int16_t& v) {
      v = std::int16_t(std::uint16_t(file[at] | file[at + 1] << 8));
      at += 2;
    };
    for (auto& row : expected->feature_weights)
      for (std::int16_t& v : row) i16(v);
    for (std::int16_t& v : expected->feature_biases) i16(v);
    for (auto& row : expected->output_weights)
      for (std::int16_t& v : row) i16(v);
    for (std::int32_t& v : expected->output_biases) {
      v = std::int32_t(u32_at(file, at));
      at += 4;
    }
    FUZZ_CHECK(at == file.size() - 4);
    well_formed = network_weights_in_range(*expected);
  }
  FUZZ_CHECK(read == well_formed);
  if (!read) {
    FUZZ_CHECK(!reason.empty());
    FUZZ_CHECK(std::memcmp(net.get(), before.get(), sizeof(NnueNetwork)) == 0);
    return 0;
  }
  FUZZ_CHECK(std::memcmp(net.get(), expected.get(), sizeof(NnueNetwork)) == 0);
  return 0;
}
