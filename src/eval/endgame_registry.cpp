// The endgame registry: the codes with specialised knowledge, keyed by the
// material key of a position holding exactly that material.
#include <algorithm>
#include <cctype>

#include "board/position.h"
#include "eval/endgames.h"

std::string fen_of_code(std::string_view code, Color c) {
  const std::size_t second_king = code.size() > 1 ? code.find('K', 1) : std::string_view::npos;
  if (code.empty() || code[0] != 'K' || second_king == std::string_view::npos || code.size() > 8) return {};

  std::string strong(code.substr(0, second_king));
  std::string weak(code.substr(second_king));
  std::string& black = c == WHITE ? weak : strong;
  for (char& ch : black) ch = char(std::tolower(static_cast<unsigned char>(ch)));

  std::string fen = weak;
  if (code.size() < 8) fen += char('0' + (8 - int(code.size())));
  fen += strong;
  fen += "/8/8/8/8/8/8/8 w - - 0 10";
  return fen;
}

// The key of the position that FEN describes. The board's FEN reader refuses
// pawns on the eighth rank, so the piece letters are counted here and fed
// to the same formula the position uses: the keys of the first count
// squares of each piece.
Key material_key_of_code(std::string_view code, Color c) {
  const std::string fen = fen_of_code(code, c);
  if (fen.empty()) return 0;
  const std::string_view placement = std::string_view(fen).substr(0, fen.find(' '));
  Key key = 0;
  for (const Color side : {WHITE, BLACK})
    for (PieceType pt = PAWN; pt <= QUEEN; ++pt) {
      const Piece p = make_piece(side, pt);
      const auto count = std::count(placement.begin(), placement.end(), PIECE_CHARS[p]);
      for (int i = 0; i < count; ++i) key ^= ZOBRIST_PSQ[p][i];
    }
  return key;
}

template <EndgameType E>
void EndgameRegistry::add(std::string_view code) {
  auto& functions = E < SCALING_FUNCTIONS ? value_functions_ : scale_functions_;
  for (const Color c : {WHITE, BLACK}) {
    // Key 0 belongs to the bare kings; a code that failed to give a key
    // must not claim it.
    const Key key = material_key_of_code(code, c);
    if (key != 0) functions[key] = std::make_unique<Endgame<E>>(c);
  }
}

EndgameRegistry::EndgameRegistry() {
  add<KPK>("KPK");
  add<KNNK>("KNNK");
  add<KBNK>("KBNK");
  add<KRKP>("KRKP");
  add<KRKB>("KRKB");
  add<KRKN>("KRKN");
  add<KQKR>("KQKR");
  add<KBBKN>("KBBKN");
  add<KNPK>("KNPK");
  add<KRPKR>("KRPKR");
  add<KBPKB>("KBPKB");
  add<KBPKN>("KBPKN");
  add<KBPPKB>("KBPPKB");
  add<KRPPKRP>("KRPPKRP");
}

const EndgameBase<Value>* EndgameRegistry::find_value(Key key) const {
  const auto it = value_functions_.find(key);
  return it == value_functions_.end() ? nullptr : it->second.get();
}

const EndgameBase<ScaleFactor>* EndgameRegistry::find_scale(Key key) const {
  const auto it = scale_functions_.find(key);
  return it == scale_functions_.end() ? nullptr : it->second.get();
}
