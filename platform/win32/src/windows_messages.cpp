// The message queue and the dialog manager's keyboard, activation, focus and capture, window classes
// of one's own and creation hooks.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {
std::deque<MSG> queue;
// Kept apart from the queue so that WM_QUIT comes out after the posted messages and the pending
// paintings.
bool quit_posted = false;
int quit_code = 0;
// Paintings in a row with nothing else between; a window that asks to be painted again every time it
// paints would otherwise keep the user from ever taking a step.
int paints_in_a_row = 0;
constexpr int most_paints_in_a_row = 10000;

// A window procedure called through SendMessageW may change these three again, so the code below
// stores the new value before it sends word of the change and looks again afterwards where it goes
// on.
HWND active = nullptr;
HWND focus = nullptr;
HWND capture = nullptr;

std::u16string lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

// info.lpszClassName points into the name of the same entry. The map never moves its entries,
// which keeps that pointer good until the class is unregistered.
struct Registered_Class {
  WNDCLASSW info{};
  std::u16string name;
  ATOM atom = 0;
};
std::map<std::u16string, Registered_Class> classes;  // by lower-case name
ATOM next_atom = 0xC000;

std::map<std::u16string, UINT> registered_messages;
UINT next_message = 0xC000;

struct Hook {
  HHOOK handle;
  HOOKPROC proc;
};
std::vector<Hook> hooks;  // the last set is called first
uintptr_t next_hook = 0x7000;

bool within(HWND outer, HWND inner) { return inner && (inner == outer || IsChild(outer, inner)); }

bool can_take_focus(HWND handle) {
  auto w = find_window(handle);
  return w && !w->destroying && IsWindowVisible(handle) && IsWindowEnabled(handle);
}

