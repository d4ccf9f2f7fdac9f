#include "name_index.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "failure.h"
#include "file_system.h"

namespace {

// One name of the index: where its bytes lie in the pool, and whether the file is there now.
// Names of the first listing stay after they are removed, so that a file created again under
// that name gets its old spelling back.
struct entry {
  uint32_t offset;
  uint32_t hash;  // of the name with letter case folded
  bool present;
};

// The names in a pool of NUL-ended bytes, found through an open-addressing hash table keyed by
// the name with letter case folded. Building it is linear in the directory's size, and a lookup
// hashes the name once, so a run that tries tens of thousands of missing names stays cheap.
struct index_state {
  bool listed = false;
  int listing_failure = 0;
  int listing_error = 0;  // the system's error number behind listing_failure
  std::string pool;
  std::vector<entry> entries;
  std::vector<uint32_t> slots;  // entry number + 1; 0 marks an empty slot
};

index_state g_index;
std::string g_directory_name = ".";

unsigned char fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

const char* name_at(const entry& e) {
  return g_index.pool.c_str() + e.offset;
}

uint32_t folded_hash(const char* name) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    h = (h ^ fold(*p)) * 16777619u;
  // Names that differ only in a few digits must still spread over the whole table.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

bool folded_equal(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (;; ++x, ++y) {
    if (fold(*x) != fold(*y)) return false;
    if (*x == 0) return true;
  }
}

uint32_t first_slot(uint32_t hash) {
  return hash % static_cast<uint32_t>(g_index.slots.size());
}

uint32_t next_slot(uint32_t i) {
  return i + 1 == g_index.slots.size() ? 0 : i + 1;
}

void place(uint32_t number) {
  uint32_t i = first_slot(g_index.entries[number].hash);
  while (g_index.slots[i]) i = next_slot(i);
  g_index.slots[i] = number + 1;
}

// Keeps the table at most two thirds full, with room for the files a run creates.
void size_slots() {
  if (3 * g_index.entries.size() < 2 * g_index.slots.size()) return;
  g_index.slots.assign(g_index.entries.size() * 3 / 2 + 16, 0);
  for (uint32_t n = 0; n < g_index.entries.size(); ++n) place(n);
}

void add_entry(const char* name, bool present) {
  g_index.entries.push_back(
      {static_cast<uint32_t>(g_index.pool.size()), folded_hash(name), present});
  g_index.pool.append(name);
  g_index.pool.push_back('\0');
}

void add_listed_name(void*, const char* name) {
  add_entry(name, true);
}

void ensure_listed() {
  if (g_index.listed) {
    if (g_index.listing_failure)
      fail_on(g_index.listing_failure, g_directory_name, g_index.listing_error);
    return;
  }
  g_index = index_state{};
  g_index.listed = true;
  int r = fs.list_directory(".", add_listed_name, nullptr);
  if (r < 0) {
    g_index.pool.clear();
    g_index.entries.clear();
    g_index.listing_failure = failure_from_system_error(-r);
    g_index.listing_error = -r;
    fail_on(g_index.listing_failure, g_directory_name, g_index.listing_error);
  }
  size_slots();
}

// Calls `each` for every entry whose name equals `name` with letter case disregarded.
template <typename F>
void for_each_match(const std::string& name, F each) {
  if (g_index.slots.empty()) return;
  const uint32_t hash = folded_hash(name.c_str());
  for (uint32_t i = first_slot(hash); g_index.slots[i]; i = next_slot(i)) {
    entry& e = g_index.entries[g_index.slots[i] - 1];
    if (e.hash == hash && folded_equal(name_at(e), name.c_str())) each(e);
  }
}

// The entry spelled exactly `spelling`, or null.
entry* exact_entry(const std::string& spelling) {
  entry* found = nullptr;
  for_each_match(spelling, [&](entry& e) {
    if (spelling == name_at(e)) found = &e;
  });
  return found;
}

bool earlier(const entry* a, const entry& b) {
  return !a || std::strcmp(name_at(b), name_at(*a)) < 0;
}

}  // namespace

bool same_file_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && folded_equal(a.c_str(), b.c_str());
}

name_lookup look_up_name(const std::string& name) {
  if (name_has_directory(name)) return {true, name};
  ensure_listed();
  const entry* exact = nullptr;
  const entry* first_present = nullptr;
  const entry* first_known = nullptr;
  for_each_match(name, [&](entry& e) {
    if (e.present && name == name_at(e)) exact = &e;
    if (e.present && earlier(first_present, e)) first_present = &e;
    if (earlier(first_known, e)) first_known = &e;
  });
  if (exact) return {true, name};
  if (first_present) return {true, name_at(*first_present)};
  if (first_known) return {false, name_at(*first_known)};
  return {false, name};
}

void note_file_created(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  if (entry* e = exact_entry(spelling)) {
    e->present = true;
    return;
  }
  add_entry(spelling.c_str(), true);
  size_t before = g_index.slots.size();
  size_slots();
  if (g_index.slots.size() == before) place(static_cast<uint32_t>(g_index.entries.size() - 1));
}

void note_file_removed(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  if (entry* e = exact_entry(spelling)) e->present = false;
}

bool confirm_name_on_disk(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
  for (const std::string& spelling : {name, lower}) {
    int fd = fs.open(spelling.c_str(), open_reading);
    if (fd == -ENOENT || fd == -ENOTDIR) continue;
    // There, though perhaps no file the programs may read: the real open tells. A disk that
    // cannot answer fails here.
    if (fd >= 0)
      fs.close(fd);
    else if (fd != -EISDIR && fd != -EINVAL && fd != -ELOOP)
      fail_system_on(-fd, spelling);
    note_file_created(spelling);
    return true;
  }
  return false;
}

void forget_directory_listing() {
  g_index = index_state{};
}

const std::string& current_directory_name() {
  return g_directory_name;
}

void name_current_directory(const std::string& name) {
  g_directory_name = name;
}
