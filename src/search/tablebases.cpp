#include "search/tablebases.h"

#include <tbprobe.h>

#include <algorithm>
#include <cstdio>

#include "board/bitboard.h"
#include "search/quiet_boards.h"
#include "search/root_moves.h"

static_assert(WDL_LOSS == TB_LOSS && WDL_BLESSED_LOSS == TB_BLESSED_LOSS && WDL_DRAW == TB_DRAW &&
                  WDL_CURSED_WIN == TB_CURSED_WIN && WDL_WIN == TB_WIN,
              "the search reads the library's win/draw/loss codes as they are");

TablebaseLimits tb_limits;

namespace {

// The largest piece count of the tables open; 0 = none.
int largest_pieces = 0;

// ---------------------------------------------------------------- the library's view of a board

struct ProbeBoards {
  std::uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
  unsigned ep;  // 0 = none (a1 is never an en-passant square)
  bool white_to_move;
};

ProbeBoards boards_of(const Position& pos) {
  return ProbeBoards{pos.pieces(WHITE),
                     pos.pieces(BLACK),
                     pos.pieces(KING),
                     pos.pieces(QUEEN),
                     pos.pieces(ROOK),
                     pos.pieces(BISHOP),
                     pos.pieces(KNIGHT),
                     pos.pieces(PAWN),
                     pos.ep_square() == SQ_NONE ? 0u : unsigned(pos.ep_square()),
                     pos.side_to_move() == WHITE};
}

// ---------------------------------------------------------------- opening every table

// The library's view of a quiet board of the two armies (search/quiet_boards.h).
bool quiet_boards(const Army& white, const Army& black, int attempt, ProbeBoards& b) {
  const std::optional<Board> board = place_armies(white, black, attempt);
  if (!board) return false;
  b = ProbeBoards{};
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Piece p = (*board)[s];
    if (p == PIECE_NONE) continue;
    const Bitboard m = SQUARE_MASK[s];
    (color_of(p) == WHITE ? b.white : b.black) |= m;
    switch (kind_of(p)) {
      case KING: b.kings |= m; break;
      case QUEEN: b.queens |= m; break;
      case ROOK: b.rooks |= m; break;
      case BISHOP: b.bishops |= m; break;
      case KNIGHT: b.knights |= m; break;
      default: b.pawns |= m; break;
    }
  }
  b.white_to_move = true;
  return true;
}

unsigned wdl_of(const ProbeBoards& b) {
  return tb_probe_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep,
                      b.white_to_move);
}

// Opens the distance-to-zero table of the boards' material. The library reads
// it only for a position that is not drawn, so a few boards are tried.
void open_dtz_table(const Army& white, const Army& black) {
  constexpr int ATTEMPTS = 64;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    ProbeBoards b;
    if (!quiet_boards(white, black, attempt, b)) return;
    for (const bool white_to_move : {true, false}) {
      b.white_to_move = white_to_move;
      const unsigned wdl = wdl_of(b);
      if (wdl == TB_RESULT_FAILED) return;
      if (wdl != TB_DRAW) {
        tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, 0, 0, b.ep,
                      b.white_to_move, nullptr);
        return;
      }
    }
  }
}

bool wdl_known(const Army& white, const Army& black) {
  ProbeBoards b;
  return quiet_boards(white, black, 0, b) && wdl_of(b) != TB_RESULT_FAILED;
}

// A probe of every material the tables may hold, in both colourings: one
// table covers both, but the library tries to open a bad table once for
// each. Counts the win/draw/loss tables read.
int open_every_table(int largest) {
  const std::vector<Army> armies = armies_up_to(std::max(largest - 2, 0));

  int found = 0;
  for (std::size_t i = 0; i < armies.size(); ++i)
    for (std::size_t j = i; j < armies.size(); ++j) {
      const std::size_t pieces = 2 + armies[i].size() + armies[j].size();
      if (pieces < 3 || int(pieces) > largest) continue;
      const bool known = wdl_known(armies[i], armies[j]);
      if (i != j) wdl_known(armies[j], armies[i]);
      if (!known) continue;
      ++found;
      open_dtz_table(armies[i], armies[j]);
    }
  return found;
}

// ---------------------------------------------------------------- the root

constexpr unsigned PROMOTES[] = {TB_PROMOTES_NONE, TB_PROMOTES_NONE, TB_PROMOTES_KNIGHT, TB_PROMOTES_BISHOP,
                                 TB_PROMOTES_ROOK, TB_PROMOTES_QUEEN};

