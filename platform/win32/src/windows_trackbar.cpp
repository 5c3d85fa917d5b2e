// Trackbars (sliders): range, position, page and line sizes, tick marks; the thumb dragged with the
// mouse (WM_HSCROLL while it moves, NM_RELEASEDCAPTURE when it is let go) and moved with the keys.
// Programmatic changes notify nobody; the owner's custom draw comes when the control paints.
#include <algorithm>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {
// Runs a slider from its window messages, with range, position and drag state kept in w.trackbar.
// trackbar_proc takes each message; for mouse and key input it works out a target, move_to clamps
// and stores it, and scroll then tells the parent, which can already read the new value with
// TBM_GETPOS. trackbar_x_of and trackbar_position_at convert between positions and pixels over the
// same travel, so both must use the same margins.
constexpr int thumb_width = 11;
// Comes to 8: 5 for half the thumb, so that it stays inside the client area at either end, and 3
// pixels to spare.
constexpr int margin = thumb_width / 2 + 3;

bool vertical(const Window& w) { return (w.style & TBS_VERT) != 0; }

SIZE client_size(const Window& w) {
  RECT in = frame_insets(w);
  return {std::max<LONG>(0, w.rect.right - w.rect.left - in.left - in.right),
          std::max<LONG>(0, w.rect.bottom - w.rect.top - in.top - in.bottom)};
}

// The ends are sorted because min may be stored above max and std::clamp needs the low bound
// first. The 64-bit argument lets callers add a page or line near the int limits without overflow.
int clamp_position(const Trackbar_State& t, int64_t pos) {
  return static_cast<int>(std::clamp<int64_t>(pos, std::min(t.min, t.max), std::max(t.min, t.max)));
}

void scroll(Window& w, int code) {
  if (!w.parent) return;
  // Only the thumb codes carry a position, cut to 16 bits: 70000 arrives as 4464, so a parent with
  // a larger range has to ask with TBM_GETPOS.
  WORD pos = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(w.trackbar.pos) : 0;
  SendMessageW(w.parent, vertical(w) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
               reinterpret_cast<LPARAM>(w.handle));
}

bool move_to(Window& w, int64_t pos) {
  int p = clamp_position(w.trackbar, pos);
  if (p == w.trackbar.pos) return false;
  w.trackbar.pos = p;
  invalidate(w);
  return true;
}

bool set_range(Window& w, int min, int max, bool redraw) {
  Trackbar_State& t = w.trackbar;
  t.min = min;
  t.max = max;
  t.pos = clamp_position(t, t.pos);
  if (redraw) invalidate(w);
  return true;
}

// Along the travel of the thumb: x for horizontal bars, y for vertical ones.
int along(const Window& w, LPARAM point) { return vertical(w) ? GET_Y_LPARAM(point) : GET_X_LPARAM(point); }

bool on_thumb(const Window& w, LPARAM point) {
  RECT t = trackbar_geometry(w).thumb;
  int x = GET_X_LPARAM(point), y = GET_Y_LPARAM(point);
  return x >= t.left && x < t.right && y >= t.top && y < t.bottom;
}

LRESULT key(Window& w, WPARAM vk) {
  Trackbar_State& t = w.trackbar;
  int code = -1;
  int64_t to = t.pos;
  switch (vk) {
    case VK_LEFT:
    case VK_UP:
      code = TB_LINEUP, to = int64_t(t.pos) - t.line;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      code = TB_LINEDOWN, to = int64_t(t.pos) + t.line;
      break;
    case VK_PRIOR:
      code = TB_PAGEUP, to = int64_t(t.pos) - t.page;
      break;
    case VK_NEXT:
      code = TB_PAGEDOWN, to = int64_t(t.pos) + t.page;
      break;
    case VK_HOME:
      code = TB_TOP, to = t.min;
      break;
    case VK_END:
      code = TB_BOTTOM, to = t.max;
      break;
  }
  if (code < 0) return default_proc(w, WM_KEYDOWN, vk, 0);
  move_to(w, to);
  // TB_LINEUP is 0, so the code is stored plus one and 0 can mean that no key awaits its WM_KEYUP.
  t.key_code = static_cast<UINT>(code) + 1;
  scroll(w, code);
  return 0;
}
}  // namespace

// A horizontal bar of 217 by 30 without TBS_BOTH, its position at x 68, gets a thumb from 63 to 74
// across and 2 to 23 down. Right and bottom edges are exclusive, as on_thumb expects.
Trackbar_Geometry trackbar_geometry(const Window& w) {
  SIZE size = client_size(w);
  int length = vertical(w) ? size.cy : size.cx, breadth = vertical(w) ? size.cx : size.cy;
  int thumb_long = std::clamp(breadth - 8, 8, 21);
  int first = margin, last = std::max(first, length - 1 - margin);
  const Trackbar_State& t = w.trackbar;
  int at = trackbar_x_of(w, t.pos);
  int top = (w.style & TBS_BOTH) ? (breadth - thumb_long) / 2 : 2;
  int middle = top + thumb_long / 2;
  // Laid out along x and across y, then turned for vertical bars.
  RECT channel{first - 2, middle - 2, last + 3, middle + 2};
  RECT thumb{at - thumb_width / 2, top, at + thumb_width / 2 + 1, top + thumb_long};
  if (vertical(w)) {
    channel = {channel.top, channel.left, channel.bottom, channel.right};
    thumb = {thumb.top, thumb.left, thumb.bottom, thumb.right};
  }
  return {channel, thumb, first, last};
}

