// Won tablebase endings converted: the built engine, at a fixed depth per
// move, plays won 3- and 4-piece positions out against itself and against
// the tables' best defence, and must mate or make a winning capture or pawn
// move before the fifty-move counter reaches 100. Also the root's printed
// score for each result of the tables, and the warm-up's quiet boards for
// every material of up to 7 pieces.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine_init.h"
#include "engine_process.h"
#include "engine_session.h"
#include "moves/movegen.h"
#include "moves/notation.h"
#include "search/quiet_boards.h"
#include "search/root_moves.h"
#include "search/search.h"
#include "uci_words.h"

#if BRUNVOLT_SYZYGY
#include "search/tablebases.h"
#endif

namespace {

bool has_capture(const Position& pos) {
  ScoredMove list[MAX_MOVES];
  const ScoredMove* end = generate<GEN_LEGAL>(pos, list);
  for (const ScoredMove* m = list; m != end; ++m)
    if (pos.capture_or_promotion(m->move)) return true;
  return false;
}

std::string fen_of(const Board& board, bool white_to_move) {
  static const char LETTERS[] = " PNBRQK  pnbrqk";
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const Piece p = board[rank * 8 + file];
      if (p == PIECE_NONE) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += LETTERS[p];
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  return fen + (white_to_move ? " w - - 0 1" : " b - - 0 1");
}

// Every pair of armies of 7 pieces or fewer in all, each side white once:
// a legal board on which neither side, whichever is to move, is in check or
// can capture, with the pieces asked for.
TEST(QuietBoards, EveryMaterialUpToSevenPiecesInBothColourings) {
  init_engine_tables();
  const std::vector<Army> armies = armies_up_to(5);
  int boards = 0;
  for (const Army& white : armies)
    for (const Army& black : armies) {
      if (white.size() + black.size() > 5) continue;
      for (const int attempt : {0, 1}) {
        const std::optional<Board> board = place_armies(white, black, attempt);
        std::string what = "white K";
        for (PieceType pt : white) what += "?PNBRQK"[pt];
        what += " black K";
        for (PieceType pt : black) what += "?PNBRQK"[pt];
        what += " attempt " + std::to_string(attempt);
        ASSERT_TRUE(board.has_value()) << what;
        int counts[PIECE_NONE + 1] = {};
        for (const Piece p : *board) ++counts[p];
        for (const Color c : {WHITE, BLACK}) {
          int wanted[8] = {};
          for (PieceType pt : c == WHITE ? white : black) ++wanted[pt];
          wanted[KING] = 1;
          for (PieceType pt = PAWN; pt <= KING; pt = PieceType(pt + 1))
            EXPECT_EQ(counts[make_piece(c, pt)], wanted[pt]) << what;
        }
        for (const bool white_to_move : {true, false}) {
          Position pos;
          const std::string fen = fen_of(*board, white_to_move);
          ASSERT_TRUE(pos.set_from_fen(fen, false)) << what << ": " << fen;
          EXPECT_FALSE(pos.in_check()) << fen;
          EXPECT_FALSE(has_capture(pos)) << fen;
          for (Bitboard pawns = pos.pieces(PAWN); pawns;) {
            const Rank r = rank_of(pop_lsb(pawns));
            EXPECT_TRUE(r >= RANK_3 && r <= RANK_6) << fen;
          }
        }
        ++boards;
      }
    }
  EXPECT_GT(boards, 0);
}

#if BRUNVOLT_SYZYGY

const std::string TABLES = std::string(BRUNVOLT_TEST_DATA) + "/syzygy";

#define REQUIRE_TABLES() ASSERT_TRUE(std::filesystem::exists(TABLES + "/KBNvK.rtbz")) << "no tablebases in " << TABLES

// The score words of the last "info" line of the deepest depth.
std::string last_score(const std::vector<std::string>& lines) {
  std::string score;
  for (const std::string& l : lines)
    if (l.rfind("info depth", 0) == 0 && !value_after(l, "score").empty()) {
      const std::string kind = value_after(l, "score");
      score = kind + " " + value_after(l, kind);
    }
  return score;
}

std::vector<std::string> search_once(const std::vector<std::string>& setup, const std::string& go) {
  EngineSession engine;
  engine.send("setoption name SyzygyPath value " + TABLES);
  for (const std::string& line : setup) engine.send(line);
  engine.send(go);
  const auto out = engine.read_until("bestmove");
  EXPECT_TRUE(out.has_value()) << go;
  EXPECT_EQ(engine.close_and_wait(), 0);
  return out ? *out : std::vector<std::string>{};
}

TEST(TablebaseRootScore, EachResultOfTheTablesPrintsAsSuch) {
  REQUIRE_TABLES();
  struct Case {
    const char* fen;
    const char* rule50;
    int low, high;  // the centipawn range printed
  } const cases[] = {
      {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", "true", 15000, 15048},    // won
      {"8/8/8/8/8/2k5/8/KR6 w - - 80 1", "true", 0, 0},           // cursed: drawn by the rule
      {"8/8/8/8/8/2k5/8/KR6 w - - 80 1", "false", 15000, 15048},  // ... which is off
      {"8/8/8/8/8/2k5/8/K1N5 w - - 0 1", "true", 0, 0},           // drawn
      {"8/8/8/8/8/2k5/8/KBN5 b - - 0 1", "true", -15048, -15000},  // lost
      {"8/8/8/8/8/2k5/8/KBN5 b - - 60 1", "true", 0, 0},          // blessed: saved by the rule
  };
  for (const Case& c : cases) {
    const std::vector<std::string> out = search_once(
        {std::string("setoption name Syzygy50MoveRule value ") + c.rule50, "position fen " + std::string(c.fen)},
        "go depth 6");
    const std::string score = last_score(out);
    ASSERT_EQ(score.rfind("cp ", 0), 0u) << c.fen << ": " << score;
    const int cp = std::stoi(score.substr(3));
    EXPECT_GE(cp, c.low) << c.fen << " rule " << c.rule50;
    EXPECT_LE(cp, c.high) << c.fen << " rule " << c.rule50;
  }
  // A mate the search proves is printed as one.
  EXPECT_EQ(last_score(search_once({"position fen k7/8/1K6/8/8/8/8/7R w - - 0 1"}, "go depth 6")), "mate 1");
}

// The tables' best defence: of the losing side's moves the one the ranking
// puts first, the longest way to the next capture, pawn move or mate.
Move best_defence(Position& pos) {
  RootMoves moves = build_root_moves(pos, {});
  EXPECT_GT(rank_root_moves(pos, moves), 0);
  return moves.empty() ? MOVE_NONE : moves[0].pv[0];
}

std::string at_ply(const char* what, int ply) {
  std::string text = what;
  text += " at ply ";
  text += std::to_string(ply);
  return text;
}

enum class Defence { ENGINE, TABLE_MOVES };

// Plays `fen` out, the engine moving for the winner at `depth` (and for the
// defender too, or the tables' best defence). Returns "" when the winner
// mated or made a capture or pawn move into a position the tables still
// call lost for the defender, else what went wrong.
std::string play_out(const std::string& fen, Defence defence, int depth) {
  init_engine_tables();
  init_search();
  Position pos;
  if (!pos.set_from_fen(fen, false)) return "bad FEN";
  const Color winner = pos.side_to_move();
  std::vector<PositionState> states(400);
  std::string moves;

  EngineSession engine;
  engine.send("setoption name Threads value 1");
  engine.send("setoption name SyzygyPath value " + TABLES);
  std::string result = "no result";
  for (int ply = 0; ply < 300; ++ply) {
    if (pos.halfmove_clock() >= 100) {
      result = at_ply("the counter reached 100", ply);
      break;
    }
    Move m;
    if (pos.side_to_move() == winner || defence == Defence::ENGINE) {
      engine.send("position fen " + fen + (moves.empty() ? "" : " moves" + moves));
      engine.send("go depth " + std::to_string(depth));
      const auto out = engine.read_until("bestmove");
      if (!out) {
        result = at_ply("no answer", ply);
        break;
      }
      m = parse_move(pos, value_after(out->back(), "bestmove"));
    } else {
      m = best_defence(pos);
    }
    if (m == MOVE_NONE) {
      result = at_ply("no legal move played", ply);
      break;
    }
    const bool zeroing = pos.capture_or_promotion(m) || kind_of(pos.piece_on(move_from(m))) == PAWN;
    const CheckContext ci(pos);
    pos.make_move(m, states[ply], ci, pos.gives_check(m, ci));
    moves += ' ';
    moves += format_move(m, false);
    if (pos.side_to_move() == winner) continue;

    ScoredMove list[MAX_MOVES];
    if (generate<GEN_LEGAL>(pos, list) == list) {
      result = pos.in_check() ? "" : at_ply("stalemate", ply);
      break;
    }
    TablebaseResult wdl;
    if (zeroing) {
      result = probe_wdl(pos, wdl) && wdl == WDL_LOSS ? "" : "a zeroing move that lets the win go";
      break;
    }
  }
  EXPECT_EQ(engine.close_and_wait(), 0);
  return result.empty() ? "" : result + "; moves" + moves;
}

TEST(TablebaseConversion, WonEndingsAreConvertedWithinTheFiftyMoves) {
  REQUIRE_TABLES();
  init_engine_tables();
  ASSERT_TRUE(open_tablebases(TABLES).value_or(0) > 0);
  set_tablebase_limits(7, 1, true);
  // By the tables: plies to mate or to the winning capture or pawn move,
  // and with the counter given, the plies left to spare.
  const char* const wins[] = {
      "8/8/8/8/8/2k5/8/KBN5 w - - 0 1",     // 58
      "8/8/8/8/8/2k5/8/KBN5 w - - 40 1",    // 58, 2 to spare
      "8/8/8/3k4/8/8/8/R3K3 w - - 0 1",     // 27
      "8/8/8/3k4/8/8/8/R3K3 w - - 70 1",    // 27, 3 to spare
      "8/4k3/3r4/8/8/K7/8/5Q2 w - - 0 1",   // 49
      "8/4k3/3r4/8/8/K7/8/5Q2 w - - 48 1",  // 49, 3 to spare
      "8/8/8/8/8/4k3/3p4/K6Q w - - 0 1",    // 7
      "8/8/8/8/8/4k3/3p4/K6Q w - - 90 1",   // 7, 3 to spare
  };
  for (const char* fen : wins)
    for (const Defence d : {Defence::ENGINE, Defence::TABLE_MOVES})
      EXPECT_EQ(play_out(fen, d, 4), "") << fen << (d == Defence::ENGINE ? " against itself" : " against the tables");
}

#endif

}  // namespace
