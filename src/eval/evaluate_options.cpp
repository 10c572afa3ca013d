// Reads the evaluation options into the weights. Kept apart from the weight
// arithmetic so that tests can set weights without the option table.
#include "eval/eval_weights.h"
#include "eval/evaluate.h"
#include "uci/options.h"

void set_evaluation_weights(Color us) {
  EvalOptionValues o;
  o.mobility_mg = option_int("Mobility (Middle Game)");
  o.mobility_eg = option_int("Mobility (Endgame)");
  o.passed_pawns_mg = option_int("Passed Pawns (Middle Game)");
  o.passed_pawns_eg = option_int("Passed Pawns (Endgame)");
  o.space = option_int("Space");
  o.cowardice = option_int("Cowardice");
  o.aggressiveness = option_int("Aggressiveness");
  o.analyse_mode = option_bool("UCI_AnalyseMode");
  apply_evaluation_weights(us, o);
}
