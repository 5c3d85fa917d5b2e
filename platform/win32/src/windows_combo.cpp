// Combo boxes, as drop-down lists: entries with item data, the selection, the list that drops down
// and closes, owner-drawn entries measured by the owner. A drop-down list has no edit field, so it
// never sends the edit notifications; CBS_DROPDOWN and CBS_SIMPLE boxes behave the same here except
// that their text can be set.
#include <algorithm>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

// Keeps the state of a combo box in Combo_State and changes it in answer to the messages that
// reach combo_proc. Program messages such as CB_SETCURSEL change the selection silently, while
// keys and picks from the list also tell the parent through command_to_parent. Owner-drawn boxes
// without CBS_HASSTRINGS hold just a value for an entry, so text operations ask keeps_strings
// first. The selection is -1 or a valid index, and insertion, deletion and clearing keep it so.
bool owner_drawn(const Window& w) { return (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
bool keeps_strings(const Window& w) { return !owner_drawn(w) || (w.style & CBS_HASSTRINGS); }
bool is_drop_list(const Window& w) { return (w.style & 3) == CBS_DROPDOWNLIST; }
int count(const Window& w) { return static_cast<int>(w.combo.items.size()); }
// The signed cast turns a WPARAM of -1 into a negative number, so it is refused instead of looking
// like a huge index.
bool valid(const Window& w, WPARAM index) { return static_cast<int64_t>(index) >= 0 && int64_t(index) < count(w); }

// Case is ignored as Windows ignores it for the letters of Latin, Greek and Cyrillic scripts.
char16_t fold(char16_t c) {
  // In these ranges the small letter lies 0x20 above the capital; 0xD7 is the multiplication sign
  // and has no small form.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
      (c >= 0x410 && c <= 0x42F))
    return char16_t(c + 0x20);
  // This Cyrillic block is 0x50 away from its small letters: U+0401 becomes U+0451.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  return c;
}
bool starts_with_folded(std::u16string_view text, std::u16string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (fold(text[i]) != fold(prefix[i])) return false;
  return true;
}
// The first differing letter decides; if one text is the beginning of the other, the shorter comes
// first. CBS_SORT relies on this order and exact search on its 0.
int compare_folded(std::u16string_view a, std::u16string_view b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Searches the entries after start (from the first for -1), going round to the start again. An empty
// text finds nothing.
int find(const Window& w, WPARAM start, LPARAM text_param, bool exact) {
  if (!keeps_strings(w) || !text_param) return CB_ERR;
  std::u16string_view text = view(reinterpret_cast<LPCWSTR>(text_param));
  int n = count(w);
  if (text.empty() || n == 0) return CB_ERR;
  int from = valid(w, start) ? static_cast<int>(start) + 1 : 0;
  for (int k = 0; k < n; ++k) {
    // Wraps round so that the start entry is tried last: with 5 entries and start 3 the order is
    // 4, 0, 1, 2, 3. A sole match is therefore found again.
    int i = (from + k) % n;
    const std::u16string& entry = w.combo.items[size_t(i)].text;
    if (exact ? compare_folded(entry, text) == 0 : starts_with_folded(entry, text)) return i;
  }
  return CB_ERR;
}

Combo_Item item_from(const Window& w, LPARAM param) {
  Combo_Item item;
  if (keeps_strings(w))
    item.text = param ? std::u16string(view(reinterpret_cast<LPCWSTR>(param))) : std::u16string();
  else
    item.data = param;
  return item;
}

LRESULT insert(Window& w, int at, Combo_Item item) {
  // Position -1 means the end of the list, or for a sorted box with strings the place after any
  // equal entries, as upper_bound gives it.
  if (at == -1) {
    at = count(w);
    if ((w.style & CBS_SORT) && keeps_strings(w))
      at = int(std::upper_bound(w.combo.items.begin(), w.combo.items.end(), item,
                                [](const Combo_Item& a, const Combo_Item& b) {
                                  return compare_folded(a.text, b.text) < 0;
                                }) -
               w.combo.items.begin());
  }
  if (at < 0 || at > count(w)) return CB_ERR;
  w.combo.items.insert(w.combo.items.begin() + at, std::move(item));
  // Keeps the same entry selected when one is put at or before it: selection 2 becomes 3 after an
  // insertion at 2. With no selection, -1 is below any position and stays.
  if (w.combo.selection >= at) ++w.combo.selection;
  invalidate(w);
  return at;
}

int font_height(const Window& w) {
  auto font = font_at(font_pixels(font_of(w).points), nullptr);
  return font ? font->height() : 13;
}

// The owner tells how tall an owner-drawn box's field (-1) and entries (0) are, starting from the font's height.
int measure(Window& w, UINT item) {
  // The font's height is filled in beforehand, so it remains the answer if the parent leaves the
  // structure alone or there is no parent.
  MEASUREITEMSTRUCT m{ODT_COMBOBOX, UINT(w.id), item, 0, UINT(font_height(w)), 0};
  if (w.parent) SendMessageW(w.parent, WM_MEASUREITEM, w.id, reinterpret_cast<LPARAM>(&m));
  return static_cast<int>(m.itemHeight);
}

// The window's rectangle covers only the closed field; the height with the list open is kept apart
// in dropped_height.
void size_to_field(Window& w) { w.rect.bottom = w.rect.top + w.combo.field_height + 6; }

void open(Window& w) {
  if (w.combo.dropped) return;
  // Sent before the list counts as dropped, so a parent that fills the box on this notification
  // has done so before the list shows.
  command_to_parent(w, CBN_DROPDOWN);
  w.combo.dropped = true;
  SetCapture(w.handle);
  invalidate(w);
}

void close(Window& w) {
  if (!w.combo.dropped) return;
  // Cleared first, so a further close during the calls below returns at once and CBN_CLOSEUP is
  // not sent twice.
  w.combo.dropped = false;
  if (GetCapture() == w.handle) ReleaseCapture();
  invalidate(w);
  command_to_parent(w, CBN_CLOSEUP);
}

void select_by_user(Window& w, int index) {
  // A failed search arrives here as -1 and is dropped, and choosing the current entry again sends
  // nothing.
  if (index < 0 || index >= count(w) || index == w.combo.selection) return;
  w.combo.selection = index;
  invalidate(w);
  command_to_parent(w, CBN_SELCHANGE);
}

int visible_entries(const Window& w) {
  // With a dropped height of 120, a field of 16 and entries of 13, 96 pixels remain and 7 entries
  // fit. The result is at least 1, even for a zero entry height.
  int list = w.combo.dropped_height - w.combo.field_height - 8;
  return std::max(1, w.combo.item_height > 0 ? list / w.combo.item_height : 1);
}

LRESULT key(Window& w, WPARAM vk) {
  int sel = w.combo.selection, last = count(w) - 1;
  // The cases below clamp to last, which would be -1 for an empty list.
  if (last < 0) return 0;
  switch (vk) {
    case VK_UP:
    case VK_LEFT:
      select_by_user(w, sel < 0 ? 0 : std::max(0, sel - 1));
      return 0;
    case VK_DOWN:
    case VK_RIGHT:
      select_by_user(w, std::min(last, sel + 1));
      return 0;
    case VK_PRIOR:
      // A page keeps one entry in common with the previous one: with 7 visible, the selection
      // moves by 6.
      select_by_user(w, std::max(0, sel - visible_entries(w) + 1));
      return 0;
    case VK_NEXT:
      select_by_user(w, std::min(last, std::max(0, sel) + visible_entries(w) - 1));
      return 0;
    case VK_HOME:
      select_by_user(w, 0);
      return 0;
    case VK_END:
      select_by_user(w, last);
      return 0;
    case VK_RETURN:
    case VK_ESCAPE:
      close(w);
      return 0;
  }
  return default_proc(w, WM_KEYDOWN, vk, 0);
}

LRESULT copy_text(const std::u16string& text, WPARAM size, LPARAM buffer_param) {
  auto* buffer = reinterpret_cast<WCHAR*>(buffer_param);
  if (!buffer || size == 0) return 0;
  // One place is kept for the terminator, so longer text is cut; the returned length leaves the
  // terminator out.
  size_t n = std::min<size_t>(text.size(), size - 1);
  text.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}
}  // namespace

LRESULT combo_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  Combo_State& c = w.combo;
  switch (message) {
    case WM_CREATE:
      // The height given at creation is that of the box with its list open. It must be saved
      // before size_to_field shrinks the rectangle.
      c.dropped_height = w.rect.bottom - w.rect.top;
      c.item_height = owner_drawn(w) ? measure(w, 0) : font_height(w);
      c.field_height = owner_drawn(w) ? measure(w, UINT(-1)) : font_height(w) + 2;
      size_to_field(w);
      return 0;
    case CB_ADDSTRING:
      return insert(w, -1, item_from(w, lparam));
    case CB_INSERTSTRING:
      return insert(w, static_cast<int>(wparam), item_from(w, lparam));
    case CB_DELETESTRING:
      if (!valid(w, wparam)) return CB_ERR;
      c.items.erase(c.items.begin() + static_cast<int>(wparam));
      // Deleting the selected entry leaves none selected; deleting an earlier one moves the index
      // down, from 3 to 2 for example.
      if (c.selection == static_cast<int>(wparam))
        c.selection = -1;
      else if (c.selection > static_cast<int>(wparam))
        --c.selection;
      invalidate(w);
      return count(w);
    case CB_RESETCONTENT:
      c.items.clear();
      c.selection = -1;
      invalidate(w);
      return CB_OKAY;
    case CB_GETCOUNT:
      return count(w);
    case CB_GETCURSEL:
      return c.selection;
    case CB_SETCURSEL:
      // An index outside the list clears the selection.
      c.selection = valid(w, wparam) ? static_cast<int>(wparam) : -1;
      invalidate(w);
      // With nothing selected this is -1, which equals CB_ERR.
      return c.selection;
    case CB_GETITEMDATA:
      return valid(w, wparam) ? c.items[wparam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (!valid(w, wparam)) return CB_ERR;
      c.items[wparam].data = lparam;
      invalidate(w);
      return TRUE;
    case CB_GETLBTEXT:
      if (!valid(w, wparam) || !lparam) return CB_ERR;
      // Without strings the caller receives the entry's value through the pointer, so the buffer
      // must hold an LPARAM.
      if (!keeps_strings(w)) {
        *reinterpret_cast<LPARAM*>(lparam) = c.items[wparam].data;
        return sizeof(LPARAM);
      }
      // The caller's buffer has room for the text, as CB_GETLBTEXTLEN told it.
      return copy_text(c.items[wparam].text, c.items[wparam].text.size() + 1, lparam);
    case CB_GETLBTEXTLEN:
      if (!valid(w, wparam)) return CB_ERR;
      return keeps_strings(w) ? static_cast<LRESULT>(c.items[wparam].text.size()) : sizeof(LPARAM);
    case CB_FINDSTRING:
      return find(w, wparam, lparam, false);
    case CB_FINDSTRINGEXACT:
      return find(w, wparam, lparam, true);
    // Selects the first entry beginning with the text after the given start. Without a match the
    // selection stays, and the parent is not told either way.
    case CB_SELECTSTRING: {
      int found = find(w, wparam, lparam, false);
      if (found != CB_ERR) {
        c.selection = found;
        invalidate(w);
      }
      return found;
    }
    case CB_SHOWDROPDOWN:
      if (wparam)
        open(w);
      else
        close(w);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c.dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (auto* r = reinterpret_cast<RECT*>(lparam)) {
        GetWindowRect(w.handle, r);
        // The top is that of the field, and the bottom is where the open list ends, whether or not
        // it is open now.
        r->bottom = r->top + c.dropped_height;
      }
      return TRUE;
    case CB_SETITEMHEIGHT:
      if (lparam <= 0 || lparam > 255) return CB_ERR;
      // Index -1 sets the field's height and resizes the window; any other index sets the one
      // height that the entries share.
      if (static_cast<int>(wparam) == -1) {
        c.field_height = static_cast<int>(lparam);
        size_to_field(w);
      } else {
        c.item_height = static_cast<int>(lparam);
      }
      invalidate(w);
      return 0;
    case CB_GETITEMHEIGHT:
      return static_cast<int>(wparam) == -1 ? c.field_height : c.item_height;
    case CB_LIMITTEXT:
    case CB_GETEDITSEL:
    case CB_SETEDITSEL:
      return is_drop_list(w) ? CB_ERR : TRUE;
    case WM_GETTEXT:
      // Other box types fall through to default_proc, which answers from the window's own text.
      if (!is_drop_list(w)) break;
      return copy_text(c.selection >= 0 && keeps_strings(w) ? c.items[size_t(c.selection)].text : u"", wparam, lparam);
    case WM_GETTEXTLENGTH:
      if (!is_drop_list(w)) break;
      return c.selection >= 0 && keeps_strings(w) ? static_cast<LRESULT>(c.items[size_t(c.selection)].text.size()) : 0;
    case WM_SETTEXT:
      if (is_drop_list(w)) return CB_ERR;
      break;
    case WM_LBUTTONDOWN:
      if (w.style & WS_DISABLED) return 0;
      if (c.dropped) {
        close(w);
        return 0;
      }
      if (GetFocus() != w.handle) SetFocus(w.handle);
      open(w);
      return 0;
    case user_pick:
      if (!c.dropped) return 0;
      // The parent hears CBN_SELCHANGE, CBN_CLOSEUP and CBN_SELENDOK in that order, even if the
      // picked entry was already selected. An index outside the list just closes it.
      if (valid(w, wparam)) {
        c.selection = static_cast<int>(wparam);
        invalidate(w);
        command_to_parent(w, CBN_SELCHANGE);
        close(w);
        command_to_parent(w, CBN_SELENDOK);
      } else {
        close(w);
      }
      return 0;
    case user_close_up:
      close(w);
      return 0;
    case WM_SETFOCUS:
      invalidate(w);
      command_to_parent(w, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus with the list open counts as giving up: CBN_CLOSEUP and CBN_SELENDCANCEL
      // come before CBN_KILLFOCUS.
      if (c.dropped) {
        close(w);
        command_to_parent(w, CBN_SELENDCANCEL);
      }
      invalidate(w);
      command_to_parent(w, CBN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN:
      return key(w, wparam);
    case WM_CHAR:
      if (wparam > u' ' && keeps_strings(w)) {
        char16_t typed[2] = {static_cast<char16_t>(wparam), 0};
        // The search starts after the current entry, so typing the same letter again steps through
        // the entries that begin with it.
        select_by_user(w, find(w, static_cast<WPARAM>(c.selection), reinterpret_cast<LPARAM>(typed), false));
      }
      return 0;
    case WM_GETDLGCODE:
      // While the list is open the box asks for all keys, so that Return and Escape reach key and
      // close it instead of acting on the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_ENABLE:
      invalidate(w);
      return 0;
  }
  return default_proc(w, message, wparam, lparam);
}

}  // namespace kervo::win32
