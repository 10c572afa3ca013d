/*
 * Plays the engine against itself and writes quiet positions from the games as training records,
 * each stamped with the final result of its game. datagen_command turns the arguments into a
 * DatagenPlan and, if its error is empty, hands it to run_datagen, which sets up options,
 * evaluation and tables before calling play_game until enough games have finished. A game draws
 * its opening and random plies from one generator seeded by the plan, then repeats search,
 * recording, adjudication and move until a rule, the tables or the scores end it. The games share
 * the global options, TT and the main search, so they must run one at a time.
 */
#include "datagen/datagen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <optional>

#include "board/position.h"
#include "board/random.h"
#include "core/clock.h"
#include "moves/movegen.h"
#include "search/root_moves.h"
#include "search/search_state.h"
#include "search/tablebases.h"
#include "search/tt.h"
#include "threads/thread_pool.h"
#include "uci/engine_settings.h"
#include "uci/neural_options.h"
#include "uci/options.h"
#include "datagen/training_data.h"

namespace {

// Accepts plain decimal digits only. The first-character test is needed because strtoull skips
// leading blanks and takes a sign, turning "-1" into a huge number; it also refuses the empty
// string. `out` is left alone on failure.
bool read_count(const char* text, std::uint64_t& out) {
  if (!text || *text < '0' || *text > '9') return false;
  // strtoull reports overflow only through errno and never resets it, so an old error must be
  // cleared first.
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  // A nonzero *end means text after the digits, as in "100x".
  if (errno || *end) return false;
  out = v;
  return true;
}

// The FEN part of an openings line: up to a ';' (EPD operations), trimmed.
std::string fen_of_line(const std::string& line) {
  // Without a ';' find gives npos, and substr then takes the whole line.
  std::string fen = line.substr(0, line.find(';'));
  while (!fen.empty() && (fen.back() == ' ' || fen.back() == '\r' || fen.back() == '\t')) fen.pop_back();
  return fen;
}

// Holds a game's records back until its result is known, and counts the plies in a row that each
// side's winning score has lasted.
struct GameRecorder {
  std::vector<TrainingRecord> records;
  int white_win_streak = 0, black_win_streak = 0;
};

enum class GameEnd { ONGOING, WHITE_WINS, BLACK_WINS, DRAW };

// The game's end as the board or the adjudication rules see it after the
// side to move's search returned `score` (its own point of view).
GameEnd adjudicate(GameRecorder& g, Color stm, Value score) {
  // A score this large ends the game at once, without a streak. Example: -15000 with Black to move
  // makes both comparisons false, hence equal, so White wins.
  if (std::abs(score) >= VALUE_SURE_WIN) return (score > 0) == (stm == WHITE) ? GameEnd::WHITE_WINS : GameEnd::BLACK_WINS;
  const Value white_score = stm == WHITE ? score : -score;
  // The searches alternate between the sides, so a streak needs both to agree. White-view scores
  // of 1200, 1100, 1050 and 1300 reach 4 and win for White; a 900 among them would reset the count
  // to 0.
  g.white_win_streak = white_score >= DATAGEN_WIN_SCORE ? g.white_win_streak + 1 : 0;
  g.black_win_streak = white_score <= -DATAGEN_WIN_SCORE ? g.black_win_streak + 1 : 0;
  if (g.white_win_streak >= DATAGEN_WIN_PLIES) return GameEnd::WHITE_WINS;
  if (g.black_win_streak >= DATAGEN_WIN_PLIES) return GameEnd::BLACK_WINS;
  return GameEnd::ONGOING;
}

// generate returns the end of the list it filled, so the pointer difference is the number of
// moves. `list` needs room for MAX_MOVES entries.
int legal_moves(const Position& pos, ScoredMove* list) { return int(generate<GEN_LEGAL>(pos, list) - list); }

// Depth-first over the random plies still to play; the first way through
// ends the walk, so an ordinary opening costs a handful of moves.
bool random_plies_can_reach_game(Position& pos, int plies) {
  ScoredMove list[MAX_MOVES];
  const int n = legal_moves(pos, list);
  if (n == 0) return false;
  // Tested after the move count, so the position reached must have a legal move as well as not be
  // drawn.
  if (plies == 0) return !is_draw(pos, false);
  for (int i = 0; i < n; ++i) {
    PositionState state;
    const CheckContext ci(pos);
    pos.make_move(list[i].move, state, ci, pos.gives_check(list[i].move, ci));
    const bool ok = random_plies_can_reach_game(pos, plies - 1);
    // The move is taken back before the result is looked at, so the caller gets its position back
    // unchanged on success too, and `state` is no longer in use when it goes out of scope.
    pos.unmake_move(list[i].move);
    if (ok) return true;
  }
  return false;
}

// Plays one game from a random opening line and random plies; appends its
// records to `out`. Returns false when the opening led nowhere playable
// (the caller then draws another).
bool play_game(const DatagenPlan& plan, const SearchSettings& settings, RandomGenerator& rng,
               std::vector<TrainingRecord>& out) {
  Position pos;
  // The share is drawn only when given, so sets without it keep their bytes.
  const bool from_chess960 = plan.chess960_share > 0 && int(rng.rand() % 1000) < plan.chess960_share;
  const std::vector<std::string>& starts = from_chess960 ? plan.chess960 : plan.openings;
  const std::string& fen = starts[rng.rand() % starts.size()];
  // A refusal here or below leaves `out` untouched, but the generator has moved on, so the
  // caller's next attempt draws afresh.
  if (!pos.set_from_fen(fen, from_chess960)) return false;
  pos.set_thread_id(0);
  // Adding at the end of a deque leaves references to its earlier elements valid, so each state
  // passed to make_move stays where it is for the whole game. A growing vector would move them.
  std::deque<PositionState> states;
  ScoredMove list[MAX_MOVES];

  auto play = [&](Move m) {
    states.emplace_back();
    const CheckContext ci(pos);
    pos.make_move(m, states.back(), ci, pos.gives_check(m, ci));
  };

  for (int i = 0; i < DATAGEN_RANDOM_PLIES; ++i) {
    const int n = legal_moves(pos, list);
    if (n == 0) return false;
    play(list[rng.rand() % std::uint64_t(n)].move);
  }
  // The random plies may have ended in mate, stalemate or a draw; such a start is rejected rather
  // than counted as a game.
  if (legal_moves(pos, list) == 0 || is_draw(pos, false)) return false;

  // Without this, entries left by earlier games could change this game's searches.
  TT.clear();
  GameRecorder g;
  SearchLimits search_limits;
  search_limits.exact_nodes = plan.nodes;
  GameEnd end = GameEnd::ONGOING;

  // Ply 0 is the first position searched, after the random plies. The end tests come before the
  // search, so a finished position is neither searched nor recorded.
  for (int ply = 0; end == GameEnd::ONGOING; ++ply) {
    if (legal_moves(pos, list) == 0) {
      // In check without a move is mate, and the side to move has lost.
      end = !pos.in_check() ? GameEnd::DRAW : pos.side_to_move() == WHITE ? GameEnd::BLACK_WINS : GameEnd::WHITE_WINS;
      break;
    }
    if (is_draw(pos, false) || ply >= DATAGEN_MAX_PLIES) {
      end = GameEnd::DRAW;
      break;
    }
    // Has no value until tables_decide_game returns true, so it is read only in that branch.
    std::uint8_t table_result;
    if (!plan.tables.empty() && tables_decide_game(pos, table_result)) {
      end = table_result == RESULT_WHITE_WINS   ? GameEnd::WHITE_WINS
            : table_result == RESULT_BLACK_WINS ? GameEnd::BLACK_WINS
                                                : GameEnd::DRAW;
      break;
    }
    start_search(pos, search_limits, {}, settings, false);
    const RootMove& answer = main_search().root_moves[0];
    const Move best = answer.pv[0];
    const Value score = answer.score;
    if (best == MOVE_NONE) return false;  // cannot happen with legal moves; keeps the loop finite

    // Quiet positions only: the network learns what standing pat sees.
    if (score > -VALUE_INFINITE && std::abs(score) < VALUE_SURE_WIN && !pos.in_check() &&
        !pos.capture_or_promotion(best))
      g.records.push_back(make_training_record(pos, score, ply, best));

    // Must come before the move is played, since the score belongs to the side now to move. A
    // score of -VALUE_INFINITE leaves the streaks as they are.
    if (score > -VALUE_INFINITE) end = adjudicate(g, pos.side_to_move(), score);
    play(best);
  }

  const std::uint8_t result = end == GameEnd::WHITE_WINS   ? RESULT_WHITE_WINS
                              : end == GameEnd::BLACK_WINS ? RESULT_BLACK_WINS
                                                           : RESULT_DRAW;
  // Every record of the game gets the same result, seen from White whichever side was to move.
  for (TrainingRecord& r : g.records) r.result = result;
  out.insert(out.end(), g.records.begin(), g.records.end());
  return true;
}

}  // namespace

