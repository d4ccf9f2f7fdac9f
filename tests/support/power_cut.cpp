#include "power_cut.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <set>

namespace {

// A file as the record knows it, by an id of its own (inode numbers come again after a delete).
struct file_record {
  std::string synced;                     // its bytes as of its last sync, once `changed`
  bool changed = false;                   // written or cut since then
  std::optional<std::string> last_bytes;  // its bytes when it lost its last name
  off_t met_size = 0;                     // its length and time of change when first met,
  timespec met_time = {};                 // which stay while it is unchanged
};

enum change_kind { change_create, change_rename, change_delete, change_link };

struct dir_change {
  change_kind kind;
  std::string a, b;  // the name; for a rename or a second name, from `a` to `b`
  int id;
};

struct dir_record {
  std::map<std::string, int> synced;  // its entries as of its last sync
  std::vector<dir_change> changes;    // since then, in order
};

struct open_record {
  int id = -1;            // the file, or -1 for a directory
  std::string directory;  // the directory, for a directory's descriptor
};

bool g_running = false;
int g_next_id = 0;
std::map<int, file_record> g_files;
std::map<ino_t, int> g_id_of_inode;
std::map<std::string, dir_record> g_dirs;
std::map<int, open_record> g_open;

const file_system& real() {
  return real_file_system();
}

std::string bytes_of_path(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char block[65536];
  for (long n; (n = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, n);
  ::close(fd);
  return bytes;
}

// Through the system's name for the descriptor, since the program may hold it write-only.
std::string bytes_of_descriptor(int fd) {
  return bytes_of_path("/proc/self/fd/" + std::to_string(fd));
}

std::string real_path(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The directory a name lies in (made absolute) and its last part.
std::pair<std::string, std::string> place_of(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {real_path("."), name};
  return {real_path(slash == 0 ? "/" : name.substr(0, slash)), name.substr(slash + 1)};
}

// The record's id for the file `st` describes; a file it has not met counts as synced as it
// is (its bytes are kept when it is first written).
int id_of(const struct stat& st) {
  auto it = g_id_of_inode.find(st.st_ino);
  if (it != g_id_of_inode.end()) return it->second;
  int id = g_next_id++;
  g_files[id].met_size = st.st_size;
  g_files[id].met_time = st.st_mtim;
  g_id_of_inode[st.st_ino] = id;
  return id;
}

// The id of the regular file `path` now, or -1.
int id_of_path(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return id_of(st);
}

// The regular files in `directory` now, by name.
std::map<std::string, int> entries_now(const std::string& directory) {
  std::map<std::string, int> entries;
  DIR* d = ::opendir(directory.c_str());
  if (!d) return entries;
  while (dirent* e = ::readdir(d)) {
    int id = id_of_path(directory + "/" + e->d_name);
    if (id >= 0) entries[e->d_name] = id;
  }
  ::closedir(d);
  return entries;
}

// Takes the directory into the record the first time a call concerns it.
void meet(const std::string& directory) {
  if (g_dirs.count(directory)) return;
  g_dirs[directory].synced = entries_now(directory);
}

// Keeps the bytes of the file `path` when the call about to be made takes its last name.
void keep_bytes_if_last_name(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return;
  g_files[id_of(st)].last_bytes = bytes_of_path(path);
}

void note_change(const std::string& directory, dir_change change) {
  g_dirs[directory].changes.push_back(std::move(change));
}

// Before a write or cut: the file's bytes so far are its synced bytes, if it was unchanged.
void note_written(int fd) {
  auto it = g_open.find(fd);
  if (it == g_open.end() || it->second.id < 0) return;
  file_record& f = g_files[it->second.id];
  if (!f.changed) f.synced = bytes_of_descriptor(fd);
  f.changed = true;
}

// --- the states after a cut ---

void apply(std::map<std::string, int>& entries, const dir_change& c) {
  switch (c.kind) {
    case change_create:
      entries[c.a] = c.id;
      break;
    case change_rename:
      entries.erase(c.a);
      entries[c.b] = c.id;
      break;
    case change_delete:
      entries.erase(c.a);
      break;
    case change_link:
      entries[c.b] = c.id;
      break;
  }
}

std::string described(const dir_change& c) {
  switch (c.kind) {
    case change_create:
      return "creation of " + c.a;
    case change_rename:
      return "rename of " + c.a + " to " + c.b;
    case change_delete:
      return "deletion of " + c.a;
    case change_link:
      return "second name " + c.b + " of " + c.a;
  }
  return "?";
}

bool share_a_name(const dir_change& x, const dir_change& y) {
  auto has = [](const dir_change& c, const std::string& name) {
    return c.a == name || ((c.kind == change_rename || c.kind == change_link) && c.b == name);
  };
  return has(y, x.a) || ((x.kind == change_rename || x.kind == change_link) && has(y, x.b));
}

struct cut_view {
  const std::string& directory;
  const dir_record& dir;
  std::map<std::string, int> now;  // the entries in the system's cache
  std::map<int, std::string> bytes_now;
};

cut_view view_of(const std::string& directory) {
  cut_view v{directory, g_dirs[directory], entries_now(directory), {}};
  for (const auto& [name, id] : v.now)
    if (!v.bytes_now.count(id)) v.bytes_now[id] = bytes_of_path(directory + "/" + name);
  return v;
}

// The bytes of a file in the system's cache: by a name it has, or as it lost its last one.
const std::string& bytes_now(const cut_view& v, int id) {
  auto it = v.bytes_now.find(id);
  if (it != v.bytes_now.end()) return it->second;
  const file_record& f = g_files[id];
  return f.last_bytes ? *f.last_bytes : f.synced;
}

// The files of a state, each by the bytes it holds there (states are compared without copies).
using file_refs = std::map<std::string, const std::string*>;

bool same_files(const file_refs& x, const file_refs& y) {
  if (x.size() != y.size()) return false;
  for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
    if (i->first != j->first || *i->second != *j->second) return false;
  return true;
}

// The files under `entries`, those in `lost` as of their last sync.
file_refs files_of(const cut_view& v, const std::map<std::string, int>& entries,
                   const std::set<int>& lost) {
  file_refs files;
  for (const auto& [name, id] : entries) {
    const file_record& f = g_files[id];
    files[name] = lost.count(id) && f.changed ? &f.synced : &bytes_now(v, id);
  }
  return files;
}

std::string out_of_step(const cut_view& v) {
  std::map<std::string, int> replayed = v.dir.synced;
  for (const dir_change& c : v.dir.changes) apply(replayed, c);
  if (replayed != v.now)
    return "the directory's entries differ from its synced entries and changes";
  for (const auto& [name, id] : v.now) {
    const file_record& f = g_files[id];
    struct stat st;
    if (!f.changed && ::lstat((v.directory + "/" + name).c_str(), &st) == 0 &&
        (st.st_size != f.met_size || st.st_mtim.tv_sec != f.met_time.tv_sec ||
         st.st_mtim.tv_nsec != f.met_time.tv_nsec))
      return name + " changed without a write or cut the record saw";
  }
  return "";
}

}  // namespace

void start_disk_record() {
  g_files.clear();
  g_id_of_inode.clear();
  g_dirs.clear();
  g_open.clear();
  g_next_id = 0;
  g_running = true;
}

void stop_disk_record() {
  g_running = false;
}

bool disk_record_running() {
  return g_running;
}

int recorded_open(const char* name, open_kind kind) {
  if (kind == open_directory) {
    int fd = real().open(name, kind);
    if (fd >= 0) g_open[fd] = {-1, real_path(name)};
    return fd;
  }
  auto [directory, last] = place_of(name);
  meet(directory);
  struct stat st;
  const bool existed = ::lstat(name, &st) == 0;
  int fd = real().open(name, kind);
  if (fd < 0 || ::fstat(fd, &st) != 0) return fd;
  int id;
  if (existed) {
    id = id_of(st);
  } else {
    g_id_of_inode.erase(st.st_ino);  // a number a deleted file had
    id = id_of(st);
    note_change(directory, {change_create, last, "", id});
  }
  g_open[fd] = {id, ""};
  return fd;
}

long recorded_write(int fd, const void* buf, unsigned long n) {
  note_written(fd);
  return real().write(fd, buf, n);
}

int recorded_truncate(int fd, long length) {
  note_written(fd);
  return real().truncate(fd, length);
}

int recorded_sync(int fd) {
  int r = real().sync(fd);
  auto it = g_open.find(fd);
  if (r < 0 || it == g_open.end()) return r;
  if (it->second.id >= 0) {
    file_record& f = g_files[it->second.id];
    struct stat st;
    f.synced = bytes_of_descriptor(fd);
    f.changed = false;
    if (::fstat(fd, &st) == 0) {
      f.met_size = st.st_size;
      f.met_time = st.st_mtim;
    }
  } else {
    meet(it->second.directory);
    dir_record& d = g_dirs[it->second.directory];
    d.synced = entries_now(it->second.directory);
    d.changes.clear();
  }
  return r;
}

int recorded_close(int fd) {
  g_open.erase(fd);
  return real().close(fd);
}

int recorded_rename(const char* from, const char* to) {
  auto [from_dir, from_last] = place_of(from);
  auto [to_dir, to_last] = place_of(to);
  meet(from_dir);
  meet(to_dir);
  const int id = id_of_path(from);
  keep_bytes_if_last_name(to);
  int r = real().rename(from, to);
  if (r < 0 || id < 0) return r;
  if (from_dir == to_dir) {
    note_change(from_dir, {change_rename, from_last, to_last, id});
  } else {
    note_change(from_dir, {change_delete, from_last, "", id});
    note_change(to_dir, {change_create, to_last, "", id});
  }
  return r;
}

int recorded_unlink(const char* name) {
  auto [directory, last] = place_of(name);
  meet(directory);
  const int id = id_of_path(name);
  keep_bytes_if_last_name(name);
  int r = real().unlink(name);
  if (r == 0 && id >= 0) note_change(directory, {change_delete, last, "", id});
  return r;
}

int recorded_link(const char* from, const char* to) {
  auto [from_dir, from_last] = place_of(from);
  auto [to_dir, to_last] = place_of(to);
  meet(from_dir);
  meet(to_dir);
  const int id = id_of_path(from);
  int r = real().link(from, to);
  if (r < 0 || id < 0) return r;
  if (from_dir == to_dir)
    note_change(from_dir, {change_link, from_last, to_last, id});
  else
    note_change(to_dir, {change_create, to_last, "", id});
  return r;
}

int recorded_chdir(const char* directory) {
  int r = real().chdir(directory);
  if (r == 0) meet(real_path("."));
  return r;
}

power_cut power_cut_now(const std::string& directory) {
  const std::string dir_path = real_path(directory);
  meet(dir_path);
  const cut_view v = view_of(dir_path);
  power_cut cut;
  cut.out_of_step = out_of_step(v);

  std::set<int> changed;
  for (const auto& [id, f] : g_files)
    if (f.changed) changed.insert(id);
  const std::vector<dir_change>& changes = v.dir.changes;
  std::vector<file_refs> seen = {files_of(v, v.now, {})};  // the cache's state first
  auto add = [&](const std::string& how, const std::map<std::string, int>& entries,
                 const std::set<int>& lost) {
    file_refs files = files_of(v, entries, lost);
    for (const file_refs& other : seen)
      if (same_files(files, other)) return;
    seen.push_back(files);
    cut_state state{how, {}};
    for (const auto& [name, bytes] : files) state.files[name] = *bytes;
    cut.states.push_back(std::move(state));
  };

  add("all unsynced changes lost", v.dir.synced, changed);
  add("the directory's unsynced changes lost", v.dir.synced, {});
  add("the files' unsynced data lost", v.now, changed);
  for (int id : changed) {
    std::string name;
    for (const auto& [n, i] : v.now)
      if (i == id && name.empty()) name = n;
    for (const auto& [n, i] : v.dir.synced)
      if (i == id && name.empty()) name = n;
    if (!name.empty()) add("the unsynced data of " + name + " lost", v.now, {id});
  }
  for (size_t k = 0; k < changes.size(); ++k) {
    std::map<std::string, int> entries = v.dir.synced;
    for (size_t i = 0; i <= k; ++i) apply(entries, changes[i]);
    add("of the directory's changes only those up to the " + described(changes[k]) + " kept",
        entries, {});
  }
  for (size_t k = 0; k < changes.size(); ++k) {
    std::vector<bool> kept(changes.size(), false);
    kept[k] = true;
    for (size_t i = k; i-- > 0;)
      for (size_t j = i + 1; j <= k && !kept[i]; ++j)
        if (kept[j] && share_a_name(changes[i], changes[j])) kept[i] = true;
    std::map<std::string, int> entries = v.dir.synced;
    for (size_t i = 0; i <= k; ++i)
      if (kept[i]) apply(entries, changes[i]);
    add("of the directory's changes only the " + described(changes[k]) +
            " and those it builds on kept",
        entries, {});
  }
  return cut;
}

namespace {

void put_text(std::FILE* f, const std::string& s) {
  unsigned long n = s.size();
  std::fwrite(&n, sizeof n, 1, f);
  std::fwrite(s.data(), 1, n, f);
}

bool get_text(std::FILE* f, std::string& s) {
  unsigned long n = 0;
  if (std::fread(&n, sizeof n, 1, f) != 1) return false;
  s.resize(n);
  return std::fread(s.data(), 1, n, f) == n;
}

}  // namespace

void save_power_cut(const std::string& path, const power_cut& cut) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  put_text(f, cut.out_of_step);
  for (const cut_state& s : cut.states) {
    put_text(f, s.how);
    put_text(f, std::to_string(s.files.size()));
    for (const auto& [name, bytes] : s.files) {
      put_text(f, name);
      put_text(f, bytes);
    }
  }
  std::fclose(f);
}

power_cut load_power_cut(const std::string& path) {
  power_cut cut;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    cut.out_of_step = "no power cut was handed over";
    return cut;
  }
  get_text(f, cut.out_of_step);
  for (cut_state s; get_text(f, s.how); s = cut_state{}) {
    std::string count, name, bytes;
    get_text(f, count);
    for (unsigned long n = std::stoul(count); n > 0; --n) {
      get_text(f, name);
      get_text(f, bytes);
      s.files[name] = bytes;
    }
    cut.states.push_back(std::move(s));
  }
  std::fclose(f);
  return cut;
}
