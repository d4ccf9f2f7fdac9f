#include "name_index.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "failure.h"
#include "file_system.h"

namespace {

// The index is a vector of entries for the directory's names, kept sorted in the order that
// compares their ASCII letters folded to capitals (other bytes as they stand), names equal in that
// order then in byte order: the spellings of one name lie together, the first in byte order
// first, and a lookup is a binary search. No name a station holds can make a lookup cost more
// than the logarithm of the directory's size, nor a listing's sort more than n log n
// comparisons. The names themselves follow each other in one string, so that a directory of
// 100,000 names costs about 8 bytes a name beside its bytes.
//
// A removed file keeps its entry, marked as not there, so that a file created again under that
// name gets the spelling it had.
struct entry {
  uint32_t place = 0;           // where the name starts in index_state::names
  uint16_t size = 0;            // its length
  bool present = true;          // the file is there now
  bool listed_regular = false;  // the listing showed a regular file (not a link)
};

struct index_state {
  bool listed = false;
  int fresh_listings = 0;  // listings first_file_there has made of this directory
  int listing_failure = 0;
  int listing_error = 0;  // the system's error number behind listing_failure
  std::string names;      // every name as spelled on disk, one after the other
  std::vector<entry> entries;
};

index_state g_index;
std::string g_directory_name = ".";

std::string_view spelling_of(const entry& e) {
  return std::string_view(g_index.names).substr(e.place, e.size);
}

unsigned char folded(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
}

// Negative, zero or positive as `a` sorts before, with or after `b`, ASCII letter case
// disregarded.
int compare_folded(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const unsigned char x = folded(a[i]), y = folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool index_order(const entry& a, const entry& b) {
  const int c = compare_folded(spelling_of(a), spelling_of(b));
  return c != 0 ? c < 0 : spelling_of(a) < spelling_of(b);
}

// The entries whose name equals `name` with letter case disregarded, in byte order: the first
// found by halves, the others (rare: two files on a system that tells letter case apart) after it.
std::span<entry> matches(std::string_view name) {
  std::vector<entry>& entries = g_index.entries;
  const auto first = std::lower_bound(
      entries.begin(), entries.end(), name,
      [](const entry& e, std::string_view n) { return compare_folded(spelling_of(e), n) < 0; });
  auto last = first;
  while (last != entries.end() && compare_folded(spelling_of(*last), name) == 0) ++last;
  return {first, last};
}

// The entry spelled exactly `spelling`, or nullptr.
entry* exact_entry(std::string_view spelling) {
  for (entry& e : matches(spelling))
    if (spelling_of(e) == spelling) return &e;
  return nullptr;
}

// A new entry (not yet in its place in the order) for `spelling`.
entry new_entry(std::string_view spelling, bool listed_regular) {
  if (g_index.names.size() + spelling.size() > UINT32_MAX || spelling.size() > UINT16_MAX)
    fail(kOutOfMemory);
  const entry e{static_cast<uint32_t>(g_index.names.size()), static_cast<uint16_t>(spelling.size()),
                true, listed_regular};
  g_index.names.append(spelling);
  return e;
}

void add_listed_name(void*, const char* name, bool regular) {
  g_index.entries.push_back(new_entry(name, regular));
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
      std::sort(g_index.entries.begin(), g_index.entries.end(), index_order);
    }
  }
  if (g_index.listing_failure)
    fail_on(g_index.listing_failure, g_directory_name, g_index.listing_error);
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
// opens each at most), as long as the run has made fewer fresh listings of the directory than
// kFreshListings: a numbering with a gap after every message would otherwise list a directory
// of tens of thousands of names once for every message.
constexpr size_t kNamesTriedByOpening = 16;
constexpr int kFreshListings = 4;

}  // namespace

bool same_file_name(std::string_view a, std::string_view b) {
  return compare_folded(a, b) == 0;
}

name_lookup look_up_name(const std::string& name) {
  if (name_has_directory(name)) return {true, name, false};
  ensure_listed();
  const std::span<entry> found = matches(name);
  const entry* first_present = nullptr;
  for (const entry& e : found) {
    if (e.present && spelling_of(e) == name) return {true, name, e.listed_regular};
    if (e.present && !first_present) first_present = &e;
  }
  if (first_present)
    return {true, std::string(spelling_of(*first_present)), first_present->listed_regular};
  if (!found.empty()) return {false, std::string(spelling_of(found.front())), false};
  return {false, name, false};
}

void note_file_created(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  // What the listing showed no longer holds for a file made since.
  if (entry* e = exact_entry(spelling)) {
    e->present = true;
    e->listed_regular = false;
    return;
  }
  const entry made = new_entry(spelling, false);
  g_index.entries.insert(
      std::upper_bound(g_index.entries.begin(), g_index.entries.end(), made, index_order), made);
}

void note_file_removed(const std::string& spelling) {
  if (name_has_directory(spelling) || !g_index.listed || g_index.listing_failure) return;
  if (entry* e = exact_entry(spelling)) {
    e->present = false;
    e->listed_regular = false;
  }
}

size_t first_file_there(const std::vector<std::string>& names) {
  if (names.size() > kNamesTriedByOpening && g_index.fresh_listings < kFreshListings) {
    const int made = g_index.fresh_listings + 1;
    forget_directory_listing();
    ensure_listed();
    g_index.fresh_listings = made;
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
  for (const entry& e : g_index.entries)
    if (e.present) each(spelling_of(e));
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
