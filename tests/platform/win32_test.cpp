/*
 * Checks Win32 and MFC calls against the results Windows programs expect: paths split, joined and
 * turned into native ones, code pages, system facts, message boxes, text formatting and library
 * loading. Besides the plain results, the tests pin what callers rely on at the edges: returned
 * sizes, error codes and what is left in a buffer that is too small. Drives, environment variables
 * and recorded message boxes belong to the whole process, so tests that set variables unset them
 * at the end, and the message box test clears the record first.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "afxwin.h"
#include "test_support.h"
#include "windows.h"
#include "win32_stand_in.h"

using kervo::test::u16;
using kervo::test::u8;

namespace {

// The colon belongs to drive, the separators to dir and the dot to ext, so the four parts joined
// give the path again.
struct Split_Case {
  const char* path;
  const char* drive;
  const char* dir;
  const char* fname;
  const char* ext;
};

class SplitPath : public ::testing::TestWithParam<Split_Case> {};

TEST_P(SplitPath, SplitsLikeWindows) {
  const Split_Case& c = GetParam();
  // Sizes count characters with the terminator: three for a letter, a colon and the end.
  WCHAR drive[3], dir[256], fname[256], ext[256];
  ASSERT_EQ(_wsplitpath_s(u16(c.path).c_str(), drive, 3, dir, 256, fname, 256, ext, 256), 0);
  EXPECT_EQ(u8(drive), c.drive);
  EXPECT_EQ(u8(dir), c.dir);
  EXPECT_EQ(u8(fname), c.fname);
  EXPECT_EQ(u8(ext), c.ext);
}

// Only the last dot after the last separator starts an extension, so the dots in "a.b" and "v.1"
// stay in dir. Both kinds of slash separate.
INSTANTIATE_TEST_SUITE_P(Paths, SplitPath,
                         ::testing::Values(Split_Case{"c:\\drv\\a.b\\name.mvx", "c:", "\\drv\\a.b\\", "name", ".mvx"},
                                           Split_Case{"/opt/v/Drivers/x.y.mvx", "", "/opt/v/Drivers/", "x.y", ".mvx"},
                                           Split_Case{"/opt/v.1/noext", "", "/opt/v.1/", "noext", ""},
                                           Split_Case{"d:name", "d:", "", "name", ""},
                                           Split_Case{"mixed/sep\\file.txt", "", "mixed/sep\\", "file", ".txt"},
                                           Split_Case{"", "", "", "", ""}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SplitPathLimits, ComponentThatDoesNotFitIsRangeErrorAndEmpties) {
  WCHAR drive[3], dir[4], fname[256];
  // "\long\" needs 7 places and dir has 4. The drive would fit but is emptied as well. A null ext
  // with size 0 just leaves that part out.
  EXPECT_EQ(_wsplitpath_s(u"c:\\long\\name", drive, 3, dir, 4, fname, 256, nullptr, 0), ERANGE);
  EXPECT_EQ(drive[0], 0);
  EXPECT_EQ(fname[0], 0);
  EXPECT_EQ(_wsplitpath_s(nullptr, drive, 3, dir, 4, fname, 256, nullptr, 0), EINVAL);
}

TEST(MakePath, JoinsWithSeparatorAndDot) {
  WCHAR out[64];
  // A separator and a dot are added only where they are missing; the second call has both and gets
  // no others.
  _wmakepath(out, u"c:", u"\\drv", u"nameRes", u"dll");
  EXPECT_EQ(u8(out), "c:\\drv\\nameRes.dll");
  _wmakepath(out, u"", u"/opt/x/", u"n", u".DRC");
  EXPECT_EQ(u8(out), "/opt/x/n.DRC");
  EXPECT_EQ(_wmakepath_s(out, 8, u"", u"/opt/x/", u"name", u"dll"), ERANGE);
  EXPECT_EQ(out[0], 0);
}

TEST(NativePath, DriveTableAndSeparators) {
  kervo::win32::set_drive('q', "/srv/q");
  EXPECT_EQ(kervo::win32::to_native_path(u"Q:\\a\\b.txt"), "/srv/q/a/b.txt");
  // The letter's case does not matter, and a path without a separator after the colon starts at
  // the drive's root.
  EXPECT_EQ(kervo::win32::to_native_path(u"q:a\\b"), "/srv/q/a/b");
  EXPECT_EQ(kervo::win32::to_native_path(u"rel\\x"), "rel/x");
}

TEST(CodePages, Cp1252AndUtf8RoundTrip) {
  const char16_t text[] = u"Caf\u00e9 \u20ac \u2122";
  char out[32];
  int n = WideCharToMultiByte(1252, 0, text, -1, out, sizeof out, nullptr, nullptr);
  // Length -1 converts the terminator too: 8 characters and 1 make 9. With length 1 below, none is
  // written.
  ASSERT_EQ(n, 9);
  EXPECT_STREQ(out, "Caf\xe9 \x80 \x99");
  WCHAR back[32];
  ASSERT_EQ(MultiByteToWideChar(1252, 0, out, -1, back, 32), 9);
  EXPECT_EQ(std::u16string(back), text);

  BOOL used_default = FALSE;
  n = WideCharToMultiByte(1252, 0, u"\u4e2d", 1, out, sizeof out, nullptr, &used_default);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out[0], '?');
  EXPECT_TRUE(used_default);

  // Size 0 asks for the bytes needed, two characters of 3 each; 5 bytes are then one too few.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u4e2d\u6587", 2, nullptr, 0, nullptr, nullptr), 6);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u4e2d\u6587", 2, out, 5, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePages, AnsiIs1252UnlessSet) {
  unsetenv("KERVO_ANSI_CODE_PAGE");
  EXPECT_EQ(GetACP(), 1252u);
  setenv("KERVO_ANSI_CODE_PAGE", "65001", 1);
  // The variable is read again after an earlier GetACP, and CP_ACP follows it: é takes two bytes
  // here, not one.
  EXPECT_EQ(GetACP(), 65001u);
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u00e9", 1, out, 8, nullptr, nullptr), 2);
  unsetenv("KERVO_ANSI_CODE_PAGE");
}

TEST(SystemFacts, EnvironmentOverrides) {
  setenv("KERVO_USER_NAME", "drafter", 1);
  setenv("KERVO_COMPUTER_NAME", "PLOTROOM", 1);
  setenv("KERVO_OS_VERSION", "2,10,0", 1);
  WCHAR name[64];
  DWORD size = 64;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(u8(name), "drafter");
  // The user name's size counts the terminator, 7 + 1, but the computer name's does not: PLOTROOM
  // has 8 letters. A buffer too small also gets the size needed.
  EXPECT_EQ(size, 8u);
  size = 3;
  EXPECT_FALSE(GetUserNameW(name, &size));
  EXPECT_EQ(size, 8u);
  size = 64;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(u8(name), "PLOTROOM");
  EXPECT_EQ(size, 8u);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  // The variable's first number is the platform and the second the major version.
  EXPECT_EQ(info.dwPlatformId, 2u);
  EXPECT_EQ(info.dwMajorVersion, 10u);
  unsetenv("KERVO_USER_NAME");
  unsetenv("KERVO_COMPUTER_NAME");
  unsetenv("KERVO_OS_VERSION");
}

TEST(ModuleFileName, HostProgramAndCutName) {
  WCHAR path[4096];
  DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  ASSERT_GT(n, 0u);
  EXPECT_NE(u8(path).find("win32_test"), std::string::npos);
  WCHAR small[5];
  // A cut name returns the buffer size, not the length: four characters and the terminator.
  EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[4], 0);
}

TEST(MessageBoxes, RecordedAndAnsweredByScriptOrDefault) {
  kervo::win32::clear_message_boxes();
  EXPECT_EQ(MessageBoxW(nullptr, u"Save?", u"Custom Properties Error", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // A pushed answer is used once and goes before the default button; the third box falls back to
  // OK.
  kervo::win32::push_message_box_answer(IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"c", MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(AfxMessageBox(u"plain"), IDOK);
  const auto& boxes = kervo::win32::message_boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, u"Custom Properties Error");
  EXPECT_EQ(boxes[1].answer, IDYES);
  EXPECT_EQ(boxes[2].text, u"plain");
}

TEST(Format, WideTextPatterns) {
  CString s;
  s.Format(u"%d,%d,%d %X|%5s|%-3d|%%", 2, -6, 1, 0x4B00409u, u"ab", 7);
  EXPECT_EQ(u8(s.str()), "2,-6,1 4B00409|   ab|7  |%");
}

TEST(Loader, MissingLibraryAndBadArguments) {
  // A failed load shows as null, with the reason in GetLastError().
  EXPECT_EQ(LoadLibraryW(u"/nonexistent/none.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
