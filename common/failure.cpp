#include "failure.h"

#include <cerrno>
#include <cstdio>

namespace {

int g_statement = 0;
bool g_trap_armed = false;
bool g_in_handler = false;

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

void set_error_trap() {
  g_trap_armed = true;
}

bool error_trap_takes(const Failure&) {
  if (!g_trap_armed || g_in_handler) return false;
  g_in_handler = true;
  return true;
}

void resume_at() {
  g_in_handler = false;
}
bool in_handler_state() {
  return g_in_handler;
}

void reset_error_trap() {
  g_trap_armed = false;
  g_in_handler = false;
  g_statement = 0;
}

std::string error_report(const Failure& failure, const char* module_name, int module_code,
                         bool with_line) {
  std::string r = "\r\n";
  r += failure_message(failure.number);
  r += " in ";
  if (with_line) r += "line " + std::to_string(failure.statement) + " of ";
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", module_code & 0xFFFF,
                failure.statement & 0xFFFF);
  r += "module ";
  r += module_name;
  r += " at address ";
  r += address;
  r += "\r\n";
  return r;
}