// Adds half the span before dividing, to round to the nearest pixel. At length 217 the travel is 8
// to 208, so position 3 of 0 to 10 gives (600 + 5) / 10 = 60, hence x 68. An empty or reversed
// range returns the start and never reaches the division.
int trackbar_x_of(const Window& w, int position) {
  SIZE size = client_size(w);
  int length = vertical(w) ? size.cy : size.cx;
  int first = margin, last = std::max(first, length - 1 - margin);
  const Trackbar_State& t = w.trackbar;
  int64_t span = int64_t(t.max) - t.min;
  if (span <= 0) return first;
  int64_t offset = (int64_t(position) - t.min) * (last - first);
  return first + static_cast<int>((offset + span / 2) / span);
}

// Inverse of trackbar_x_of; x is held to the travel first, so a drag past either end stops there.
// On the same bar x 78 gives (700 + 100) / 200 = 4.
int trackbar_position_at(const Window& w, int x) {
  SIZE size = client_size(w);
  int length = vertical(w) ? size.cy : size.cx;
  int first = margin, last = std::max(first, length - 1 - margin);
  const Trackbar_State& t = w.trackbar;
  if (last == first) return t.min;
  int64_t span = int64_t(t.max) - t.min;
  int64_t offset = int64_t(std::clamp(x, first, last) - first) * span;
  int64_t travel = last - first;
  return clamp_position(t, t.min + (offset + travel / 2) / travel);
}

LRESULT trackbar_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  Trackbar_State& t = w.trackbar;
  switch (message) {
    case TBM_GETPOS:
      return t.pos;
    case TBM_GETRANGEMIN:
      return t.min;
    case TBM_GETRANGEMAX:
      return t.max;
    case TBM_SETPOS: {
      int p = clamp_position(t, static_cast<int32_t>(lparam));
      if (p != t.pos) {
        t.pos = p;
        if (wparam) invalidate(w);
      }
      return 0;
    }
    case TBM_SETRANGE:
      // Both ends are packed as signed 16-bit halves, so 0xFF9C reads as -100; wider ranges need
      // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
      return set_range(w, static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam)), wparam != 0);
    case TBM_SETRANGEMIN:
      return set_range(w, static_cast<int32_t>(lparam), t.max, wparam != 0);
    case TBM_SETRANGEMAX:
      return set_range(w, t.min, static_cast<int32_t>(lparam), wparam != 0);
    case TBM_SETTICFREQ:
      t.frequency = static_cast<int>(wparam);
      invalidate(w);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = t.page;
      t.page = static_cast<int32_t>(lparam);
      return old;
    }
    case TBM_GETPAGESIZE:
      return t.page;
    case TBM_SETLINESIZE: {
      int old = t.line;
      t.line = static_cast<int32_t>(lparam);
      return old;
    }
    case TBM_GETLINESIZE:
      return t.line;
    case TBM_SETTIC: {
      auto at = static_cast<int32_t>(lparam);
      if (at < std::min(t.min, t.max) || at > std::max(t.min, t.max)) return FALSE;
      t.tics.push_back(at);
      invalidate(w);
      return TRUE;
    }
    case TBM_CLEARTICS:
      t.tics.clear();
      if (wparam) invalidate(w);
      return 0;
    case TBM_GETNUMTICS:
      return (w.style & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(t.tics.size()) + 2;
    case TBM_GETTIC:
      return static_cast<int64_t>(wparam) >= 0 && wparam < t.tics.size() ? t.tics[wparam] : -1;
    case TBM_GETTHUMBRECT:
      if (auto* r = reinterpret_cast<RECT*>(lparam)) *r = trackbar_geometry(w).thumb;
      return 0;
    case TBM_GETCHANNELRECT:
      if (auto* r = reinterpret_cast<RECT*>(lparam)) *r = trackbar_geometry(w).channel;
      return 0;
    case WM_LBUTTONDOWN:
      if (w.style & WS_DISABLED) return 0;
      SetFocus(w.handle);
      SetCapture(w.handle);
      if (on_thumb(w, lparam)) {
        t.dragging = true;
        // Pressed at 71 with the thumb centred on 68, this is 3; each move subtracts it, so the
        // thumb does not jump to the pointer.
        t.grab_offset = along(w, lparam) - trackbar_x_of(w, t.pos);
      } else {
        // A click beside the thumb moves it a page that way.
        bool before = along(w, lparam) < trackbar_x_of(w, t.pos);
        move_to(w, int64_t(t.pos) + (before ? -t.page : t.page));
        scroll(w, before ? TB_PAGEUP : TB_PAGEDOWN);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (t.dragging && move_to(w, trackbar_position_at(w, along(w, lparam) - t.grab_offset)))
        scroll(w, TB_THUMBTRACK);
      return 0;
    case WM_LBUTTONUP:
      // Without the capture the press was not taken here, as when the bar was disabled, and there
      // is nothing to end.
      if (GetCapture() != w.handle) return 0;
      if (t.dragging) {
        // Cleared before the parent is called, so a mouse move handled during its reply no longer
        // drags.
        t.dragging = false;
        scroll(w, TB_THUMBPOSITION);
        scroll(w, TB_ENDTRACK);
        ReleaseCapture();
        notify_parent(w, NM_RELEASEDCAPTURE);
      } else {
        scroll(w, TB_ENDTRACK);
        ReleaseCapture();
      }
      return 0;
    case WM_KEYDOWN:
      return key(w, wparam);
    case WM_KEYUP:
      // Key repeat sends a scroll for each WM_KEYDOWN, but the release sends a single TB_ENDTRACK.
      if (t.key_code) {
        t.key_code = 0;
        scroll(w, TB_ENDTRACK);
      }
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      invalidate(w);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would take the arrow keys to move the focus between its controls.
      return DLGC_WANTARROWS;
  }
  return default_proc(w, message, wparam, lparam);
}

}  // namespace kervo::win32
