// scratch_dir.h: a fixture for the platform tests, made of the standard library alone so that
// the Windows build runs them too. Each test runs in a fresh temporary directory made current,
// and leaves no channel, lock, listing or directory behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "channel.h"
#include "core_state.h"
#include "failure.h"
#include "file_system.h"
#include "name_index.h"

namespace stdfs = std::filesystem;

// The failure number that `f` raises, or 0 when it returns normally.
template <class F>
int raised_by(F&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return 0;
}

class scratch_dir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = save_working_directory();
    ASSERT_GE(saved_, 0);
    start_ = stdfs::current_path();
    std::random_device random;
    root_ = stdfs::temp_directory_path() / ("station-platform-" + std::to_string(random()));
    ASSERT_TRUE(stdfs::create_directory(root_)) << root_;
    stdfs::current_path(root_);
    forget_directory_listing();
  }
  void TearDown() override {
    reset_core_state();
    restore_working_directory(saved_);
    std::error_code ignored;
    stdfs::remove_all(root_, ignored);
  }

  void put(const stdfs::path& name, const std::string& bytes) {
    std::ofstream f(root_ / name, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    forget_directory_listing();
  }
  std::string contents(const stdfs::path& name) const {
    std::ifstream f(root_ / name, std::ios::binary);
    if (!f) return "<missing>";
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  stdfs::path start_;  // the working directory the test program was in
  stdfs::path root_;   // the scratch directory, current during the test

 private:
  int saved_ = -1;
};
