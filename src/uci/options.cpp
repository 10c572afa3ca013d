/*
 * Builds the engine's option list with its defaults, checks each value offered for an option, and
 * converts the stored text to a number, flag or string when it is read. A new value passes from
 * OptionTable::set_value to EngineOption::set_value, which judges it by the option's type. Readers
 * parse the accepted text again at each call. All table methods share one non-recursive mutex, so
 * a method that holds it must not call another that locks. The free functions at the end read the
 * process-wide table.
 */
#include "uci/options.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "core/processors.h"
#include "search/search_constants.h"

// ---------------------------------------------------------------- options

namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A check or button gives 1 for exactly "true". String and combo options take the same path, so
// their ordinary texts read as 0.
int read_number(const EngineOption& option) {
  if (option.type == "spin") return parse_option_int(option.current_value);
  return option.current_value == "true" ? 1 : 0;
}

// Unequal lengths are ruled out first, which keeps b[i] in range below. Only A to Z are folded,
// whatever the locale.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<int> leading_int(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  bool negative = false;
  // At most one sign is consumed: in "+-5" the scan stops at the minus, finds no digit and returns
  // nothing.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t first_digit = i;
  // The magnitude stops growing at INT_MAX + 1, which is INT_MIN's.
  long long magnitude = 0;
  // Capping after each digit keeps the product far inside long long, however long the text:
  // "99999999999" stays at 2147483648 once it gets there.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min(magnitude * 10 + (text[i] - '0'), static_cast<long long>(INT_MAX) + 1);
  if (i == first_digit) return std::nullopt;
  // The cap differs by sign: "-2147483648" gives INT_MIN, while "2147483648" without the minus
  // comes down to 2147483647.
  return int(negative ? -magnitude : std::min(magnitude, static_cast<long long>(INT_MAX)));
}

bool EngineOption::set_value(const std::string& text) {
  // Empty text is refused for every type, string options included.
  if (text.empty()) return false;
  if (type == "combo") {
    // Listed choices are tried before aliases, and the listed spelling is stored: "splitpoints"
    // becomes "SplitPoints", so readers can compare exactly.
    for (const std::string& choice : choices)
      if (same_letters(choice, text)) {
        current_value = choice;
        return true;
      }
    for (const ComboAlias& alias : aliases)
      if (same_letters(alias.spelling, text)) {
        // The alias's target is stored unchecked, so each alias must name its choice exactly as
        // listed.
        current_value = alias.choice;
        return true;
      }
    return false;
  }
  const bool bool_kind = type == "check" || type == "button";
  const bool bool_text = text == "true" || text == "false";
  // Refuses both mismatches: a check or button given anything but lower-case "true" or "false",
  // and a spin or string given one of those two words.
  if (bool_kind != bool_text) return false;
  if (type == "spin") {
    // Text without digits counts as 0, so "abc" is refused for a range of 4 to 8192 but passes for
    // 0 to 200.
    const int n = parse_option_int(text);
    if (n < min || n > max) return false;
  }
  // The text is kept as typed, not normalised: a spin given "12abc" stores that and reads as 12.
  current_value = text;
  return true;
}

EngineOption check_option(bool default_value) {
  const std::string text = default_value ? "true" : "false";
  return EngineOption{text, text, "check", 0, 0, 0, {}, {}};
}

EngineOption string_option(const std::string& default_value) {
  return EngineOption{default_value, default_value, "string", 0, 0, 0, {}, {}};
}

EngineOption spin_option(int default_value, int min, int max) {
  const std::string text = std::to_string(default_value);
  return EngineOption{text, text, "spin", min, max, 0, {}, {}};
}

EngineOption combo_option(const std::string& default_value, std::vector<std::string> choices,
                          std::vector<ComboAlias> aliases) {
  return EngineOption{default_value, default_value, "combo", 0, 0, 0, std::move(choices), std::move(aliases)};
}

EngineOption button_option() { return EngineOption{"false", "false", "button", 0, 0, 0, {}, {}}; }

