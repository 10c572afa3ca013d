// Staged move ordering. A MoveSelector hands out the moves of one node one at
// a time, best-looking first, and generates each group only when the groups
// before it are used up, so that a cut-off on the table move or a good
// capture never pays for generating and scoring the quiet moves.
//
// The moves returned are pseudo-legal: the caller still tests them with
// legal_given_pins. Nothing here allocates; the move buffer is part of the
// object, which lives on the searching thread's stack (or is shared by a
// split point, whose lock then guards every next_move call).
#pragma once

#include <cstdint>

#include "board/position.h"
#include "core/types.h"
#include "moves/history.h"

// ---------------------------------------------------------------- types

// Stage codes; each kind of node walks its own sequence of them.
enum SelectorStage : std::uint8_t {
  STAGE_TT_MOVE = 0,
  STAGE_GOOD_CAPTURES = 1,
  STAGE_PROBCUT_CAPTURES = 2,
  STAGE_KILLERS = 3,
  STAGE_QUIETS_1 = 4,
  STAGE_QUIETS_2 = 5,
  STAGE_BAD_CAPTURES = 6,
  STAGE_EVASIONS = 7,
  STAGE_QS_CAPTURES = 8,
  STAGE_RECAPTURES = 9,
  STAGE_QUIET_CHECKS = 10,
  STAGE_END = 11
};

class MoveSelector {
 public:
  // Main search. killers points at the node's two killer moves: moves that
  // neither captured nor promoted where they caused a cut-off (a killer that
  // captures here comes with the captures). beta is -VALUE_INFINITE at PV
  // nodes, which makes every capture a good one there. In check the node gets
  // all evasions and the killers are not used.
  MoveSelector(const Position& pos, Move tt_move, Depth depth, const HistoryTable& history, const Move* killers,
               Value static_eval, Value beta);

  // Quiescence search. The depth picks the sequence: captures and quiet
  // checks from QS_DEPTH_CHECKS up, captures alone from QS_DEPTH_RECAPTURES,
  // and below that only recaptures onto recapture_to (the destination of the
  // previous move). In check: all evasions.
  MoveSelector(const Position& pos, Move tt_move, Depth depth, const HistoryTable& history, Square recapture_to);

  // Probcut: the captures whose exchange value exceeds the midgame value of
  // the piece kind the previous move captured (PIECE_TYPE_NONE for none).
  MoveSelector(const Position& pos, Move tt_move, const HistoryTable& history, PieceType captured);

  MoveSelector(const MoveSelector&) = delete;
  MoveSelector& operator=(const MoveSelector&) = delete;

  // The next move, or MOVE_NONE (from then on) when the sequence is done.
  Move next_move();

 private:
  void accept_tt_move(Move m, bool usable);
  void enter_next_stage();
  void score_captures();
  void score_quiets();
  void score_evasions();
  ScoredMove* pick_best();

  const Position& pos;
  const HistoryTable& history;
  Depth depth;
  Move tt_move;
  ScoredMove killers[2];
  Square recapture_to;
  Value see_threshold;
  SelectorStage stage;
  const SelectorStage* stage_ptr;
  ScoredMove *cur, *last;
  ScoredMove* quiet_end;
  ScoredMove* bad_start;
  ScoredMove moves[MAX_MOVES];
};
