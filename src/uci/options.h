// The UCI options: every run-time setting of the engine, stored as text and
// converted by whoever reads it. One process-wide table, `options`, is built
// by a static initialiser with the defaults and never shrinks.
//
// The command loop may change an option while a search thread reads one, so
// the table serialises every access with its own mutex and hands out copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------- constants

constexpr int MAX_OPTION_THREADS = 32;

// The options' names, written here only: a misspelt name is then a compile
// error rather than an option that reads as 0.
inline constexpr char OPTION_USE_SEARCH_LOG[] = "Use Search Log";
inline constexpr char OPTION_SEARCH_LOG_FILENAME[] = "Search Log Filename";
inline constexpr char OPTION_BOOK_FILE[] = "Book File";
inline constexpr char OPTION_BEST_BOOK_MOVE[] = "Best Book Move";
inline constexpr char OPTION_MOBILITY_MG[] = "Mobility (Middle Game)";
inline constexpr char OPTION_MOBILITY_EG[] = "Mobility (Endgame)";
inline constexpr char OPTION_PASSED_PAWNS_MG[] = "Passed Pawns (Middle Game)";
inline constexpr char OPTION_PASSED_PAWNS_EG[] = "Passed Pawns (Endgame)";
inline constexpr char OPTION_SPACE[] = "Space";
inline constexpr char OPTION_AGGRESSIVENESS[] = "Aggressiveness";
inline constexpr char OPTION_COWARDICE[] = "Cowardice";
inline constexpr char OPTION_MIN_SPLIT_DEPTH[] = "Min Split Depth";
inline constexpr char OPTION_MAX_THREADS_PER_SPLIT_POINT[] = "Max Threads per Split Point";
inline constexpr char OPTION_THREADS[] = "Threads";
inline constexpr char OPTION_USE_SLEEPING_THREADS[] = "Use Sleeping Threads";
inline constexpr char OPTION_HASH[] = "Hash";
inline constexpr char OPTION_CLEAR_HASH[] = "Clear Hash";
inline constexpr char OPTION_PONDER[] = "Ponder";
inline constexpr char OPTION_OWN_BOOK[] = "OwnBook";
inline constexpr char OPTION_MULTI_PV[] = "MultiPV";
inline constexpr char OPTION_SKILL_LEVEL[] = "Skill Level";
inline constexpr char OPTION_EMERGENCY_MOVE_HORIZON[] = "Emergency Move Horizon";
inline constexpr char OPTION_EMERGENCY_BASE_TIME[] = "Emergency Base Time";
inline constexpr char OPTION_EMERGENCY_MOVE_TIME[] = "Emergency Move Time";
inline constexpr char OPTION_MINIMUM_THINKING_TIME[] = "Minimum Thinking Time";
inline constexpr char OPTION_UCI_CHESS960[] = "UCI_Chess960";
inline constexpr char OPTION_UCI_ANALYSE_MODE[] = "UCI_AnalyseMode";
// Offered when the engine is built with tablebases.
inline constexpr char OPTION_SYZYGY_PATH[] = "SyzygyPath";
inline constexpr char OPTION_SYZYGY_PROBE_DEPTH[] = "SyzygyProbeDepth";
inline constexpr char OPTION_SYZYGY_50_MOVE_RULE[] = "Syzygy50MoveRule";
inline constexpr char OPTION_SYZYGY_PROBE_LIMIT[] = "SyzygyProbeLimit";
inline constexpr char OPTION_USE_NEURAL_EVALUATION[] = "Use Neural Evaluation";
inline constexpr char OPTION_NEURAL_EVALUATION_FILE[] = "Neural Evaluation File";
// The file option's value for the network compiled into the engine.
inline constexpr char NEURAL_FILE_BUILTIN[] = "<empty>";
inline constexpr char OPTION_PARALLEL_SEARCH[] = "Parallel Search";
inline constexpr char OPTION_MOVE_OVERHEAD[] = "Move Overhead";
inline constexpr char OPTION_UCI_SHOW_WDL[] = "UCI_ShowWDL";
// The values of "Parallel Search", in their listed spelling: one word each,
// since match managers split a combo's values at blanks. The two-word
// spellings the engine once listed are still taken, for settings saved in
// GUIs before.
inline constexpr char PARALLEL_SPLIT_POINTS[] = "SplitPoints";
inline constexpr char PARALLEL_SHARED_TABLE[] = "SharedTable";
inline constexpr char PARALLEL_SPLIT_POINTS_TWO_WORDS[] = "Split Points";
inline constexpr char PARALLEL_SHARED_TABLE_TWO_WORDS[] = "Shared Table";