// Sets the FEN up in standard mode, so it does not serve for Chess960 positions.
bool opening_can_start_game(const std::string& fen) {
  Position pos;
  return pos.set_from_fen(fen, false) && random_plies_can_reach_game(pos, DATAGEN_RANDOM_PLIES);
}

std::uint8_t result_of_table_outcome(unsigned wdl, Color stm) {
  // The outcome is relative to the side to move: WDL_LOSS with Black to move means White wins.
  if (wdl == WDL_WIN) return stm == WHITE ? RESULT_WHITE_WINS : RESULT_BLACK_WINS;
  if (wdl == WDL_LOSS) return stm == WHITE ? RESULT_BLACK_WINS : RESULT_WHITE_WINS;
  return RESULT_DRAW;
}

bool tables_decide_game([[maybe_unused]] const Position& pos, [[maybe_unused]] std::uint8_t& result) {
#if BRUNVOLT_SYZYGY
  TablebaseResult wdl;
  // The cheap tests run first and the probe last. Syzygy tables do not cover positions with
  // castling rights. `result` is written only when the answer is true.
  if (popcount(pos.pieces()) > DATAGEN_TABLE_PIECES || pos.castling_rights() || !probe_wdl(pos, wdl)) return false;
  result = result_of_table_outcome(wdl, pos.side_to_move());
  return true;
#else
  return false;
#endif
}

