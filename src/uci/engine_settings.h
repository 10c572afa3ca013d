// The option table read into the typed settings the engine's parts take:
// the only place where option values become numbers for the search, the
// evaluation and the tables.
#pragma once

#include <string_view>

#include "search/search_settings.h"

class OptionTable;

// ---------------------------------------------------------------- functions

// The settings the options in `table` ask for. The search log's settings
// are read from the table at each write, so `table` must outlive every
// search given the result.
SearchSettings read_engine_settings(const OptionTable& table);

// read_engine_settings of the engine's option table.
SearchSettings engine_settings();

// Requests the table sizes the options ask for (threads/table_settings.h);
// a pressed "Clear Hash" is part of the request and is released again.
void request_table_options();

// Whether a "setoption" of `name` changes the tables' settings.
bool is_table_option(std::string_view name);
