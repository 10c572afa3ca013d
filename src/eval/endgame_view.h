// Board views shared by the endgame rules: many rules are written once for
// the stronger side as White, and for pawn endings also with the pawn on
// files a..d, and reach the other cases by mirroring squares.
#pragma once

#include <optional>

#include "board/position.h"
#include "core/types.h"
#include "eval/kpk.h"

// Squares and the side to move as the stronger side sees them: Black's board
// is mirrored vertically and the side to move exchanged.
struct OrientedView {
  Color strong;
  bool flip_files;  // also mirror files (a <-> h)

  Square operator()(Square s) const {
    const Square r = relative_square(strong, s);
    return flip_files ? Square(r ^ 7) : r;
  }
  Color side_to_move(const Position& pos) const {
    return strong == WHITE ? pos.side_to_move() : opposite(pos.side_to_move());
  }
};

// Oriented only.
inline OrientedView oriented(Color strong) { return OrientedView{strong, false}; }

// Oriented, and mirrored horizontally when the given pawn (of either side,
// in board coordinates) then stands on files e..h.
inline OrientedView oriented_mirrored(Color strong, Square pawn) {
  return OrientedView{strong, file_of(relative_square(strong, pawn)) >= FILE_E};
}

// Pawns on the first or last rank cannot occur in play; a FEN can still
// place them, and the pawn rules step off the board from there.
inline bool pawn_rank_plausible(Square s) { return rank_of(s) != RANK_1 && rank_of(s) != RANK_8; }

// What the KPK bitbase says about the stronger side's only pawn (the other
// pieces but the kings ignored): the pawn in the bitbase's orientation
// (White's, on files a..d) and whether the stronger side wins. Nothing when
// the pawn stands on a rank where no game puts one.
struct KpkVerdict {
  Square pawn;
  bool wins;
};

inline std::optional<KpkVerdict> kpk_verdict(const Position& pos, Color strong) {
  const Square pawn_square = pos.squares_of(PAWN, strong)[0];
  if (pawn_square == SQ_NONE || !pawn_rank_plausible(pawn_square)) return std::nullopt;
  const OrientedView view = oriented_mirrored(strong, pawn_square);
  const Square pawn = view(pawn_square);
  return KpkVerdict{pawn, probe_kpk(view(pos.king_square(strong)), pawn, view(pos.king_square(opposite(strong))),
                                    view.side_to_move(pos))};
}

// Result of a Value rule computed from the stronger side's point of view,
// turned to the side to move's.
inline Value for_side_to_move(Color strong, const Position& pos, Value v) {
  return pos.side_to_move() == strong ? v : -v;
}
