// The working copy on disk: where it lives in each interface series, how it is read, when it is
// replaced by the default file and when it is left alone, and writes through a temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "advanced_definitions.h"
#include "definition_file.h"
#include "definitions_support.h"
#include "kervo_series.h"
#include "planted.h"

namespace {

using namespace kervo::test;

std::u16string wide(const fs::path& path) { return u16(path.string()); }
std::u16string text_of(const std::array<WCHAR, working_path_size>& path) { return path.data(); }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Working_Copy_Test : public ::testing::Test {
 protected:
  Working_Copy_Test() : dir_("working_copy"), path_(dir_ / "kervoDurnv.px_") { use(path_); }
  ~Working_Copy_Test() override { WorkingDefinitionPath[0] = 0; }

  // The working copy of this test's opening.
  static void use(const fs::path& path) {
    const std::u16string name = wide(path);
    ASSERT_LT(name.size(), working_path_size);
    std::copy(name.begin(), name.end(), WorkingDefinitionPath.begin());
    WorkingDefinitionPath[name.size()] = 0;
  }

  // Opens as the dialog does, counting the "incorrect contents" reports.
  Working_Copy open() {
    reports_ = 0;
    return LoadWorkingCopy([this] { ++reports_; });
  }

  static PaperValues slot_values(int slot) {
    PaperValues values{};
    EXPECT_EQ(ParsePaperValues(slot_text(slot), values), 1) << "slot " << slot;
    return values;
  }
  // Paper 1 at 360 dpi and paper 20 at 720 dpi.
  static bool slots_hold_defaults() {
    return slot_values(0) == DefaultPaperValues[0] && slot_values(39) == DefaultPaperValues[67];
  }

  Scratch_Dir dir_;
  fs::path path_;
  int reports_ = 0;
};

TEST_F(Working_Copy_Test, MissingIsCreatedWithoutAMessage) {
  EXPECT_EQ(open(), Working_Copy::created);
  EXPECT_EQ(reports_, 0);
  EXPECT_EQ(read_bytes(path_), default_file());
  EXPECT_TRUE(slots_hold_defaults());
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kervoDurnv.px_"}) << "temporary file left behind";
}

TEST_F(Working_Copy_Test, ValidIsReadAndLeftAsItIs) {
  PaperValues mine = DefaultPaperValues[0];
  mine.inkdensity = -33;
  // Paper 20 at 720 dpi, the last slot, in CR LF lines.
  const size_t at_720 = default_file().find("<dpi720>");
  const std::string text =
      replace_all(with_content(default_file(), "paper20", FormatPaperValues(mine), at_720), "\n", "\r\n");
  write_bytes(path_, text);
  EXPECT_EQ(open(), Working_Copy::read);
  EXPECT_EQ(reports_, 0);
  EXPECT_EQ(read_bytes(path_), text);
  EXPECT_EQ(slot_values(39), mine);
  EXPECT_EQ(std::string(TextOf(DefinitionText)), text);
}

TEST_F(Working_Copy_Test, InvalidIsReportedOnceAndReplaced) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"no </kervo>", replace_all(default_file(), "</kervo>", "")},
      {"empty", ""},
      {"40,960 bytes", default_file() + std::string(definition_text_size - default_file().size(), ' ')},
      {"a zero byte inside", std::string("<kervo>\0", 8) + default_file()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path_, c.bytes);
    EXPECT_EQ(open(), Working_Copy::replaced);
    EXPECT_EQ(reports_, 1);
    EXPECT_EQ(read_bytes(path_), default_file());
    EXPECT_TRUE(slots_hold_defaults());
    // The next opening finds the default file and says nothing.
    EXPECT_EQ(open(), Working_Copy::read);
    EXPECT_EQ(reports_, 0);
  }
}

TEST_F(Working_Copy_Test, AtTheSizeLimitIsRead) {
  const std::string text = default_file() + std::string(definition_text_size - 1 - default_file().size(), ' ');
  write_bytes(path_, text);
  EXPECT_EQ(open(), Working_Copy::read);
  EXPECT_EQ(read_bytes(path_), text);
}

