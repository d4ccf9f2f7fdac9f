#include "route_capture.h"

#include <unordered_map>

#include "channel.h"

namespace {

// The harvest table: each key the run has met, with the slot (1 to the key count) it took in
// the order first met. Keys compare exactly, upper and lower case distinct.
int g_key_count = 0;
std::unordered_map<Text, int> g_slot_of_key;

}  // namespace

bool is_route_line(const Text& line) {
  Text head = text_left(line, 3);
  return text_len(head) == 3 && head[0] == 'R' && head[1] == ':' && head[2] >= '0' &&
         head[2] <= '9';
}

Text bbs_key(const Text& line) {
  int p = text_find(line, "@");
  return text_mid(line, p + 1, 7);
}

bool capture_route_line(const Text& line) {
  Text key = bbs_key(line);
  if (g_slot_of_key.find(key) == g_slot_of_key.end()) {
    g_key_count = g_key_count + 1;
    g_slot_of_key.emplace(key, g_key_count);
    write_line(kHarvestChannel, line);
  }
  return g_key_count >= kHarvestTableFull;
}

void reset_harvest_table() {
  g_key_count = 0;
  g_slot_of_key.clear();
}