unsigned promotes_of(Move m) { return is_promotion(m) ? PROMOTES[promotion_kind(m)] : TB_PROMOTES_NONE; }

bool same_move(Move m, unsigned result) {
  return unsigned(move_from(m)) == TB_GET_FROM(result) && unsigned(move_to(m)) == TB_GET_TO(result) &&
         promotes_of(m) == TB_GET_PROMOTES(result);
}

bool same_move(Move m, TbMove t) {
  return unsigned(move_from(m)) == TB_MOVE_FROM(t) && unsigned(move_to(m)) == TB_MOVE_TO(t) &&
         promotes_of(m) == TB_MOVE_PROMOTES(t);
}

// The root side's result after a move, as the ranking compares them: the
// library's code (the fifty-move counter counted), or with the rule off a
// win or loss whatever the counter.
unsigned result_class(unsigned wdl, bool rule50) {
  if (rule50) return wdl;
  return wdl == TB_CURSED_WIN ? TB_WIN : wdl == TB_BLESSED_LOSS ? TB_LOSS : wdl;
}

// The score the root prints for a move of that class, `distance` plies
// from the next capture, pawn move or mate: a win inside the band, higher
// the nearer it is; a draw by the rule is a draw.
Value score_of(unsigned cls, int distance) {
  const Value win = VALUE_TB_WIN - 1 - std::min(distance, MAX_SEARCH_PLY - 2);
  return cls == TB_WIN ? win : cls == TB_LOSS ? -win : VALUE_DRAW;
}

struct Verdict {
  unsigned cls;
  int distance;  // plies to the next zeroing move or mate, this move included
};

// The ranking by the distance-to-zero tables: the moves of the best class.
// Winning ones (and cursed ones, under the rule) keep only the shortest
// distance: that is progress by itself, whatever the search prefers, and a
// win within the rule stays one against every defence. The tables may
// store a distance one ply longer than the true one, so a cursed win by a
// single ply can still be won: its shortest moves keep that chance, where
// a plain draw gives it up. Draws and losses keep every move of the class,
// the longest resistance first, for the search to choose from.
bool rank_by_distance(const ProbeBoards& b, unsigned rule50_counter, std::vector<RootMove>& moves, int& outcome) {
  static unsigned results[TB_MAX_MOVES];  // only the main search thread ranks
  if (tb_probe_root(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, rule50_counter, 0,
                    b.ep, b.white_to_move, results) == TB_RESULT_FAILED)
    return false;

  std::vector<Verdict> verdicts;
  for (const RootMove& r : moves) {
    const unsigned* found = nullptr;
    for (const unsigned* res = results; *res != TB_RESULT_FAILED && !found; ++res)
      if (same_move(r.pv[0], *res)) found = res;
    if (!found) return false;
    verdicts.push_back({result_class(TB_GET_WDL(*found), tb_limits.rule50), int(TB_GET_DTZ(*found))});
  }

  unsigned best = TB_LOSS;
  for (const Verdict& v : verdicts) best = std::max(best, v.cls);
  outcome = best == TB_WIN ? 1 : best == TB_LOSS ? -1 : 0;
  const bool shortest_only = best == TB_WIN || best == TB_CURSED_WIN;
  int shortest = MAX_SEARCH_PLY * 10;
  for (const Verdict& v : verdicts)
    if (v.cls == best) shortest = std::min(shortest, v.distance);

  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < moves.size(); ++i)
    if (verdicts[i].cls == best && (!shortest_only || verdicts[i].distance == shortest)) kept.push_back(i);
  std::stable_sort(kept.begin(), kept.end(),
                   [&](std::size_t a, std::size_t c) { return verdicts[a].distance > verdicts[c].distance; });

  std::vector<RootMove> ranked;
  for (const std::size_t i : kept) {
    ranked.push_back(std::move(moves[i]));
    ranked.back().tb_score = score_of(best, verdicts[i].distance);
  }
  moves = std::move(ranked);
  return true;
}

