// work_dir.h: a fixture that runs each test in a fresh temporary directory, and a helper that
// tells which failure an operation raised.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "channel.h"
#include "core_state.h"
#include "failure.h"
#include "failure_of.h"
#include "fault_seam.h"
#include "file_system.h"
#include "name_index.h"
#include "station_dir.h"

// Makes a temporary directory current for the test and leaves no channel, trap, listing or
// fault seam behind.
class work_dir : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = save_working_directory();
    ASSERT_GE(saved_, 0);
    ASSERT_EQ(::chdir(dir_.path.c_str()), 0);
    forget_directory_listing();
  }
  void TearDown() override {
    remove_fault_seam();
    reset_core_state();
    restore_working_directory(saved_);
  }

  // A file that stands in the directory before the program looks at it.
  void put(const std::string& name, const std::string& bytes) {
    write_file(dir_ / name, bytes);
    forget_directory_listing();
  }
  std::string contents(const std::string& name) const {
    return read_file(dir_ / name).value_or("<missing>");
  }
  std::vector<std::string> names() const { return list_dir(dir_.path); }

  temp_dir dir_;

 private:
  int saved_ = -1;
};
