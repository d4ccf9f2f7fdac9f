#include "name_index.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "failure.h"
#include "file_system.h"

namespace {

// One name of the index: where its bytes lie in the pool, and whether the file is there now.
// Names of the first listing stay after they are removed, so that a file created again under
// that name gets its old spelling back.
struct entry {
  uint32_t offset;
  uint32_t present;
};

struct index_state {
  bool listed = false;
  int listing_failure = 0;
  std::string pool;  // the names, each ended by a NUL
  std::vector<entry> entries;  // sorted by upper-cased name, then by the bytes themselves
};

index_state g_index;

unsigned char fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

const char* name_at(const entry& e) { return g_index.pool.c_str() + e.offset; }

// Orders by folded name, then by raw bytes, as unsigned bytes.
int compare_names(const char* a, const char* b, bool fold_only) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  for (size_t i = 0;; ++i) {
    unsigned char p = fold(x[i]), q = fold(y[i]);
    if (p != q) return p < q ? -1 : 1;
    if (p == 0) break;
  }
  if (fold_only) return 0;
  for (size_t i = 0;; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    if (x[i] == 0) return 0;
  }
}

void add_to_pool(void*, const char* name) {
  g_index.entries.push_back({static_cast<uint32_t>(g_index.pool.size()), 1});
  g_index.pool.append(name);
  g_index.pool.push_back('\0');
}

void ensure_listed() {
  if (g_index.listed) {
    if (g_index.listing_failure) fail(g_index.listing_failure);
    return;
  }
  g_index = index_state{};
  g_index.listed = true;
  int r = fs.list_directory(".", add_to_pool, nullptr);
  if (r < 0) {
    g_index.pool.clear();
    g_index.entries.clear();
    g_index.listing_failure = failure_from_system_error(-r);
    fail(g_index.listing_failure);
  }
  std::sort(g_index.entries.begin(), g_index.entries.end(), [](const entry& a, const entry& b) {
    return compare_names(name_at(a), name_at(b), false) < 0;
  });
  g_index.pool.shrink_to_fit();
  g_index.entries.shrink_to_fit();
}

// The range of entries whose folded name equals that of `name`.
std::pair<std::vector<entry>::iterator, std::vector<entry>::iterator> matches(
    const std::string& name) {
  auto& v = g_index.entries;
  auto lo = std::lower_bound(v.begin(), v.end(), name, [](const entry& e, const std::string& n) {
    return compare_names(name_at(e), n.c_str(), true) < 0;
  });
  auto hi = lo;
  while (hi != v.end() && compare_names(name_at(*hi), name.c_str(), true) == 0) ++hi;
  return {lo, hi};
}

}  // namespace

bool same_file_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && compare_names(a.c_str(), b.c_str(), true) == 0;
}

name_lookup look_up_name(const std::string& name) {
  if (name.find('/') != std::string::npos) return {true, name};
  ensure_listed();
  auto [lo, hi] = matches(name);
  const entry* first_present = nullptr;
  const entry* first_known = nullptr;
  for (auto it = lo; it != hi; ++it) {
    if (it->present && name == name_at(*it)) return {true, name};
    if (it->present && !first_present) first_present = &*it;
    if (!first_known) first_known = &*it;
  }
  if (first_present) return {true, name_at(*first_present)};
  if (first_known) return {false, name_at(*first_known)};
  return {false, name};
}

void note_file_created(const std::string& spelling) {
  if (spelling.find('/') != std::string::npos || !g_index.listed || g_index.listing_failure)
    return;
  auto [lo, hi] = matches(spelling);
  for (auto it = lo; it != hi; ++it)
    if (spelling == name_at(*it)) {
      it->present = 1;
      return;
    }
  entry e{static_cast<uint32_t>(g_index.pool.size()), 1};
  g_index.pool.append(spelling);
  g_index.pool.push_back('\0');
  auto at = std::upper_bound(g_index.entries.begin(), g_index.entries.end(), e,
                             [](const entry& a, const entry& b) {
                               return compare_names(name_at(a), name_at(b), false) < 0;
                             });
  g_index.entries.insert(at, e);
}

void note_file_removed(const std::string& spelling) {
  if (spelling.find('/') != std::string::npos || !g_index.listed || g_index.listing_failure)
    return;
  auto [lo, hi] = matches(spelling);
  for (auto it = lo; it != hi; ++it)
    if (spelling == name_at(*it)) it->present = 0;
}

void forget_directory_listing() { g_index = index_state{}; }
