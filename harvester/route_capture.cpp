#include "route_capture.h"

#include <unordered_map>

#include "channel.h"

namespace {

// The harvest table: keys in slots 1 to the key count, in the order first met. Slot 0 and
// slot 500 never hold a key. The map finds a key's slot without walking the table; it answers
// exactly what a walk from slot 1 with exact comparison would.
Text g_table[501];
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
    g_table[g_key_count] = key;
    g_slot_of_key.emplace(key, g_key_count);
    write_line(kHarvestChannel, line);
  }
  return g_key_count >= kHarvestTableFull;
}

int harvest_key_count() {
  return g_key_count;
}

void reset_harvest_table() {
  for (Text& slot : g_table) slot.clear();
  g_key_count = 0;
  g_slot_of_key.clear();
}
