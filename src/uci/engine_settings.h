// The option table read into the records the engine's parts take.
#pragma once

#include "threads/table_settings.h"

// ---------------------------------------------------------------- functions

// "Hash", "Threads" and "Clear Hash" as they stand.
TableSettings table_settings_from_options();

// Requests the table sizes the options ask for (threads/table_settings.h);
// a pressed "Clear Hash" is part of the request and is released again.
void request_table_options();

// Whether a "setoption" of `name` changes what table_settings_from_options reads.
bool is_table_option(std::string_view name);