// ---------------------------------------------------------------- types

// Another spelling a combo takes for one of its choices, never listed.
struct ComboAlias {
  std::string spelling;
  std::string choice;
};

struct EngineOption {
  std::string default_value;
  std::string current_value;
  std::string type;  // "check", "spin", "combo", "string" or "button"
  int min = 0;
  int max = 0;
  std::size_t idx = 0;  // listing position: options in the table before this one
  std::vector<std::string> choices;  // a combo's values, in listing order
  std::vector<ComboAlias> aliases;   // a combo's unlisted spellings

  // Replaces current_value when the text suits the option's kind (and range,
  // for a spin; one of the choices or aliases regardless of letter case, for
  // a combo, stored as the listed choice); otherwise leaves it alone.
  // Returns whether it was taken.
  bool set_value(const std::string& text);
};

// The five kinds; OptionTable::add gives each its idx when it is stored.
EngineOption check_option(bool default_value);
EngineOption string_option(const std::string& default_value);
EngineOption spin_option(int default_value, int min, int max);
EngineOption combo_option(const std::string& default_value, std::vector<std::string> choices,
                          std::vector<ComboAlias> aliases = {});
EngineOption button_option();

// Orders names letter by letter after lower-casing, a prefix first, so that
// "hash", "HASH" and "Hash" are one key.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

class OptionTable {
 public:
  OptionTable() = default;
  // The engine's 27 options with their defaults, then the four tablebase
  // options when the engine is built with tablebases, then the network's two
  // and the last three, then in the tuning build the network's search
  // record (search/search_constants.h); "Threads" and "Min Split Depth"
  // follow the given processor count.
  explicit OptionTable(int online_processors);
  OptionTable(const OptionTable&) = delete;
  OptionTable& operator=(const OptionTable&) = delete;

  // Stores `option` under `name` with idx = the number of options so far
  // (a name already present is replaced in its old place).
  void add(const std::string& name, EngineOption option);

  bool contains(std::string_view name) const;
  std::size_t size() const;
  // A copy of the option, or nothing for an unknown name (never inserts).
  std::optional<EngineOption> find(std::string_view name) const;
  // Offers `text` to the option's set_value. Returns false only when no such
  // option exists; a value the option rejects still returns true.
  bool set_value(std::string_view name, const std::string& text);

  // Readers; an unknown name reads as 0, false and "".
  int read_int(std::string_view name) const;
  bool read_bool(std::string_view name) const;
  std::string read_text(std::string_view name) const;

  // One "\noption name ..." line per option, in creation order.
  std::string uci_listing() const;

  // Every option back to its default.
  void reset_to_defaults();

  // Grows at every added option, offered value and reset, so a reader may
  // keep what it derived from the values until the count moves.
  std::uint64_t changes() const;

 private:
  mutable std::mutex lock;
  std::uint64_t change_count = 0;
  std::map<std::string, EngineOption, CaseInsensitiveLess> entries;
};

// ---------------------------------------------------------------- functions

extern OptionTable options;

// The decimal number a text begins with: leading blanks and a sign allowed,
// reading stops at the first non-digit, saturated at the int range; nothing
// when no digit follows. The one number reader of the command loop (option
// values, "go" parameters, bench arguments).
std::optional<int> leading_int(std::string_view text);

// Decimal reading used for spin values: leading_int, with 0 for no digits.
inline int parse_option_int(std::string_view text) { return leading_int(text).value_or(0); }

int option_int(std::string_view name);
bool option_bool(std::string_view name);
std::string option_text(std::string_view name);
