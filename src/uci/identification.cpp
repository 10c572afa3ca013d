/*
 * Joins the build's constants into the banner or "uci" reply text.
 */
#include "uci/identification.h"

std::string identification_text(bool for_uci) {
  std::string text = std::string(ENGINE_NAME) + VERSION_TEXT + BITS_TEXT + POPCNT_TEXT;
  text += for_uci ? "\nid author " : " by ";
  return text + AUTHORS;
}
