// The optional search log: a text file that each writer opens, appends one
// block of lines to, and closes again, so other programs can read it while
// the engine runs.
#pragma once

#include <fstream>
#include <string>

class Log : public std::ofstream {
 public:
  // Opens the file for appending, creating it if missing. A file that cannot
  // be opened leaves the stream failed, and whatever is written is lost.
  explicit Log(const std::string& file_name);
  ~Log();
};
