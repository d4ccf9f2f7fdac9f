#include "name_index.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "failure.h"
#include "file_system.h"

namespace {

// The index is one open-addressing table of 32-bit places into a pool of names, with a byte of
// each name's hash beside every slot. A message directory holds tens of thousands of names and
// the scan looks one up per message, so the layout is chosen for that: a lookup reads the slots
// of its probe and, as a rule, only the one name that matches, and the whole index costs about
// 12 bytes a message name (a short record of five bytes, 1.25 slots of 5 bytes, a byte in the
// table of numbers below) and about 20 bytes any other name (the name, two bytes more, the
// slots).
//
// The pool is a list of chunks of at most kChunkSize bytes. Only the first grows as it fills
// (a small directory asks for little memory); the others are made at their full size and never
// move, so growing the pool does not copy it, nor hold two copies of the names at once. A name's
// record is one flag byte, the name and a NUL; its place is the chunk's number times kChunkSize
// plus the record's offset. Names of the first listing stay after they are removed, so that a
// file created again under that name gets its old spelling back.
//
// A listed name made of a prefix, a number written without leading zeros and a suffix (BB17.MSG)
// is kept as a short record instead: the flag byte, naming one of the index's number patterns
// (the prefix and suffix, byte for byte), and the number in four bytes. The name is the same,
// put together when it is read; a directory of messages takes less than half the memory.
constexpr uint32_t kChunkSize = 64 * 1024;
constexpr unsigned char kPresent = 1;         // the file is there now
constexpr unsigned char kListedRegular = 2;   // the listing showed a regular file (not a link)
constexpr unsigned char kPatternBits = 0xFC;  // a short record's pattern, 1 to 63; 0: a long one
constexpr int kPatternShift = 2;
constexpr int kNumberPatterns = 63;
constexpr size_t kShortRecordSize = 5;

// Names made of a prefix, a number and a suffix, such as the numbered files a scan asks for one
// after another: a hashed lookup of each waits for memory at every one. Once one such family has
// been asked for often, what its present names are is gathered into a table by number, one byte
// each, which the following lookups read in step. The table answers only where the hashed lookup
// gives the same: a number written without leading zeros that has one present name of the family
// (letter case disregarded), spelled in upper or in lower case, or none while no name of the
// family has gone since the listing (a gone name would lend a missing file its spelling).
// Anything else goes to the hashed index, and so does every lookup of the family once the
// program has created or removed a name of it.
constexpr unsigned char kNoName = 0, kUpperName = 1, kLowerName = 2, kOtherName = 3;
constexpr unsigned char kSpellingBits = 3;
constexpr unsigned char kNumberListedRegular = 4;  // beside kUpperName or kLowerName
constexpr int kAsksBeforeTable = 64;               // lookups of one family before its table is made

struct numbered_table {
  std::string prefix, suffix;  // the family asked for most recently, folded
  // Its prefix and suffix as they were spelled when last asked for, and that spelling's kind: a
  // name asked for in the same spelling again is split and classed without folding a letter.
  std::string asked_prefix, asked_suffix;
  unsigned char asked_spelling = kUpperName;
  int asks = 0;                      // its lookups so far
  bool made = false;                 // `names` is the family's
  bool given_up = false;             // the table cannot be made or no longer holds
  bool misses_known = true;          // no name of the family had gone when it was made
  std::vector<unsigned char> names;  // per number from 0 to the highest present: spelling, kind
};

// A name split around its first run of digits, when that run is a number written without
// leading zeros and of at most nine digits.
struct numbered_name {
  std::string_view prefix, suffix;
  uint32_t number = 0;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The number written from `first` on, and where its digits end; false when there is no digit
// there, a leading zero or more than nine digits.
bool number_at(std::string_view name, size_t first, uint32_t& number, size_t& end) {
  if (first >= name.size() || name[first] < '1' || name[first] > '9') return false;
  const size_t limit = std::min(name.size(), first + 9);
  uint32_t n = 0;
  size_t i = first;
  for (; i < limit && is_digit(name[i]); ++i) n = n * 10 + static_cast<uint32_t>(name[i] - '0');
  if (i < name.size() && is_digit(name[i])) return false;  // a tenth digit
  number = n;
  end = i;
  return true;
}

bool split_numbered(std::string_view name, numbered_name& out) {
  size_t first = 0;
  while (first < name.size() && !is_digit(name[first])) ++first;
  size_t end = 0;
  uint32_t number = 0;
  if (!number_at(name, first, number, end)) return false;
  out = {name.substr(0, first), name.substr(end), number};
  return true;
}

// Whether `t` stands in `name` at `at`, byte for byte (a prefix or suffix of a few bytes: a loop
// rather than a call).
bool bytes_at(std::string_view name, size_t at, std::string_view t) {
  if (at > name.size() || name.size() - at < t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (name[at + i] != t[i]) return false;
  return true;
}

// split_numbered for a name made of `prefix` and `suffix` byte for byte around the number, as
// another name split before. That prefix holds no digit and that suffix begins with none, so
// the split is the one split_numbered makes.
bool split_like(std::string_view prefix, std::string_view suffix, std::string_view name,
                numbered_name& out) {
  const size_t first = prefix.size();
  size_t end = 0;
  uint32_t number = 0;
  if (!bytes_at(name, 0, prefix) || !number_at(name, first, number, end) ||
      name.size() - end != suffix.size() || !bytes_at(name, end, suffix))
    return false;
  out = {name.substr(0, first), name.substr(end), number};
  return true;
}

struct index_state {
  bool listed = false;
  int listing_failure = 0;
  int listing_error = 0;  // the system's error number behind listing_failure
  std::vector<std::string> chunks;
  uint32_t names = 0;
  std::array<std::string, kNumberPatterns> pattern_prefix, pattern_suffix;
  int patterns = 0;             // in use
  int last_pattern = 0;         // the pattern the last short record took, 1 to 63; 0 for none
  std::vector<uint32_t> slots;  // place + 1; 0 marks an empty slot
  std::vector<uint8_t> tags;    // beside each slot: the low byte of its name's hash
  numbered_table numbered;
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

// Sets a record's state (kPresent, kListedRegular), keeping what kind of record it is.
void set_state(uint32_t place, unsigned char state) {
  flags_at(place) = static_cast<unsigned char>((flags_at(place) & kPatternBits) | state);
}

int pattern_of_record(uint32_t place) {
  return (flags_at(place) & kPatternBits) >> kPatternShift;
}

// The parts of a short record: its pattern's prefix and suffix (views that stay valid) and its
// number.
numbered_name short_record_parts(uint32_t place) {
  const int pattern = pattern_of_record(place);
  uint32_t number = 0;
  std::memcpy(&number, record_at(place) + 1, 4);
  return {g_index.pattern_prefix[pattern - 1], g_index.pattern_suffix[pattern - 1], number};
}

// The digits of a number, written into the end of `buffer`; returns where they begin.
char* digits_of(uint32_t number, char (&buffer)[10]) {
  char* first = buffer + sizeof buffer;
  do *--first = static_cast<char>('0' + number % 10);
  while ((number /= 10) != 0);
  return first;
}

// The name of the record at `place`: in the pool for a long record, put together in `scratch`
// for a short one. Valid until `scratch` or the pool changes.
std::string_view name_at(uint32_t place, std::string& scratch) {
  if (pattern_of_record(place) == 0) return record_at(place) + 1;
  const numbered_name parts = short_record_parts(place);
  char buffer[10];
  const char* digits = digits_of(parts.number, buffer);
  scratch.assign(parts.prefix);
  scratch.append(digits, static_cast<size_t>(buffer + sizeof buffer - digits));
  scratch.append(parts.suffix);
  return scratch;
}

size_t record_size(uint32_t place) {
  return pattern_of_record(place) ? kShortRecordSize : std::strlen(record_at(place) + 1) + 2;
}

// Room for a record of `size` bytes at the end of the pool; returns its place.
uint32_t make_room(size_t size) {
  if (g_index.chunks.empty() || g_index.chunks.back().size() + size > kChunkSize) {
    // A name longer than a chunk (none a directory can hold) gets a chunk of its own.
    if (g_index.chunks.size() >= UINT32_MAX / kChunkSize) fail(kOutOfMemory);
    g_index.chunks.emplace_back();
    if (g_index.chunks.size() > 1) g_index.chunks.back().reserve(kChunkSize);
  }
  ++g_index.names;
  return static_cast<uint32_t>(g_index.chunks.size() - 1) * kChunkSize +
         static_cast<uint32_t>(g_index.chunks.back().size());
}

// Appends a name's long record to the pool; returns its place.
uint32_t add_record(std::string_view name, unsigned char flags) {
  const uint32_t place = make_room(name.size() + 2);
  std::string& last = g_index.chunks.back();
  last.push_back(static_cast<char>(flags));
  last.append(name);
  last.push_back('\0');
  return place;
}

// The number pattern of a split name, 1 to 63, taking a new one while there is room; 0 when
// all are taken by others.
int number_pattern(const numbered_name& parts) {
  auto is = [&](int k) {
    const std::string& prefix = g_index.pattern_prefix[k - 1];
    const std::string& suffix = g_index.pattern_suffix[k - 1];
    return prefix.size() == parts.prefix.size() && suffix.size() == parts.suffix.size() &&
           bytes_at(parts.prefix, 0, prefix) && bytes_at(parts.suffix, 0, suffix);
  };
  for (int k = 1; k <= g_index.patterns; ++k)
    if (is(k)) return k;
  if (g_index.patterns == kNumberPatterns) return 0;
  const int k = ++g_index.patterns;
  g_index.pattern_prefix[k - 1] = parts.prefix;
  g_index.pattern_suffix[k - 1] = parts.suffix;
  return k;
}

// Appends a listed name's record: a short one when the name is numbered and a pattern is free.
void add_listed_record(std::string_view name, unsigned char flags) {
  // Most names of a directory of messages are of the pattern of the name before.
  numbered_name parts;
  int pattern = g_index.last_pattern;
  if (!pattern || !split_like(g_index.pattern_prefix[pattern - 1],
                              g_index.pattern_suffix[pattern - 1], name, parts))
    pattern = split_numbered(name, parts) ? number_pattern(parts) : 0;
  if (pattern == 0) {
    add_record(name, flags);
    return;
  }
  g_index.last_pattern = pattern;
  char record[kShortRecordSize] = {static_cast<char>(flags | pattern << kPatternShift)};
  std::memcpy(record + 1, &parts.number, 4);
  make_room(kShortRecordSize);
  g_index.chunks.back().append(record, kShortRecordSize);
}

// The hash of a name, letter case disregarded. A numbered name is hashed from its parts: the
// folded prefix, the number and the folded suffix. Names equal but for letter case split alike,
// so they hash alike, and a short record is hashed without writing its digits out.
constexpr uint32_t kHashStart = 2166136261u;

uint32_t hash_feed(uint32_t h, std::string_view piece) {
  for (const char c : piece) h = (h ^ fold(static_cast<unsigned char>(c))) * 16777619u;
  return h;
}

uint32_t hash_end(uint32_t h) {
  // Names that differ only in a few digits must still spread over the whole table.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

uint32_t parts_hash(const numbered_name& parts) {
  const uint32_t h = (hash_feed(kHashStart, parts.prefix) ^ parts.number) * 16777619u;
  return hash_end(hash_feed(h, parts.suffix));
}

uint32_t folded_hash(std::string_view name) {
  numbered_name parts;
  return split_numbered(name, parts) ? parts_hash(parts) : hash_end(hash_feed(kHashStart, name));
}

uint32_t record_hash(uint32_t place) {
  return pattern_of_record(place) ? parts_hash(short_record_parts(place))
                                  : folded_hash(record_at(place) + 1);
}

bool folded_equal_view(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The slot a hash starts its probe at: the hash scaled to the table's size (no division).
uint32_t first_slot(uint32_t hash) {
  return static_cast<uint32_t>((uint64_t{hash} * g_index.slots.size()) >> 32);
}

uint32_t next_slot(uint32_t i) {
  return i + 1 == g_index.slots.size() ? 0 : i + 1;
}

void place_in_slots(uint32_t place, uint32_t hash) {
  uint32_t i = first_slot(hash);
  while (g_index.slots[i]) i = next_slot(i);
  g_index.slots[i] = place + 1;
  g_index.tags[i] = static_cast<uint8_t>(hash);
}

// Calls `each(place)` for every record, in the pool's order.
template <typename F>
void for_each_record(F each) {
  for (uint32_t n = 0; n < g_index.chunks.size(); ++n) {
    const std::string& bytes = g_index.chunks[n];
    for (uint32_t offset = 0; offset < bytes.size();) {  // the records follow each other
      const uint32_t place = n * kChunkSize + offset;
      offset += static_cast<uint32_t>(record_size(place));
      each(place);
    }
  }
}

// Builds the table afresh, at most four fifths full, with room for files a run creates: once
// after the listing, and again whenever the files the run creates have filled it. (Lookups of
// numbered names, the many, go to their own table; the slots are kept small.)
[[gnu::noinline]] void build_slots() {
  const size_t names = g_index.names;
  g_index.slots.assign(names + names / 4 + 64, 0);
  g_index.tags.assign(g_index.slots.size(), 0);
  for_each_record([](uint32_t place) { place_in_slots(place, record_hash(place)); });
}

void add_listed_name(void*, const char* name, bool regular) {
  add_listed_record(name, regular ? kPresent | kListedRegular : kPresent);
}

// Lists the current directory into a fresh index; once a run, kept out of the lookups' way.
[[gnu::noinline]] void list_current_directory() {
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

void ensure_listed() {
  if (!g_index.listed) {
    list_current_directory();
  } else if (g_index.listing_failure) {
    fail_on(g_index.listing_failure, g_directory_name, g_index.listing_error);
  }
}

// Calls `each(place, its name)` for every name that equals `name` with letter case disregarded.
template <typename F>
void for_each_match(const std::string& name, F each) {
  if (g_index.slots.empty()) return;
  const uint32_t hash = folded_hash(name);
  const uint8_t tag = static_cast<uint8_t>(hash);
  std::string scratch;
  for (uint32_t i = first_slot(hash); g_index.slots[i]; i = next_slot(i)) {
    if (g_index.tags[i] != tag) continue;  // another name: its bytes need not be read
    const uint32_t place = g_index.slots[i] - 1;
    const std::string_view found = name_at(place, scratch);
    if (folded_equal_view(found, name)) each(place, found);
  }
}

constexpr uint32_t kNoPlace = UINT32_MAX;

// split_numbered for a name spelled as the family was last asked for.
bool split_as_last_asked(const numbered_table& t, std::string_view name, numbered_name& out) {
  return split_like(t.asked_prefix, t.asked_suffix, name, out);
}

// `t` in upper case (folded), and in lower case.
std::string folded(std::string_view t) {
  std::string f(t);
  for (char& c : f) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
  return f;
}

std::string lowered(std::string_view t) {
  std::string l(t);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return l;
}

// kUpperName when the name holds no lower-case letter, kLowerName when it holds no upper-case
// one (and some letter), kOtherName for mixed case. Of a numbered name only its prefix and
// suffix hold letters.
unsigned char spelling_of(std::string_view prefix, std::string_view suffix) {
  bool has_upper = false, has_lower = false;
  for (std::string_view part : {prefix, suffix})
    for (char c : part) {
      has_upper |= c >= 'A' && c <= 'Z';
      has_lower |= c >= 'a' && c <= 'z';
    }
  return !has_lower ? kUpperName : !has_upper ? kLowerName : kOtherName;
}

bool in_family(const numbered_table& t, const numbered_name& parts) {
  return folded_equal_view(parts.prefix, t.prefix) && folded_equal_view(parts.suffix, t.suffix);
}

// Makes the family's table in one walk over the names: one byte per number from 0 to the
// highest present one. A family holding a number of 4 times the names of the directory plus
// 1024 or more gets none, so the table costs a few bytes a name at most.
[[gnu::noinline]] void make_numbered_table(numbered_table& t) {
  const size_t limit = 4 * size_t{g_index.names} + 1024;
  // Room for numbers up to the count of names, the usual family of messages 1 to n, so that the
  // table is not moved as it grows; memory beyond its highest number is never touched.
  t.names.reserve(g_index.names + 1024);
  // A short record's pattern is in the family or not, and of one spelling, for all its names.
  unsigned char pattern_spelling[kNumberPatterns + 1];  // kNoName: not in the family
  for (int k = 1; k <= g_index.patterns; ++k) {
    const numbered_name parts{g_index.pattern_prefix[k - 1], g_index.pattern_suffix[k - 1], 0};
    pattern_spelling[k] = in_family(t, parts) ? spelling_of(parts.prefix, parts.suffix) : kNoName;
  }
  for_each_record([&](uint32_t place) {
    numbered_name parts;
    if (t.given_up) return;
    unsigned char spelling;
    if (const int pattern = pattern_of_record(place)) {
      spelling = pattern_spelling[pattern];
      if (spelling == kNoName) return;
      parts = short_record_parts(place);
    } else {
      const std::string_view name = record_at(place) + 1;
      if (!split_numbered(name, parts) || !in_family(t, parts)) return;
      spelling = spelling_of(parts.prefix, parts.suffix);
    }
    if (!(flags_at(place) & kPresent)) {
      t.misses_known = false;
      return;
    }
    if (parts.number >= limit) {
      t.given_up = true;
      return;
    }
    if (parts.number >= t.names.size()) t.names.resize(parts.number + 1, kNoName);
    unsigned char& entry = t.names[parts.number];
    // Two present names for one number, or a mixed-case one: the hashed lookup answers.
    if (entry != kNoName || spelling == kOtherName) {
      entry = kOtherName;
      return;
    }
    entry = spelling | ((flags_at(place) & kListedRegular) ? kNumberListedRegular : 0);
  });
  if (t.given_up) {
    t.names = {};
    return;
  }
  t.made = true;
}

// Answers `name` from the numbered table when it can; false when the hashed index must.
bool look_up_numbered(const std::string& name, name_lookup& out) {
  numbered_table& t = g_index.numbered;
  numbered_name parts;
  if (!split_as_last_asked(t, name, parts)) {
    if (!split_numbered(name, parts)) return false;
    if (!in_family(t, parts)) {
      t = numbered_table{};
      t.prefix = folded(parts.prefix);
      t.suffix = folded(parts.suffix);
    }
    t.asked_prefix = parts.prefix;
    t.asked_suffix = parts.suffix;
    t.asked_spelling = spelling_of(parts.prefix, parts.suffix);
  }
  if (t.given_up) return false;
  if (!t.made) {
    if (++t.asks < kAsksBeforeTable) return false;
    make_numbered_table(t);
    if (!t.made) return false;
  }
  const unsigned char entry = parts.number < t.names.size() ? t.names[parts.number] : kNoName;
  const unsigned char spelling = entry & kSpellingBits;
  if (spelling == kNoName) {  // no file of that name: missing, under the name asked
    if (!t.misses_known) return false;
    out.exists = false;
    out.listed_regular = false;
    out.spelling = name;
    return true;
  }
  if (spelling == kOtherName) return false;  // a choice between names, or a mixed-case one
  const unsigned char asked = t.asked_spelling;
  if (asked == kOtherName) return false;
  out.exists = true;
  out.listed_regular = (entry & kNumberListedRegular) != 0;
  // Letter case apart the names are equal, so one spelled as asked is the name itself.
  out.spelling = spelling == asked ? name : spelling == kLowerName ? lowered(name) : folded(name);
  return true;
}

// After the program created or removed `spelling`: a table that may have held that name is of
// no more use.
void numbered_name_changed(const std::string& spelling) {
  numbered_table& t = g_index.numbered;
  numbered_name parts;
  if (t.made && split_numbered(spelling, parts) && in_family(t, parts)) {
    t.made = false;
    t.names = {};
    t.given_up = true;
  }
}

// The place of the name spelled exactly `spelling`, or kNoPlace.
uint32_t exact_place(const std::string& spelling) {
  uint32_t found = kNoPlace;
  for_each_match(spelling, [&](uint32_t place, std::string_view name) {
    if (spelling == name) found = place;
  });
  return found;
}

// look_up_name by the hashed index; kept apart from the numbered table's quick answers. Of
// several names, the one spelled exactly as asked wins, otherwise the first in byte order.
[[gnu::noinline]] name_lookup look_up_hashed(const std::string& name) {
  uint32_t exact = kNoPlace, first_present = kNoPlace, first_known = kNoPlace;
  std::string present_name, known_name;  // the names of first_present and first_known
  for_each_match(name, [&](uint32_t place, std::string_view found) {
    const bool present = flags_at(place) & kPresent;
    if (present && name == found) exact = place;
    if (present && (first_present == kNoPlace || found < present_name)) {
      first_present = place;
      present_name = found;
    }
    if (first_known == kNoPlace || found < known_name) {
      first_known = place;
      known_name = found;
    }
  });
  auto listed_regular = [](uint32_t place) { return (flags_at(place) & kListedRegular) != 0; };
  if (exact != kNoPlace) return {true, name, listed_regular(exact)};
  if (first_present != kNoPlace) return {true, present_name, listed_regular(first_present)};
  if (first_known != kNoPlace) return {false, known_name, false};
  return {false, name, false};
}

}  // namespace

bool same_file_name(const std::string& a, const std::string& b) {
  return folded_equal_view(a, b);
}

name_lookup look_up_name(const std::string& name) {
  if (name_has_directory(name)) return {true, name, false};
  ensure_listed();
  name_lookup numbered{false, std::string(), false};
  if (look_up_numbered(name, numbered)) return numbered;
  return look_up_hashed(name);
}

[[gnu::noinline]] void note_file_created(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  numbered_name_changed(spelling);
  // What the listing showed no longer holds for a file made since.
  uint32_t place = exact_place(spelling);
  if (place != kNoPlace) {
    set_state(place, kPresent);
    return;
  }
  place = add_record(spelling, kPresent);
  if (5 * size_t{g_index.names} < 4 * g_index.slots.size())
    place_in_slots(place, folded_hash(spelling));
  else
    build_slots();
}

void note_file_removed(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  numbered_name_changed(spelling);
  uint32_t place = exact_place(spelling);
  if (place != kNoPlace) set_state(place, 0);
}

bool confirm_name_on_disk(const std::string& name) {
  for (const std::string& spelling : {name, lowered(name)}) {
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
