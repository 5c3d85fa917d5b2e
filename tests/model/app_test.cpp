// Loading every deliverable of a series: language resource library, start-up message, unload.
#include <gtest/gtest.h>

#include <cstring>

#include "deliverables.h"
#include "windows.h"
#include "win32_stand_in.h"

namespace {
using namespace kervo::test;

// Loads driver files with LoadLibraryW and tells from module load counts and recorded message
// boxes which resource library came with them. The first suite runs on each deliverable of the
// series; the second takes the first deliverable, copies it into a scratch folder and varies where
// its Res.dll lies. Message boxes and load counts are shared by the whole program, so both
// fixtures clear the boxes before a test, and a test that got a driver frees it again.
class Deliverable : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { kervo::win32::clear_message_boxes(); }
};

TEST_P(Deliverable, LoadsWithItsOwnResourceLibraryAndFreesItOnUnload) {
  const std::string name = GetParam();
  Host_Language language(name);
  fs::path res = data_dir(name) / (name + "Res.dll");
  ASSERT_TRUE(fs::exists(res)) << res;

  HMODULE driver = LoadLibraryW(u16(mvx_path(name).string()).c_str());
  ASSERT_NE(driver, nullptr);
  // The count is exact: 1 means the driver's start took the library once and still holds it.
  EXPECT_EQ(kervo::win32::module_load_count(res.string()), 1);
  EXPECT_TRUE(kervo::win32::message_boxes().empty());

  // The driver library carries its version resource with the one translation entry.
  DWORD handle = 0;
  std::u16string path = u16(mvx_path(name).string());
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  // VerQueryValueW hands out a pointer into this block, so the block has to outlive the use of
  // translation.
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, block.data()));
  void* translation = nullptr;
  UINT bytes = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &translation, &bytes));
  ASSERT_EQ(bytes, 4u);
  uint32_t entry;
  // The low word 0x0409 is the language and the high word 0x04B0 (1200) the code page. Copying the
  // bytes avoids reading a uint32_t through a pointer that may not be aligned for it.
  std::memcpy(&entry, translation, 4);
  EXPECT_EQ(entry, 0x04B00409u);

  // Both libraries carry the description pattern.
  WCHAR text[64];
  EXPECT_GT(LoadStringW(driver, 2, text, 64), 0);
  EXPECT_EQ(std::u16string(text), u" - by %s");

  ASSERT_TRUE(FreeLibrary(driver));
  // The test frees just the driver, so a count of 0 shows that its unload gave the resource
  // library back.
  EXPECT_EQ(kervo::win32::module_load_count(res.string()), 0);
  EXPECT_EQ(kervo::win32::module_load_count(mvx_path(name).string()), 0);
}

TEST_P(Deliverable, WithoutResourceLibraryShowsOneMessageAndDoesNotLoad) {
  const std::string name = GetParam();
  Host_Language language(name);
  Scratch_Dir dir("nores");
  fs::copy_file(mvx_path(name), dir / (name + ".mvx"));
  HMODULE driver = LoadLibraryW(u16((dir / (name + ".mvx")).string()).c_str());
  EXPECT_EQ(driver, nullptr);
  ASSERT_EQ(kervo::win32::message_boxes().size(), 1u);
  EXPECT_EQ(u8(kervo::win32::message_boxes()[0].text), "DLL not found: " + name + "Res.dll");
  EXPECT_EQ(kervo::win32::message_boxes()[0].style, static_cast<UINT>(MB_OK));
}

INSTANTIATE_TEST_SUITE_P(Series, Deliverable, ::testing::ValuesIn(series_deliverables()));

// Where the resource library may lie, by interface: which copy gets loaded.
class ResourcePlacement : public ::testing::Test {
 protected:
  // The order of these members matters: they are initialised from top to bottom, and the ones
  // below are built from name, the two paths from dir as well.
  std::string name = series_deliverables().front();
  Host_Language language{name};
  Scratch_Dir dir{"placement"};
  fs::path folder_res = dir / (name + "Res.dll");
  fs::path language_res = dir / language_folder(language_of(name)) / (name + "Res.dll");