// Moves the keyboard focus, with WM_KILLFOCUS to the window that had it and WM_SETFOCUS to the new one.
void move_focus(HWND to) {
  HWND from = focus;
  if (from == to) return;
  // Stored before the messages go out, so GetFocus already answers with the new window inside both
  // handlers. A WM_KILLFOCUS handler may move the focus on, and then the WM_SETFOCUS for this move
  // is dropped.
  focus = to;
  if (from && IsWindow(from)) SendMessageW(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  if (focus == to && to && IsWindow(to)) SendMessageW(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

HWND first_tab_stop(HWND dialog) {
  auto d = find_window(dialog);
  if (!d) return nullptr;
  for (HWND child : d->children) {
    auto c = find_window(child);
    if (c && (c->style & WS_TABSTOP) && can_take_focus(child)) return child;
  }
  return nullptr;
}

// Where the focus goes when a window becomes active: the control it last had, else (dialogs) the first
// control that takes it, else the window itself.
void restore_focus(Window& window) {
  if (within(window.handle, focus)) return;
  HWND to = window.saved_focus;
  if (!to || !within(window.handle, to) || !can_take_focus(to)) to = is_dialog(window) ? first_tab_stop(window.handle) : nullptr;
  if (!to) to = window.handle;
  move_focus(to);
}

void press_default_button(HWND dialog, HWND from) {
  int id = IDOK;
  HWND button = nullptr;
  auto f = find_window(from);
  // A push button that has the focus wins over the dialog's default button; from any other control
  // the answer to DM_GETDEFID decides, and IDOK where there is none.
  if (f && f->parent == dialog && is_push_button(*f)) {
    id = f->id;
    button = from;
  } else {
    LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) id = LOWORD(def);
    button = GetDlgItem(dialog, id);
  }
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The command goes out even when the dialog has no Cancel button, with a null control handle. That
// is how Escape reaches box_proc in a message box with OK alone. A disabled Cancel button stops
// it.
void press_cancel(HWND dialog) {
  HWND button = GetDlgItem(dialog, IDCANCEL);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool pop(MSG* msg) {
  while (!queue.empty()) {
    MSG m = queue.front();
    queue.pop_front();
    if (m.hwnd && !IsWindow(m.hwnd)) continue;  // its window has gone
    *msg = m;
    return true;
  }
  return false;
}
}  // namespace

HWND active_handle() { return active; }

// The old window notes its focused control and hears WA_INACTIVE first, then the new one hears
// WA_ACTIVE and gets its focus back through restore_focus. A null handle leaves no window active
// and clears the focus.
void set_active(HWND handle) {
  HWND old = active;
  if (old == handle) return;
  active = handle;
  if (auto o = find_window(old); o && !o->destroying) {
    if (within(old, focus)) o->saved_focus = focus;
    invalidate(*o);
    SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
  }
  if (active != handle) return;  // the old window's handler moved the activation itself
  auto w = find_window(handle);
  if (!w) {
    move_focus(nullptr);
    return;
  }
  invalidate(*w);
  SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  if (active == handle) restore_focus(*w);
}

void focus_as_dialog(HWND control) {
  auto c = find_window(control);
  if (!c) return;
  if (same_class(c->class_name, u"EDIT")) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
}

// Takes the capture and the focus away from a window and whatever lies inside it. For a top-level
// window the focused control is noted first, so that restore_focus can find it should the window
// become active again.
void forget_window(HWND handle) {
  if (within(handle, capture)) {
    HWND old = capture;
    capture = nullptr;
    if (IsWindow(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  }
  if (within(handle, focus)) {
    if (auto top = find_window(top_level_of(focus)); top && top->handle == handle) top->saved_focus = focus;
    move_focus(nullptr);
  }
}

WNDPROC registered_class_proc(std::u16string_view class_name) {
  auto it = classes.find(lower(class_name));
  return it == classes.end() ? nullptr : it->second.info.lpfnWndProc;
}

// Asks the hook set last and no other; the older ones hear of it if that one passes the call on
// through CallNextHookEx. A nonzero answer refuses the window, and false is returned.
bool run_create_hooks(HWND handle, CREATESTRUCTW* create) {
  if (hooks.empty()) return true;
  CBT_CREATEWNDW cbt{create, nullptr};
  Hook top = hooks.back();
  return top.proc(HCBT_CREATEWND, reinterpret_cast<WPARAM>(handle), reinterpret_cast<LPARAM>(&cbt)) == 0;
}

void command_to_parent(Window& control, int code) {
  if (HWND parent = control.parent)
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(control.id, code), reinterpret_cast<LPARAM>(control.handle));
}

LRESULT notify_parent(Window& control, UINT code) {
  NMHDR header{control.handle, static_cast<UINT_PTR>(control.id), code};
  return control.parent ? SendMessageW(control.parent, WM_NOTIFY, control.id, reinterpret_cast<LPARAM>(&header)) : 0;
}

void request_help(Window& window) {
  RECT r{};
  GetWindowRect(window.handle, &r);
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, (window.style & WS_CHILD) ? window.id : 0, window.handle,
                window.help_id, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
  SendMessageW(window.handle, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace kervo::win32

using namespace kervo::win32;

BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  queue.push_back({window, message, wparam, lparam, 0, {0, 0}});
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  quit_posted = true;
  quit_code = exit_code;
}

// Looks for work in a fixed order: posted messages, a window to paint, a quit request, a step of
// the script, then no_user_turn. So a step waits until the posted messages have been handled and,
// within the limit below, the windows painted. The window and range filters are not used.
BOOL GetMessageW(LPMSG msg, HWND, UINT, UINT) {
  if (!msg) return -1;
  for (;;) {
    if (pop(msg)) {
      paints_in_a_row = 0;
      return msg->message != WM_QUIT;
    }
    if (HWND paint = next_to_paint()) {
      // Up to 10000 paintings in a row are handed out. The next one instead clears the mark on
      // each window still waiting, and the loop moves on to the quit request and the script.
      if (++paints_in_a_row <= most_paints_in_a_row) {
        *msg = {paint, WM_PAINT, 0, 0, 0, {0, 0}};
        return TRUE;
      }
      for (HWND w = paint; w; w = next_to_paint())
        if (auto window = find_window(w)) window->needs_paint = false;
    }
    paints_in_a_row = 0;
    if (quit_posted) {
      quit_posted = false;
      *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(quit_code), 0, 0, {0, 0}};
      return FALSE;
    }
    // Both do their work mostly by posting messages, so the loop goes round to fetch them.
    if (script_turn() || no_user_turn()) continue;
    // Nobody is left who could do anything: the loop ends as if told to quit.
    *msg = {nullptr, WM_QUIT, 0, 0, 0, {0, 0}};
    return FALSE;
  }
}

// Looks at the queue alone: paintings, a quit request and the script are left to GetMessageW.
// Messages for destroyed windows are dropped from the front first, even without PM_REMOVE.
BOOL PeekMessageW(LPMSG msg, HWND, UINT, UINT, UINT remove) {
  if (!msg) return FALSE;
  while (!queue.empty() && queue.front().hwnd && !IsWindow(queue.front().hwnd)) queue.pop_front();
  if (queue.empty()) return FALSE;
  *msg = queue.front();
  if (remove & PM_REMOVE) queue.pop_front();
  return TRUE;
}

// No WM_CHAR is made from key messages here; the script's type step posts the characters itself.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  auto w = find_window(msg->hwnd);
  if (!w) return 0;
  LRESULT result = call_window(*w, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) w->needs_paint = false;  // a procedure that does not paint is not asked again
  return result;
}

// TRUE means the message has been dealt with, dispatched or not, and the caller must not dispatch
// it again. A key the focused control claims through WM_GETDLGCODE leaves the switch and is
// dispatched like any other message.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    switch (msg->wParam) {
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), FALSE)) focus_as_dialog(next);
        return TRUE;
      case VK_RETURN:
        if (code & DLGC_WANTALLKEYS) break;
        press_default_button(dialog, GetFocus());
        return TRUE;
      case VK_ESCAPE:
        if (code & DLGC_WANTALLKEYS) break;
        press_cancel(dialog);
        return TRUE;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
        return TRUE;  // a control that takes no arrows lets them go
    }
  }
  DispatchMessageW(msg);
  return TRUE;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return proc ? proc(window, message, wparam, lparam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto w = find_window(window);
  return w ? default_proc(*w, message, wparam, lparam) : 0;
}