// Stops at the first fault and returns the plan as filled so far, so a caller must check `error`
// before using the other fields.
DatagenPlan make_datagen_plan(int argc, const char* const argv[]) {
  DatagenPlan plan;
  // Seven counts the program name, "datagen" and the five required arguments.
  if (argc < 7 || argc > 11) {  // evaluation and three keywords at most
    plan.error = DATAGEN_USAGE;
    return plan;
  }
  std::uint64_t games = 0;
  // The upper limit also keeps the conversion to int below from overflowing.
  if (!read_count(argv[2], games) || games == 0 || games > 100000000) {
    plan.error = "datagen: the number of games must be 1 to 100000000";
    return plan;
  }
  plan.games = int(games);
  if (!read_count(argv[3], plan.nodes) || plan.nodes < 100) {
    plan.error = "datagen: the nodes per move must be at least 100";
    return plan;
  }
  if (!read_count(argv[4], plan.seed)) {
    plan.error = "datagen: the seed must be a non-negative integer";
    return plan;
  }
  std::ifstream in(argv[5]);
  if (!in) {
    plan.error = std::string("datagen: cannot open openings file ") + argv[5];
    return plan;
  }
  // Lines that cannot start a game stay in the list (a draw of one is drawn
  // again), so the same seed picks the same lines as before; but if no line
  // can, the games would never start.
  std::string line;
  Position probe;
  bool playable = false;
  while (std::getline(in, line)) {
    const std::string fen = fen_of_line(line);
    if (fen.empty() || !probe.set_from_fen(fen, false)) continue;
    plan.openings.push_back(fen);
    // The short circuit stops the move-tree walk once one opening has proved playable; later lines
    // only have to set up.
    playable = playable || opening_can_start_game(fen);
  }
  if (!playable) {
    plan.error = std::string("No playable position in ") + argv[5];
    return plan;
  }
  plan.output = argv[6];
  // [evaluation] then keywords: an argument with a keyword's "=" is never
  // the evaluation, which comes first or not at all.
  static constexpr const char* KEYWORDS[] = {"tables=", "chess960=", "chess960_share="};
  // Returns the pointer stored in KEYWORDS, not a copy, which is why the branches below can
  // compare addresses.
  auto keyword_of = [](const std::string& arg) -> const char* {
    for (const char* k : KEYWORDS)
      if (arg.rfind(k, 0) == 0) return k;
    return nullptr;
  };
  bool tables_given = false;
  std::string chess960_file, share_text;
  for (int i = 7; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* keyword = keyword_of(arg);
    const std::string value = keyword ? arg.substr(std::string(keyword).size()) : "";
    // A plain argument is accepted only in the first optional place. A later one, or a keyword
    // given twice, falls through to the usage error.
    if (!keyword && i == 7) {
      plan.evaluation = arg;
    } else if (keyword == KEYWORDS[0] && !tables_given) {
      // An empty folder is let through here so that it gets its own message below.
      tables_given = true;
      plan.tables = value;
    } else if (keyword == KEYWORDS[1] && chess960_file.empty() && !value.empty()) {
      chess960_file = value;
    } else if (keyword == KEYWORDS[2] && share_text.empty() && !value.empty()) {
      share_text = value;
    } else {
      plan.error = DATAGEN_USAGE;
      return plan;
    }
  }
  // The macro is used as a value here, so it must be defined as a number even in builds without
  // tablebases.
  if (tables_given && !BRUNVOLT_SYZYGY) {
    plan.error = "datagen: this build has no tablebase support: tables= cannot be used";
    return plan;
  }
  if (tables_given && plan.tables.empty()) {
    plan.error = "datagen: tables= needs a folder";
    return plan;
  }
  // True when exactly one of the two was given.
  if (chess960_file.empty() != share_text.empty()) {
    plan.error = "datagen: chess960= and chess960_share= go together";
    return plan;
  }
  if (!chess960_file.empty()) {
    std::uint64_t share = 0;
    // play_game compares the share with a draw from 0 to 999, so 250 picks about a quarter of the
    // games and 1000 all of them.
    if (!read_count(share_text.c_str(), share) || share == 0 || share > 1000) {
      plan.error = "datagen: chess960_share must be 1 to 1000 (games per mille)";
      return plan;
    }
    plan.chess960_share = int(share);
    std::ifstream positions(chess960_file);
    if (!positions) {
      plan.error = "datagen: cannot open Chess960 positions file " + chess960_file;
      return plan;
    }
    // Every line must set up: a line skipped would shift which position a
    // seed draws between one file and another with the same hash.
    int number = 0;
    while (std::getline(positions, line)) {
      // Counted before blank lines are skipped, so the error names the line's true place in the
      // file.
      ++number;
      const std::string fen = fen_of_line(line);
      if (fen.empty()) continue;
      if (!probe.set_from_fen(fen, true) || !random_plies_can_reach_game(probe, DATAGEN_RANDOM_PLIES)) {
        plan.error = "datagen: line " + std::to_string(number) + " of " + chess960_file + " cannot start a game";
        return plan;
      }
      plan.chess960.push_back(fen);
    }
    if (plan.chess960.empty()) {
      plan.error = "datagen: no positions in " + chess960_file;
      return plan;
    }
  }
  return plan;
}

