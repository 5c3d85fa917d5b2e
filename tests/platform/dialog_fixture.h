// Small dialog templates built in a test, what their owner is told, and a fixture that leaves no
// window, script step or record behind.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "win32_windows_stand_in.h"
#include "windows.h"

namespace kervo::test {

namespace win = kervo::win32;

// A template of one's own: controls added in order, positions in dialog units.
class Template {
 public:
  explicit Template(const char16_t* caption, int16_t cx = 200, int16_t cy = 120)
      : dialog_{0, caption, 0, 0, cx, cy, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, u"MS Sans Serif", 9,
                nullptr, 0} {}
  Template& add(const char16_t* class_name, const char16_t* text, uint16_t id, int16_t x, int16_t y, int16_t cx,
                int16_t cy, uint32_t style, uint32_t help_id = 0) {
    items_.push_back({class_name, text, id, x, y, cx, cy, style | WS_CHILD | WS_VISIBLE, help_id});
    return *this;
  }
  const RES_DIALOG* get() {
    dialog_.items = items_.data();
    dialog_.item_count = static_cast<uint32_t>(items_.size());
    return &dialog_;
  }

 private:
  RES_DIALOG dialog_;
  std::vector<RES_DIALOG_ITEM> items_;
};

// Styles of the controls as the driver's templates use them.
inline constexpr uint32_t drop_list = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
inline constexpr uint32_t colour_list = drop_list | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
inline constexpr uint32_t check_box = WS_TABSTOP | BS_AUTOCHECKBOX;
inline constexpr uint32_t edit_field = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
inline constexpr uint32_t slider = WS_TABSTOP | TBS_AUTOTICKS;

// One thing the owner heard: a notification code with the control's id, or a message.
struct Heard {
  std::string what;
  int id = 0;
  int value = 0;  // what the notification carried or the control showed at that moment
  bool operator==(const Heard&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "{" << h.what << " " << h.id << " " << h.value << "}";
}

inline std::string notification_name(UINT code) {
  switch (code) {
    case CBN_SELCHANGE: return "CBN_SELCHANGE";
    case CBN_SETFOCUS: return "CBN_SETFOCUS";
    case CBN_KILLFOCUS: return "CBN_KILLFOCUS";
    case CBN_EDITCHANGE: return "CBN_EDITCHANGE";
    case CBN_EDITUPDATE: return "CBN_EDITUPDATE";
    case CBN_DROPDOWN: return "CBN_DROPDOWN";
    case CBN_CLOSEUP: return "CBN_CLOSEUP";
    case CBN_SELENDOK: return "CBN_SELENDOK";
    case CBN_SELENDCANCEL: return "CBN_SELENDCANCEL";
  }
  return std::to_string(code);
}

inline std::filesystem::path snapshot_dir() {
  auto dir = std::filesystem::path(KERVO_TEST_DIR) / "snapshots";
  std::filesystem::create_directories(dir);
  return dir;
}

// Every test starts with no window, no script and no records, and leaves none.
class Dialog_Test : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    EXPECT_TRUE(win::script_error().empty()) << win::script_error();
    reset();
  }
  static void reset() {
    for (HWND w : win::top_level_windows()) DestroyWindow(w);
    win::clear_script();
    win::clear_message_boxes();
    win::clear_file_dialogs();
    win::set_display_colours(0);
    win::set_snapshot_folder(snapshot_dir().string());
  }
  static void script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(win::load_script(text, &error)) << error;
  }
  // The script must fail with this error; taken so that TearDown does not see it.
  static void expect_error(const std::string& error) {
    EXPECT_EQ(win::script_error(), error);
    win::clear_script();
  }
};

}  // namespace kervo::test
