// The colour dialog library: a modal window of the colours of the palette selected in the caller's
// device context, 16 to a row, the initial one marked. The user picks one with the mouse, the arrow
// keys or a script's `colour` step, and the library answers its index; Cancel answers the initial one.
// Built as it ships and in variants for tests (KERVO_COLOR_NO_INIT, KERVO_COLOR_NO_DIALOG,
// KERVO_COLOR_ANSWER_OFFSET).
#include <algorithm>
#include <string>

#include "afxwin.h"
#include "win32_script.h"

#ifndef KERVO_COLOR_ANSWER_OFFSET
#define KERVO_COLOR_ANSWER_OFFSET 0
#endif

namespace {
constexpr int columns = 16;
constexpr uint16_t grid_id = 100, label_id = 101;
constexpr char16_t grid_class[] = u"KervoColorSwatches";
bool registered_here = false;

struct Choice {
  PALETTEENTRY entries[256];
  UINT palette_count = 0;  // entries the caller's palette has; the cells after them are empty
  HPALETTE palette = nullptr;
  int count = 256;
  int initial = 0;
  int chosen = 0;
};

Choice* choice_of(HWND window) { return reinterpret_cast<Choice*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

RECT cell_rect(HWND grid, const Choice& c, int index) {
  RECT client{};
  GetClientRect(grid, &client);
  int rows = (c.count + columns - 1) / columns;
  int w = client.right / columns, h = client.bottom / std::max(rows, 1);
  int x = (index % columns) * w, y = (index / columns) * h;
  return {x, y, x + w, y + h};
}

int cell_at(HWND grid, const Choice& c, LPARAM point) {
  for (int i = 0; i < c.count; ++i) {
    RECT r = cell_rect(grid, c, i);
    int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

std::u16string number(int n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

void show_choice(HWND dialog, const Choice& c) {
  std::u16string text = u"Colour " + number(c.chosen);
  if (UINT(c.chosen) < c.palette_count) {
    const PALETTEENTRY& e = c.entries[c.chosen];
    text += u": " + number(e.peRed) + u", " + number(e.peGreen) + u", " + number(e.peBlue);
  }
  SetDlgItemTextW(dialog, label_id, text.c_str());
}

void choose(HWND grid, Choice& c, int index) {
  if (index < 0 || index >= c.count) return;
  c.chosen = index;
  InvalidateRect(grid, nullptr, FALSE);
  show_choice(GetParent(grid), c);
}

void frame(HDC dc, RECT r, HBRUSH brush, int times) {
  for (int i = 0; i < times; ++i) {
    FrameRect(dc, &r, brush);
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
}

void paint(HWND grid, Choice& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(grid, &ps);
  HPALETTE old = c.palette ? SelectPalette(dc, c.palette, FALSE) : nullptr;
  RealizePalette(dc);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  HBRUSH grey = GetSysColorBrush(COLOR_BTNSHADOW);
  for (int i = 0; i < c.count; ++i) {
    RECT r = cell_rect(grid, c, i);
    RECT swatch{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (UINT(i) < c.palette_count) {
      HBRUSH b = CreateSolidBrush(PALETTEINDEX(i));
      FillRect(dc, &swatch, b);
      DeleteObject(b);
    } else {
      FillRect(dc, &swatch, GetSysColorBrush(COLOR_BTNFACE));
    }
    FrameRect(dc, &swatch, grey);
    if (i == c.initial) {  // the colour the caller started from
      frame(dc, swatch, black, 1);
      frame(dc, {swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1}, white, 1);
    }
    if (i == c.chosen) frame(dc, r, black, 2);
  }
  if (old) SelectPalette(dc, old, FALSE);
  EndPaint(grid, &ps);
}

LRESULT CALLBACK grid_proc(HWND grid, UINT message, WPARAM wparam, LPARAM lparam) {
  Choice* c = choice_of(grid);
  switch (message) {
    case WM_PAINT:
      if (!c) break;
      paint(grid, *c);
      return 0;
    case WM_LBUTTONDOWN:
      if (!c) break;
      SetFocus(grid);
      choose(grid, *c, cell_at(grid, *c, lparam));
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!c) break;
      choose(grid, *c, cell_at(grid, *c, lparam));
      PostMessageW(GetParent(grid), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return 0;
    case WM_KEYDOWN: {
      if (!c) break;
      int step = wparam == VK_LEFT ? -1 : wparam == VK_RIGHT ? 1 : wparam == VK_UP ? -columns
                                                                 : wparam == VK_DOWN ? columns : 0;
      if (!step) break;
      choose(grid, *c, std::clamp(c->chosen + step, 0, c->count - 1));
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
  }
  return DefWindowProcW(grid, message, wparam, lparam);
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  static const UINT pick = RegisterWindowMessageW(kervo::win32::colour_pick_message);
  auto* c = reinterpret_cast<Choice*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    c = reinterpret_cast<Choice*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    SetWindowLongPtrW(GetDlgItem(dialog, grid_id), GWLP_USERDATA, lparam);
    show_choice(dialog, *c);
    SetFocus(GetDlgItem(dialog, grid_id));
    return FALSE;
  }
  if (!c) return FALSE;
  if (message == pick) {
    auto index = static_cast<int64_t>(wparam);
    if (index >= 0 && index < c->count) choose(GetDlgItem(dialog, grid_id), *c, static_cast<int>(index));
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, c->count);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

// The swatch window class, registered by the first call and taken away when the library is unloaded.
bool register_swatches() {
  if (registered_here) return true;
  WNDCLASSW swatches{CS_DBLCLKS, grid_proc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, grid_class};
  registered_here = RegisterClassW(&swatches) != 0;
  return registered_here;
}

__attribute__((destructor)) void unregister_swatches() {
  if (registered_here) UnregisterClassW(grid_class, nullptr);
}

[[maybe_unused]] int run(CDC* dc, int initial, int count) {
  Choice c;
  c.count = std::clamp(count, 1, 256);
  c.initial = c.chosen = std::clamp(initial, 0, c.count - 1);
  HDC h = dc ? dc->GetSafeHdc() : nullptr;
  HPALETTE given = h ? static_cast<HPALETTE>(GetCurrentObject(h, OBJ_PAL)) : nullptr;
  if (!given) given = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  c.palette_count = GetPaletteEntries(given, 0, 256, c.entries);
  if (c.palette_count) {
    // A copy of its own, so the dialog does not depend on the caller keeping its palette selected.
    std::vector<unsigned char> bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (c.palette_count - 1));
    auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(c.palette_count);
    std::copy(c.entries, c.entries + c.palette_count, logical->palPalEntry);
    c.palette = CreatePalette(logical);
  }

  register_swatches();  // also when the caller has not initialised the library
  int16_t rows = int16_t((c.count + columns - 1) / columns);
  const RES_DIALOG_ITEM items[] = {
      {grid_class, u"", grid_id, 7, 7, columns * 11, int16_t(rows * 9), WS_CHILD | WS_VISIBLE | WS_TABSTOP},
      {u"STATIC", u"", label_id, 7, int16_t(12 + rows * 9), 100, 8, WS_CHILD | WS_VISIBLE | SS_LEFT},
      {u"BUTTON", u"OK", IDOK, 74, int16_t(24 + rows * 9), 50, 14,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {u"BUTTON", u"Cancel", IDCANCEL, 131, int16_t(24 + rows * 9), 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
  };
  RES_DIALOG t{0, u"Colors", 0, 0, columns * 11 + 14, int16_t(45 + rows * 9),
               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, u"MS Sans Serif", 8, items, 4};
  INT_PTR result = DialogBoxIndirectParamW(nullptr, &t, GetActiveWindow(), dialog_proc, reinterpret_cast<LPARAM>(&c));
  if (c.palette) DeleteObject(c.palette);
  return result == IDOK ? c.chosen + KERVO_COLOR_ANSWER_OFFSET : initial;
}
}  // namespace

#define COLOR_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef KERVO_COLOR_NO_INIT
COLOR_EXPORT int InitColorDLL() { return register_swatches() ? 1 : 0; }
#endif

#ifndef KERVO_COLOR_NO_DIALOG
// The caller's device context (its palette is shown), the initial index, the number of colours, and
// two arguments this library does not use.
COLOR_EXPORT int DoColorDialog(CDC* dc, int initial, int count, int, int) { return run(dc, initial, count); }
#endif
