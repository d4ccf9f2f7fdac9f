#include "name_index.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "failure.h"
#include "file_system.h"

namespace {

// The map is an open-addressing table over a pool of records. A record is a flag byte, the name
// as spelled on disk and a NUL; the records follow each other in the pool. A slot of the table
// holds a record's place in the pool and the hash of its name with letter case folded, so that a
// lookup reads the pool only for the record it is after. Names equal but for letter case (two
// files on a system that tells them apart) hash alike and lie on one run of slots. A message
// directory holds tens of thousands of names, so the map is kept compact: a name costs its
// bytes and two more in the pool and one and a half slots of eight bytes.
//
// A removed file keeps its record, its flags cleared, so that a file created again under that
// name gets the spelling it had.
constexpr unsigned char kPresent = 1;        // the file is there now
constexpr unsigned char kListedRegular = 2;  // the listing showed a regular file (not a link)

struct slot {
  uint32_t place = 0;  // the record's place in the pool plus one; 0 marks an empty slot
  uint32_t hash = 0;   // its name's hash
};

struct index_state {
  bool listed = false;
  int listing_failure = 0;
  int listing_error = 0;  // the system's error number behind listing_failure
  std::string pool;
  size_t names = 0;
  std::vector<slot> slots;
};

index_state g_index;
std::string g_directory_name = ".";

char folded(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool folded_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && folded(a[i]) != folded(b[i])) return false;
  return true;
}

// A hash that names equal but for letter case share: their bytes with the bit that tells a
// lower-case letter from its capital (0x20) cleared, eight at a time, each word mixed in by a
// multiplication. Other names that differ only in that bit hash alike too, which costs nothing
// but a comparison. Its high half, where every byte has been mixed in.
uint32_t folded_hash(std::string_view name) {
  constexpr uint64_t kCaseBitCleared = 0xDFDFDFDFDFDFDFDFu;
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;  // an odd number of no pattern in its bits
  uint64_t h = name.size();
  size_t at = 0;
  for (; name.size() - at >= 8; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, name.data() + at, 8);
    h = (h ^ (word & kCaseBitCleared)) * kMix;
  }
  uint64_t rest = 0;
  for (; at < name.size(); ++at) rest = rest << 8 | static_cast<unsigned char>(name[at]);
  h = (h ^ (rest & kCaseBitCleared)) * kMix;
  return static_cast<uint32_t>((h ^ (h >> 29)) * kMix >> 32);
}

// The slot a hash starts its run of slots at: the hash taken as a fraction of the table's
// size, which spreads hashes evenly over a table of any size without a division.
size_t first_slot(uint32_t hash) {
  return static_cast<size_t>((static_cast<uint64_t>(hash) * g_index.slots.size()) >> 32);
}

size_t next_slot(size_t i) {
  return i + 1 == g_index.slots.size() ? 0 : i + 1;
}

unsigned char& flags_at(uint32_t place) {
  return reinterpret_cast<unsigned char&>(g_index.pool[place]);
}

std::string_view name_at(uint32_t place) {
  return g_index.pool.data() + place + 1;
}

void place_in_slots(uint32_t place, uint32_t hash) {
  size_t i = first_slot(hash);
  while (g_index.slots[i].place) i = next_slot(i);
  g_index.slots[i] = {place + 1, hash};
}

// Makes the table afresh, two thirds full: after the listing, and whenever the files the run
// creates have filled four fifths of it.
void build_slots() {
  g_index.slots.assign(g_index.names + g_index.names / 2 + 64, slot{});
  for (uint32_t place = 0; place < g_index.pool.size();) {
    const std::string_view name = name_at(place);
    place_in_slots(place, folded_hash(name));
    place += static_cast<uint32_t>(name.size() + 2);
  }
}

// Adds a record to the pool (not to the table); returns its place.
uint32_t add_record(std::string_view name, unsigned char flags) {
  if (g_index.pool.size() + name.size() + 2 > UINT32_MAX) fail(kOutOfMemory);
  const auto place = static_cast<uint32_t>(g_index.pool.size());
  g_index.pool.push_back(static_cast<char>(flags));
  g_index.pool.append(name);
  g_index.pool.push_back('\0');
  ++g_index.names;
  return place;
}

void add_listed_name(void*, const char* name, bool regular) {
  add_record(name, regular ? kPresent | kListedRegular : kPresent);
}

