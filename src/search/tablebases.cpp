#include "search/tablebases.h"

#include <tbprobe.h>

#include <algorithm>
#include <cstdio>

#include "board/bitboard.h"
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

// The pieces of one side besides its king.
using Army = std::vector<PieceType>;

// Every army of at most `size` pieces, kinds in falling order.
void collect_armies(Army& army, PieceType largest, int size, std::vector<Army>& out) {
  out.push_back(army);
  if (int(army.size()) == size) return;
  for (PieceType pt = largest; pt >= PAWN; pt = PieceType(pt - 1)) {
    army.push_back(pt);
    collect_armies(army, pt, size, out);
    army.pop_back();
  }
}

// A board of the two armies on which no piece attacks another: no check and
// no capture, so a probe reads this material's table and no other. Pawns
// stand on ranks 3 to 6 (no promotion, no double step). Each attempt visits
// the squares from another start; false when a piece found no square.
bool place_armies(const Army& white, const Army& black, int attempt, ProbeBoards& b) {
  Piece board[64];
  std::fill(board, board + 64, PIECE_NONE);
  Bitboard occupied = 0;
  std::vector<Piece> pieces{W_KING, B_KING};
  for (PieceType pt : white) pieces.push_back(make_piece(WHITE, pt));
  for (PieceType pt : black) pieces.push_back(make_piece(BLACK, pt));

  const auto quiet = [&](Bitboard occ) {
    for (Bitboard rest = occ; rest;) {
      const Square s = pop_lsb(rest);
      if (attacks_from_piece(board[s], s, occ) & occ) return false;
    }
    return true;
  };

  int start = attempt * 13;
  for (const Piece p : pieces) {
    bool placed = false;
    // 29 is prime to 64: the walk visits every square once.
    for (int i = 0; i < 64 && !placed; ++i) {
      const Square s = Square((start + i * 29) % 64);
      if (board[s] != PIECE_NONE || (kind_of(p) == PAWN && (rank_of(s) < RANK_3 || rank_of(s) > RANK_6))) continue;
      board[s] = p;
      if (quiet(occupied | SQUARE_MASK[s])) {
        occupied |= SQUARE_MASK[s];
        placed = true;
        start = start + i * 29 + 7;
      } else {
        board[s] = PIECE_NONE;
      }
    }
    if (!placed) return false;
  }

  b = ProbeBoards{};
  for (Square s = SQ_A1; s <= SQ_H8; ++s) {
    const Piece p = board[s];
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
    if (!place_armies(white, black, attempt, b)) return;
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
  return place_armies(white, black, 0, b) && wdl_of(b) != TB_RESULT_FAILED;
}

// A probe of every material the tables may hold, in both colourings: one
// table covers both, but the library tries to open a bad table once for
// each. Counts the win/draw/loss tables read.
int open_every_table(int largest) {
  std::vector<Army> armies;
  Army army;
  collect_armies(army, QUEEN, std::max(largest - 2, 0), armies);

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

// A root move's result: 1 won, 0 drawn, -1 lost. With the fifty-move rule
// the library scores a win or loss beyond it below the win score.
int outcome_of(const TbRootMove& m) {
  constexpr int WIN_SCORE = TB_VALUE_MATE - TB_MAX_MATE_PLY - 1;
  return m.tbScore >= WIN_SCORE ? 1 : m.tbScore <= -WIN_SCORE ? -1 : 0;
}

bool same_move(Move m, TbMove t) {
  constexpr unsigned PROMOTES[] = {TB_PROMOTES_NONE, TB_PROMOTES_NONE, TB_PROMOTES_KNIGHT, TB_PROMOTES_BISHOP,
                                   TB_PROMOTES_ROOK, TB_PROMOTES_QUEEN};
  const unsigned promotes = is_promotion(m) ? PROMOTES[promotion_kind(m)] : TB_PROMOTES_NONE;
  return unsigned(move_from(m)) == TB_MOVE_FROM(t) && unsigned(move_to(m)) == TB_MOVE_TO(t) &&
         promotes == TB_MOVE_PROMOTES(t);
}

// ---------------------------------------------------------------- the path

// The folders without empty entries: when the last entry is empty (a lone
// or trailing ':') the library reads past the end of its copy of the path.
std::string folder_list(const std::string& path) {
  std::string folders;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find(':', begin);
    if (end == std::string::npos) end = path.size();
    if (end > begin) {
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

  // About 100 kB; only the main search thread ranks.
  static TbRootMoves results;
  const ProbeBoards b = boards_of(pos);
  const unsigned rule50 = unsigned(pos.halfmove_clock());
  // Whether the root repeats an earlier position: the library then ranks
  // the wins by their distance even within the fifty moves.
  const bool repeated = pos.is_draw_by_rule(false) && !pos.is_draw_by_rule(true);
  int ok = tb_probe_root_dtz(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, rule50, 0,
                             b.ep, b.white_to_move, repeated, tb_limits.rule50, &results);
  if (!ok)
    ok = tb_probe_root_wdl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights, b.pawns, rule50, 0,
                           b.ep, b.white_to_move, tb_limits.rule50, &results);
  if (!ok) return 0;

  // Rank and result of each root move; a move the library did not rank
  // leaves the list as it was.
  struct Ranked {
    int rank, outcome;
  };
  std::vector<Ranked> ranked;
  for (const RootMove& r : moves) {
    const TbRootMove* found = nullptr;
    for (unsigned i = 0; i < results.size && !found; ++i)
      if (same_move(r.pv[0], results.moves[i].move)) found = &results.moves[i];
    if (!found) return 0;
    ranked.push_back({found->tbRank, outcome_of(*found)});
  }

  int best = -1;
  for (const Ranked& r : ranked) best = std::max(best, r.outcome);
  if (best_outcome) *best_outcome = best;
  std::vector<std::size_t> kept;
  for (std::size_t i = 0; i < moves.size(); ++i)
    if (ranked[i].outcome == best) kept.push_back(i);
  std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t c) { return ranked[a].rank > ranked[c].rank; });

  std::vector<RootMove> filtered;
  for (const std::size_t i : kept) filtered.push_back(std::move(moves[i]));
  const int probed = int(moves.size());
  moves = std::move(filtered);
  return probed;
}
