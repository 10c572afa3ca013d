/*
 * Writes through Log objects into temporary directories and reads the files back, covering
 * existing files, missing files and paths that cannot be opened. A separate test fixes the exact
 * identification text in its plain and UCI forms.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "search/search_log.h"
#include "uci/identification.h"

namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp overwrites the X's in place, so the name must be a writable array.
    char name[] = "/tmp/brunvolt-log-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SearchLog, EachLogAppendsToTheFile) {
  TempDir dir;
  const std::string name = dir.path / "SearchLog.txt";
  // The unnamed stream closes at the end of this statement, so its text is in the file before Log
  // opens it.
  std::ofstream(name) << "earlier run\n";
  {
    Log log(name);
    EXPECT_TRUE(log.is_open());
    log << "first block\n";
  }
  EXPECT_EQ(file_text(name), "earlier run\nfirst block\n");  // closed, and so complete, after each block
  Log(name) << "second block\n";
  EXPECT_EQ(file_text(name), "earlier run\nfirst block\nsecond block\n");
}

TEST(SearchLog, CreatesAMissingFile) {
  TempDir dir;
  const std::string name = dir.path / "new.txt";
  Log(name) << "text\n";
  EXPECT_EQ(file_text(name), "text\n");
}

TEST(SearchLog, UnopenablePathLosesTheTextSilently) {
  TempDir dir;
  // One path lies in a directory that does not exist and another is itself a directory; Log must
  // neither create the former nor throw.
  for (const std::string& name : {(dir.path / "missing" / "log.txt").string(), dir.path.string(), std::string()}) {
    Log log(name);
    EXPECT_FALSE(log.is_open()) << name;
    log << "lost " << 42 << '\n';
    EXPECT_TRUE(log.fail()) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path / "missing"));
}

TEST(Identification, BannerAndUciForms) {
  EXPECT_EQ(identification_text(false), "Brunvolt 2.2.2 QZ 64bit SSE4.2 by Ardenquill");
  EXPECT_EQ(identification_text(true), "Brunvolt 2.2.2 QZ 64bit SSE4.2\nid author Ardenquill");
}

}  // namespace