  void SetUp() override {
    kervo::win32::clear_message_boxes();
    fs::copy_file(mvx_path(name), dir / (name + ".mvx"));
  }
  // Creates the parent first because the language folder does not exist in a new scratch folder.
  // copy_file throws when the target exists, so call this once for each path.
  void place(const fs::path& where) {
    fs::create_directories(where.parent_path());
    fs::copy_file(data_dir(name) / (name + "Res.dll"), where);
  }
  HMODULE load() { return LoadLibraryW(u16((dir / (name + ".mvx")).string()).c_str()); }
};

TEST_F(ResourcePlacement, OnlyBesideTheDriver) {
  place(folder_res);
  HMODULE driver = load();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(kervo::win32::module_load_count(folder_res.string()), 1);
  FreeLibrary(driver);
}

TEST_F(ResourcePlacement, BothPlacesPreferTheLanguageFolder) {
  place(folder_res);
  place(language_res);
  HMODULE driver = load();
  ASSERT_NE(driver, nullptr);
  if constexpr (kervo::series::language_folder) {
    // Both counts are checked, so a driver that loads the two copies fails as well as one that
    // picks the wrong copy.
    EXPECT_EQ(kervo::win32::module_load_count(language_res.string()), 1);
    EXPECT_EQ(kervo::win32::module_load_count(folder_res.string()), 0);
  } else {
    EXPECT_EQ(kervo::win32::module_load_count(folder_res.string()), 1);
  }
  FreeLibrary(driver);
}

TEST_F(ResourcePlacement, OnlyInTheLanguageFolder) {
  place(language_res);
  HMODULE driver = load();
  if constexpr (kervo::series::language_folder) {
    ASSERT_NE(driver, nullptr);
    FreeLibrary(driver);
  } else {
    EXPECT_EQ(driver, nullptr);  // interfaces 9 and 10 look beside the driver only
    EXPECT_EQ(kervo::win32::message_boxes().size(), 1u);
  }
}

TEST_F(ResourcePlacement, EmptyHostLanguageLooksInTheDriverFolderTwice) {
  place(folder_res);
  // Has to precede load(), since the driver picks the folder while it starts.
  kervo::mxhost::set_language(u"");
  HMODULE driver = load();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(kervo::win32::module_load_count(folder_res.string()), 1);
  FreeLibrary(driver);
}

TEST_F(ResourcePlacement, DottedFolderAndNoExtension) {
  // Only a dot of the file name ends the base name; a driver file without one gets "Res.dll" appended.
  Scratch_Dir dotted("v1.2");
  // A cut at the last dot of the whole path would land inside "v1.2" and lose the file name.
  fs::copy_file(mvx_path(name), dotted / name);
  fs::copy_file(data_dir(name) / (name + "Res.dll"), dotted / (name + "Res.dll"));
  HMODULE driver = LoadLibraryW(u16((dotted / name).string()).c_str());
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(kervo::win32::module_load_count((dotted / (name + "Res.dll")).string()), 1);
  FreeLibrary(driver);
}

TEST_F(ResourcePlacement, OverlongModulePathIsAFailedTryNotACutName) {
  // Each round adds 19 characters, a separator and 18 letters, until the folder alone has at least
  // MAX_PATH + 10.
  fs::path deep = dir.path();
  while (deep.string().size() < MAX_PATH + 10) deep /= "deeper_folder_name";
  fs::create_directories(deep);
  fs::copy_file(mvx_path(name), deep / (name + ".mvx"));
  // The resource library does lie beside the driver, so the length of the path is what makes the
  // start fail.
  fs::copy_file(data_dir(name) / (name + "Res.dll"), deep / (name + "Res.dll"));
  HMODULE driver = LoadLibraryW(u16((deep / (name + ".mvx")).string()).c_str());
  EXPECT_EQ(driver, nullptr);
  ASSERT_EQ(kervo::win32::message_boxes().size(), 1u);
  EXPECT_EQ(u8(kervo::win32::message_boxes()[0].text), "DLL not found: " + name + "Res.dll");
}

}  // namespace
