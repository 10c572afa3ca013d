// How PLY_WEIGHT is derived: a monotone cubic through the fixed weights,
// raised a little between plies 32 and 96 so that the budget of a one-minute
// clock at the first move comes out at 3795 ms maximum and 1670 ms optimum
// (1336 without pondering). tools/tables/table_generator.cpp writes the result to
// search/ply_weight_table.cpp; a test recomputes it.
#pragma once

#include <optional>

#include "search/time_budget.h"

// The weights of one bump height: the cubic plus `bump` × sin over each of
// the spans 32..64 and 64..96, rounded; at least 2 before ply 505.
PlyWeights ply_weight_curve(double bump);

// The curve whose bump is the middle of the heights that meet the one-minute
// example; none when no height does.
std::optional<PlyWeights> fit_ply_weight();
