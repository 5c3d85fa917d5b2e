// The colour dialog library "color.dll": its two exports, the colours of the caller's palette, the
// index the scripted user picks or the initial one when cancelled; and the variants tests load.
#include <gtest/gtest.h>

#include <filesystem>

#include "afxwin.h"
#include "test_support.h"
#include "win32_windows_stand_in.h"

namespace {
using namespace kervo::test;
namespace win = kervo::win32;

using Init = int (*)();
using Do_Dialog = int (*)(CDC*, int, int, int, int);

// Runs the colour dialog from a loaded library: Color_Library loads a file and looks up its two
// exports, Palette_Context supplies the device context whose palette the dialog shows, and the
// fixture provides the active window. A script is loaded before the dialog is called, because its
// steps play the user while the call runs. The returned index and the script's output or error are
// checked afterwards. The variants stand under KERVO_TEST_DIR, one folder each.
std::filesystem::path variant(const char* name) { return std::filesystem::path(KERVO_TEST_DIR) / "color" / name / "color.dll"; }

// Holds one load of the library and releases it at the end of its scope, so pointers from init()
// and dialog() must not be used after that. A lookup gives null when the export is absent, which
// the variant tests rely on.
class Color_Library {
 public:
  explicit Color_Library(const std::filesystem::path& path) : module_(LoadLibraryW(u16(path.string()).c_str())) {}
  ~Color_Library() {
    if (module_) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }
  Init init() const { return reinterpret_cast<Init>(GetProcAddress(module_, "InitColorDLL")); }
  Do_Dialog dialog() const {
    return reinterpret_cast<Do_Dialog>(reinterpret_cast<void*>(GetProcAddress(module_, "DoColorDialog")));
  }

 private:
  HMODULE module_;
};

// A memory device context with a palette of 256 colours selected, entry i being (i, 255 - i, 40).
class Palette_Context {
 public:
  Palette_Context() {
    // LOGPALETTE already has room for one entry, so 255 more make 256.
    std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) logical->palPalEntry[i] = {BYTE(i), BYTE(255 - i), 40, 0};
    palette_.CreatePalette(logical);
    dc_.CreateCompatibleDC(nullptr);
    // SelectPalette returns the palette that was selected before; its handle is kept for the
    // destructor.
    previous_ = dc_.SelectPalette(&palette_, FALSE)->GetSafeHandle();
  }
  // Takes palette_ out of the context while both still exist. The members go after this body, dc_
  // first and then palette_.
  ~Palette_Context() { SelectPalette(dc_.GetSafeHdc(), previous_, FALSE); }
  CDC* dc() { return &dc_; }

 private:
  CPalette palette_;
  CDC dc_;
  HGDIOBJ previous_;
};

class ColorLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    std::filesystem::create_directories(std::filesystem::path(KERVO_TEST_DIR) / "snapshots");
    win::set_snapshot_folder((std::filesystem::path(KERVO_TEST_DIR) / "snapshots").string());
    // Created visible after the old windows are gone, this is the active window that must be
    // enabled and active again once the dialog has closed.
    host_ = CreateWindowExW(0, u"STATIC", u"Custom Properties", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                            nullptr, nullptr, nullptr);
  }
  void TearDown() override { reset(); }
  static void reset() {
    for (HWND w : win::top_level_windows()) DestroyWindow(w);
    win::clear_script();
  }
  // A failed ASSERT_TRUE leaves only this helper: the calling test is marked as failed but runs
  // on.
  static void script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(win::load_script(text, &error)) << error;
  }
  HWND host_ = nullptr;
  Palette_Context palette_;
};

