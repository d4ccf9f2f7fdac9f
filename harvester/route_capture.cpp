#include "route_capture.h"

#include "channel.h"
#include "harvest_channels.h"

bool is_route_line(std::string_view line) {
  return line.size() >= 3 && line[0] == 'R' && line[1] == ':' && line[2] >= '0' && line[2] <= '9';
}

bool capture_route_line(harvest_table& table, std::string_view line) {
  const size_t at = line.find('@');
  const std::string_view key = line.substr(at == std::string_view::npos ? 0 : at + 1, 7);
  // A line holding an LF runs over LF-only line ends up to the next CR and is not captured.
  if (!table.keys.contains(key) && line.find('\n') == std::string_view::npos) {
    table.keys.emplace(key);
    if (table.taken)
      table.taken->emplace_back(line);
    else
      write_line(kHarvestChannel, line);
  }
  return static_cast<int>(table.keys.size()) >= kHarvestTableFull;
}
