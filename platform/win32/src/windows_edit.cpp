// Single-line edit fields: text, selection and caret, the text limit, typing and the notifications
// EN_UPDATE and EN_CHANGE, which follow every change of the text, WM_SETTEXT's included.
#include <algorithm>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

// Runs a single-line edit field as a window procedure: edit_proc takes the messages and either
// changes the state itself or hands keys to typed and key. The selection is held as anchor and
// caret, in UTF-16 units and in either order, so a range starts at the smaller and ends at the
// larger. Typing, deleting and EM_REPLACESEL go through replace_selection, which applies the
// limit, edits the text, collapses the selection and then notifies through changed. WM_SETTEXT
// sets the text directly, without the limit, and ends in changed too.
size_t selection_start(const Edit_State& e) { return std::min(e.anchor, e.caret); }
size_t selection_end(const Edit_State& e) { return std::max(e.anchor, e.caret); }

void changed(Window& w) {
  invalidate(w);
  notify(Window_Event::text_changed, w.handle);
  command_to_parent(w, EN_UPDATE);
  command_to_parent(w, EN_CHANGE);
}

// The clamp lets callers pass a position past the end: VK_RIGHT at the end asks for caret + 1 and
// stays put.
void place_caret(Window& w, size_t at) {
  w.edit.anchor = w.edit.caret = std::min(at, w.text.size());
  invalidate(w);
}

// Replaces the selection; refused (EN_MAXTEXT) when the text would grow past the limit.
bool replace_selection(Window& w, std::u16string_view with) {
  Edit_State& e = w.edit;
  size_t from = selection_start(e), to = selection_end(e);
  // The length left once the selection is gone, so a full field can still be typed over: limit 5,
  // "hello" with "ell" selected keeps 2 and leaves room for 3.
  size_t kept = w.text.size() - (to - from);
  if (!with.empty() && kept + with.size() > e.limit) {
    // WM_SETTEXT or a lowered limit can leave kept above the limit, where a plain subtraction
    // would wrap.
    size_t room = e.limit > kept ? e.limit - kept : 0;
    if (room == 0) {
      command_to_parent(w, EN_MAXTEXT);
      return false;
    }
    with = with.substr(0, room);
  }
  // Backspace at the start ends here, so no notification goes out for an unchanged text.
  if (from == to && with.empty()) return false;
  w.text.replace(from, to - from, with);
  e.anchor = e.caret = from + with.size();
  changed(w);
  return true;
}

LRESULT typed(Window& w, char16_t c) {
  if (w.style & ES_READONLY) return 0;
  Edit_State& e = w.edit;
  if (c == VK_BACK) {
    // With no selection, the unit before the caret is selected first and the empty replacement
    // deletes it.
    if (e.anchor == e.caret && e.caret > 0) e.anchor = e.caret - 1;
    replace_selection(w, u"");
    return 0;
  }
  if (c < u' ') return 0;
  if ((w.style & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
  replace_selection(w, std::u16string_view(&c, 1));
  return 0;
}

LRESULT key(Window& w, WPARAM vk) {
  Edit_State& e = w.edit;
  switch (vk) {
    case VK_LEFT:
      place_caret(w, e.anchor != e.caret ? selection_start(e) : (e.caret > 0 ? e.caret - 1 : 0));
      return 0;
    case VK_RIGHT:
      place_caret(w, e.anchor != e.caret ? selection_end(e) : e.caret + 1);
      return 0;
    case VK_HOME:
      place_caret(w, 0);
      return 0;
    case VK_END:
      place_caret(w, w.text.size());
      return 0;
    case VK_DELETE:
      if (w.style & ES_READONLY) return 0;
      if (e.anchor == e.caret && e.caret < w.text.size()) e.anchor = e.caret + 1;
      replace_selection(w, u"");
      return 0;
  }
  return default_proc(w, WM_KEYDOWN, vk, 0);
}
}  // namespace

LRESULT edit_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  Edit_State& e = w.edit;
  switch (message) {
    case WM_SETTEXT:
      w.text = lparam ? std::u16string(view(reinterpret_cast<LPCWSTR>(lparam))) : std::u16string();
      e.anchor = e.caret = 0;
      changed(w);
      return TRUE;
    case EM_LIMITTEXT:
      // Zero means the largest limit. Text that is already longer is not cut.
      e.limit = wparam ? static_cast<size_t>(wparam) : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(e.limit);
    case EM_SETSEL: {
      // The cast through int32_t makes 0xFFFFFFFF count as -1 even when it was not sign-extended.
      // A start of -1 drops the selection at the caret; 0 and -1 select the whole text.
      auto start = static_cast<int64_t>(static_cast<int32_t>(wparam));
      auto end = static_cast<int64_t>(static_cast<int32_t>(lparam));
      if (start == -1) {
        e.anchor = e.caret;
      } else {
        if (end < 0) end = static_cast<int64_t>(w.text.size());
        e.anchor = std::min<size_t>(static_cast<size_t>(std::max<int64_t>(start, 0)), w.text.size());
        e.caret = std::min<size_t>(static_cast<size_t>(end), w.text.size());
      }
      invalidate(w);
      return 0;
    }
    case EM_GETSEL: {
      auto from = static_cast<DWORD>(selection_start(e)), to = static_cast<DWORD>(selection_end(e));
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = from;
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = to;
      // MAKELONG keeps 16 bits of each, so positions above 65535 come back whole only through the
      // pointers.
      return MAKELONG(from, to);
    }
    case EM_SCROLLCARET:
      return TRUE;
    // Read-only stops typing and the Delete key, not this message.
    case EM_REPLACESEL:
      replace_selection(w, lparam ? view(reinterpret_cast<LPCWSTR>(lparam)) : u"");
      return 0;
    case EM_SETREADONLY:
      w.style = wparam ? (w.style | ES_READONLY) : (w.style & ~DWORD(ES_READONLY));
      invalidate(w);
      return TRUE;
    case WM_CHAR:
      return typed(w, static_cast<char16_t>(wparam));
    case WM_KEYDOWN:
      return key(w, wparam);
    case WM_LBUTTONDOWN:
      if (w.style & WS_DISABLED) return 0;
      SetFocus(w.handle);
      place_caret(w, w.text.size());
      return 0;
    case WM_SETFOCUS:
      invalidate(w);
      command_to_parent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      invalidate(w);
      command_to_parent(w, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      invalidate(w);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  }
  return default_proc(w, message, wparam, lparam);
}

}  // namespace kervo::win32
