// The shared-table parallel search: every thread searches the whole tree
// from the root with its own position, stack, history and evaluation
// caches; they meet only in the transposition table. The main search thread
// runs the search as with one thread (clock, info lines, answer); the
// others start and stop with it and search the root moves it kept, each at
// its own depths and in its own root order, so that they fill the table
// with different parts of the tree.
#pragma once

#include <cstdint>
#include <functional>

struct SearchState;
struct SearchThread;

// Runs `main_share` (the main thread's search and its wait for the answer)
// on the calling main search thread while every other thread of the pool
// searches a copy of the root of `s`, then stops them and returns when all
// have finished. The root moves of `s` are final when this is called.
void run_shared_table_search(SearchState& s, const std::function<void()>& main_share);

// One thread's search of its own copy of the root until the stop signal;
// after each iteration it completes, the thread's record holds the depth,
// score and line of its best move.
void helper_iterative_deepening(SearchThread& t);

// Whether helper k (1 = the first thread after the main one) leaves out
// iteration `depth`: helpers are grouped by cycle length c = 1, 2, 3, ...
// (2c helpers per group, phases 0 .. 2c - 1), and each searches c depths,
// skips c, and so on, so at every depth about half of each group search.
bool helper_skips_depth(int helper, int depth);

// The nodes of the running or last search: the main thread's position's
// count, and in a shared-table search every other thread's too.
std::uint64_t search_nodes(const SearchState& s);
