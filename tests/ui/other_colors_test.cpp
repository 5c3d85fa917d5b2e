// The close-up of a colour list: the chosen entry's colour goes into the row, and "Other Colors" offers
// the colour dialog library found beside the driver, whatever it answers.
#include <gtest/gtest.h>

#include "colour_lists_support.h"

namespace {
using namespace kervo::test;

constexpr size_t swap1 = 3;            // Print Converted Color, row 1: list 1008
constexpr int32_t pale_red = 0x7F7FFF;  // PaletteColors[11], no list value

class OtherColours : public Dialog_Test {
 protected:
  void TearDown() override {
    DestroyDisplayPalette();
    Dialog_Test::TearDown();
  }
  // Runs dialog 101 through a script that ends by closing it.
  void run(Colour_Lists_Dialog& dialog, const std::string& steps) {
    script(steps + "\nclose");
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(win::script_reports().empty()) << win::script_reports().front();
  }
  static std::array<int32_t, 6> with_swap1(int32_t value) {
    std::array<int32_t, 6> values{};
    values[swap1] = value;
    return values;
  }
};

fs::path shipped() { return Colour_Library_Beside::shipped(); }
fs::path variant(const char* name) { return Colour_Library_Beside::variant(name); }

struct Case {
  const char* name;
  fs::path library;  // put beside the driver; empty: none
  int32_t start;     // the row's stored colour
  std::string steps;
  Close_Up after;
};

TEST_F(OtherColours, CloseUpTakesTheChosenColour) {
  const auto chose = [](int entry, int32_t colour, bool from_dialog) {
    return Close_Up{swap1, entry, colour, from_dialog ? colour : -1, from_dialog ? colour : -1};
  };
  const Close_Up unchanged = chose(8, pale_red, false);
  const std::vector<Case> cases = {
      // a named entry: its value, also into entry 8; no colour dialog
      {"named entry", shipped(), pale_red, "pick 1008 2", chose(2, 0x00FFFF, false)},
      {"original list", shipped(), 0, "pick 1004 3", {0, 3, 0, -1, -1}},
      // the colour dialog's answer, the initial index being 11
      {"initial index", shipped(), pale_red, "pick 1008 8\ncolour 11", unchanged},
      {"cancelled", shipped(), pale_red, "pick 1008 8\ncolour cancel", unchanged},
      {"answer 0", shipped(), pale_red, "pick 1008 8\ncolour 0", unchanged},
      {"answer -1", variant("below_pick"), pale_red, "pick 1008 8\ncolour 0", unchanged},
      {"answer 256", variant("above_255"), pale_red, "pick 1008 8\ncolour 0", unchanged},
      {"answer 300", variant("above_255"), pale_red, "pick 1008 8\ncolour 44", unchanged},
      {"answer 7, black", shipped(), pale_red, "pick 1008 8\ncolour 7", chose(0, 0x000000, true)},
      {"answer 1, red", shipped(), pale_red, "pick 1008 8\ncolour 1", chose(1, 0x0000FF, true)},
      {"answer 2, yellow", shipped(), pale_red, "pick 1008 8\ncolour 2", chose(2, 0x00FFFF, true)},
      {"answer 3, green", shipped(), pale_red, "pick 1008 8\ncolour 3", chose(3, 0x00FF00, true)},
      {"answer 4, cyan", shipped(), pale_red, "pick 1008 8\ncolour 4", chose(4, 0xFFFF00, true)},
      {"answer 5, blue", shipped(), pale_red, "pick 1008 8\ncolour 5", chose(5, 0xFF0000, true)},
      {"answer 6, magenta", shipped(), pale_red, "pick 1008 8\ncolour 6", chose(6, 0xFF00FF, true)},
      {"answer 10, not red", shipped(), pale_red, "pick 1008 8\ncolour 10", chose(8, 0x0101FF, true)},
      {"answer 255", shipped(), pale_red, "pick 1008 8\ncolour 255", chose(8, 0xFCFCFC, true)},
      {"answer below the pick", variant("below_pick"), pale_red, "pick 1008 8\ncolour 11", chose(8, 0x0101FF, true)},
      {"from a named colour", shipped(), 0x0000FF, "pick 1008 8\ncolour 10", chose(8, 0x0101FF, true)},
      {"without InitColorDLL", variant("no_init"), pale_red, "pick 1008 8\ncolour 10", chose(8, 0x0101FF, true)},
      // no colour dialog: the row keeps its colour, on "Other Colors" unless that is a list value
      {"no library", {}, pale_red, "pick 1008 8", unchanged},
      {"no library, named colour", {}, 0x0000FF, "pick 1008 8", chose(1, 0x0000FF, false)},
      {"without DoColorDialog", variant("no_dialog"), pale_red, "pick 1008 8", unchanged},
      {"without either export", variant("no_exports"), pale_red, "pick 1008 8", unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Colour_Library_Beside beside(c.library);
    ASSERT_EQ(win::module_load_count(Colour_Library_Beside::path()), 0);
    Colour_Lists_Dialog dialog(colour_definition({with_swap1(c.start)}), with_swap1(c.start));
    run(dialog, c.steps);
    EXPECT_EQ(dialog.close_ups, std::vector<Close_Up>{c.after});
    const bool offered = c.steps.find("pick 1008 8") != std::string::npos;
    if (!offered || c.library.empty()) {
      EXPECT_EQ(dialog.library.module, nullptr);
    } else {
      ASSERT_NE(dialog.library.module, nullptr);
      EXPECT_EQ(win::module_path(dialog.library.module), fs::canonical(Colour_Library_Beside::path()).string());
    }
  }
}

// Closing the list again on "Other Colors" offers the dialog again, from the colour taken the first
// time; the library is loaded once.
TEST_F(OtherColours, OtherColoursTwiceInARow) {
  Colour_Library_Beside beside(shipped());
  Colour_Lists_Dialog dialog(colour_definition({with_swap1(pale_red)}), with_swap1(pale_red));
  run(dialog, "pick 1008 8\ncolour 10\ndropdown 1008\nshow\ncolour cancel");
  const Close_Up taken{swap1, 8, 0x0101FF, 0x0101FF, 0x0101FF};
  EXPECT_EQ(dialog.close_ups, (std::vector<Close_Up>{taken, taken}));
  EXPECT_NE(win::script_output().find("\"Colour 10"), std::string::npos) << win::script_output();
  EXPECT_EQ(win::module_load_count(Colour_Library_Beside::path()), 1);
}

// Without the library, each close-up on "Other Colors" looks for it again.
TEST_F(OtherColours, MissingLibraryIsLookedForAgain) {
  Colour_Library_Beside beside({});
  // The library turns up after the first close-up.
  struct Watched : Colour_Lists_Dialog {
    using Colour_Lists_Dialog::Colour_Lists_Dialog;
    BOOL OnCommand(WPARAM wparam, LPARAM lparam) override {
      const BOOL handled = Colour_Lists_Dialog::OnCommand(wparam, lparam);
      if (HIWORD(wparam) == CBN_CLOSEUP && close_ups.size() == 1)
        fs::copy_file(shipped(), Colour_Library_Beside::path(), fs::copy_options::overwrite_existing);
      return handled;
    }
  } dialog(colour_definition({with_swap1(pale_red)}), with_swap1(pale_red));
  run(dialog, "pick 1008 8\ndropdown 1008\ncolour 12");
  const Close_Up taken{swap1, 8, 0x0000A5, 0x0000A5, 0x0000A5};  // PaletteColors[12]
  EXPECT_EQ(dialog.close_ups, (std::vector<Close_Up>{{swap1, 8, pale_red, -1, -1}, taken}));
  EXPECT_NE(dialog.library.module, nullptr);
}

// The close-up does nothing without capabilities, a configuration or the row's item.
TEST_F(OtherColours, NothingWithoutDefinitionParts) {
  struct Parts_Case {
    const char* name;
    bool capabilities, configuration, item;
    std::string steps;
    Close_Up after;
  };
  const Parts_Case cases[] = {
      {"no capabilities", false, true, true, "pick 1008 8", {swap1, 8, pale_red, -1, -1}},
      {"no capabilities, named entry", false, true, true, "pick 1008 1", {swap1, 1, pale_red, -1, -1}},
      {"no configuration", true, false, true, "dropdown 1008", {swap1, -1, 0, -1, -1}},
      {"no item", true, true, false, "dropdown 1008", {swap1, -1, 0, -1, -1}},
  };
  Colour_Library_Beside beside(shipped());
  for (const Parts_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Definition_Parts parts{with_swap1(pale_red), c.capabilities, c.configuration};
    parts.items[swap1] = c.item;
    Colour_Lists_Dialog dialog(colour_definition(parts), with_swap1(pale_red));
    run(dialog, c.steps);
    EXPECT_EQ(dialog.close_ups, std::vector<Close_Up>{c.after});
    EXPECT_EQ(dialog.library.module, nullptr);
  }
}

// "InitColorDLL" runs once the library is loaded, also when it has no "DoColorDialog": the library's
// window class, which only its initialisation registers then, exists afterwards.
TEST_F(OtherColours, InitColorDllRunsAfterTheLoad) {
  Colour_Library_Beside beside(variant("no_dialog"));
  Colour_Lists_Dialog dialog(colour_definition({with_swap1(pale_red)}), with_swap1(pale_red));
  auto swatches_registered = [] {
    HWND w = CreateWindowExW(0, u"KervoColorSwatches", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (w) DestroyWindow(w);
    return w != nullptr;
  };
  ASSERT_FALSE(swatches_registered());
  run(dialog, "pick 1008 8");
  ASSERT_NE(dialog.library.module, nullptr);
  EXPECT_TRUE(swatches_registered());
  EXPECT_EQ(dialog.close_ups, (std::vector<Close_Up>{{swap1, 8, pale_red, -1, -1}}));
}

// A filled list without a selection: its close-up changes nothing, entry 8 keeps its colour.
TEST_F(OtherColours, CloseUpWithoutSelectionChangesNothing) {
  Colour_Library_Beside beside(shipped());
  struct Unselected : Colour_Lists_Dialog {
    using Colour_Lists_Dialog::Colour_Lists_Dialog;
    BOOL OnInitDialog() override {
      const BOOL result = Colour_Lists_Dialog::OnInitDialog();
      SendDlgItemMessage(colour_list_ids[swap1], CB_SETCURSEL, WPARAM(-1));
      return result;
    }
  } dialog(colour_definition({with_swap1(pale_red)}), with_swap1(pale_red));
  run(dialog, "dropdown 1008");
  EXPECT_EQ(dialog.close_ups, (std::vector<Close_Up>{{swap1, -1, pale_red, -1, -1}}));
  EXPECT_EQ(dialog.rows[swap1].color_value, pale_red);
  EXPECT_EQ(dialog.library.module, nullptr);
}

// A "color.dll" in the current folder is not the colour dialog library.
TEST_F(OtherColours, LibraryInTheCurrentFolderIsNotLoaded) {
  Colour_Library_Beside beside({});
  Scratch_Dir planted("planted");
  fs::copy_file(shipped(), planted / "color.dll");
  struct In_Folder {
    const fs::path before = fs::current_path();
    explicit In_Folder(const fs::path& folder) { fs::current_path(folder); }
    ~In_Folder() { fs::current_path(before); }
  };
  Colour_Lists_Dialog dialog(colour_definition({with_swap1(pale_red)}), with_swap1(pale_red));
  {
    In_Folder there(planted.path());
    run(dialog, "pick 1008 8");
  }
  EXPECT_EQ(dialog.library.module, nullptr);
  EXPECT_EQ(win::module_load_count((planted / "color.dll").string()), 0);
  EXPECT_EQ(dialog.close_ups, (std::vector<Close_Up>{{swap1, 8, pale_red, -1, -1}}));
}

// On a 256-colour display the dialog gets the display palette in a memory device context; every
// device context made for it is given back and the palette is free to go afterwards.
TEST_F(OtherColours, DeviceContextsAreGivenBack) {
  win::set_display_colours(256);
  Colour_Library_Beside beside(shipped());
  Colour_Lists_Dialog dialog(colour_definition({with_swap1(pale_red)}), with_swap1(pale_red));
  const HDC first = CreateCompatibleDC(nullptr);
  DeleteDC(first);
  run(dialog, "pick 1008 8\nsnapshot \"colour_dialog_256.png\"\nshow\ncolour 10");
  const HDC last = CreateCompatibleDC(nullptr);
  DeleteDC(last);
  int alive = 0;
  for (auto h = reinterpret_cast<uintptr_t>(first) + 1; h < reinterpret_cast<uintptr_t>(last); ++h)
    alive += GetObjectType(reinterpret_cast<HGDIOBJ>(h)) != 0;
  EXPECT_EQ(alive, 0) << "device contexts left";

  // The dialog showed the display palette: entry 11 is the cube's second entry (0, 0, 51).
  EXPECT_NE(win::script_output().find("\"Colour 11: 0, 0, 51\""), std::string::npos) << win::script_output();
  EXPECT_EQ(dialog.close_ups, (std::vector<Close_Up>{{swap1, 8, 0x0101FF, 0x0101FF, 0x0101FF}}));
  ASSERT_NE(DisplayPalette, nullptr);
  const HGDIOBJ palette = DisplayPalette->GetSafeHandle();
  DestroyDisplayPalette();
  EXPECT_EQ(GetObjectType(palette), 0u) << "still selected somewhere";
  EXPECT_TRUE(fs::exists(snapshot_dir() / "colour_dialog_256.png"));
}

}  // namespace
