#include "name_index.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "failure.h"
#include "file_system.h"

namespace {

// The index is one open-addressing table of 32-bit places into a pool of names, with a byte of
// each name's hash beside every slot. A message directory holds tens of thousands of names and
// the scan looks one up per message, so the layout is chosen for that: a lookup reads the slots
// of its probe and, as a rule, only the one name that matches, and the whole index costs about
// 20 bytes a name (the name, two bytes more, and 1.5 slots of 5 bytes).
//
// The pool is a list of chunks of at most kChunkSize bytes. Only the first grows as it fills
// (a small directory asks for little memory); the others are made at their full size and never
// move, so growing the pool does not copy it, nor hold two copies of the names at once. A name's
// record is one flag byte, the name and a NUL; its place is the chunk's number times kChunkSize
// plus the record's offset. Names of the first listing stay after they are removed, so that a
// file created again under that name gets its old spelling back.
constexpr uint32_t kChunkSize = 64 * 1024;
constexpr unsigned char kPresent = 1;        // the file is there now
constexpr unsigned char kListedRegular = 2;  // the listing showed a regular file (not a link)

struct index_state {
  bool listed = false;
  int listing_failure = 0;
  int listing_error = 0;  // the system's error number behind listing_failure
  std::vector<std::string> chunks;
  uint32_t names = 0;
  std::vector<uint32_t> slots;  // place + 1; 0 marks an empty slot
  std::vector<uint8_t> tags;    // beside each slot: the low byte of its name's hash
};

index_state g_index;
std::string g_directory_name = ".";

// Letter case folded by table: every byte of every name looked up goes through it.
struct fold_table {
  unsigned char to[256];
  constexpr fold_table() : to() {
    for (int c = 0; c < 256; ++c)
      to[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
};
constexpr fold_table kFold;

unsigned char fold(unsigned char c) {
  return kFold.to[c];
}

char* record_at(uint32_t place) {
  return g_index.chunks[place / kChunkSize].data() + place % kChunkSize;
}

unsigned char& flags_at(uint32_t place) {
  return reinterpret_cast<unsigned char&>(*record_at(place));
}

const char* name_at(uint32_t place) {
  return record_at(place) + 1;
}

// Appends a name's record to the pool; returns its place.
uint32_t add_record(const char* name, unsigned char flags) {
  const size_t length = std::strlen(name);
  const size_t size = length + 2;
  if (g_index.chunks.empty() || g_index.chunks.back().size() + size > kChunkSize) {
    // A name longer than a chunk (none a directory can hold) gets a chunk of its own.
    if (g_index.chunks.size() >= UINT32_MAX / kChunkSize) fail(kOutOfMemory);
    g_index.chunks.emplace_back();
    if (g_index.chunks.size() > 1) g_index.chunks.back().reserve(kChunkSize);
  }
  std::string& last = g_index.chunks.back();
  const uint32_t place = static_cast<uint32_t>(g_index.chunks.size() - 1) * kChunkSize +
                         static_cast<uint32_t>(last.size());
  last.push_back(static_cast<char>(flags));
  last.append(name, length + 1);  // with its NUL
  ++g_index.names;
  return place;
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

// The slot a hash starts its probe at: the hash scaled to the table's size (no division).
uint32_t first_slot(uint32_t hash) {
  return static_cast<uint32_t>((uint64_t{hash} * g_index.slots.size()) >> 32);
}

uint32_t next_slot(uint32_t i) {
  return i + 1 == g_index.slots.size() ? 0 : i + 1;
}

void place_in_slots(uint32_t place) {
  const uint32_t hash = folded_hash(name_at(place));
  uint32_t i = first_slot(hash);
  while (g_index.slots[i]) i = next_slot(i);
  g_index.slots[i] = place + 1;
  g_index.tags[i] = static_cast<uint8_t>(hash);
}

// Builds the table afresh, at most two thirds full, with room for files a run creates: once
// after the listing, and again whenever the files the run creates have filled it.
void build_slots() {
  const size_t names = g_index.names;
  g_index.slots.assign(names + names / 2 + 16, 0);
  g_index.tags.assign(g_index.slots.size(), 0);
  for (uint32_t n = 0; n < g_index.chunks.size(); ++n) {
    const std::string& bytes = g_index.chunks[n];
    for (uint32_t offset = 0; offset < bytes.size();) {  // the records follow each other
      place_in_slots(n * kChunkSize + offset);
      offset += static_cast<uint32_t>(std::strlen(bytes.data() + offset + 1)) + 2;
    }
  }
}

void add_listed_name(void*, const char* name, bool regular) {
  add_record(name, regular ? kPresent | kListedRegular : kPresent);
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
    g_index = index_state{};
    g_index.listed = true;
    g_index.listing_failure = failure_from_system_error(-r);
    g_index.listing_error = -r;
    fail_on(g_index.listing_failure, g_directory_name, g_index.listing_error);
  }
  build_slots();
}

// Calls `each(place)` for every name that equals `name` with letter case disregarded.
template <typename F>
void for_each_match(const std::string& name, F each) {
  if (g_index.slots.empty()) return;
  const uint32_t hash = folded_hash(name.c_str());
  const uint8_t tag = static_cast<uint8_t>(hash);
  for (uint32_t i = first_slot(hash); g_index.slots[i]; i = next_slot(i)) {
    if (g_index.tags[i] != tag) continue;  // another name: its bytes need not be read
    const uint32_t place = g_index.slots[i] - 1;
    if (folded_equal(name_at(place), name.c_str())) each(place);
  }
}

constexpr uint32_t kNoPlace = UINT32_MAX;

// The place of the name spelled exactly `spelling`, or kNoPlace.
uint32_t exact_place(const std::string& spelling) {
  uint32_t found = kNoPlace;
  for_each_match(spelling, [&](uint32_t place) {
    if (spelling == name_at(place)) found = place;
  });
  return found;
}

// True when `place` is to be preferred to `best` (kNoPlace: none yet) as first in byte order.
bool earlier(uint32_t best, uint32_t place) {
  return best == kNoPlace || std::strcmp(name_at(place), name_at(best)) < 0;
}

}  // namespace

bool same_file_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && folded_equal(a.c_str(), b.c_str());
}

name_lookup look_up_name(const std::string& name) {
  if (name_has_directory(name)) return {true, name, false};
  ensure_listed();
  uint32_t exact = kNoPlace, first_present = kNoPlace, first_known = kNoPlace;
  for_each_match(name, [&](uint32_t place) {
    const bool present = flags_at(place) & kPresent;
    if (present && name == name_at(place)) exact = place;
    if (present && earlier(first_present, place)) first_present = place;
    if (earlier(first_known, place)) first_known = place;
  });
  auto listed_regular = [](uint32_t place) { return (flags_at(place) & kListedRegular) != 0; };
  if (exact != kNoPlace) return {true, name, listed_regular(exact)};
  if (first_present != kNoPlace)
    return {true, name_at(first_present), listed_regular(first_present)};
  if (first_known != kNoPlace) return {false, name_at(first_known), false};
  return {false, name, false};
}

void note_file_created(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  // What the listing showed no longer holds for a file made since.
  uint32_t place = exact_place(spelling);
  if (place != kNoPlace) {
    flags_at(place) = kPresent;
    return;
  }
  place = add_record(spelling.c_str(), kPresent);
  if (3 * size_t{g_index.names} < 2 * g_index.slots.size())
    place_in_slots(place);
  else
    build_slots();
}

void note_file_removed(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  uint32_t place = exact_place(spelling);
  if (place != kNoPlace) flags_at(place) = 0;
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
