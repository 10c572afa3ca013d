#include "uci/engine_settings.h"

#include "uci/options.h"

TableSettings table_settings_from_options() {
  TableSettings s;
  s.hash_mb = option_int("Hash");
  s.threads = option_int("Threads");
  s.clear_hash = option_bool("Clear Hash");
  return s;
}

void request_table_options() {
  const TableSettings s = table_settings_from_options();
  if (s.clear_hash) options.set_value("Clear Hash", "false");
  request_table_settings(s);
}

bool is_table_option(std::string_view name) {
  const CaseInsensitiveLess less;
  for (std::string_view option : {"Hash", "Threads", "Clear Hash"})
    if (!less(name, option) && !less(option, name)) return true;
  return false;
}
