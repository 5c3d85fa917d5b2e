// The behaviour of the standard controls: static texts and pictures, buttons, progress bars; the table of
// built-in window classes.
#include <algorithm>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

// "#138" names bitmap resource 138.
int resource_number(std::u16string_view text) {
  // A result of 0 stands for text that names no resource; find_bitmap refuses it.
  if (text.size() < 2 || text[0] != u'#') return 0;
  int n = 0;
  for (char16_t c : text.substr(1)) {
    // Stopping above 6553 keeps the next step small: 6553 with a 9 gives 65539, which the last
    // check then turns down.
    if (c < u'0' || c > u'9' || n > 6553) return 0;
    n = n * 10 + (c - u'0');
  }
  return n <= 0xFFFF ? n : 0;
}

// A picture static takes the size of its bitmap, as Windows sizes it.
void fit_to_bitmap(Window& w) {
  const RES_BITMAP* bmp = find_bitmap(w.instance, w.bitmap_id);
  // With either style the control keeps the size it was given.
  if (!bmp || (w.style & (SS_REALSIZECONTROL | SS_CENTERIMAGE))) return;
  if (auto picture = decode_bmp(bmp->bmp, bmp->size, nullptr)) {
    w.rect.right = w.rect.left + picture->width;
    w.rect.bottom = w.rect.top + picture->height;
  }
}

LRESULT static_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE && (w.style & SS_TYPEMASK) == SS_BITMAP) {
    // The window's text is the source of the resource number, so it is read once here, at
    // creation.
    w.bitmap_id = resource_number(w.text);
    fit_to_bitmap(w);
    return 0;
  }
  if (message == WM_GETDLGCODE) return DLGC_STATIC;
  return default_proc(w, message, wparam, lparam);
}

DWORD button_type(const Window& w) { return w.style & BS_TYPEMASK; }

// Auto radio buttons of one group: from the button starting the group to the next that starts one.
void uncheck_group_but(Window& w) {
  auto parent = find_window(w.parent);
  if (!parent) return;
  auto& kids = parent->children;
  auto at = std::find(kids.begin(), kids.end(), w.handle);
  auto first = at;
  // Goes back to the nearest child with WS_GROUP, or to the first child. Of A (group), B, C, D
  // (group), a click on C goes back to A.
  while (first != kids.begin()) {
    auto c = find_window(*first);
    if (c && (c->style & WS_GROUP)) break;
    --first;
  }
  for (auto it = first; it != kids.end(); ++it) {
    auto c = find_window(*it);
    if (!c) continue;
    // The starting child may carry WS_GROUP itself, so only a later one ends the group; in that
    // example D does.
    if (it != first && (c->style & WS_GROUP)) break;
    // Other kinds of control inside the group are passed over, as is the button just clicked.
    if (c->handle != w.handle && button_type(*c) == BS_AUTORADIOBUTTON && c->check) {
      c->check = BST_UNCHECKED;
      invalidate(*c);
    }
  }
}

