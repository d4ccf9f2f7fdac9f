// The real file-system table on Windows: the only place that calls the Win32 file functions.
//
// Every entry keeps the meaning the POSIX table gives it, with the same negative errno values on
// failure (windows_error.h), so nothing above the seam tells the two systems apart.
//
// Names are bytes above the seam and UTF-16 below it. Bytes that are valid UTF-8 are read as
// UTF-8: that covers ASCII (every name the programs make), the names this table lists (it hands
// them out as UTF-8, so a listed name opens again), and a settings file saved by a current
// editor. Other bytes are read in the ANSI code page, as the system's own byte-name functions
// read them, so a settings file saved in the old way names the same folder as it did there.
//
// Descriptors are small numbers into a table of handles, above the numbers of the standard
// streams as on POSIX.
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "file_system.h"
#include "interruption.h"
#include "windows_error.h"

namespace {

enum slot_kind { slot_free, slot_file, slot_directory, slot_lock };

struct slot {
  HANDLE handle = INVALID_HANDLE_VALUE;
  slot_kind kind = slot_free;
  std::wstring lock_key;  // for a run lock: the folded full path of its directory
};

constexpr int kFirstDescriptor = 3;
std::vector<slot> g_slots;

int take_slot(HANDLE handle, slot_kind kind, std::wstring lock_key = {}) {
  size_t i = 0;
  while (i < g_slots.size() && g_slots[i].kind != slot_free) ++i;
  if (i == g_slots.size()) g_slots.emplace_back();
  g_slots[i] = {handle, kind, std::move(lock_key)};
  return static_cast<int>(i) + kFirstDescriptor;
}

slot* slot_of(int fd) {
  if (fd < kFirstDescriptor || static_cast<size_t>(fd - kFirstDescriptor) >= g_slots.size())
    return nullptr;
  slot& s = g_slots[static_cast<size_t>(fd - kFirstDescriptor)];
  return s.kind == slot_free ? nullptr : &s;
}

int error_from(DWORD code) {
  return -errno_from_windows_error(code);
}
int last_error() {
  return error_from(GetLastError());
}

std::wstring wide(const char* bytes) {
  const int n = static_cast<int>(std::strlen(bytes));
  if (n == 0) return {};
  UINT page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int size = MultiByteToWideChar(page, flags, bytes, n, nullptr, 0);
  if (size == 0) {
    page = CP_ACP;
    flags = 0;
    size = MultiByteToWideChar(page, flags, bytes, n, nullptr, 0);
  }
  std::wstring w(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(page, flags, bytes, n, w.data(), size);
  return w;
}

std::string utf8(const wchar_t* name) {
  int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string s(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, s.data(), size, nullptr, nullptr);
  s.pop_back();  // the terminating NUL
  return s;
}

bool is_directory(const std::wstring& name) {
  DWORD a = GetFileAttributesW(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// True when the name itself is a symbolic link or a junction (a reparse point that stands for
// another name). Other reparse points, such as cloud placeholders or deduplicated files, hold
// their own data and are ordinary files here.
bool names_a_link(const std::wstring& name) {
  DWORD a = GetFileAttributesW(name.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(name.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return true;  // a reparse point of unknown kind: refused
  FindClose(search);
  return IsReparseTagNameSurrogate(found.dwReserved0);
}

// True when `name` is a file (not a directory) with the read-only attribute. A sysop sets it to
// keep a file as it is, so the run never appends to such a file, puts another in its place or
// deletes it: each is refused as Windows refuses a write to it, -EACCES.
bool is_read_only_file(const std::wstring& name) {
  DWORD a = GetFileAttributesW(name.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY) &&
         (a & FILE_ATTRIBUTE_READONLY);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opening never waits, never writes through a link, and takes only files on a disk: a device,
// a pipe or a console is refused (-EINVAL), a directory opened as a file gives -EISDIR as on
// Linux, a read-only file opened for updating -EACCES. A file for writing is made new (CREATE_NEW:
// -EEXIST when the name is taken, by a link too); one for updating is refused when its name is a
// link (-ELOOP) or the file has a second name (-EMLINK). Every open lets others read, write, rename
// and delete the file meanwhile, so the BBS can read the lookup file while it is being replaced.
int windows_open(const char* name, open_kind kind) {
  std::wstring w = wide(name);
  if (w.empty()) return -ENOENT;
  DWORD access = GENERIC_READ, disposition = OPEN_EXISTING, flags = FILE_ATTRIBUTE_NORMAL;
  switch (kind) {
    case open_reading:
    case open_reading_listed:
      break;
    case open_writing:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      break;
    case open_updating:
      access = GENERIC_READ | GENERIC_WRITE;
      disposition = OPEN_ALWAYS;
      break;
    case open_directory:
      flags = FILE_FLAG_BACKUP_SEMANTICS;
      break;
  }
  if (kind == open_updating && names_a_link(w)) return -ELOOP;
  if (kind == open_updating && is_read_only_file(w)) return -EACCES;
  HANDLE h = CreateFileW(w.c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && kind != open_directory && is_directory(w)) return -EISDIR;
    return error_from(code);
  }
  if (kind == open_directory) {
    BY_HANDLE_FILE_INFORMATION info;
    int r = 0;
    if (!GetFileInformationByHandle(h, &info))
      r = last_error();
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      r = -ENOTDIR;
    if (r < 0) {
      CloseHandle(h);
      return r;
    }
    return take_slot(h, slot_directory);
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return -EINVAL;
  }
  if (kind == open_updating) {
    BY_HANDLE_FILE_INFORMATION info;
    int r = 0;
    if (!GetFileInformationByHandle(h, &info))
      r = last_error();
    else if (info.nNumberOfLinks > 1)
      r = -EMLINK;
    if (r < 0) {
      CloseHandle(h);
      return r;
    }
  }
  return take_slot(h, slot_file);
}

// At most this much in one ReadFile or WriteFile; a larger request is met in part, as POSIX may.
constexpr unsigned long kLargestTransfer = 1ul << 30;

long windows_read(int fd, void* buf, unsigned long n) {
  slot* s = slot_of(fd);
  if (!s || s->kind == slot_lock) return -EBADF;
  if (s->kind == slot_directory) return -EISDIR;
  DWORD got = 0;
  if (!ReadFile(s->handle, buf, static_cast<DWORD>(n < kLargestTransfer ? n : kLargestTransfer),
                &got, nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) return 0;
    return error_from(code);
  }
  return static_cast<long>(got);
}

long windows_write(int fd, const void* buf, unsigned long n) {
  slot* s = slot_of(fd);
  if (!s || s->kind != slot_file) return -EBADF;
  DWORD put = 0;
  if (!WriteFile(s->handle, buf, static_cast<DWORD>(n < kLargestTransfer ? n : kLargestTransfer),
                 &put, nullptr))
    return last_error();
  return static_cast<long>(put);
}

long windows_seek(int fd, long offset, int from_end) {
  slot* s = slot_of(fd);
  if (!s || s->kind != slot_file) return -EBADF;
  LARGE_INTEGER to, at;
  to.QuadPart = offset;
  if (!SetFilePointerEx(s->handle, to, &at, from_end ? FILE_END : FILE_BEGIN)) return last_error();
  if (at.QuadPart > LONG_MAX) return -EOVERFLOW;
  return static_cast<long>(at.QuadPart);
}

// Sets the end of the file; the file position stays where it was, as ftruncate leaves it.
int windows_truncate(int fd, long length) {
  slot* s = slot_of(fd);
  if (!s || s->kind != slot_file) return -EBADF;
  if (length < 0) return -EINVAL;
  LARGE_INTEGER zero{}, here, to;
  to.QuadPart = length;
  if (!SetFilePointerEx(s->handle, zero, &here, FILE_CURRENT)) return last_error();
  int r = 0;
  if (!SetFilePointerEx(s->handle, to, nullptr, FILE_BEGIN) || !SetEndOfFile(s->handle))
    r = last_error();
  if (!SetFilePointerEx(s->handle, here, nullptr, FILE_BEGIN) && r == 0) r = last_error();
  return r;
}

// A directory opened for reading cannot be flushed on most file systems (the call asks for
// write access); its entries reach the disk with the renames (MOVEFILE_WRITE_THROUGH), so that
// refusal is taken as done.
int windows_sync(int fd) {
  slot* s = slot_of(fd);
  if (!s || s->kind == slot_lock) return -EBADF;
  if (FlushFileBuffers(s->handle)) return 0;
  DWORD code = GetLastError();
  if (s->kind == slot_directory && code == ERROR_ACCESS_DENIED) return 0;
  return error_from(code);
}

// Windows has no call that starts a write-back without waiting for it.
int windows_start_writeback(int, long, long) {
  return 0;
}

int windows_close(int fd) {
  slot* s = slot_of(fd);
  if (!s || s->kind == slot_lock) return -EBADF;
  BOOL closed = CloseHandle(s->handle);
  DWORD code = GetLastError();
  *s = slot{};
  return closed ? 0 : error_from(code);
}

// Replaces an existing `to` in one step, as POSIX rename does, but never a read-only one
// (-EACCES): the commands above check for themselves whether the target may be replaced.
int windows_rename(const char* from, const char* to) {
  std::wstring f = wide(from), t = wide(to);
  if (f.empty() || t.empty()) return -ENOENT;
  if (is_read_only_file(t)) return -EACCES;
  if (MoveFileExW(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED) {
    DWORD a = GetFileAttributesW(t.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
      bool from_directory = is_directory(f), to_directory = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!from_directory && to_directory) return -EISDIR;
      if (from_directory && !to_directory) return -ENOTDIR;
    }
  }
  return error_from(code);
}

// A read-only file is not deleted (-EACCES).
int windows_unlink(const char* name) {
  std::wstring w = wide(name);
  if (w.empty()) return -ENOENT;
  if (is_read_only_file(w)) return -EACCES;
  if (DeleteFileW(w.c_str())) return 0;
  DWORD code = GetLastError();
  if (code == ERROR_ACCESS_DENIED && is_directory(w)) return -EISDIR;
  return error_from(code);
}

// A directory on another drive makes that drive current too: the process works there, drive
// included.
int windows_chdir(const char* directory) {
  std::wstring w = wide(directory);
  if (w.empty()) return -ENOENT;
  return SetCurrentDirectoryW(w.c_str()) ? 0 : last_error();
}

// Every entry is given as "cannot tell": a file is opened and checked the same way whatever the
// listing showed (open_reading_listed is open_reading here).
int windows_list_directory(const char* directory, void (*each)(void*, const char*, bool),
                           void* context) {
  std::wstring w = wide(directory);
  if (w.empty()) return -ENOENT;
  std::wstring pattern = w;
  wchar_t last = pattern.back();
  if (last != L'\\' && last != L'/' && last != L':') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // No entry at all: the root of a drive has no "." and "..".
    if (code == ERROR_FILE_NOT_FOUND) return is_directory(w) ? 0 : -ENOENT;
    return error_from(code);
  }
  DWORD code;
  for (;;) {
    const wchar_t* n = found.cFileName;
    bool dots = n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0));
    if (!dots) each(context, utf8(n).c_str(), false);
    if (!FindNextFileW(search, &found)) {
      code = GetLastError();
      break;
    }
  }
  FindClose(search);
  return code == ERROR_NO_MORE_FILES ? 0 : error_from(code);
}

int windows_link(const char* from, const char* to) {
  std::wstring f = wide(from), t = wide(to);
  if (f.empty() || t.empty()) return -ENOENT;
  return CreateHardLinkW(t.c_str(), f.c_str(), nullptr) ? 0 : last_error();
}

// The directory's full path with letter case folded: one key for every way of naming it. The
// final path also sees through another drive letter for the same folder, a short name or a
// link; where it cannot be had, the full path as written serves.
std::wstring lock_key(const std::wstring& directory, HANDLE opened) {
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(opened, path.data(), static_cast<DWORD>(path.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n >= path.size()) {
    path.resize(n + 1);
    n = GetFinalPathNameByHandleW(opened, path.data(), static_cast<DWORD>(path.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (n == 0 || n >= path.size()) {
    n = GetFullPathNameW(directory.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (n >= path.size()) {
      path.resize(n + 1);
      n = GetFullPathNameW(directory.c_str(), static_cast<DWORD>(path.size()), path.data(),
                           nullptr);
    }
    if (n == 0 || n >= path.size()) path = directory, n = static_cast<DWORD>(directory.size());
  }
  path.resize(n);
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  std::wstring folded(path.size(), L'\0');
  int m = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                        static_cast<int>(path.size()), folded.data(),
                        static_cast<int>(folded.size()), nullptr, nullptr, 0);
  return m > 0 ? folded : path;
}

// The name of the mutex for a key. Mutex names cannot hold a backslash and are limited in
// length, so the key is hashed (64-bit FNV-1a); the global namespace makes runs of every
// session meet, a scheduled task's as well as the BBS's.
std::wstring mutex_name(const std::wstring& key) {
  uint64_t h = 14695981039346656037ull;
  for (wchar_t c : key) {
    h ^= static_cast<uint16_t>(c);
    h *= 1099511628211ull;
  }
  wchar_t hex[17];
  for (int i = 15; i >= 0; --i, h >>= 4) hex[i] = L"0123456789ABCDEF"[h & 15];
  hex[16] = 0;
  return std::wstring(L"Global\\station-lookup-run-") + hex;
}

// The lock key of `directory` (lock_key): 0, or the seam's error for a directory that is not
// there or is no directory.
int directory_lock_key(const char* directory, std::wstring& key) {
  const std::wstring w = wide(directory);
  if (w.empty()) return -ENOENT;
  HANDLE opened = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  int r = 0;
  if (!GetFileInformationByHandle(opened, &info))
    r = last_error();
  else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    r = -ENOTDIR;
  if (r == 0) key = lock_key(w, opened);
  CloseHandle(opened);
  return r;
}

// Waits for the run lock's `mutex` until `give_up_at`, or until the run is asked to stop
// (interruption.h): the lock's handle once it is held; otherwise the mutex is closed and the
// result is -EAGAIN when the time is up, -EINTR when asked to stop, or the system's error.
int wait_for_lock_mutex(HANDLE mutex, std::wstring key, ULONGLONG give_up_at) {
  const ULONGLONG now = GetTickCount64();
  const HANDLE waits[] = {mutex, static_cast<HANDLE>(interruption_event())};
  const DWORD count = waits[1] ? 2 : 1;
  const DWORD waited = WaitForMultipleObjects(
      count, waits, FALSE, now < give_up_at ? static_cast<DWORD>(give_up_at - now) : 0);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0)
    return take_slot(mutex, slot_lock, std::move(key));
  const int r = waited == WAIT_TIMEOUT        ? -EAGAIN
                : waited == WAIT_OBJECT_0 + 1 ? -EINTR
                                              : last_error();
  CloseHandle(mutex);
  return r;
}

// The run lock is a named mutex: the system abandons it when the holder ends, however it ends,
// and hands it to its waiters in turn. A mutex may be taken again by the thread that holds it,
// so a second lock of the same directory in this process is refused here at once. A mutex
// another user's run made cannot be opened to wait on; then the lock is tried again every 50 ms.
int windows_lock_directory(const char* directory, long wait_ms) {
  std::wstring key;
  if (const int r = directory_lock_key(directory, key); r < 0) return r;
  for (const slot& s : g_slots)
    if (s.kind == slot_lock && s.lock_key == key) return -EAGAIN;
  const ULONGLONG give_up_at = GetTickCount64() + static_cast<ULONGLONG>(wait_ms > 0 ? wait_ms : 0);
  for (;;) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name(key).c_str());
    if (mutex) return wait_for_lock_mutex(mutex, std::move(key), give_up_at);
    const DWORD code = GetLastError();
    // The mutex exists, made by another user's run that still holds it.
    if (code != ERROR_ACCESS_DENIED) return error_from(code);
    if (GetTickCount64() >= give_up_at) return -EAGAIN;
    if (interruption_requested() != interrupted_by_nothing) return -EINTR;
    Sleep(50);
  }
}

int windows_unlock_directory(int handle) {
  slot* s = slot_of(handle);
  if (!s || s->kind != slot_lock) return -EBADF;
  BOOL released = ReleaseMutex(s->handle);
  DWORD code = GetLastError();
  CloseHandle(s->handle);
  *s = slot{};
  return released ? 0 : error_from(code);
}

// Under the user's directory for temporary files (GetTempPathW: TMP, TEMP, the user's profile),
// which only that user may enter; the name is `prefix`, the process number and a count, the
// next count taken while a name is in use: CreateDirectoryW makes a directory only where none
// was, so no other process can have made it.
int windows_make_scratch_directory(const char* prefix, char* path, unsigned long capacity) {
  if (capacity > 0) path[0] = '\0';
  wchar_t base[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0) return last_error();
  if (n > MAX_PATH) return -ENAMETOOLONG;
  const std::wstring head =
      std::wstring(base, n) + wide(prefix) + std::to_wstring(GetCurrentProcessId()) + L".";
  for (unsigned count = 0; count < 1000; ++count) {
    const std::wstring directory = head + std::to_wstring(count);
    const std::string name = utf8(directory.c_str());
    if (name.size() + 1 > capacity) return -ENAMETOOLONG;
    std::memcpy(path, name.c_str(), name.size() + 1);
    if (CreateDirectoryW(directory.c_str(), nullptr)) return 0;
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) return error_from(code);
  }
  return -EEXIST;
}

int windows_remove_directory(const char* directory) {
  std::wstring w = wide(directory);
  if (w.empty()) return -ENOENT;
  return RemoveDirectoryW(w.c_str()) ? 0 : last_error();
}

// Opening for its attributes follows links, as opening for reading does.
int windows_modified_time(const char* name, long long* seconds) {
  std::wstring w = wide(name);
  if (w.empty()) return -ENOENT;
  HANDLE h = CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A name there that leads nowhere is a link to a file that is not there.
    if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) &&
        GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES)
      return -ENOLINK;
    return error_from(code);
  }
  FILETIME written;
  const bool got = GetFileTime(h, nullptr, nullptr, &written);
  const DWORD code = GetLastError();
  CloseHandle(h);
  if (!got) return error_from(code);
  // File times count 100-nanosecond steps from 1601.
  const uint64_t steps = (uint64_t{written.dwHighDateTime} << 32) | written.dwLowDateTime;
  *seconds = (static_cast<long long>(steps) - 116444736000000000LL) / 10000000;
  return 0;
}

