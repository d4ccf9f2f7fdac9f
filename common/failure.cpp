#include "failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shown_bytes.h"

namespace {

int g_statement = 0;

// Copies `from` into `to` (capacity bytes with its NUL), cut to fit.
void copy_cut(char* to, unsigned long capacity, std::string_view from) {
  const size_t n = from.size() < capacity - 1 ? from.size() : capacity - 1;
  if (n > 0) std::memcpy(to, from.data(), n);  // an empty view may hold no pointer at all
  to[n] = '\0';
}

[[noreturn]] void raise_on(int number, std::string_view subject, int system_error,
                           std::string_view words) {
  Failure failure{number, g_statement};
  failure.system_error = system_error;
  copy_cut(failure.subject, kLongestSubject, subject);
  copy_cut(failure.words, kLongestWords, words);
  throw failure;
}

}  // namespace

const char* failure_message(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOverflow:
      return "Overflow";
    case kOutOfMemory:
      return "Out of memory";
    case kOutOfStringSpace:
      return "Out of string space";
    case kBadFileNameOrNumber:
      return "Bad file name or number";
    case kFileNotFound:
      return "File not found";
    case kBadFileMode:
      return "Bad file mode";
    case kFileAlreadyOpen:
      return "File already open";
    case kDiskFull:
      return "Disk full";
    case kInputPastEndOfFile:
      return "Input past end of file";
    case kTooManyFiles:
      return "Too many files";
    case kPermissionDenied:
      return "Permission denied";
    case kDiskNotReady:
      return "Disk not ready";
    case kDiskMediaError:
      return "Disk-media error";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    case kInterrupted:
      return "Interrupted";
  }
  return "Unprintable error";
}

void fail(int number) {
  throw Failure{number, g_statement};
}

void fail_on(int number, std::string_view subject, int system_error) {
  raise_on(number, subject, system_error, {});
}

void fail_system_on(int system_error, std::string_view subject) {
  raise_on(failure_from_system_error(system_error), subject, system_error, {});
}

void fail_described(int number, std::string_view subject, std::string_view words) {
  raise_on(number, subject, 0, words);
}

void fail_as(int number, const Failure& failure) {
  Failure turned = failure;
  turned.number = number;
  throw turned;
}

int failure_from_system_error(int error_number) {
  switch (error_number) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBUSY:  // in use by another program (a sharing violation on Windows)
      return kPermissionDenied;
    case ENOSPC:
    case EFBIG:  // the file size limit: no more room for this file, as on a full disk
#ifdef EDQUOT    // a quota is a full disk; Windows reports it as one (windows_error.h)
    case EDQUOT:
#endif
      return kDiskFull;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kDiskMediaError;
    case ENXIO:
    case ENODEV:
      return kDiskNotReady;
  }
  return kPathFileAccessError;
}

void at_statement(int statement) {
  g_statement = statement;
}

int current_statement() {
  return g_statement;
}

unsigned long format_error_report(char* out, unsigned long capacity, const Failure& failure,
                                  const char* module_name, int module_code, bool with_line) {
  char line[32] = "";
  if (with_line) std::snprintf(line, sizeof line, "line %d of ", failure.statement);
  int n = std::snprintf(out, capacity, "\r\n%s in %smodule %s at address %04X:%04X\r\n",
                        failure_message(failure.number), line, module_name, module_code & 0xFFFF,
                        failure.statement & 0xFFFF);
  if (n < 0) return 0;
  return static_cast<unsigned long>(n) < capacity ? static_cast<unsigned long>(n) : capacity - 1;
}

unsigned long format_failure_line(char* out, unsigned long capacity, const Failure& failure,
                                  const char* executable) {
  if (capacity < 2) return 0;
  // What the failure was on comes from the station (a name, the settings' words), so its bytes
  // are shown as shown_bytes.h shows them; the name in quotes when blanks begin or end it.
  const char* words =
      failure.number == kOutOfMemory ? "out of memory" : failure_message(failure.number);
  const char* subject = "";
  if (failure.subject[0] || failure.words[0] || failure.system_error) {
    // The system's words are the C library's text for the error number. On Windows that is the
    // number the seam mapped the Win32 error to (windows_error.h), in the C runtime's words, so
    // a missing file reads "No such file or directory" there too rather than the system's
    // localised message.
    words = failure.system_error ? std::strerror(failure.system_error) : failure.words;
    subject = failure.subject;
  }
  const unsigned long room = capacity - 1;  // one byte kept for the LF
  unsigned long n = append_shown(out, room, 0, executable, false);
  n = append_shown(out, room, n, ": ", false);
  if (subject[0]) {
    n = append_shown(out, room, n, subject, true);
    n = append_shown(out, room, n, ": ", false);
  }
  n = append_shown(out, room, n, words, false);
  out[n] = '\n';  // cut or not, one whole line
  out[n + 1] = '\0';
  return n + 1;
}
