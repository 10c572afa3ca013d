// Material table: game phase, the choice of specialised endgame functions,
// default scale factors, space weight and the imbalance polynomial, all
// computed once per material configuration.
#include "eval/material.h"

#include <algorithm>

#include "board/position.h"

namespace {

// Pawnless side ahead by at most a minor piece: it rarely wins; with bishops
// a little more often.
constexpr int NO_PAWNS_SCALE[3] = {6, 12, 32};

// Rooks and queens lose value together: their jobs overlap.
constexpr int ROOK_REDUNDANCY = 554;
constexpr int QUEEN_REDUNDANCY = 320;

// Total non-pawn material from which the space term is applied.
constexpr int SPACE_MATERIAL = 2 * QUEEN_MG + 4 * ROOK_MG + 2 * KNIGHT_MG;

// Extended kinds of the polynomial: 0 bishop pair, 1 pawns, 2 knights,
// 3 bishops, 4 rooks, 5 queens.
constexpr int LINEAR_IMBALANCE[6] = {1617, -162, -1172, -190, 105, 26};

// [k1][k2], used for k2 <= k1 only.
// clang-format off
constexpr int SAME_SIDE_IMBALANCE[6][6] = {
  {   7 },
  {  39,    2 },
  {  35,  271,  -4 },
  {   7,   25,   4,    7 },
  { -27,   -2,  46,  100,  56 },
  {  58,   29,  83,  148,  -3, -25 },
};

constexpr int OPPOSING_IMBALANCE[6][6] = {
  {  41 },
  {  37,   41 },
  {  10,   62,  41 },
  {  57,   64,  39,  41 },
  {  50,   40,  23,  -22,  41 },
  { 106,  101,   3,  151, 171,  41 },
};
// clang-format on

// The generic functions chosen by material tests; shared and immutable.
const Endgame<KXK> EVALUATE_KXK[2] = {Endgame<KXK>(WHITE), Endgame<KXK>(BLACK)};
const Endgame<KmmKm> EVALUATE_KMMKM[2] = {Endgame<KmmKm>(WHITE), Endgame<KmmKm>(BLACK)};
const Endgame<KBPsK> SCALE_KBPSK[2] = {Endgame<KBPsK>(WHITE), Endgame<KBPsK>(BLACK)};
const Endgame<KQKRPs> SCALE_KQKRPS[2] = {Endgame<KQKRPs>(WHITE), Endgame<KQKRPs>(BLACK)};
const Endgame<KPsK> SCALE_KPSK[2] = {Endgame<KPsK>(WHITE), Endgame<KPsK>(BLACK)};
const Endgame<KPKP> SCALE_KPKP[2] = {Endgame<KPKP>(WHITE), Endgame<KPKP>(BLACK)};

using PieceCounts = int[6];

void count_pieces(const Position& pos, Color c, PieceCounts out) {
  out[0] = pos.count(BISHOP, c) > 1 ? 1 : 0;
  out[1] = pos.count(PAWN, c);
  out[2] = pos.count(KNIGHT, c);
  out[3] = pos.count(BISHOP, c);
  out[4] = pos.count(ROOK, c);
  out[5] = pos.count(QUEEN, c);
}

// Second-degree polynomial in the piece counts, from one side's view.
int imbalance_of(const PieceCounts us, const PieceCounts them) {
  int v = 0;
  if (us[4]) v -= ROOK_REDUNDANCY * (us[4] - 1) + QUEEN_REDUNDANCY * us[5];
  for (int k1 = 0; k1 < 6; ++k1) {
    if (!us[k1]) continue;
    int t = LINEAR_IMBALANCE[k1];
    for (int k2 = 0; k2 <= k1; ++k2) t += SAME_SIDE_IMBALANCE[k1][k2] * us[k2] + OPPOSING_IMBALANCE[k1][k2] * them[k2];
    v += us[k1] * t;
  }
  return v;
}

bool is_bare_king(const Position& pos, Color c) {
  return pos.non_pawn_material(c) == 0 && pos.count(PAWN, c) == 0;
}

}  // namespace

int phase_of_material(int npm) {
  if (npm >= FULL_PHASE_MATERIAL) return PHASE_MIDDLEGAME;
  if (npm <= ZERO_PHASE_MATERIAL) return PHASE_ENDING;
  return (npm - ZERO_PHASE_MATERIAL) * PHASE_MIDDLEGAME / (FULL_PHASE_MATERIAL - ZERO_PHASE_MATERIAL);
}

ScaleFactor MaterialInfo::scale_factor(Color c, const Position& pos) const {
  if (scaling_function_[c]) {
    const ScaleFactor sf = scaling_function_[c]->apply(pos);
    if (sf != SCALE_NO_OPINION) return sf;
  }
  return factor_[c];
}

void MaterialInfoTable::init() {
  SimpleHash<MaterialInfo, 8192>::init();
  if (!registry_) registry_ = std::make_unique<EndgameRegistry>();
}