// Names that differ only in case compare false both ways, which the map treats as the same key.
// Insertion and lookup depend on this same folding.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char ca = lower(a[i]);
    const char cb = lower(b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

// ---------------------------------------------------------------- table

OptionTable::OptionTable(int processors) {
  // Keeps the default inside the range of "Threads": 0 processors give 1, and 64 give 32.
  const int threads = std::clamp(processors, 1, MAX_OPTION_THREADS);
  // Eight or more threads start at 7 and fewer at 4, the two ends of the range the option allows.
  const int min_split_depth = threads > 7 ? 7 : 4;

  // The order of these calls is the order of the listing, since add numbers options as they
  // arrive.
  add(OPTION_USE_SEARCH_LOG, check_option(false));
  add(OPTION_SEARCH_LOG_FILENAME, string_option("SearchLog.txt"));
  add(OPTION_BOOK_FILE, string_option("book.bin"));
  add(OPTION_BEST_BOOK_MOVE, check_option(false));
  add(OPTION_MOBILITY_MG, spin_option(100, 0, 200));
  add(OPTION_MOBILITY_EG, spin_option(100, 0, 200));
  add(OPTION_PASSED_PAWNS_MG, spin_option(100, 0, 200));
  add(OPTION_PASSED_PAWNS_EG, spin_option(100, 0, 200));
  add(OPTION_SPACE, spin_option(100, 0, 200));
  add(OPTION_AGGRESSIVENESS, spin_option(100, 0, 200));
  add(OPTION_COWARDICE, spin_option(100, 0, 200));
  add(OPTION_MIN_SPLIT_DEPTH, spin_option(min_split_depth, 4, 7));
  add(OPTION_MAX_THREADS_PER_SPLIT_POINT, spin_option(5, 4, 8));
  add(OPTION_THREADS, spin_option(threads, 1, MAX_OPTION_THREADS));
  add(OPTION_USE_SLEEPING_THREADS, check_option(false));
  add(OPTION_HASH, spin_option(32, 4, 8192));
  add(OPTION_CLEAR_HASH, button_option());
  add(OPTION_PONDER, check_option(true));
  add(OPTION_OWN_BOOK, check_option(true));
  add(OPTION_MULTI_PV, spin_option(1, 1, 500));
  add(OPTION_SKILL_LEVEL, spin_option(20, 0, 20));
  add(OPTION_EMERGENCY_MOVE_HORIZON, spin_option(40, 0, 50));
  add(OPTION_EMERGENCY_BASE_TIME, spin_option(200, 0, 30000));
  add(OPTION_EMERGENCY_MOVE_TIME, spin_option(70, 0, 5000));
  add(OPTION_MINIMUM_THINKING_TIME, spin_option(20, 0, 5000));
  add(OPTION_UCI_CHESS960, check_option(false));
  add(OPTION_UCI_ANALYSE_MODE, check_option(false));
#if BRUNVOLT_SYZYGY
  add(OPTION_SYZYGY_PATH, string_option("<empty>"));
  add(OPTION_SYZYGY_PROBE_DEPTH, spin_option(1, 1, 100));
  add(OPTION_SYZYGY_50_MOVE_RULE, check_option(true));
  add(OPTION_SYZYGY_PROBE_LIMIT, spin_option(7, 0, 7));
#endif
  add(OPTION_USE_NEURAL_EVALUATION, check_option(false));
  add(OPTION_NEURAL_EVALUATION_FILE, string_option(NEURAL_FILE_BUILTIN));
  add(OPTION_PARALLEL_SEARCH, combo_option(PARALLEL_SPLIT_POINTS, {PARALLEL_SPLIT_POINTS, PARALLEL_SHARED_TABLE},
                                           {{PARALLEL_SPLIT_POINTS_TWO_WORDS, PARALLEL_SPLIT_POINTS},
                                            {PARALLEL_SHARED_TABLE_TWO_WORDS, PARALLEL_SHARED_TABLE}}));
  add(OPTION_MOVE_OVERHEAD, spin_option(10, 0, 5000));
  add(OPTION_UCI_SHOW_WDL, check_option(false));
#if BRUNVOLT_TUNING
  // The network's search record, for a tuner's match manager to set.
  for (std::size_t i = 0; i < SEARCH_CONSTANT_FIELD_COUNT; ++i) {
    const SearchConstantField& f = SEARCH_CONSTANT_FIELDS[i];
    // f.member is a pointer to member, so the default is read from the network's own record, and
    // the field's name becomes the option's name.
    add(f.name, spin_option(NETWORK_SEARCH_CONSTANTS.*f.member, f.min, f.max));
  }
#endif
}

void OptionTable::add(const std::string& name, EngineOption option) {
  std::lock_guard<std::mutex> guard(lock);
  const auto it = entries.find(name);
  // A repeated name replaces the option but keeps its listing place.
  option.idx = it == entries.end() ? entries.size() : it->second.idx;
  // Only the value is replaced; the key keeps its first spelling. As no entry is ever removed, the
  // positions run from 0 to size - 1 without gaps, and uci_listing relies on that.
  entries.insert_or_assign(name, std::move(option));
  ++change_count;
}

bool OptionTable::contains(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock);
  return entries.find(name) != entries.end();
}

