// The words of the engine's answer lines, for the transcript tests.
#pragma once

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The word after the first `key`, or "" when there is none.
inline std::string value_after(const std::vector<std::string>& words, const std::string& key) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == key) return words[i + 1];
  return "";
}

inline std::string value_after(const std::string& line, const std::string& key) {
  return value_after(words_of(line), key);
}