long long windows_clock() {
  return static_cast<long long>(std::time(nullptr));
}

// The read-only attribute refuses a delete and a replace; so does another program's handle
// that does not share deletion, which an open for deleting meets as a sharing violation. The
// handle this makes deletes nothing and is closed at once.
int windows_check_replaceable(const char* name) {
  std::wstring w = wide(name);
  if (w.empty()) return 0;
  DWORD a = GetFileAttributesW(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return 0;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return -EISDIR;
  if (a & FILE_ATTRIBUTE_READONLY) return -EROFS;
  HANDLE h = CreateFileW(w.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return 0;
  }
  DWORD code = GetLastError();
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? -EBUSY : 0;
}

// Windows keeps no permission bits, owner or group that a new file could take from the one it
// replaces: its access list is inherited from the folder, as the old file's was, and the
// read-only attribute keeps a file from being replaced at all. Every file shows zeros.
int windows_permissions(const char* name, file_permissions* out) {
  std::wstring w = wide(name);
  if (w.empty()) return -ENOENT;
  if (GetFileAttributesW(w.c_str()) == INVALID_FILE_ATTRIBUTES) return last_error();
  *out = file_permissions{};
  return 0;
}
int windows_set_mode(int, unsigned) {
  return 0;
}
int windows_set_owner(int, long long, long long) {
  return 0;
}

const file_system kReal = {windows_open,
                           windows_read,
                           windows_write,
                           windows_seek,
                           windows_truncate,
                           windows_sync,
                           windows_start_writeback,
                           windows_close,
                           windows_rename,
                           windows_unlink,
                           windows_chdir,
                           windows_list_directory,
                           windows_link,
                           windows_lock_directory,
                           windows_unlock_directory,
                           windows_make_scratch_directory,
                           windows_remove_directory,
                           windows_modified_time,
                           windows_clock,
                           windows_check_replaceable,
                           windows_permissions,
                           windows_set_mode,
                           windows_set_owner};

// Working directories saved by save_working_directory, by handle; an empty one is free.
std::vector<std::wstring> g_saved_directories;

}  // namespace

file_system fs = kReal;

const file_system& real_file_system() {
  return kReal;
}

// GetTempPathW takes TMP first, then TEMP.
const char* scratch_directory_words() {
  return "%TMP% or %TEMP%";
}

bool name_has_directory(const std::string& name) {
  return name.find_first_of("/\\:") != std::string::npos;
}

int save_working_directory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return -1;
  std::wstring here(n, L'\0');
  n = GetCurrentDirectoryW(n, here.data());
  if (n == 0 || n >= here.size()) return -1;
  here.resize(n);
  size_t i = 0;
  while (i < g_saved_directories.size() && !g_saved_directories[i].empty()) ++i;
  if (i == g_saved_directories.size()) g_saved_directories.emplace_back();
  g_saved_directories[i] = std::move(here);
  return static_cast<int>(i);
}

void restore_working_directory(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= g_saved_directories.size()) return;
  std::wstring& saved = g_saved_directories[static_cast<size_t>(handle)];
  if (saved.empty()) return;
  if (!SetCurrentDirectoryW(saved.c_str())) {
    // Nothing more can be done: the run is over and its files are closed.
  }
  saved.clear();
}