// Without the distance tables: the win/draw/loss ranking of the library,
// every move of the best result kept.
bool rank_by_result(const Position& pos, const ProbeBoards& b, std::vector<RootMove>& moves, int& best_outcome) {
  static TbRootMoves results;  // about 100 kB; only the main search thread ranks
  if (!tb_probe_root_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns,
                         unsigned(pos.halfmove_clock()), 0, b.ep, b.white_to_move, tb_limits.rule50, &results))
    return false;

  // With the fifty-move rule the library scores a win or loss beyond it
  // below the win score.
  constexpr int WIN_SCORE = TB_VALUE_MATE - TB_MAX_MATE_PLY - 1;
  std::vector<int> outcome;
  for (const RootMove& r : moves) {
    const TbRootMove* found = nullptr;
    for (unsigned i = 0; i < results.size && !found; ++i)
      if (same_move(r.pv[0], results.moves[i].move)) found = &results.moves[i];
    if (!found) return false;
    outcome.push_back(found->tbScore >= WIN_SCORE ? 1 : found->tbScore <= -WIN_SCORE ? -1 : 0);
  }
  const int best = *std::max_element(outcome.begin(), outcome.end());
  best_outcome = best;
  std::vector<RootMove> kept;
  for (std::size_t i = 0; i < moves.size(); ++i)
    if (outcome[i] == best) {
      kept.push_back(std::move(moves[i]));
      kept.back().tb_score = score_of(best > 0 ? TB_WIN : best < 0 ? TB_LOSS : TB_DRAW, MAX_SEARCH_PLY);
    }
  moves = std::move(kept);
  return true;
}

// ---------------------------------------------------------------- the path

// The folders without empty entries: when the last entry is empty (a lone
// or trailing ':') the library reads past the end of its copy of the path.
// Nor "<empty>" entries: a path left as just that (":<empty>") would make
// the library release its tables but keep their count, and the next probe
// would read freed tables.
std::string folder_list(const std::string& path) {
  std::string folders;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin && path.compare(begin, end - begin, "<empty>") != 0) {
      if (!folders.empty()) folders += ':';
      folders.append(path, begin, end - begin);
    }
    begin = end + 1;
  }
  return folders;
}

}  // namespace

// ---------------------------------------------------------------- interface

std::optional<int> open_tablebases(const std::string& path) {
  // Kept for the library, which may read the folders again later.
  static std::string folders;
  const bool off = path == "<empty>";
  folders = off ? std::string() : folder_list(path);
  tb_init(folders.c_str());
  // For an empty path the library releases its tables but leaves TB_LARGEST
  // as it was, and a probe would then crash: the engine keeps its own count.
  largest_pieces = folders.empty() ? 0 : int(TB_LARGEST);
  if (off) return std::nullopt;
  const int found = open_every_table(largest_pieces);
  // The library's own messages on standard output go before the caller's.
  std::fflush(stdout);
  return found;
}

void set_tablebase_limits(int probe_limit, int probe_depth_plies, bool rule50) {
  tb_limits.pieces = std::min(probe_limit, largest_pieces);
  tb_limits.depth = probe_depth_plies * ONE_PLY;
  tb_limits.rule50 = rule50;
}

TablebaseValue tablebase_value(TablebaseResult result, int ply, bool rule50) {
  switch (result) {
    case WDL_WIN: return {VALUE_TB_WIN - ply, BOUND_LOWER};
    case WDL_LOSS: return {-VALUE_TB_WIN + ply, BOUND_UPPER};
    case WDL_CURSED_WIN: return rule50 ? TablebaseValue{VALUE_DRAW + 1, BOUND_EXACT} : tablebase_value(WDL_WIN, ply, false);
    case WDL_BLESSED_LOSS:
      return rule50 ? TablebaseValue{VALUE_DRAW - 1, BOUND_EXACT} : tablebase_value(WDL_LOSS, ply, false);
    default: return {VALUE_DRAW, BOUND_EXACT};
  }
}

bool probe_wdl(const Position& pos, TablebaseResult& result) {
  const unsigned wdl = wdl_of(boards_of(pos));
  if (wdl == TB_RESULT_FAILED) return false;
  result = TablebaseResult(wdl);
  return true;
}

int rank_root_moves(const Position& pos, std::vector<RootMove>& moves, int* best_outcome) {
  if (moves.empty() || popcount(pos.pieces()) > tb_limits.pieces || pos.castling_rights()) return 0;
  const ProbeBoards b = boards_of(pos);
  const int probed = int(moves.size());
  int best = 0;
  if (!rank_by_distance(b, unsigned(pos.halfmove_clock()), moves, best) && !rank_by_result(pos, b, moves, best))
    return 0;
  if (best_outcome) *best_outcome = best;
  return probed;
}
