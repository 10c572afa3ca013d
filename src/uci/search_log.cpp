/*
 * Opens a text stream in append mode and closes it on destruction.
 */
#include "uci/search_log.h"

Log::Log(const std::string& file_name) : std::ofstream(file_name, std::ios::out | std::ios::app) {}

Log::~Log() {
  if (is_open()) close();
}
