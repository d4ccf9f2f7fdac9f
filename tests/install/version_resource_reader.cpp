// version_resource_reader: reads a Windows program's version resource back through the
// system's version API, as Explorer's Properties do, and compares it with what is wanted.
//
//   version_resource_reader PROGRAM.exe NAME=VALUE...
//
// NAME is a string of the resource in the language it names first (ProductName, FileVersion,
// FileDescription, OriginalFilename, ...), or FixedFileVersion: the four numbers of the fixed
// part, "1.0.0.0". Prints every value it read; exits 0 when all are as wanted, 1 when one is
// not or is missing, 2 when the program has no version resource at all.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring wide(const std::string& text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? n : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

std::string narrow(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(s.size() - 1);
  return s;
}

// The value NAME of the resource in `data`, or nothing when it has none.
bool value_of(std::vector<char>& data, const std::string& name, std::string& got) {
  void* found = nullptr;
  UINT length = 0;
  if (name == "FixedFileVersion") {
    if (!VerQueryValueW(data.data(), L"\\", &found, &length) || length < sizeof(VS_FIXEDFILEINFO))
      return false;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(found);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                  LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                  LOWORD(fixed->dwFileVersionLS));
    got = numbers;
    return true;
  }
  // The string table of the first language and code page the resource lists.
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &found, &length) ||
      length < 2 * sizeof(WORD))
    return false;
  const auto* translation = static_cast<const WORD*>(found);
  char table[16];
  std::snprintf(table, sizeof table, "%04x%04x", translation[0], translation[1]);
  const std::wstring key = wide(std::string("\\StringFileInfo\\") + table + "\\" + name);
  if (!VerQueryValueW(data.data(), key.c_str(), &found, &length) || length == 0) return false;
  got = narrow(static_cast<const wchar_t*>(found));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: version_resource_reader PROGRAM.exe NAME=VALUE...\n");
    return 2;
  }
  const std::wstring program = wide(argv[1]);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  std::vector<char> data(size);
  if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, data.data())) {
    std::fprintf(stderr, "%s: no version resource (error %lu)\n", argv[1], GetLastError());
    return 2;
  }
  int wrong = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string wanted = argv[i];
    const std::string::size_type equals = wanted.find('=');
    const std::string name = wanted.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : wanted.substr(equals + 1);
    std::string got;
    if (!value_of(data, name, got)) {
      std::printf("%s: none\n", name.c_str());
      ++wrong;
    } else {
      std::printf("%s: %s\n", name.c_str(), got.c_str());
      if (got != value) {
        std::fprintf(stderr, "%s: %s is \"%s\", not \"%s\"\n", argv[1], name.c_str(), got.c_str(),
                     value.c_str());
        ++wrong;
      }
    }
  }
  return wrong == 0 ? 0 : 1;
}