// A working copy that is there but cannot be read keeps its place; the defaults serve this opening
// from memory, and nothing is written to it afterwards.
TEST_F(Working_Copy_Test, UnreadableIsLeftAlone) {
  const fs::path elsewhere = dir_ / "elsewhere.px_";
  write_bytes(elsewhere, with_paper01_360("<gamma>0</gamma>"));  // invalid, would be replaced if read
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"a folder", [&] { fs::create_directory(path_); }},
      {"a link", [&] { fs::create_symlink(elsewhere, path_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path_);
    c.make();
    use(path_);
    EXPECT_EQ(open(), Working_Copy::in_memory);
    EXPECT_EQ(reports_, 0);
    EXPECT_EQ(WorkingDefinitionPath[0], 0) << "the working copy is still in use";
    EXPECT_TRUE(slots_hold_defaults());
    EXPECT_EQ(std::string(TextOf(DefinitionText)), default_file());
    EXPECT_FALSE(WriteWorkingCopy());
    EXPECT_TRUE(fs::is_directory(path_) || fs::is_symlink(path_));
    EXPECT_EQ(read_bytes(elsewhere), with_paper01_360("<gamma>0</gamma>"));
  }
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"elsewhere.px_", "kervoDurnv.px_"}));
}

TEST_F(Working_Copy_Test, NoWorkingPathMeansDefaultsInMemory) {
  WorkingDefinitionPath[0] = 0;
  EXPECT_EQ(open(), Working_Copy::in_memory);
  EXPECT_TRUE(slots_hold_defaults());
  EXPECT_FALSE(WriteWorkingCopy());
  EXPECT_TRUE(names_in(dir_.path()).empty());
}

TEST_F(Working_Copy_Test, ReadOnlyIsReadButNeverReplaced) {
  write_bytes(path_, default_file());
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(open(), Working_Copy::read);
  ASSERT_TRUE(StorePaperValues(0, 360, 0, 0, 0, Paper_Adjustments{}, 1));
  ComposeDefinitionText(Definition_Source::slots);
  EXPECT_FALSE(WriteWorkingCopy());
  EXPECT_EQ(read_bytes(path_), default_file());
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kervoDurnv.px_"}) << "temporary file left behind";
}

TEST_F(Working_Copy_Test, WritesReplaceTheWholeFile) {
  write_bytes(path_, std::string(20000, 'x'));  // longer than what replaces it
  ComposeDefinitionText(Definition_Source::defaults);
  EXPECT_TRUE(WriteWorkingCopy());
  EXPECT_EQ(read_bytes(path_), default_file());
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kervoDurnv.px_"});

  // Into a folder that is not there: nothing written, nothing left.
  EXPECT_FALSE(WriteDefinitionFile(wide(dir_ / "none" / "kervoDurnv.px_").c_str(), default_file()));
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kervoDurnv.px_"});
}

// A file that is replaced, the working copy or an Export's target, keeps its mode, its owner and
// its group.
TEST_F(Working_Copy_Test, WritesKeepTheModeOfTheFileReplaced) {
  write_bytes(path_, "old");
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(WriteDefinitionFile(wide(path_).c_str(), default_file()));
  EXPECT_EQ(read_bytes(path_), default_file());
  EXPECT_EQ(fs::status(path_).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kervoDurnv.px_"});
}

TEST_F(Working_Copy_Test, WritesKeepTheOwnerAndGroupOfTheFileReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  write_bytes(path_, "old");
  ASSERT_EQ(::chown(path_.c_str(), 4321, 4322), 0);
  EXPECT_TRUE(WriteDefinitionFile(wide(path_).c_str(), default_file()));
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
}

// Under a umask without write permission for the owner the working copy is made and replaced all the
// same; one that is read-only is left as it is; no temporary file stays beside either.
TEST_F(Working_Copy_Test, AUmaskWithoutOwnerWriteLeavesNoTemporaryFile) {
  const fs::path fixed = dir_ / "fixed" / "kervoDurnv.px_";
  fs::create_directory(fixed.parent_path());
  const mode_t mask = ::umask(0222);
  write_bytes(fixed, "kept");
  const Working_Copy opened = open();
  ComposeDefinitionText(Definition_Source::defaults);
  const bool rewritten = WriteWorkingCopy();
  const bool fixed_written = WriteDefinitionFile(wide(fixed).c_str(), default_file());
  ::umask(mask);
  EXPECT_EQ(opened, Working_Copy::created);
  EXPECT_TRUE(rewritten);
  EXPECT_EQ(read_bytes(path_), default_file());
  EXPECT_FALSE(fixed_written);
  EXPECT_EQ(read_bytes(fixed), "kept");
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"fixed", "kervoDurnv.px_"}));
  EXPECT_EQ(names_in(fixed.parent_path()), std::vector<std::string>{"kervoDurnv.px_"});
}

