// The message box window: icon, text and buttons laid out in dialog units of the message font, run
// modally over its owner until the user (a script step, else the default button) presses a button.
#include <algorithm>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

struct Box_Button {
  int id;
  const char16_t* text;
};

// The list's order is the left-to-right order on screen and the order the default-button flags
// count in. A type not named here falls to a lone OK, so the list is never empty and
// run_message_box may index it.
std::vector<Box_Button> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
      return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    default:
      return {{IDOK, u"OK"}};
  }
}

const char16_t* icon_of(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      return u"#32513";
    case MB_ICONQUESTION:
      return u"#32514";
    case MB_ICONWARNING:
      return u"#32515";
    case MB_ICONINFORMATION:
      return u"#32516";
  }
  return nullptr;
}

INT_PTR box_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      int default_id = static_cast<int>(lparam);
      SendMessageW(dialog, DM_SETDEFID, default_id, 0);
      if (HWND button = GetDlgItem(dialog, default_id)) SetFocus(button);
      // FALSE tells the dialog manager that the focus has been placed already; TRUE would let it
      // choose a control itself.
      return FALSE;
    }
    case WM_COMMAND: {
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      int id = LOWORD(wparam);
      if (GetDlgItem(dialog, id)) {
        EndDialog(dialog, id);
      } else if (id == IDCANCEL) {
        // Escape or the close box: a box with only OK takes it as OK; one without Cancel ignores it.
        auto w = find_window(dialog);
        if (w && (w->box_type & MB_TYPEMASK) == MB_OK) EndDialog(dialog, IDOK);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// The pieces point into the given text, which must outlive them. There is at least one: an empty
// text gives one empty line, and "a\n" gives "a" and an empty one.
std::vector<std::u16string_view> lines_of(std::u16string_view text) {
  std::vector<std::u16string_view> out;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(u'\n', start);
    out.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
    if (end == std::u16string_view::npos) return out;
    start = end + 1;
  }
}
}  // namespace

int run_message_box(HWND owner, LPCWSTR text_param, LPCWSTR caption, UINT type, int default_answer) {
  std::u16string text(view(text_param));
  const Dialog_Font& font = default_font;
  SIZE base = dialog_base_units(font.face, font.points);
  // Four horizontal dialog units make one base width and eight vertical ones a base height: with
  // base.cx 8, 32 pixels become 32 * 4 / 8 = 16 units.
  auto to_du_x = [&](int px) { return MulDiv(px, 4, base.cx); };
  auto to_du_y = [&](int px) { return MulDiv(px, 8, base.cy); };

  // Text: its widest line, broken where it is wider than a message box grows.
  int cap = MulDiv(260, base.cx, 4), widest = 0, rows = 0;
  int line_height = std::max<int>(1, text_extent(font.face, font.points, u"X").cy);
  for (std::u16string_view l : lines_of(text)) {
    int width = text_extent(font.face, font.points, l).cx;
    widest = std::max(widest, std::min(width, cap));
    rows += std::max(1, (width + cap - 1) / cap);
  }
  const char16_t* icon = icon_of(type);
  int16_t icon_cx = int16_t(to_du_x(32)), icon_cy = int16_t(to_du_y(32));
  int16_t text_x = icon ? int16_t(14 + icon_cx) : 10, text_y = 10;
  int16_t text_cx = int16_t(to_du_x(widest) + 2), text_cy = int16_t(to_du_y(rows * line_height) + 1);
  int content_bottom = std::max(text_y + text_cy, icon ? 7 + icon_cy : 0);

  std::vector<Box_Button> buttons = buttons_of(type);
  int count = static_cast<int>(buttons.size());
  int which = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
  // A flag beyond the last button is held to the last one: the third as default of a Yes/No box
  // gives min(2, 1) = 1, which is No.
  int default_id = buttons[size_t(std::min(which, count - 1))].id;
  if (std::any_of(buttons.begin(), buttons.end(), [&](const Box_Button& b) { return b.id == default_answer; }))
    default_id = default_answer;
  // Buttons are 50 wide with gaps of 4: two take 104, so the box is at least 118 wide and, at that
  // width, the first stands at (118 - 104) / 2 = 7 and the second at 61.
  int16_t row_cx = int16_t(count * 50 + (count - 1) * 4), row_y = int16_t(content_bottom + 8);
  int16_t cx = int16_t(std::max(text_x + text_cx + 8, row_cx + 14)), cy = int16_t(row_y + 14 + 7);

  std::vector<RES_DIALOG_ITEM> items;
  const uint32_t child = WS_CHILD | WS_VISIBLE;
  if (icon) items.push_back({u"STATIC", icon, 20, 7, 7, icon_cx, icon_cy, child | SS_ICON});
  items.push_back({u"STATIC", text.c_str(), 0xFFFF, text_x, text_y, text_cx, text_cy, child | SS_LEFT | SS_NOPREFIX});
  int16_t x = int16_t((cx - row_cx) / 2);
  for (const Box_Button& b : buttons) {
    uint32_t style = child | WS_TABSTOP | (b.id == default_id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    items.push_back({u"BUTTON", b.text, uint16_t(b.id), x, row_y, 50, 14, style});
    x = int16_t(x + 54);
  }
  RES_DIALOG t{0, caption ? caption : u"Error", 0, 0, cx, cy,
               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, font.face.c_str(), uint16_t(font.points),
               items.data(), uint32_t(items.size())};
  HWND top = owner && IsWindow(owner) ? top_level_of(owner) : nullptr;
  HWND dialog = create_dialog(nullptr, t, top, box_proc, default_id, 0);
  if (!dialog) return default_answer;
  // The kind has to be set before the modal loop starts, since the script's answer step and
  // no_user_turn tell a message box by it; box_proc reads box_type when Cancel is asked of a box
  // without that button.
  auto w = find_window(dialog);
  w->kind = Dialog_Kind::message_box;
  w->box_type = type;
  INT_PTR answer = run_modal(dialog, top);
  return answer < 0 ? default_answer : static_cast<int>(answer);
}

}  // namespace kervo::win32