void ensure_listed() {
  if (!g_index.listed) {
    g_index = index_state{};
    g_index.listed = true;
    int r = fs.list_directory(".", add_listed_name, nullptr);
    if (r < 0) {
      g_index = index_state{};
      g_index.listed = true;
      g_index.listing_failure = failure_from_system_error(-r);
      g_index.listing_error = -r;
    } else {
      build_slots();
    }
  }
  if (g_index.listing_failure)
    fail_on(g_index.listing_failure, g_directory_name, g_index.listing_error);
}

// Calls `each(place, spelling, exact)` for the records whose name equals `name` with letter
// case disregarded (`exact`: spelled as `name` is), until it returns true.
template <typename F>
void for_each_match(std::string_view name, F each) {
  if (g_index.slots.empty()) return;
  const uint32_t hash = folded_hash(name);
  for (size_t i = first_slot(hash); g_index.slots[i].place; i = next_slot(i)) {
    if (g_index.slots[i].hash != hash) continue;
    const uint32_t place = g_index.slots[i].place - 1;
    const std::string_view found = name_at(place);
    const bool exact = found == name;
    if ((exact || folded_equal(found, name)) && each(place, found, exact)) return;
  }
}

constexpr uint32_t kNoPlace = UINT32_MAX;

// The place of the record spelled exactly `spelling`, or kNoPlace.
uint32_t exact_place(const std::string& spelling) {
  uint32_t found = kNoPlace;
  for_each_match(spelling, [&](uint32_t place, std::string_view, bool exact) {
    if (exact) found = place;
    return exact;  // no two records are spelled alike
  });
  return found;
}

std::string lowered(std::string_view t) {
  std::string l(t);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return l;
}

// Whether the disk holds a file `name`, as spelled or in lower case; a file found is added to
// the index.
bool file_is_there(const std::string& name) {
  for (const std::string& spelling : {name, lowered(name)}) {
    int fd = fs.open(spelling.c_str(), open_reading);
    if (fd == -ENOENT || fd == -ENOTDIR) continue;
    // There, though perhaps no file the programs may read: the open that follows tells. A disk
    // that cannot answer fails here.
    if (fd >= 0)
      fs.close(fd);
    else if (fd != -EISDIR && fd != -EINVAL && fd != -ELOOP)
      fail_system_on(-fd, spelling);
    note_file_created(spelling);
    return true;
  }
  return false;
}

// More names than this are looked for in a fresh listing rather than tried one by one (two
// opens each at most).
constexpr size_t kNamesTriedByOpening = 16;

}  // namespace

bool same_file_name(std::string_view a, std::string_view b) {
  return folded_equal(a, b);
}

name_lookup look_up_name(const std::string& name) {
  if (name_has_directory(name)) return {true, name, false};
  ensure_listed();
  uint32_t exact = kNoPlace, first_present = kNoPlace, first_known = kNoPlace;
  for_each_match(name, [&](uint32_t place, std::string_view found, bool spelled_so) {
    const bool present = flags_at(place) & kPresent;
    if (present && spelled_so) {
      exact = place;
      return true;  // wins whatever else matches
    }
    if (present && (first_present == kNoPlace || found < name_at(first_present)))
      first_present = place;
    if (first_known == kNoPlace || found < name_at(first_known)) first_known = place;
    return false;
  });
  auto listed_regular = [](uint32_t place) { return (flags_at(place) & kListedRegular) != 0; };
  if (exact != kNoPlace) return {true, name, listed_regular(exact)};
  if (first_present != kNoPlace)
    return {true, std::string(name_at(first_present)), listed_regular(first_present)};
  if (first_known != kNoPlace) return {false, std::string(name_at(first_known)), false};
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
  place = add_record(spelling, kPresent);
  if (5 * g_index.names > 4 * g_index.slots.size())
    build_slots();
  else
    place_in_slots(place, folded_hash(spelling));
}

void note_file_removed(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  uint32_t place = exact_place(spelling);
  if (place != kNoPlace) flags_at(place) = 0;
}

size_t first_file_there(const std::vector<std::string>& names) {
  if (names.size() > kNamesTriedByOpening) {
    forget_directory_listing();
    for (size_t i = 0; i < names.size(); ++i)
      if (look_up_name(names[i]).exists) return i;
    return names.size();
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (file_is_there(names[i])) return i;
  return names.size();
}

void for_each_file_there(const std::function<void(std::string_view)>& each) {
  ensure_listed();
  for (uint32_t place = 0; place < g_index.pool.size();) {
    const std::string_view name = name_at(place);
    if (flags_at(place) & kPresent) each(name);
    place += static_cast<uint32_t>(name.size() + 2);
  }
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