int run_datagen(const DatagenPlan& plan) {
  options.set_value(OPTION_HASH, std::to_string(DATAGEN_HASH_MB));
  options.set_value(OPTION_THREADS, "1");
  options.set_value(OPTION_OWN_BOOK, "false");
  std::string reason;
  if (!choose_evaluation(plan.evaluation, reason)) {
    std::cerr << "datagen: " << reason << std::endl;
    return 1;
  }
#if BRUNVOLT_SYZYGY
  // The tables judge the results only: the searches do not probe them, so
  // the records keep searched scores.
  options.set_value(OPTION_SYZYGY_PROBE_LIMIT, "0");
  if (!plan.tables.empty()) {
    const std::optional<int> found = open_tablebases(plan.tables);
    if (!found || *found == 0) {
      std::cerr << "datagen: no tables found in " << plan.tables << std::endl;
      return 1;
    }
  }
#endif
  request_table_options();
  // Taken after the options, evaluation and tables are set up, so that it reflects them; every
  // game then uses these same settings.
  const SearchSettings settings = engine_settings();

  const std::string part = plan.output + ".part";
  // Binary mode keeps the record bytes from being altered on platforms that translate line ends,
  // and "w" empties a .part file left by an earlier run.
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (!file) {
    std::cerr << "datagen: cannot write " << part << std::endl;
    return 1;
  }
  // The recipe, for the data set's manifest (tools/network/datagen.sh reads it).
  std::cerr << "datagen: seed " << plan.seed << " games " << plan.games << " nodes " << plan.nodes << " random plies "
            << DATAGEN_RANDOM_PLIES << " evaluation " << plan.evaluation << " tables "
            << (plan.tables.empty() ? "-" : plan.tables);
  if (plan.chess960_share) std::cerr << " chess960 " << plan.chess960.size() << " share " << plan.chess960_share;
  std::cerr << std::endl;
  // One generator serves the whole run, so a game depends on all the draws before it, those of
  // rejected openings included.
  RandomGenerator rng(plan.seed);
  std::vector<TrainingRecord> records;
  std::uint64_t written = 0;
  const std::int64_t start = now_ms();

  // The counter advances only after a playable game, so rejected starts are replaced. The plan's
  // check for a playable opening keeps this from looping forever.
  for (int game = 0; game < plan.games;) {
    records.clear();
    if (!play_game(plan, settings, rng, records)) continue;
    ++game;
    // A game can finish without a single quiet position; it still counts towards the total.
    if (!records.empty() && std::fwrite(records.data(), sizeof(TrainingRecord), records.size(), file) != records.size()) {
      std::cerr << "datagen: write error on " << part << std::endl;
      std::fclose(file);
      return 1;
    }
    written += records.size();
    if (game % 10 == 0 || game == plan.games)
      std::cerr << "datagen: seed " << plan.seed << " games " << game << "/" << plan.games << " positions " << written
                << " seconds " << (now_ms() - start) / 1000 << std::endl;
  }
  // Closing comes first because it flushes buffered data and can itself fail. The rename runs only
  // if it succeeded, so the final name never appears on a file whose last write failed.
  if (std::fclose(file) != 0 || std::rename(part.c_str(), plan.output.c_str()) != 0) {
    std::cerr << "datagen: cannot finish " << plan.output << std::endl;
    return 1;
  }
  return 0;
}

int datagen_command(int argc, const char* const argv[]) {
  const DatagenPlan plan = make_datagen_plan(argc, argv);
  if (!plan.error.empty()) {
    std::cerr << plan.error << std::endl;
    return 1;
  }
  return run_datagen(plan);
}
