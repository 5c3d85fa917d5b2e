// The six colour lists on dialog 101 of the driver's own resources, filled as the Custom Properties
// dialog fills them and closed up through the same handler; a plotter definition holding the six
// colour items; and the colour dialog library put beside the driver (the test program) for a test.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "afxwin.h"
#include "color_combo.h"
#include "../platform/dialog_fixture.h"
#include "mx_plotter_config.h"
#include "mx_plotter_def.h"
#include "own_resources.h"

namespace kervo::test {

// Rows 1 to 3 of Original Screen Color, then rows 1 to 3 of Print Converted Color.
inline constexpr std::array<int, 6> colour_list_ids = {1004, 1006, 1007, 1008, 1009, 1010};
inline constexpr std::array<const char16_t*, 6> colour_item_names = {
    u"RASTER_RGB_Compare1_IndexColor", u"RASTER_RGB_Compare2_IndexColor", u"RASTER_RGB_Compare3_IndexColor",
    u"RASTER_RGB_Swap1_IndexColor",    u"RASTER_RGB_Swap2_IndexColor",    u"RASTER_RGB_Swap3_IndexColor"};
inline bool is_converted_row(size_t row) { return row >= 3; }

// What a definition holds: each part can be left out, and so can each row's item.
struct Definition_Parts {
  std::array<int32_t, 6> values{};
  bool capabilities = true, configuration = true;
  std::array<bool, 6> items = {true, true, true, true, true, true};
};

inline MX_Smart_Pointer<MX_Plotter_Definition> colour_definition(const Definition_Parts& parts) {
  MX_Smart_Pointer<MX_Plotter_Definition> definition(new MX_Std_Plotter_Definition({}));
  if (parts.capabilities) definition->set_plotter_capabilities(new MX_Std_Plotter_Capabilities);
  if (parts.configuration) {
    MX_Custom_Configurations custom;
    for (size_t i = 0; i < 6; ++i)
      if (parts.items[i]) custom.add(colour_item_names[i], MX_Std_Long_Custom_Data(parts.values[i]));
    auto* config = new MX_Std_Plotter_Configuration;
    config->set_custom_configuration(&custom);
    definition->set_plotter_configuration(config);
  }
  return definition;
}

// One close-up as the row stood after it.
struct Close_Up {
  size_t row;
  int selection;
  int32_t other_colors_data;  // item data of entry 8; 0 when the list has none
  int32_t custom_color, last_chosen;
  bool operator==(const Close_Up&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Close_Up& c) {
  return out << std::hex << "{row " << c.row << " selection " << c.selection << " entry 8 " << c.other_colors_data
             << " custom " << c.custom_color << " last " << c.last_chosen << "}";
}

inline int32_t item_data(const CComboBox& list, int entry) {
  return static_cast<int32_t>(static_cast<uint32_t>(list.GetItemData(entry)));
}

// Dialog 101 with its six colour lists: the items of the definition's configuration are looked up
// when constructed, the lists filled when it opens, and each close-up handled and recorded.
class Colour_Lists_Dialog : public CDialog {
 public:
  explicit Colour_Lists_Dialog(MX_Smart_Pointer<MX_Plotter_Definition> definition, const std::array<int32_t, 6>& values)
      : CDialog(101u), definition_(std::move(definition)) {
    auto config = definition_ ? definition_->get_plotter_configuration() : MX_Smart_Pointer<MX_Plotter_Configuration>();
    auto custom = config ? config->get_custom_configuration() : MX_Smart_Pointer<MX_Custom_Configurations>();
    for (size_t i = 0; i < 6; ++i) {
      rows[i].color_value = values[i];
      if (custom) rows[i].item = custom->find(colour_item_names[i]);
    }
  }
  // The driver keeps the colour library for good; a test lets it go so the next test loads its own.
  ~Colour_Lists_Dialog() override {
    if (library.module) FreeLibrary(library.module);
  }

  std::array<Color_Row, 6> rows;
  Color_Library library;
  std::vector<Close_Up> close_ups;
  std::vector<DRAWITEMSTRUCT> drawn;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    for (size_t i = 0; i < 6; ++i) DDX_Control(dx, colour_list_ids[i], rows[i].list);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    BuildDisplayPalette();
    for (size_t i = 0; i < 6; ++i) {
      Color_Row& row = rows[i];
      if (!row.item) continue;  // as the Custom Properties dialog: the list stays empty
      if (is_converted_row(i))
        FillConvertedColorList(row.list, row.color_value, row.label);
      else
        FillOriginalColorList(row.list, row.color_value, row.label);
      row.other_colors_position = other_colors_position;
    }
    return TRUE;
  }
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override {
    if (HIWORD(wparam) == CBN_CLOSEUP)
      for (size_t i = 0; i < 6; ++i)
        if (LOWORD(wparam) == colour_list_ids[i]) {
          Color_Row& row = rows[i];
          CloseUpColorList(*this, definition_.get(), row, library);
          close_ups.push_back({i, row.list.GetCurSel(),
                               row.list.GetCount() > other_colors_position ? item_data(row.list, other_colors_position) : 0,
                               row.list.m_customColor, row.last_chosen});
          return TRUE;
        }
    return CDialog::OnCommand(wparam, lparam);
  }
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_DRAWITEM && lparam) drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    return CDialog::WindowProc(message, wparam, lparam);
  }

 private:
  MX_Smart_Pointer<MX_Plotter_Definition> definition_;
};

// "color.dll" beside the driver library, which in the tests is the test program: a copy of the given
// library for the life of the object, or none when the source is empty. Test programs of every series
// share that folder and ctest runs them at once, so one at a time holds it.
class Colour_Library_Beside {
 public:
  explicit Colour_Library_Beside(const fs::path& source) {
    lock_ = ::open((fs::path(KERVO_TEST_DIR) / "color.dll.lock").c_str(), O_CREAT | O_RDWR, 0644);
    EXPECT_GE(lock_, 0);
    EXPECT_TRUE(lock_ < 0 || ::flock(lock_, LOCK_EX) == 0);
    std::error_code ec;
    fs::remove(path(), ec);
    if (source.empty()) return;
    EXPECT_TRUE(fs::exists(source)) << source << " is built with the target color_library_variants";
    const fs::path part = path().string() + "." + std::to_string(::getpid());
    fs::copy_file(source, part, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << ec.message();
    fs::rename(part, path(), ec);
    EXPECT_FALSE(ec) << ec.message();
  }
  ~Colour_Library_Beside() {
    std::error_code ec;
    fs::remove(path(), ec);
    if (lock_ >= 0) {
      ::flock(lock_, LOCK_UN);
      ::close(lock_);
    }
  }
  Colour_Library_Beside(const Colour_Library_Beside&) = delete;
  Colour_Library_Beside& operator=(const Colour_Library_Beside&) = delete;

  static fs::path path() { return fs::path(win32::module_path(own_module())).parent_path() / "color.dll"; }
  // The library as it ships, and the variants built for tests ("no_init", "no_dialog", "no_exports",
  // "above_255", "below_pick").
  static fs::path shipped() { return driver_dir() / "color.dll"; }
  static fs::path variant(const std::string& name) { return fs::path(KERVO_TEST_DIR) / "color" / name / "color.dll"; }

 private:
  int lock_ = -1;
};

// Pixels are 0x00RRGGBB; colours 0x00BBGGRR.
inline uint32_t pixel_of(COLORREF colour) {
  return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

}  // namespace kervo::test