// What a click does: an automatic box changes its state first, then the parent hears of the click.
void click(Window& w) {
  // Types without a case here, such as BS_CHECKBOX, keep their state; changing it is left to the
  // parent.
  switch (button_type(w)) {
    case BS_AUTOCHECKBOX:
      w.check = w.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      // Goes round unchecked, checked, indeterminate and back to unchecked (0, 1, 2, 0).
      w.check = (w.check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      w.check = BST_CHECKED;
      uncheck_group_but(w);
      break;
  }
  invalidate(w);
  command_to_parent(w, BN_CLICKED);
}

bool inside_client(const Window& w, LPARAM point) {
  // The coordinates are signed: with the mouse captured, a release left of or above the button
  // gives negative ones.
  int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  return x >= 0 && y >= 0 && x < w.rect.right - w.rect.left && y < w.rect.bottom - w.rect.top;
}

// A press and a release make a click: pushed records that the press was accepted, and the release
// acts only if it is set. Mouse and space key both end in click.
LRESULT button_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  bool group_box = button_type(w) == BS_GROUPBOX;
  switch (message) {
    case BM_GETCHECK:
      return w.check;
    case BM_SETCHECK: {
      // Only three-state boxes show the indeterminate state; the others take it as checked.
      bool three_state = button_type(w) == BS_3STATE || button_type(w) == BS_AUTO3STATE;
      // The mask lets through 0 to 3; a 3 becomes indeterminate on a three-state box, and a 2 or 3
      // becomes checked on the others.
      int check = std::min(static_cast<int>(wparam & 3), three_state ? BST_INDETERMINATE : BST_CHECKED);
      if (w.check != check) invalidate(w);
      w.check = check;
      return 0;
    }
    case BM_GETSTATE:
      return w.check | (w.pushed ? BST_PUSHED : 0) | (GetFocus() == w.handle ? BST_FOCUS : 0);
    case BM_SETSTATE:
      w.pushed = wparam != 0;
      invalidate(w);
      return 0;
    case BM_CLICK:
      // Goes through the mouse messages so that a subclass sees them and a disabled button ignores
      // them.
      SendMessageW(w.handle, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(w.handle, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (group_box || (w.style & WS_DISABLED)) return 0;
      SetFocus(w.handle);
      w.pushed = true;
      // The capture brings the release here even when the mouse has left the button by then.
      SetCapture(w.handle);
      invalidate(w);
      return 0;
    case WM_LBUTTONUP:
      if (!w.pushed) return 0;
      // The state and the capture are given up before click, because the parent may do anything on
      // BN_CLICKED, including destroying the button.
      w.pushed = false;
      ReleaseCapture();
      invalidate(w);
      // A release outside cancels the click.
      if (inside_client(w, lparam)) click(w);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && !group_box) {
        w.pushed = true;
        invalidate(w);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (wparam == VK_SPACE && w.pushed) {
        w.pushed = false;
        invalidate(w);
        click(w);
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      invalidate(w);
      // Only buttons with BS_NOTIFY report focus changes to their parent.
      if (w.style & BS_NOTIFY) command_to_parent(w, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      if (group_box) return DLGC_STATIC;
      if (is_push_button(w))
        return DLGC_BUTTON | (button_type(w) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return DLGC_BUTTON;
  }
  return default_proc(w, message, wparam, lparam);
}

// Keeps the position inside the range, as every progress message does.
void clamp_position(Progress_State& p) { p.pos = std::clamp(p.pos, std::min(p.low, p.high), std::max(p.low, p.high)); }

// Each limit is cut to 16 bits here, so wider ranges have to be read with PBM_GETRANGE.
LRESULT old_range(const Progress_State& p) { return MAKELONG(p.low, p.high); }

LRESULT set_range(Window& w, int low, int high) {
  LRESULT old = old_range(w.progress);
  w.progress.low = low;
  w.progress.high = high;
  // The old position may lie outside the new limits.
  clamp_position(w.progress);
  return old;
}

// A step past the end starts over from the beginning of the range.
void step(Progress_State& p) {
  // Added in 64 bits, so a large step cannot overflow.
  int64_t pos = int64_t(p.pos) + p.step;
  int64_t span = int64_t(p.high) - p.low;
  if (span <= 0)
    pos = p.low;
  else if (pos > p.high)
    pos = p.low + (pos - p.low) % span;
  else if (pos < p.low)
    pos = p.low;
  p.pos = static_cast<int>(pos);
}

// Messages that change a value answer with the previous one and end in the comparison below; the
// queries return before it.
LRESULT progress_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  Progress_State& p = w.progress;
  Progress_State before = p;
  LRESULT result = 0;
  switch (message) {
    case PBM_SETRANGE:
      // The limits are unsigned 16-bit words, so this message cannot set a negative one.
      result = set_range(w, LOWORD(lparam), HIWORD(lparam));
      break;
    case PBM_SETRANGE32:
      result = set_range(w, static_cast<int>(wparam), static_cast<int>(lparam));
      break;
    case PBM_GETRANGE:
      if (auto* range = reinterpret_cast<PBRANGE*>(lparam)) *range = {p.low, p.high};
      // A nonzero wparam asks for the low limit, zero for the high one.
      return wparam ? p.low : p.high;
    case PBM_SETPOS:
      result = p.pos;
      p.pos = static_cast<int>(wparam);
      clamp_position(p);
      break;
    case PBM_DELTAPOS:
      result = p.pos;
      p.pos = static_cast<int>(std::clamp<int64_t>(int64_t(p.pos) + static_cast<int>(wparam), INT32_MIN, INT32_MAX));
      clamp_position(p);
      break;
    case PBM_SETSTEP:
      result = p.step;
      p.step = static_cast<int>(wparam);
      break;
    case PBM_STEPIT:
      result = p.pos;
      step(p);
      break;
    case PBM_GETPOS:
      return p.pos;
    default:
      return default_proc(w, message, wparam, lparam);
  }
  // Observers hear only of real changes; setting the position to its present value is silent.
  if (p.low != before.low || p.high != before.high || p.pos != before.pos || p.step != before.step)
    notify(Window_Event::progress_changed, w.handle);
  return result;
}

struct Window_Class {
  const char16_t* name;
  Control_Proc proc;
};
// class_proc looks names up here. Dialog windows are not in the table; dispatch recognises them by
// their class name.
const Window_Class classes[] = {
    {u"STATIC", static_proc},     {u"BUTTON", button_proc},        {PROGRESS_CLASSW, progress_proc},
    {u"EDIT", edit_proc},         {u"COMBOBOX", combo_proc},       {TRACKBAR_CLASSW, trackbar_proc},
};
}  // namespace

bool is_push_button(const Window& w) {
  DWORD t = button_type(w);
  // The class is tested too, because the same style bits mean other things on other classes.
  return same_class(w.class_name, u"BUTTON") && (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON);
}

Control_Proc class_proc(std::u16string_view name) {
  for (const Window_Class& c : classes)
    if (same_class(name, c.name)) return c.proc;
  // CreateWindowExW takes this as the sign to look among the registered classes.
  return nullptr;
}

// Lists the bar for the window itself first, then those below each child in turn. A handle without
// a window gives an empty list.
std::vector<Progress_Info> progress_bars(HWND handle) {
  std::vector<Progress_Info> out;
  auto w = find_window(handle);
  if (!w) return out;
  if (same_class(w->class_name, PROGRESS_CLASSW))
    out.push_back({w->handle, w->progress.low, w->progress.high, w->progress.pos, w->progress.step, w->rect});
  for (HWND child : w->children) {
    auto more = progress_bars(child);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

}  // namespace kervo::win32
