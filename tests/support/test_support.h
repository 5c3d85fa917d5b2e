// Helpers shared by the tests: scratch folders, file copies, UTF-16 literals in messages.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "win32_stand_in.h"

namespace kervo::test {

namespace fs = std::filesystem;

// A fresh folder under the test directory, removed when the object goes.
class Scratch_Dir {
 public:
  explicit Scratch_Dir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test programs of several series run at once under ctest: the process id keeps them apart.
    path_ = fs::path(KERVO_TEST_DIR) / "scratch" / std::to_string(::getpid()) /
            (name + "_" + (info ? std::string(info->test_suite_name()) + "_" + info->name() : std::string("x")));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch_Dir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    fs::remove(path_.parent_path(), ec);  // only once empty
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& more) const { return path_ / more; }

 private:
  fs::path path_;
};

inline std::u16string u16(const std::string& s) { return win32::from_utf8(s); }
inline std::string u8(const std::u16string& s) { return win32::to_utf8(s); }

inline fs::path driver_dir() { return fs::path(KERVO_DRIVER_DIR); }
inline fs::path host_dir() { return fs::path(KERVO_HOST_DIR); }

}  // namespace kervo::test