std::size_t OptionTable::size() const {
  std::lock_guard<std::mutex> guard(lock);
  return entries.size();
}

std::optional<EngineOption> OptionTable::find(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock);
  const auto it = entries.find(name);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

bool OptionTable::set_value(std::string_view name, const std::string& text) {
  std::lock_guard<std::mutex> guard(lock);
  const auto it = entries.find(name);
  if (it == entries.end()) return false;
  it->second.set_value(text);
  // Counts even when the option refused the text: a watcher may then recompute for nothing, but it
  // misses no change.
  ++change_count;
  return true;
}

// Read in place: every search start reads every option, and a copy of each
// (three strings and the choices) cost more than the search of a short "go".
int OptionTable::read_int(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock);
  const auto it = entries.find(name);
  return it == entries.end() ? 0 : read_number(it->second);
}

// Takes no lock here because read_int does; locking twice on one thread would be undefined
// behaviour.
bool OptionTable::read_bool(std::string_view name) const { return read_int(name) != 0; }

std::string OptionTable::read_text(std::string_view name) const {
  std::lock_guard<std::mutex> guard(lock);
  const auto it = entries.find(name);
  return it == entries.end() ? std::string() : it->second.current_value;
}

std::string OptionTable::uci_listing() const {
  std::lock_guard<std::mutex> guard(lock);
  // The map iterates by name, so each entry's address is put in the slot of its position. The
  // pointers need the lock held until the text is complete.
  std::vector<const std::pair<const std::string, EngineOption>*> ordered(entries.size());
  for (const auto& entry : entries) ordered[entry.second.idx] = &entry;

  std::string text;
  for (const auto* entry : ordered) {
    const EngineOption& o = entry->second;
    text += "\noption name " + entry->first + " type " + o.type;
    if (o.type != "button") text += " default " + o.default_value;
    if (o.type == "spin") text += " min " + std::to_string(o.min) + " max " + std::to_string(o.max);
    // Only a combo made by the helpers has choices, so other types add nothing. Aliases stay out
    // of the listing.
    for (const std::string& choice : o.choices) text += " var " + choice;
  }
  return text;
}

void OptionTable::reset_to_defaults() {
  std::lock_guard<std::mutex> guard(lock);
  // Assigns directly instead of through set_value, so a default is restored without being checked.
  for (auto& entry : entries) entry.second.current_value = entry.second.default_value;
  ++change_count;
}

// Each call locks separately, so several reads are no snapshot. Take the count before reading the
// values: a change in between then shows as a moved count at the next check.
std::uint64_t OptionTable::changes() const {
  std::lock_guard<std::mutex> guard(lock);
  return change_count;
}

// ---------------------------------------------------------------- global

OptionTable options(online_processors());

// These need the table above to be constructed, so a static initialiser in another source file
// must not call them.
int option_int(std::string_view name) { return options.read_int(name); }
bool option_bool(std::string_view name) { return options.read_bool(name); }
std::string option_text(std::string_view name) { return options.read_text(name); }
