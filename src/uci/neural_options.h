// The two options of the network: "Use Neural Evaluation" and "Neural
// Evaluation File". The command loop applies them while no search runs: at
// once when set then, else when the search has ended (before the next "go",
// "eval" or "readyok"), as it does "Hash".
#pragma once

#include <string>
#include <string_view>

class Position;
struct ThreadTables;

// ---------------------------------------------------------------- functions

bool is_neural_option(std::string_view name);

// Makes the option values the engine's: the file read (the built-in network
// for "<empty>" or nothing; the built-in one also when the network is on and
// no file was chosen, so that no search reads it on its clock), the
// evaluation switched, and the table cleared
// when either changed. Only while no search runs. A file that cannot be
// used gives "info string Invalid network file: <reason>"; the network in
// use stays, and so does the table.
void apply_neural_options();

// The evaluation of a command-line run (bench, datagen): "classical",
// "neural" (the built-in network) or the name of a network file. False,
// with the reason, for a file that cannot be used.
bool choose_evaluation(const std::string& choice, std::string& reason);

// "eval" with the network on: "Neural evaluation: <value>", in pawns from
// White's point of view.
std::string neural_evaluation_line(const Position& pos, ThreadTables& tables);
