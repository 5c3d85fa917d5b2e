// The behaviour of the standard controls: static texts and pictures, buttons, progress bars.
#include <algorithm>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {

// "#138" names bitmap resource 138.
int resource_number(std::u16string_view text) {
  if (text.size() < 2 || text[0] != u'#') return 0;
  int n = 0;
  for (char16_t c : text.substr(1)) {
    if (c < u'0' || c > u'9' || n > 6553) return 0;
    n = n * 10 + (c - u'0');
  }
  return n <= 0xFFFF ? n : 0;
}

// A picture static takes the size of its bitmap, as Windows sizes it.
void fit_to_bitmap(Window& w) {
  const RES_BITMAP* bmp = find_bitmap(w.instance, w.bitmap_id);
  if (!bmp || (w.style & (SS_REALSIZECONTROL | SS_CENTERIMAGE))) return;
  if (auto picture = decode_bmp(bmp->bmp, bmp->size, nullptr)) {
    w.rect.right = w.rect.left + picture->width;
    w.rect.bottom = w.rect.top + picture->height;
  }
}

LRESULT static_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE && (w.style & SS_TYPEMASK) == SS_BITMAP) {
    w.bitmap_id = resource_number(w.text);
    fit_to_bitmap(w);
    return 0;
  }
  return default_proc(w, message, wparam, lparam);
}

LRESULT button_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case BM_GETCHECK:
      return w.check;
    case BM_SETCHECK:
      w.check = static_cast<int>(wparam) & 3;
      return 0;
    default:
      return default_proc(w, message, wparam, lparam);
  }
}

// Keeps the position inside the range, as every progress message does.
void clamp_position(Progress_State& p) { p.pos = std::clamp(p.pos, std::min(p.low, p.high), std::max(p.low, p.high)); }

LRESULT old_range(const Progress_State& p) { return MAKELONG(p.low, p.high); }

LRESULT set_range(Window& w, int low, int high) {
  LRESULT old = old_range(w.progress);
  w.progress.low = low;
  w.progress.high = high;
  clamp_position(w.progress);
  return old;
}

// A step past the end starts over from the beginning of the range.
void step(Progress_State& p) {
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

LRESULT progress_proc(Window& w, UINT message, WPARAM wparam, LPARAM lparam) {
  Progress_State& p = w.progress;
  Progress_State before = p;
  LRESULT result = 0;
  switch (message) {
    case PBM_SETRANGE:
      result = set_range(w, LOWORD(lparam), HIWORD(lparam));
      break;
    case PBM_SETRANGE32:
      result = set_range(w, static_cast<int>(wparam), static_cast<int>(lparam));
      break;
    case PBM_GETRANGE:
      if (auto* range = reinterpret_cast<PBRANGE*>(lparam)) *range = {p.low, p.high};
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
  if (p.low != before.low || p.high != before.high || p.pos != before.pos || p.step != before.step)
    notify(Window_Event::progress_changed, w.handle);
  return result;
}

struct Window_Class {
  const char16_t* name;
  Control_Proc proc;
};
// Further controls (edit fields, combo boxes, sliders) add their class here.
const Window_Class classes[] = {
    {u"STATIC", static_proc},
    {u"BUTTON", button_proc},
    {PROGRESS_CLASSW, progress_proc},
};
}  // namespace

Control_Proc class_proc(std::u16string_view name) {
  for (const Window_Class& c : classes)
    if (same_class(name, c.name)) return c.proc;
  return nullptr;
}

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