ATOM RegisterClassW(const WNDCLASSW* window_class) {
  if (!window_class || !window_class->lpszClassName || !window_class->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name(view(window_class->lpszClassName));
  std::u16string key = lower(name);
  if (classes.count(key) || class_proc(name)) {
    SetLastError(1410);  // ERROR_CLASS_ALREADY_EXISTS
    return 0;
  }
  Registered_Class& c = classes[key];
  c.info = *window_class;
  c.name = name;
  // The caller's string may be gone after the call, so the stored class points at its own copy.
  // This has to follow the assignment of c.name, which may move its characters.
  c.info.lpszClassName = c.name.c_str();
  c.atom = next_atom++;
  return c.atom;
}

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  return class_name && classes.erase(lower(view(class_name))) ? TRUE : FALSE;
}

HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE, DWORD) {
  if (id != WH_CBT || !proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto handle = reinterpret_cast<HHOOK>(next_hook);
  next_hook += 4;
  hooks.push_back({handle, proc});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  return TRUE;
}

// The hook given is the one now running; the one set before it stands just in front of it in the
// list. For the oldest there is none, and 0 lets the window be created.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hook; });
  if (it == hooks.end() || it == hooks.begin()) return 0;
  return std::prev(it)->proc(code, wparam, lparam);
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Names differing in ASCII case alone share a number, and the counter moves when a name is new.
  // This lets two sides that know the same name agree on a message, as the script does with the
  // colour dialog.
  auto [it, added] = registered_messages.try_emplace(lower(view(name)), next_message);
  if (added) ++next_message;
  return it->second;
}

HWND SetFocus(HWND window) {
  HWND previous = focus;
  if (!window) {
    move_focus(nullptr);
    return previous;
  }
  // A hidden or disabled control is refused if its top-level window is on screen. While that
  // window is still hidden the control is let through, so a dialog can choose its first focus
  // before it is shown.
  if (!can_take_focus(window) && IsWindowVisible(top_level_of(window))) return nullptr;
  auto top = find_window(top_level_of(window));
  if (!top) return nullptr;
  // Noted before set_active, whose restore_focus then looks for this very control.
  if (window != top->handle) top->saved_focus = window;
  if (top->handle != active) {
    // A window of a top-level window that is not active gets the focus when that one is activated.
    if ((top->style & WS_VISIBLE) && !(top->style & WS_DISABLED)) set_active(top->handle);
    return previous;
  }
  move_focus(window);
  return previous;
}

HWND GetFocus() { return focus; }

HWND SetCapture(HWND window) {
  HWND previous = capture;
  if (!IsWindow(window)) return previous;
  capture = window;
  if (previous && previous != window && IsWindow(previous))
    SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
  return previous;
}

HWND GetCapture() { return capture; }

BOOL ReleaseCapture() {
  HWND previous = capture;
  capture = nullptr;
  if (previous && IsWindow(previous)) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// Climbs as long as the windows are WS_CHILD, so a dialog is not a child of its owner, nor a
// window of itself.
BOOL IsChild(HWND parent, HWND window) {
  auto w = find_window(window);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = find_window(w->parent);
  }
  return FALSE;
}

HWND GetWindow(HWND window, UINT command) {
  auto w = find_window(window);
  if (!w) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
  auto parent = find_window(w->parent);
  if (!parent || !(w->style & WS_CHILD)) return nullptr;
  auto it = std::find(parent->children.begin(), parent->children.end(), window);
  if (command == GW_HWNDNEXT) return it + 1 < parent->children.end() ? *(it + 1) : nullptr;
  if (command == GW_HWNDPREV) return it != parent->children.begin() ? *(it - 1) : nullptr;
  return nullptr;
}

BOOL SetWindowContextHelpId(HWND window, DWORD id) {
  auto w = find_window(window);
  if (!w) return FALSE;
  w->help_id = id;
  return TRUE;
}

DWORD GetWindowContextHelpId(HWND window) {
  auto w = find_window(window);
  return w ? w->help_id : 0;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  auto w = find_window(window);
  if (!w || !point) return FALSE;
  RECT r{};
  GetWindowRect(window, &r);
  // The client area starts inside the frame: with the window at left 100 and an inset of 3, client
  // x 5 is screen x 108.
  RECT in = frame_insets(*w);
  point->x += r.left + in.left;
  point->y += r.top + in.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  POINT origin{0, 0};
  if (!point || !ClientToScreen(window, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  auto d = find_window(dialog);
  if (!d) return nullptr;
  std::vector<HWND> stops;
  for (HWND child : d->children)
    if (auto c = find_window(child); c && (c->style & WS_TABSTOP) && can_take_focus(child)) stops.push_back(child);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = size_t(it - stops.begin());
  // Wraps round at both ends; adding the size first keeps the unsigned index from going below
  // zero: with three stops, back from 0 is (0 + 3 - 1) % 3 = 2.
  return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[(i + 1) % stops.size()];
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND button = GetDlgItem(dialog, id);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing button reads as 0, the same as an unchecked one.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  return button ? static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)) : 0;
}