// Whatever lies at the names a write could have used beside the file (the old fixed name
// "kervoDurnv.px_.tmp" among them) is never written through, emptied or taken: each write makes a
// file of its own there and renames it.
TEST_F(Working_Copy_Test, WritesLeaveWhatLiesBesideTheFileAlone) {
  const fs::path victim = dir_ / "victim", beside = dir_ / "kervoDurnv.px_.tmp";
  write_bytes(victim, "victim");
  for (const Planted& c : things_planted_at(beside, victim)) {
    SCOPED_TRACE(c.what);
    fs::remove_all(beside);
    c.plant();
    const fs::file_type type = fs::symlink_status(beside).type();
    const std::string bytes = type == fs::file_type::regular ? read_bytes(beside) : "";
    ComposeDefinitionText(Definition_Source::defaults);
    EXPECT_TRUE(WriteWorkingCopy());
    EXPECT_EQ(read_bytes(path_), default_file());
    EXPECT_EQ(fs::symlink_status(beside).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(read_bytes(beside), bytes);
    }
    EXPECT_EQ(read_bytes(victim), "victim");
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"kervoDurnv.px_", "kervoDurnv.px_.tmp", "victim"}));
  }
}

// ---------------------------------------------------------------------------------------------
TEST(ReadDefinitionFile, Outcomes) {
  Scratch_Dir dir("read");
  const std::string limit(definition_text_size - 1, 'a'), over(definition_text_size, 'a');
  write_bytes(dir / "limit", limit);
  write_bytes(dir / "over", over);
  write_bytes(dir / "empty", "");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "limit", dir / "link");
  struct Case {
    const char* name;
    File_Read result;
    const std::string* text;  // what the buffer holds afterwards; null: untouched
  };
  const std::string nothing;
  const Case cases[] = {
      {"limit", File_Read::read, &limit},        {"over", File_Read::too_long, nullptr},
      {"empty", File_Read::read, &nothing},      {"missing", File_Read::missing, nullptr},
      {"no_folder/file", File_Read::missing, nullptr}, {"folder", File_Read::unreadable, nullptr},
      {"link", File_Read::unreadable, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer(definition_text_size, '#');
    EXPECT_EQ(ReadDefinitionFile(wide(dir / c.name).c_str(), buffer), c.result);
    if (c.text) {
      EXPECT_EQ(TextOf(buffer), *c.text);
      EXPECT_EQ(buffer[c.text->size()], '\0');
    } else {
      EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '#'), static_cast<long>(buffer.size()));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The temporary folder of interfaces 12 to 14, the driver library's folder before them.
class Working_Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("KERVO_TEMP_DIR")) saved_ = value;
  }
  void TearDown() override {
    if (saved_)
      setenv("KERVO_TEMP_DIR", saved_->c_str(), 1);
    else
      unsetenv("KERVO_TEMP_DIR");
    WorkingFolder[0] = 0;
    WorkingDefinitionPath[0] = 0;
  }
  std::optional<std::string> saved_;
};

TEST_F(Working_Paths, FolderOfTheSeries) {
  Scratch_Dir dir("paths");
  setenv("KERVO_TEMP_DIR", dir.path().string().c_str(), 1);
  ASSERT_TRUE(SetWorkingPaths());
  std::u16string folder;
  if constexpr (kervo::series::working_copy_in_temp) {
    folder = wide(dir.path()) + u"/";
  } else {
    const std::string program = kervo::win32::module_path(kervo::win32::main_program_module());
    folder = u16(program.substr(0, program.rfind('/') + 1));
  }
  EXPECT_EQ(text_of(WorkingFolder), folder);
  EXPECT_EQ(text_of(WorkingDefinitionPath), folder + u"kervoDurnv.px_");
}

TEST_F(Working_Paths, FolderTooLongForTheFileNameLeavesNoWorkingCopy) {
  if constexpr (!kervo::series::working_copy_in_temp) GTEST_SKIP() << "the driver library's folder is fixed";
  // The folder as reported ends with its separator; the path needs 14 more and a zero.
  struct Case {
    size_t folder_length;
    bool fits;
  };
  const Case cases[] = {{working_path_size - 15, true}, {working_path_size - 14, false}, {working_path_size, false},
                        {3000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder_length);
    const std::string folder = "/" + std::string(c.folder_length - 2, 'd');  // and the separator GetTempPathW adds
    setenv("KERVO_TEMP_DIR", folder.c_str(), 1);
    EXPECT_EQ(SetWorkingPaths(), c.fits);
    if (c.fits) {
      EXPECT_EQ(text_of(WorkingFolder).size(), c.folder_length);
      EXPECT_EQ(text_of(WorkingDefinitionPath), u16(folder) + u"/kervoDurnv.px_");
    } else {
      EXPECT_EQ(WorkingFolder[0], 0);
      EXPECT_EQ(WorkingDefinitionPath[0], 0);
    }
  }
}

}  // namespace
