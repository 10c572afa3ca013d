// "SyzygyPath" texts into the tables' set-up. The input is the path: its
// entries are split at ':' as the option's value is, and an entry that is
// a single digit 0 to 5 stands for one of six folders made at start-up:
//   0 good tables (KQvK, KPvK), 1 tables cut short, 2 tables of the right
//   length with a damaged header, 3 an empty folder, 4 files and a folder
//   named like tables but empty, 5 a folder that does not exist.
// Any other entry (empty, long, relative, odd bytes) is used as it is. The
// set-up must not crash, counts what it could read, and the good folder's
// tables answer probes. Tables whose contents are damaged beyond what the
// library checks are the library's to read, so none is made here.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_start_up.h"
#include "search/tablebases.h"

namespace {

namespace fs = std::filesystem;

void copy_cut(const fs::path& from, const fs::path& to, std::uintmax_t keep) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::resize_file(to, keep);
}

void damage_header(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(0);
  f.write("\x00\x11\x22\x33", 4);
}

const std::string& folder(int n) {
  static const std::array<std::string, 6> folders = [] {
    const fs::path tables = BRUNVOLT_TEST_DATA "/syzygy";
    const fs::path base = fs::path(scratch_file("syzygy-fuzz"));
    fs::remove_all(base);
    std::array<std::string, 6> names;
    for (int i = 0; i < 6; ++i) names[i] = (base / std::to_string(i)).string();
    for (int i = 0; i < 5; ++i) fs::create_directories(names[i]);
    for (const char* t : {"KQvK.rtbw", "KQvK.rtbz", "KPvK.rtbw"}) fs::copy_file(tables / t, fs::path(names[0]) / t);
    copy_cut(tables / "KRvK.rtbw", fs::path(names[1]) / "KRvK.rtbw", fs::file_size(tables / "KRvK.rtbw") / 2);
    copy_cut(tables / "KRvK.rtbz", fs::path(names[1]) / "KRvK.rtbz", fs::file_size(tables / "KRvK.rtbz") - 1);
    damage_header(tables / "KBNvK.rtbw", fs::path(names[2]) / "KBNvK.rtbw");
    damage_header(tables / "KNvK.rtbz", fs::path(names[2]) / "KNvK.rtbz");
    std::ofstream(fs::path(names[4]) / "KQvKR.rtbw");
    std::ofstream(fs::path(names[4]) / "KQvK.rtbw.txt");
    fs::create_directories(fs::path(names[4]) / "KBvK.rtbw");
    static const bool cleanup = std::atexit([] {
      std::error_code ignored;
      fs::remove_all(fs::path(scratch_file("syzygy-fuzz")), ignored);
    }) == 0;
    (void)cleanup;
    return names;
  }();
  return folders[n];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  build_tables_once(false);
  // Control bytes reach the option as blanks, as the command loop reads them.
  std::string text(reinterpret_cast<const char*>(data), size);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  std::string path;
  bool has_good = false;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find(':', begin);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(begin, end - begin);
    if (entry.size() == 1 && entry[0] >= '0' && entry[0] <= '5') {
      has_good |= entry[0] == '0';
      entry = folder(entry[0] - '0');
    }
    path += (begin ? ":" : "") + entry;
    begin = end + 1;
  }

  const std::optional<int> found = open_tablebases(path);
  FUZZ_CHECK(found.has_value() == (path != "<empty>"));
  if (!found) return 0;
  FUZZ_CHECK(*found >= 0);
  if (!has_good) return 0;
  FUZZ_CHECK(*found >= 2);
  Position pos;
  FUZZ_CHECK(pos.set_from_fen("8/8/8/8/8/2k5/8/KQ6 w - - 0 1", false));
  TablebaseResult result;
  FUZZ_CHECK(probe_wdl(pos, result) && result == WDL_WIN);
  return 0;
}
