#include "failure.h"

#include <cerrno>
#include <cstdio>

namespace {

int g_statement = 0;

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
  }
  return "Unprintable error";
}

void fail(int number) {
  throw Failure{number, g_statement};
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
      return kPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT  // a quota is a full disk; Windows reports it as one (windows_error.h)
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

std::string error_report(const Failure& failure, const char* module_name, int module_code,
                         bool with_line) {
  char report[kLongestErrorReport];
  unsigned long n =
      format_error_report(report, sizeof report, failure, module_name, module_code, with_line);
  return std::string(report, n);
}
