// UCI lines into the command loop's line handler, one input line per line
// of the fuzz input, with a fresh game and default options for each input
// (the loop's evaluation caches last, as they do in a session).
//
// The harness keeps each input fast and self-contained: every "go" searches
// depth 1 (its other words stay, so clocks, node limits, "ponder",
// "infinite" and "searchmoves" are still read), "perft" counts at most 2
// plies (a third, with the assertions on, took a fifth of the time), "Hash"
// stays at its smallest size, "Threads" at two at most, and the options
// that name files or folders are never set (the network's options are
// reset with the others after each input).
// A search may still run while the following lines are handled, as it would
// under a GUI; the input ends with "stop", which waits for it.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_start_up.h"
#include "uci/command_loop.h"
#include "uci/engine_settings.h"
#include "uci/neural_options.h"
#include "uci/options.h"
#include "threads/table_settings.h"

namespace {

void reset_options() {
  // The tables are sized anew only after an input changed their options:
  // the sizing is a task handed to a search thread, and most inputs never
  // touch them.
  const bool tables_as_kept = options.read_int(OPTION_THREADS) == 1 && options.read_int(OPTION_HASH) == 4 &&
                              options.read_text(OPTION_PARALLEL_SEARCH) == PARALLEL_SPLIT_POINTS;
  options.reset_to_defaults();
  options.set_value(OPTION_THREADS, "1");
  options.set_value(OPTION_HASH, "4");
  options.set_value(OPTION_BOOK_FILE, "/nonexistent/brunvolt-fuzz/book.bin");
  // The table options just set, without reading every other option too.
  TableSettings tables;
  tables.hash_mb = 4;
  tables.threads = 1;
  if (!tables_as_kept) request_table_settings(tables);
  apply_neural_options();  // each input starts with the classical evaluation and the built-in network
}

// The words of a line as the loop splits them: control bytes are blanks.
std::vector<std::string> words_of(const std::string& line) {
  std::string cleaned = line;
  for (char& c : cleaned)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  std::istringstream in(cleaned);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The line the harness actually sends, or "" to skip it.
std::string tame(const std::string& line) {
  std::vector<std::string> words = words_of(line);
  if (words.empty()) return line;
  const std::string& command = words[0];

  if (command == "go") {
    // A depth word's number becomes 1, up to "searchmoves", whose words are moves.
    for (std::size_t i = 1; i + 1 < words.size() && words[i] != "searchmoves"; ++i)
      if (words[i] == "depth") words[i + 1] = "1";
    words.insert(words.begin() + 1, {"depth", "1"});
    return joined(words);
  }
  if (command == "perft" && words.size() > 1) {
    std::istringstream in(words[1]);
    int plies;
    if (in >> plies && plies > 2) words[1] = "2";
    return joined(words);
  }
  if (command == "setoption") {
    std::string name;
    std::size_t i = 2;
    for (; i < words.size() && words[i] != "value"; ++i) name += (name.empty() ? "" : " ") + words[i];
    name = lower(name);
    if (name == "book file" || name == "search log filename" || name == "use search log" || name == "syzygypath" ||
        name == "neural evaluation file")
      return "";
    // The smallest table, always: sizing one anew for each input was most of
    // the harness's time, and the sizing itself is tested elsewhere.
    if (name == "hash") return "setoption name Hash value 4";
    // At most two threads: each accepted count sizes that many threads'
    // tables, and on the one core a fuzzer runs on, dozens of them took
    // turns at every search (two fifths of the time in a long run). Two
    // still search in parallel, in either mode; refused counts stay.
    if (name == "threads" && i < words.size()) {
      const std::vector<std::string> value(words.begin() + std::ptrdiff_t(i) + 1, words.end());
      const std::optional<EngineOption> threads = options.find(OPTION_THREADS);
      const int n = parse_option_int(joined(value));
      if (threads && n > 2 && n <= threads->max) return "setoption name Threads value 2";
    }
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  build_tables_once(true);

  // One loop state for the process, with a fresh game for each input: its
  // evaluation caches are allocated once, as in a long session, instead of
  // for the first "eval" of every input.
  static LoopState state;
  static const bool first_input_ready = (reset_options(), true);
  (void)first_input_ready;
  state.quit = false;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  while (begin <= input.size() && !state.quit) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string::npos) end = input.size();
    const std::string line = tame(input.substr(begin, end - begin));
    if (!line.empty()) run_command(state, line);
    begin = end + 1;
  }
  run_command(state, "stop");
  // The game and the options go back to their start here, not at the next
  // input: what this input allocated is freed by it. An input that ends
  // holding more memory than it started with is run again by libFuzzer's
  // leak check, with a scan of the whole heap.
  state.game = Game();
  reset_options();
  return 0;
}
