// Standard output shared by the command loop and the search threads. Every
// line goes out whole (one lock around the write and the flush), so an
// "info" line of the search never mixes with a "readyok" of the loop.
#pragma once

#include <string_view>

// Writes `text` and a newline to standard output and flushes.
void send_line(std::string_view text);

// Writes `text` as it stands (its own newlines included) and flushes.
void send_text(std::string_view text);
