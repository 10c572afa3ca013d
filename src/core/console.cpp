/*
 * Both writers hold one file-local mutex until the flush is done, so neither can split the other's
 * text.
 */
#include "core/console.h"

#include <iostream>
#include <mutex>

namespace {

std::mutex output_lock;

}  // namespace

void send_line(std::string_view text) {
  const std::lock_guard<std::mutex> guard(output_lock);
  std::cout << text << '\n';
  std::cout.flush();
}

void send_text(std::string_view text) {
  const std::lock_guard<std::mutex> guard(output_lock);
  std::cout << text;
  std::cout.flush();
}
