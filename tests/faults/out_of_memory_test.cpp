// A run that runs out of memory ends with the error report "Out of memory" and its line on
// standard error, and status 1, like any other failure. This test program replaces the global
// allocator with one that refuses, once armed, every request of at least a given size; the seam's
// open arms it at a chosen file, and the next channel buffer a run asks for is then refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "file_system.h"
#include "morskale.h"
#include "station_dir.h"
#include "talviren.h"

namespace {

// Requests of this many bytes or more are refused while armed; 0 disarms.
std::size_t g_refuse_from = 0;

// The seam's open arms the allocator when it opens the file named here.
const char* g_armed_at_open = nullptr;
std::size_t g_refuse_on_arming = 0;

int open_and_arm(const char* name, open_kind kind) {
  if (g_armed_at_open && std::strcmp(name, g_armed_at_open) == 0)
    g_refuse_from = g_refuse_on_arming;
  return real_file_system().open(name, kind);
}

void* allocate(std::size_t n) {
  if (g_refuse_from != 0 && n >= g_refuse_from) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) {
  return allocate(n);
}
void* operator new[](std::size_t n) {
  return allocate(n);
}
// The forms that give nullptr in place of raising (the standard library's temporary buffers)
// take their memory from the same place, so every delete finds what it frees.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return g_refuse_from != 0 && n >= g_refuse_from ? nullptr : std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept {
  return operator new(n, tag);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

TEST(OutOfMemory, EndsTheRunWithTheReportAndKeepsTheStationsFiles) {
  struct memory_case {
    const char* what;
    int (*program)(int, const char* const*);
    const char* armed_at_open;  // the allocator refuses from the open of this file on
    std::size_t refuse_from;    // bytes
    const char* report;
  };
  const memory_case cases[] = {
      {"talviren, reading the stored number", talviren_main, "MORSKALE.INI", 4096,
       "\r\nOut of memory in line 50 of module TALVIREN at address 1A01:0032\r\n"},
      {"morskale, taking in the harvest", morskale_main, "MORSKALE.INI", 4096,
       "\r\nOut of memory in module MORSKALE at address 2B02:001E\r\n"},
      // Once the lookup file is open, the new lookup file's channel cannot get its buffer.
      {"morskale, merging", morskale_main, "HLOOKUP.BB", 4096,
       "\r\nOut of memory in module MORSKALE at address 2B02:0032\r\n"},
  };
  for (const auto& c : cases) {
    station s;
    const std::string lookup = crlf({" Q0AAA      .CA.USA.NA"});
    const std::string harvest = crlf({" Q9ZZZ      .NY.USA.NA"});
    write_file(s.msg("HLOOKUP.BB"), lookup);
    write_file(s.msg("LOOKUP.IN"), harvest);
    write_file(s.msg("MSGNO.FIL"), " 1 \r\n");
    g_armed_at_open = c.armed_at_open;
    g_refuse_on_arming = c.refuse_from;
    process_result r;
    {
      real_file_system_on_exit restore;
      fs.open = open_and_arm;
      r = run_in_process(c.program, s.home());
    }
    g_refuse_from = 0;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(visible(r.out), visible(c.report)) << c.what;
    EXPECT_EQ(r.err, std::string(c.program == talviren_main ? "talviren" : "morskale") +
                         ": out of memory\n")
        << c.what;
    EXPECT_EQ(read_file(s.msg("HLOOKUP.BB")), lookup) << c.what;
    EXPECT_EQ(read_file(s.msg("LOOKUP.IN")), harvest) << c.what;
    EXPECT_EQ(read_file(s.msg("MSGNO.FIL")), " 1 \r\n") << c.what;
    EXPECT_FALSE(file_exists(s.msg("HLOOKUP.OLD"))) << c.what;
    EXPECT_EQ(read_file(s.msg("NEWADR.IN")).value_or(""), "") << c.what;
  }
}

}  // namespace
