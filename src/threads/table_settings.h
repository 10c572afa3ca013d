// The settings that size or empty the engine's tables: the transposition
// table ("Hash", "Clear Hash") and the search threads, each with tables of
// its own ("Threads"). Sizing a large table takes seconds, so it never
// happens inside a search, where the clock runs: a request made while no
// search runs is carried out at once by the caller, so that the command
// loop's next "readyok" follows the work; one made during a search is kept
// and carried out by the main search thread right after that search has
// answered, before the next search can start.
#pragma once

#include <string_view>

#include "search/search_settings.h"

// ---------------------------------------------------------------- functions

// Puts `settings` in force now, or after the running search. A table that
// cannot be allocated keeps the old one and says so in an "info string".
// Requests made during one search are merged: the last sizes count, and the
// table is emptied if any of them asked for it.
void request_table_settings(const TableSettings& settings);

// Returns when the requests of a search that has already answered are in
// force; during a search (and when nothing is pending) at once.
void await_table_settings();

// Start-up: the default sizes are put in force on a thread of their own,
// so that the command loop answers "uci" at once. The work holds the lock
// that every other request, "isready" and the start of a search take, so
// they wait for it; the command loop waits for it before any other command
// (start_up_tables_ready(true)). Without waiting, whether it has ended.
void request_table_settings_at_start_up(const TableSettings& settings);
bool start_up_tables_ready(bool wait);

// The hand-over of a search: start_search calls the first before it wakes
// the main search thread; think ends with the second, which prints the
// answer line and then carries out the requests made during the search.
void mark_search_started();
void answer_and_apply_table_settings(std::string_view answer);
