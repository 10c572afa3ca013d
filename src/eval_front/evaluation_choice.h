// Which evaluation the search uses: the classical one or the network's
// ("Use Neural Evaluation"). It changes only while no search runs, so the
// search threads read it without locks.
#pragma once

// ---------------------------------------------------------------- functions

bool neural_evaluation_on();
void set_neural_evaluation(bool on);