TEST_F(ColorLibrary, ShowsTheCallersPaletteAndAnswersThePick) {
  Color_Library library(kervo::test::driver_dir() / "color.dll");
  ASSERT_NE(library.get(), nullptr);
  ASSERT_TRUE(library.init() && library.dialog());
  EXPECT_EQ(library.init()(), 1);
  script("show\nsnapshot \"colour_dialog.png\"\ncolour 44");
  // Entry 7 of the palette is (7, 255 - 7, 40), the 7, 248, 40 looked for in the output below.
  EXPECT_EQ(library.dialog()(palette_.dc(), 7, 256, 0, 0), 44);
  EXPECT_TRUE(win::script_error().empty()) << win::script_error();
  const std::string shown = win::script_output();
  EXPECT_NE(shown.find("window \"Colors\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"Colour 7: 7, 248, 40\""), std::string::npos) << "starts on the initial colour\n" << shown;
  EXPECT_TRUE(IsWindowEnabled(host_)) << "the active window waited and is back";
  EXPECT_EQ(GetActiveWindow(), host_);
}

struct Ending {
  const char* name;
  const char* script;
  int answer;
};
// WithParamInterface adds the parameter alone, since ColorLibrary already derives from
// testing::Test.
class ColorEnding : public ColorLibrary, public ::testing::WithParamInterface<Ending> {};

// The initial index 12 comes back on a cancel, on closing, with no steps and when a step fails:
// 256 is one past the last colour. The picks 0 and 255 check both ends of the range.
TEST_P(ColorEnding, CancelAnswersTheInitialIndex) {
  Color_Library library(kervo::test::driver_dir() / "color.dll");
  script(GetParam().script);
  EXPECT_EQ(library.dialog()(palette_.dc(), 12, 256, 0, 0), GetParam().answer);
  win::clear_script();
}

INSTANTIATE_TEST_SUITE_P(Steps, ColorEnding,
                         ::testing::Values(Ending{"cancel", "colour cancel", 12}, Ending{"close_box", "close", 12},
                                           Ending{"no_step", "", 12},
                                           Ending{"no_such_colour", "colour 256", 12},  // the script stops
                                           Ending{"last", "colour 255", 255}, Ending{"first", "colour 0", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Only 16 of the 256 palette entries are offered, indices 0 to 15, so 20 is refused although the
// palette holds it. The dialog then answers the initial 3.
TEST_F(ColorLibrary, PickOutsideTheColoursShownStopsTheScript) {
  Color_Library library(kervo::test::driver_dir() / "color.dll");
  script("colour 20");
  EXPECT_EQ(library.dialog()(palette_.dc(), 3, 16, 0, 0), 3);
  EXPECT_EQ(win::script_error(), "line 1: colour 20: colour 20 is not among the 16 shown");
}

TEST_F(ColorLibrary, VariantsLackAnExportOrAnswerAbove255) {
  Color_Library no_init(variant("no_init"));
  // Proves that the file itself loads, so a null pointer below means a missing export and not a
  // missing library.
  ASSERT_NE(no_init.get(), nullptr);
  EXPECT_EQ(no_init.init(), nullptr);
  ASSERT_NE(no_init.dialog(), nullptr);
  script("colour 9");
  EXPECT_EQ(no_init.dialog()(palette_.dc(), 1, 256, 0, 0), 9) << "works without being initialised";

  Color_Library no_dialog(variant("no_dialog"));
  ASSERT_NE(no_dialog.get(), nullptr);
  EXPECT_NE(no_dialog.init(), nullptr);
  EXPECT_EQ(no_dialog.dialog(), nullptr);

  Color_Library no_exports(variant("no_exports"));
  ASSERT_NE(no_exports.get(), nullptr);
  EXPECT_EQ(no_exports.init(), nullptr);
  EXPECT_EQ(no_exports.dialog(), nullptr);

  Color_Library above(variant("above_255"));
  ASSERT_TRUE(above.init() && above.dialog());
  above.init()();
  script("colour 44");
  // This variant answers 300 to a pick of 44, a value that does not fit in a byte. A cancel still
  // gives the initial index.
  EXPECT_EQ(above.dialog()(palette_.dc(), 7, 256, 0, 0), 300);
  script("colour cancel");
  EXPECT_EQ(above.dialog()(palette_.dc(), 7, 256, 0, 0), 7);
}

}  // namespace
