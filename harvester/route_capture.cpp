#include "route_capture.h"

#include "channel.h"
#include "harvest_channels.h"

bool is_route_line(const Text& line) {
  Text head = text_left(line, 3);
  return text_len(head) == 3 && head[0] == 'R' && head[1] == ':' && head[2] >= '0' &&
         head[2] <= '9';
}

Text bbs_key(const Text& line) {
  int p = text_find(line, "@");
  return text_mid(line, p + 1, 7);
}

bool capture_route_line(harvest_table& table, const Text& line) {
  if (table.keys.insert(bbs_key(line)).second) write_line(kHarvestChannel, line);
  return static_cast<int>(table.keys.size()) >= kHarvestTableFull;
}
