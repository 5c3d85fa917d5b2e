// Renaming and deleting files through the Windows stand-in: replacing only when asked, never a
// read-only file or a folder, and the last errors Windows gives.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support.h"
#include "win32_stand_in.h"
#include "windows.h"

namespace {

using namespace kervo::test;

// Put in the last error before each call. It matches none of the codes expected here, so a failing
// call that sets no error cannot pass on one left by an earlier case.
constexpr DWORD unset = 0xDEADBEEF;

// A file that cannot be opened reads as empty text, so callers that must tell missing from empty
// also check existence.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class File_Moves : public ::testing::Test {
 protected:
  void SetUp() override {
    kervo::win32::set_drive('X', dir_.path().string());
    put("a", "first");
    put("b", "second");
    put("read_only", "kept");
    fs::permissions(dir_ / "read_only", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir_ / "folder");
  }
  void put(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  static std::u16string name(const std::string& relative) { return u16("X:\\" + relative); }

  Scratch_Dir dir_{"moves"};
};

TEST_F(File_Moves, MoveFileExW) {
  struct Case {
    const char* from;
    const char* to;
    DWORD flags;
    DWORD error;  // ERROR_SUCCESS: moved
  };
  // The cases share one set of files, so order matters: the refused moves must leave "a" in place
  // for the move to "c", and the last case needs that "c".
  const Case cases[] = {
      {"a", "b", 0, ERROR_ALREADY_EXISTS},
      {"a", "read_only", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"a", "folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"missing", "c", 0, ERROR_FILE_NOT_FOUND},
      {"none\\missing", "c", 0, ERROR_PATH_NOT_FOUND},
      {"a", "none\\c", 0, ERROR_PATH_NOT_FOUND},
      {"a", "c", 0x2, ERROR_INVALID_PARAMETER},
      {"a", "c", 0, ERROR_SUCCESS},
      {"c", "b", MOVEFILE_REPLACE_EXISTING, ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " flags " << c.flags);
    // The host takes a backslash as an ordinary character, so for "none\\c" this looks for a
    // single odd name in the scratch folder and finds nothing.
    const bool target_there = fs::exists(dir_ / c.to);
    const std::string target_before = target_there ? contents(dir_ / c.to) : "";
    const std::string source_before = contents(dir_ / c.from);
    SetLastError(unset);
    const BOOL moved = MoveFileExW(name(c.from).c_str(), name(c.to).c_str(), c.flags);
    if (c.error == ERROR_SUCCESS) {
      EXPECT_TRUE(moved);
      EXPECT_FALSE(fs::exists(dir_ / c.from));
      EXPECT_EQ(contents(dir_ / c.to), source_before);
    } else {
      EXPECT_FALSE(moved);
      EXPECT_EQ(GetLastError(), c.error);
      if (target_there && !fs::is_directory(dir_ / c.to)) {
        EXPECT_EQ(contents(dir_ / c.to), target_before);
      }
      if (fs::exists(dir_ / c.from)) {
        EXPECT_EQ(contents(dir_ / c.from), source_before);
      }
    }
  }
  // "first" went from "a" to "c" and then over "second" in "b".
  EXPECT_EQ(contents(dir_ / "b"), "first");
  EXPECT_EQ(contents(dir_ / "read_only"), "kept");
}

TEST_F(File_Moves, DeleteFileW) {
  fs::create_symlink(dir_ / "b", dir_ / "link");
  // Order matters here too: the second "a" is missing only because the first case deleted it.
  const std::pair<const char*, DWORD> cases[] = {
      {"a", ERROR_SUCCESS},
      {"a", ERROR_FILE_NOT_FOUND},
      {"none\\a", ERROR_PATH_NOT_FOUND},
      {"read_only", ERROR_ACCESS_DENIED},
      {"folder", ERROR_ACCESS_DENIED},
      {"link", ERROR_SUCCESS},  // the link, not what it names
  };
  for (const auto& [file, error] : cases) {
    SCOPED_TRACE(file);
    SetLastError(unset);
    EXPECT_EQ(DeleteFileW(name(file).c_str()), error == ERROR_SUCCESS ? TRUE : FALSE);
    if (error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), error);
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  // Asks about the link itself, as fs::exists would follow it to "b".
  EXPECT_FALSE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(contents(dir_ / "b"), "second");
  EXPECT_EQ(contents(dir_ / "read_only"), "kept");
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

}  // namespace