MaterialInfo* MaterialInfoTable::probe(const Position& pos) {
  bool fresh;
  MaterialInfo* e = find_or_claim(pos.material_key(), fresh);
  if (fresh) compute(*e, pos);
  return e;
}

// The steps run in a fixed order; a specialised evaluation function or a
// registered scaling function ends the computation, leaving the remaining
// fields at their defaults.
void MaterialInfoTable::compute(MaterialInfo& e, const Position& pos) const {
  const Key key = pos.material_key();
  const int npm_white = pos.non_pawn_material(WHITE);
  const int npm_black = pos.non_pawn_material(BLACK);

  e = MaterialInfo{};
  e.key = key;
  e.factor_[WHITE] = e.factor_[BLACK] = SCALE_NORMAL;
  e.game_phase_ = phase_of_material(npm_white + npm_black);

  // Registered evaluation function.
  if (registry_) {
    if ((e.evaluation_function_ = registry_->find_value(key))) return;
  }

  // A bare king against enough material to mate it.
  if (is_bare_king(pos, BLACK) && npm_white >= ROOK_MG) {
    e.evaluation_function_ = &EVALUATE_KXK[WHITE];
    return;
  }
  if (is_bare_king(pos, WHITE) && npm_black >= ROOK_MG) {
    e.evaluation_function_ = &EVALUATE_KXK[BLACK];
    return;
  }

  // Minor pieces only, at most two a side: drawn.
  if (!pos.pieces(PAWN) && !pos.pieces(ROOK) && !pos.pieces(QUEEN) &&
      pos.count(KNIGHT, WHITE) + pos.count(BISHOP, WHITE) <= 2 &&
      pos.count(KNIGHT, BLACK) + pos.count(BISHOP, BLACK) <= 2) {
    e.evaluation_function_ = &EVALUATE_KMMKM[pos.side_to_move()];
    return;
  }

  // Registered scaling function.
  if (registry_) {
    if (const EndgameBase<ScaleFactor>* sf = registry_->find_scale(key)) {
      e.scaling_function_[sf->stronger_side()] = sf;
      return;
    }
  }

  set_generic_scaling(e, pos);
  set_pawnless_factors(e, pos);

  // Space matters only with plenty of pieces left.
  if (npm_white + npm_black >= SPACE_MATERIAL) {
    const int minors = pos.count(KNIGHT, WHITE) + pos.count(BISHOP, WHITE) + pos.count(KNIGHT, BLACK) +
                       pos.count(BISHOP, BLACK);
    e.space_weight_ = minors * minors;
  }

  PieceCounts white, black;
  count_pieces(pos, WHITE, white);
  count_pieces(pos, BLACK, black);
  e.imbalance_ = std::int16_t((imbalance_of(white, black) - imbalance_of(black, white)) / 16);
}

// Scaling functions chosen by material tests; several may apply at once.
void MaterialInfoTable::set_generic_scaling(MaterialInfo& e, const Position& pos) {
  for (const Color c : {WHITE, BLACK})
    if (pos.non_pawn_material(c) == BISHOP_MG && pos.count(BISHOP, c) == 1 && pos.count(PAWN, c) >= 1)
      e.scaling_function_[c] = &SCALE_KBPSK[c];

  for (const Color c : {WHITE, BLACK}) {
    const Color them = opposite(c);
    if (pos.count(PAWN, c) == 0 && pos.non_pawn_material(c) == QUEEN_MG && pos.count(QUEEN, c) == 1 &&
        pos.count(ROOK, them) == 1 && pos.count(PAWN, them) >= 1) {
      e.scaling_function_[c] = &SCALE_KQKRPS[c];
      break;  // White's test first; Black's only when White's fails
    }
  }

  if (pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK) == 0) {
    if (pos.count(PAWN, BLACK) == 0) {
      e.scaling_function_[WHITE] = &SCALE_KPSK[WHITE];
    } else if (pos.count(PAWN, WHITE) == 0) {
      e.scaling_function_[BLACK] = &SCALE_KPSK[BLACK];
    } else if (pos.count(PAWN, WHITE) == 1 && pos.count(PAWN, BLACK) == 1) {
      e.scaling_function_[WHITE] = &SCALE_KPKP[WHITE];
      e.scaling_function_[BLACK] = &SCALE_KPKP[BLACK];
    }
  }
}

// A side without pawns that is at most a minor piece ahead rarely wins.
void MaterialInfoTable::set_pawnless_factors(MaterialInfo& e, const Position& pos) {
  for (const Color c : {WHITE, BLACK}) {
    const int ours = pos.non_pawn_material(c);
    const int theirs = pos.non_pawn_material(opposite(c));
    if (pos.count(PAWN, c) != 0 || ours - theirs > BISHOP_MG) continue;
    if (ours == theirs || ours < ROOK_MG)
      e.factor_[c] = SCALE_ZERO;
    else
      e.factor_[c] = std::uint8_t(NO_PAWNS_SCALE[std::min(pos.count(BISHOP, c), 2)]);
  }
}
