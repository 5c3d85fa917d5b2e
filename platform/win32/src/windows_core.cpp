// Window objects, their handles and messages, activation and destruction.
#include <algorithm>
#include <map>
#include <mutex>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {
// Holds the windows in a map from handle to object and implements the window calls on top of it. A
// call looks its handle up with find_window or checked and keeps the shared pointer while it
// works, so the object outlives its removal from the map. SendMessageW leads to call_window, which
// prefers the window's own procedure, and otherwise to dispatch, which picks dialog, control or
// default behaviour. The mutex guards the map, the next handle and the observer. It is not
// recursive, so it must be released before messages are sent, the observer is called or
// find_window is used.
std::mutex registry_mutex;
std::map<HWND, std::shared_ptr<Window>> registry;  // handles grow, so the order is creation order
// Grows by 4 for each window and never goes back, so the handle of a destroyed window is not given
// to a new one.
uintptr_t next_handle = 0x10000;
Window_Observer observer;

// Lookup for the public calls: unlike find_window, it also leaves an error code for GetLastError.
std::shared_ptr<Window> checked(HWND handle) {
  auto window = find_window(handle);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

HWND register_window(const std::shared_ptr<Window>& window) {
  std::lock_guard lock(registry_mutex);
  window->handle = reinterpret_cast<HWND>(next_handle);
  next_handle += 4;
  registry[window->handle] = window;
  return window->handle;
}

void unregister_window(HWND handle) {
  std::lock_guard lock(registry_mutex);
  // Drops the registry's share only; callers still holding the pointer can go on using the object.
  registry.erase(handle);
}

// Where activation goes when the active window is hidden or destroyed: to its owner when it can take it.
void pass_activation_from(const Window& window) {
  if (active_handle() != window.handle) return;
  auto owner = find_window(window.owner);
  // The owner must be visible, enabled and not on its way out itself; otherwise no window is
  // active.
  bool can_take = owner && (owner->style & WS_VISIBLE) && !(owner->style & WS_DISABLED) && !owner->destroying;
  set_active(can_take ? owner->handle : nullptr);
}

POINT client_origin_on_screen(const Window& window) {
  RECT insets = frame_insets(window);
  // A child's rectangle is relative to its parent's client area, so the parents' origins are added
  // up to the top-level window. A child at x = 10 in a window at 100 with an edge of 3 starts at
  // 113.
  POINT p{window.rect.left + insets.left, window.rect.top + insets.top};
  if (window.style & WS_CHILD)
    if (auto parent = find_window(window.parent)) {
      POINT o = client_origin_on_screen(*parent);
      p.x += o.x;
      p.y += o.y;
    }
  return p;
}

// Handles are collected under the lock and returned, so the caller can destroy the windows without
// holding it.
std::vector<HWND> owned_by(HWND owner) {
  std::vector<HWND> out;
  std::lock_guard lock(registry_mutex);
  for (auto& [handle, window] : registry)
    if (window->owner == owner && !window->destroying) out.push_back(handle);
  return out;
}

// The order is what handlers can rely on: owned windows go first, WM_DESTROY reaches a window
// before its children, and WM_NCDESTROY comes after they are gone.
void destroy_tree(const std::shared_ptr<Window>& window) {
  // Set before anything is sent, so a handler calling DestroyWindow on this window gets FALSE
  // instead of starting over.
  window->destroying = true;
  for (HWND owned : owned_by(window->handle)) DestroyWindow(owned);
  notify(Window_Event::destroying, window->handle);
  if (window->style & WS_VISIBLE) {
    window->style &= ~WS_VISIBLE;
    pass_activation_from(*window);
  }
  forget_window(window->handle);
  SendMessageW(window->handle, WM_DESTROY, 0, 0);
  // Works on a copy of the list, because each destroyed child takes itself out of the original.
  for (HWND child : std::vector<HWND>(window->children))
    if (auto c = find_window(child); c && !c->destroying) destroy_tree(c);
  SendMessageW(window->handle, WM_NCDESTROY, 0, 0);
  if (auto parent = find_window(window->parent)) std::erase(parent->children, window->handle);
  // A handler may have made the window active again during the messages above.
  if (active_handle() == window->handle) set_active(nullptr);
  forget_window(window->handle);
  // Comes last, since SendMessageW needs the handle to be found for the final messages.
  unregister_window(window->handle);
}

LRESULT dispatch(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Dialogs are tested first; their windows are created without a control procedure.
  if (is_dialog(window)) return dialog_window_proc(window, message, wparam, lparam);
  if (window.control) return window.control(window, message, wparam, lparam);
  return default_proc(window, message, wparam, lparam);
}

// What GetWindowLongPtrW(GWLP_WNDPROC) gives for the built-in behaviour, so a subclass can call it.
LRESULT builtin_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  auto w = find_window(handle);
  // A subclass may call this with a handle that no longer exists, which gives 0.
  return w ? dispatch(*w, message, wparam, lparam) : 0;
}

// A control or pop-up as CreateWindowExW makes it; owner already resolved.
struct Window_Request {
  DWORD ex_style;
  std::u16string class_name;
  std::u16string text;
  DWORD style;
  RECT rect;
  // The parent if style has WS_CHILD, otherwise the window from which the owner is found.
  HWND parent_or_owner;
  int id;
  HINSTANCE instance;
};

// Builds the object, registers it, then lets the hooks and WM_CREATE refuse it. On any failure it
// returns null with nothing left registered.
HWND create(const Window_Request& request, Control_Proc proc, WNDPROC own_proc, std::optional<Dialog_Font> font) {
  auto window = std::make_shared<Window>();
  window->class_name = request.class_name;
  window->text = request.text;
  window->style = request.style;
  window->ex_style = request.ex_style;
  window->rect = request.rect;
  window->instance = request.instance;
  window->control = proc;
  window->proc = own_proc;
  window->font = std::move(font);
  if (request.style & WS_CHILD) {
    auto parent = find_window(request.parent_or_owner);
    // Checked before registration, so there is nothing to undo.
    if (!parent) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    window->parent = parent->handle;
    window->id = request.id;
    register_window(window);
    parent->children.push_back(window->handle);
  } else {
    // An owner is always a top-level window: a child given here is replaced by the window it sits
    // in.
    window->owner = top_level_of(request.parent_or_owner);
    register_window(window);
  }
  // The fields follow CREATESTRUCTW, which has height before width and y before x.
  CREATESTRUCTW cs{nullptr,
                   request.instance,
                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(request.id)),
                   request.parent_or_owner,
                   int(request.rect.bottom - request.rect.top),
                   int(request.rect.right - request.rect.left),
                   int(request.rect.top),
                   int(request.rect.left),
                   LONG(request.style),
                   window->text.c_str(),
                   window->class_name.c_str(),
                   request.ex_style};
  // The window has had no WM_CREATE yet, so it is taken out directly, without the messages of
  // DestroyWindow.
  if (!run_create_hooks(window->handle, &cs)) {
    if (auto parent = find_window(window->parent)) std::erase(parent->children, window->handle);
    unregister_window(window->handle);
    return nullptr;
  }
  // The window has seen WM_CREATE here, so it goes the full way through DestroyWindow and can free
  // what it set up.
  if (SendMessageW(window->handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(window->handle);
    return nullptr;
  }
  notify(Window_Event::created, window->handle);
  // Controls of a dialog still hidden are not marked here; ShowWindow marks the whole tree later.
  if (IsWindowVisible(window->handle)) invalidate_tree(*window);
  return window->handle;
}

// A template that names a font gets DS_SETFONT even if its style lacks it.
DWORD template_style(const RES_DIALOG& t) { return t.style | (t.font ? DS_SETFONT : 0); }

RECT map_dialog_units(const RECT& r, SIZE base) {
  // Horizontal units are quarters of the base width, vertical ones eighths of the base height.
  // With a base of 6 by 13, 50 units across are 75 pixels and 14 down are 23.
  return {MulDiv(r.left, base.cx, 4), MulDiv(r.top, base.cy, 8), MulDiv(r.right, base.cx, 4),
          MulDiv(r.bottom, base.cy, 8)};
}

SIZE base_units_of(const Dialog_Font& font) { return dialog_base_units(font.face, font.points); }

HWND create_dialog_window(HINSTANCE instance, const RES_DIALOG& t, HWND owner, DLGPROC procedure) {
  Dialog_Font font = t.font ? Dialog_Font{t.font, t.font_points} : default_font;
  SIZE base = base_units_of(font);
  DWORD style = template_style(t);
  // Never registered; it only carries the styles for frame_insets, which needs a window.
  Window probe;
  probe.style = style;
  probe.ex_style = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  RECT insets = frame_insets(probe);
  RECT client = map_dialog_units({t.x, t.y, t.x + t.cx, t.y + t.cy}, base);
  POINT origin{0, 0};
  // The template's position counts from the client area of the owner's top-level window, or from
  // the screen's origin without an owner.
  if (auto o = find_window(top_level_of(owner))) origin = client_origin_on_screen(*o);
  // The template gives the size of the client area, so the frame and caption are added around it.
  RECT rect{origin.x + client.left, origin.y + client.top, origin.x + client.right + insets.left + insets.right,
            origin.y + client.bottom + insets.top + insets.bottom};
  // Created hidden whatever the template says, so that the controls and WM_INITDIALOG come before
  // the first showing.
  Window_Request request{probe.ex_style, dialog_class, t.caption ? t.caption : u"", style & ~WS_VISIBLE, rect, owner, 0,
                   instance};
  HWND dialog = create(request, nullptr, nullptr, font);
  // Set only now: a dialog procedure's first message is WM_INITDIALOG, not WM_CREATE.
  if (auto w = find_window(dialog)) w->dialog_proc = procedure;
  return dialog;
}

template <class Item>
DWORD item_ex_style(const Item& item) {
  // Chosen at compile time: item types without an ex_style member still compile and count as 0.
  if constexpr (requires { item.ex_style; })
    return item.ex_style;
  else
    return 0;
}

bool create_items(HWND dialog, HINSTANCE instance, const RES_DIALOG& t, SIZE base) {
  for (uint32_t i = 0; i < t.item_count; ++i) {
    const RES_DIALOG_ITEM& item = t.items[i];
    // Edges are converted rather than sizes, so controls that share an edge in the template still
    // meet after rounding.
    RECT r = map_dialog_units({item.x, item.y, item.x + item.cx, item.y + item.cy}, base);
    // Dialogs give bordered controls the sunken edge of three-dimensional controls.
    DWORD style = item.style | WS_CHILD, ex_style = item_ex_style(item);
    if (style & WS_BORDER) {
      style &= ~WS_BORDER;
      ex_style |= WS_EX_CLIENTEDGE;
    }
    HWND control = CreateWindowExW(ex_style, item.class_name, item.text, style, r.left, r.top, r.right - r.left,
                                   r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)),
                                   instance, nullptr);
    // Stops at the first failure; create_dialog then destroys the dialog along with the controls
    // already made.
    if (!control) return false;
    if (auto w = find_window(control)) w->help_id = item.help_id;
  }
  return true;
}

HWND first_tab_stop(const Window& dialog) {
  for (HWND child : dialog.children)
    if (auto c = find_window(child); c && (c->style & WS_TABSTOP)) return child;
  return nullptr;
}
}  // namespace

// Creates the hidden window and its controls, runs WM_INITDIALOG, and shows the dialog only if it
// is still there. Null means it failed or was destroyed during its own setup.
HWND create_dialog(HINSTANCE instance, const RES_DIALOG& t, HWND owner, DLGPROC procedure, LPARAM param,
                   int template_id) {
  HWND dialog = create_dialog_window(instance, t, owner, procedure);
  if (!dialog) return nullptr;
  auto window = find_window(dialog);
  window->template_id = template_id;
  if (!create_items(dialog, instance, t, base_units_of(*window->font))) {
    // Saved because destroying sends messages whose handlers may set another error.
    DWORD error = GetLastError();
    DestroyWindow(dialog);
    SetLastError(error);
    return nullptr;
  }
  HWND first = first_tab_stop(*window);
  // A nonzero answer asks for the default focus. The IsWindow test follows the message because the
  // procedure may have destroyed the dialog.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(dialog))
    focus_as_dialog(first);
  if (!IsWindow(dialog)) return nullptr;
  // Asks the template, since WS_VISIBLE was removed from the window's own style at creation.
  if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

HWND top_level_of(HWND handle) {
  auto window = find_window(handle);
  while (window && (window->style & WS_CHILD) && window->parent) window = find_window(window->parent);
  return window ? window->handle : nullptr;
}

bool is_dialog(const Window& window) { return same_class(window.class_name, dialog_class); }

LRESULT call_window(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Covers both the procedure of a registered class and one set later with GWLP_WNDPROC.
  if (window.proc) return window.proc(window.handle, message, wparam, lparam);
  return dispatch(window, message, wparam, lparam);
}

// Only leaves a mark; next_to_paint finds it, and the default handling of WM_PAINT clears it.
void invalidate(Window& window) { window.needs_paint = true; }

void invalidate_tree(Window& window) {
  window.needs_paint = true;
  for (HWND child : window.children)
    if (auto c = find_window(child)) invalidate_tree(*c);
}

// Gives the first marked window, going from the oldest top-level window down and from parents to
// children. The mark stays, so the same handle comes back until the window has been painted.
HWND next_to_paint() {
  std::vector<std::shared_ptr<Window>> order;
  {
    std::lock_guard lock(registry_mutex);
    for (auto& [handle, window] : registry)
      if (!(window->style & WS_CHILD)) order.push_back(window);
  }
  // Reversed because the stack is popped from its end: with windows A and B and children A1 and
  // A2, the order is A, A1, A2, B.
  std::vector<std::shared_ptr<Window>> stack(order.rbegin(), order.rend());
  while (!stack.empty()) {
    auto w = stack.back();
    stack.pop_back();
    // A hidden window takes its children out of the search with it.
    if (!(w->style & WS_VISIBLE) || w->destroying) continue;
    if (w->needs_paint) return w->handle;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
      if (auto c = find_window(*it)) stack.push_back(c);
  }
  return nullptr;
}

std::shared_ptr<Window> find_window(HWND handle) {
  std::lock_guard lock(registry_mutex);
  auto it = registry.find(handle);
  // The caller gets a share in the object, which keeps it alive even if the handle is unregistered
  // meanwhile.
  return it == registry.end() ? nullptr : it->second;
}

void notify(Window_Event event, HWND handle) {
  Window_Observer copy;
  {
    std::lock_guard lock(registry_mutex);
    // Copied so that it can be called without the lock; an observer may then look windows up or
    // replace itself.
    copy = observer;
  }
  if (copy) copy(event, handle);
}

LRESULT default_proc(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETTEXT:
      // A null pointer sets an empty text.
      window.text = lparam ? std::u16string(view(reinterpret_cast<LPCWSTR>(lparam))) : std::u16string();
      invalidate(window);
      notify(Window_Event::text_changed, window.handle);
      return TRUE;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<WCHAR*>(lparam);
      if (!buffer || wparam == 0) return 0;
      // Leaves room for the terminator and cuts what does not fit: a size of 4 takes three
      // characters.
      size_t n = std::min<size_t>(window.text.size(), wparam - 1);
      window.text.copy(buffer, n);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window.text.size());
    case WM_PAINT:
      if (window.control && window.needs_paint) paint_unseen(window);
      // Without this, next_to_paint would keep returning the window.
      window.needs_paint = false;
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_F1) request_help(window);
      return 0;
    case WM_HELP:
      // Passed on to the parent, or from a top-level window to its owner.
      if (HWND next = (window.style & WS_CHILD) ? window.parent : window.owner)
        return SendMessageW(next, WM_HELP, wparam, lparam);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command, so 0xF063 still counts as SC_CLOSE, 0xF060.
      if ((wparam & 0xFFF0) == SC_CLOSE) SendMessageW(window.handle, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // A window that wants to stay open has to handle WM_CLOSE itself and not pass it on.
      DestroyWindow(window.handle);
      return 0;
    case user_focus:
      focus_as_dialog(window.handle);
      return 0;
    default:
      return 0;
  }
}

bool same_class(std::u16string_view a, std::u16string_view b) {
  // Folds only A to Z, which is narrower than the folding used for combo box entries.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Gives the widths of the frame on the four sides as a RECT, not a position. The edges add up: a
// dialog frame with WS_EX_CLIENTEDGE is 3 + 2 = 5 wide.
RECT frame_insets(const Window& window) {
  int edge = 0;
  if ((window.style & WS_DLGFRAME) || (window.style & WS_THICKFRAME) || (window.ex_style & WS_EX_DLGMODALFRAME))
    edge = 3;
  else if (window.style & WS_BORDER)
    edge = 1;
  if (window.ex_style & WS_EX_CLIENTEDGE) edge += 2;
  if (window.ex_style & WS_EX_STATICEDGE) edge += 1;
  // WS_CAPTION consists of two bits, so both must be set; WS_BORDER alone gives no caption.
  int caption = (window.style & WS_CAPTION) == WS_CAPTION ? caption_height : 0;
  return {edge, edge + caption, edge, edge};
}

// Looks at the window, then its parents from the nearest up, so controls use their dialog's font.
// The reference points into the window holding the font and must not be kept longer than that
// window.
const Dialog_Font& font_of(const Window& window) {
  if (window.font) return *window.font;
  for (auto w = find_window(window.parent); w; w = find_window(w->parent))
    if (w->font) return *w->font;
  return default_font;
}

// At 96 pixels and 72 points to the inch, 9 points are 12 pixels.
int font_pixels(int points) { return MulDiv(points, 96, 72); }

std::vector<HWND> top_level_windows() {
  std::vector<HWND> out;
  std::lock_guard lock(registry_mutex);
  for (auto& [handle, window] : registry)
    if (!(window->style & WS_CHILD)) out.push_back(handle);
  return out;
}

std::optional<Window_Info> window_info(HWND handle) {
  auto w = find_window(handle);
  if (!w) return std::nullopt;
  // A copy taken at this moment; later changes to the window do not show in it.
  return Window_Info{w->handle, w->parent,   w->owner, w->class_name,  w->text,    w->id,
                     w->style,  w->ex_style, w->rect,  w->template_id, w->children};
}

void set_window_observer(Window_Observer o) {
  std::lock_guard lock(registry_mutex);
  observer = std::move(o);
}

}  // namespace kervo::win32

using namespace kervo::win32;

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t p = int64_t(number) * numerator, d = denominator;
  // Makes the divisor positive, so the rounding below needs to look only at the sign of the
  // product.
  if (d < 0) p = -p, d = -d;
  // Half the divisor is added to the magnitude: 5 / 2 gives 3 and -5 / 2 gives -3.
  int64_t q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);  // halves round away from zero
  // A result that does not fit an int gives -1, the same as a zero divisor.
  return q > INT32_MAX || q < INT32_MIN ? -1 : static_cast<int>(q);
}

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR text, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID) {
  Control_Proc proc = class_name ? class_proc(view(class_name)) : nullptr;
  // Built-in classes win; a registered class is looked up only if none of them has the name.
  WNDPROC own_proc = class_name && !proc ? registered_class_proc(view(class_name)) : nullptr;
  if (!proc && !own_proc) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window_Request request{ex_style,
                   std::u16string(view(class_name)),
                   std::u16string(view(text)),
                   style,
                   {x, y, x + std::max(width, 0), y + std::max(height, 0)},
                   parent,
                   static_cast<int>(reinterpret_cast<UINT_PTR>(menu_or_id)),
                   instance};
  HWND handle = create(request, proc, own_proc, std::nullopt);
  // Only a visible, enabled top-level window becomes active on creation.
  if (handle && !(style & WS_CHILD) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) set_active(handle);
  return handle;
}

BOOL DestroyWindow(HWND handle) {
  auto window = checked(handle);
  // The second test ends the recursion when a handler destroys a window that is already being
  // destroyed.
  if (!window || window->destroying) return FALSE;
  destroy_tree(window);
  return TRUE;
}

BOOL IsWindow(HWND handle) { return find_window(handle) != nullptr; }

BOOL IsWindowVisible(HWND handle) {
  // Each window up to the top-level one must be visible; a chain that breaks off before reaching
  // it counts as hidden.
  for (auto w = find_window(handle); w; w = (w->style & WS_CHILD) ? find_window(w->parent) : nullptr) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND handle) {
  auto w = find_window(handle);
  // Looks at the window's own flag only, not at its parents'.
  return w && !(w->style & WS_DISABLED);
}

BOOL ShowWindow(HWND handle, int command) {
  auto w = checked(handle);
  if (!w) return FALSE;
  BOOL was_visible = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  // WM_SHOWWINDOW is sent only for a real change, while the activation below also happens for a
  // window already shown.
  if (show != static_cast<bool>(was_visible)) {
    SendMessageW(handle, WM_SHOWWINDOW, show, 0);
    if (show)
      invalidate_tree(*w);
    else
      forget_window(handle);
  }
  bool top_level = !(w->style & WS_CHILD);
  if (top_level && show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && !(w->style & WS_DISABLED))
    set_active(handle);
  if (top_level && !show) pass_activation_from(*w);
  return was_visible;
}

BOOL UpdateWindow(HWND handle) {
  auto w = checked(handle);
  if (!w) return FALSE;
  // Paints at once, but only if the window is marked and can be seen; a hidden one keeps its mark.
  if (w->needs_paint && IsWindowVisible(handle)) SendMessageW(handle, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL EnableWindow(HWND handle, BOOL enable) {
  auto w = checked(handle);
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  // No change means no message and no repainting; the result tells whether the window was disabled
  // before.
  if (was_disabled == static_cast<BOOL>(!enable)) return was_disabled;
  invalidate(*w);
  if (!enable) forget_window(handle);
  SendMessageW(handle, WM_ENABLE, enable ? TRUE : FALSE, 0);
  if (!enable) pass_activation_from(*w);
  return was_disabled;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL) {
  auto w = checked(handle);
  if (!w) return FALSE;
  // For a child the position is relative to the parent's client area, for other windows to the
  // screen.
  w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  invalidate_tree(*w);
  return TRUE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
  auto w = checked(handle);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  // Children are stored relative to their parent, so its client origin is added to give screen
  // coordinates.
  if ((w->style & WS_CHILD))
    if (auto parent = find_window(w->parent)) {
      POINT o = client_origin_on_screen(*parent);
      *rect = {rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y};
    }
  return TRUE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
  auto w = checked(handle);
  if (!w || !rect) return FALSE;
  RECT in = frame_insets(*w);
  *rect = {0, 0, std::max<LONG>(0, w->rect.right - w->rect.left - in.left - in.right),
           std::max<LONG>(0, w->rect.bottom - w->rect.top - in.top - in.bottom)};
  return TRUE;
}

HWND GetParent(HWND handle) {
  auto w = checked(handle);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetActiveWindow() { return active_handle(); }

HWND SetActiveWindow(HWND handle) {
  // Read before the change, as it is the result; null can also mean that no window was active.
  HWND previous = active_handle();
  auto w = checked(handle);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  set_active(handle);
  return previous;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
  if (!checked(handle)) return FALSE;
  return SendMessageW(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextW(HWND handle, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Callers that ignore the result still find a terminated, empty string if the handle is wrong.
  buffer[0] = 0;
  if (!checked(handle)) return 0;
  return static_cast<int>(
      SendMessageW(handle, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND handle) {
  if (!checked(handle)) return 0;
  return static_cast<int>(SendMessageW(handle, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
  auto w = checked(handle);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return w->style;
    case GWL_EXSTYLE:
      return w->ex_style;
    case GWLP_ID:
      return w->id;
    case GWLP_USERDATA:
      return w->user_data;
    case GWLP_WNDPROC:
      // A window without its own procedure reports builtin_proc, which a subclass can keep and
      // call for messages it does not handle.
      return reinterpret_cast<LONG_PTR>(w->proc ? w->proc : builtin_proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->instance);
    case DWLP_USER:
      // The dialog slots exist only for windows created with a font of their own, which
      // create_dialog_window gives and CreateWindowExW does not.
      return w->font ? w->dialog_user : 0;
    case DWLP_MSGRESULT:
      return w->font ? w->msg_result : 0;
    case DWLP_DLGPROC:
      return w->font ? reinterpret_cast<LONG_PTR>(w->dialog_proc) : 0;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
  auto w = checked(handle);
  if (!w) return 0;
  // Read through the getter, which also sets the error for an unknown index; the switch below then
  // changes nothing.
  LONG_PTR old = GetWindowLongPtrW(handle, index);
  switch (index) {
    case GWL_STYLE:
      w->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      w->ex_style = static_cast<DWORD>(value);
      break;
    case GWLP_ID:
      w->id = static_cast<int>(value);
      break;
    case GWLP_USERDATA:
      w->user_data = value;
      break;
    case GWLP_WNDPROC: {
      auto proc = reinterpret_cast<WNDPROC>(value);
      // Putting builtin_proc back ends the subclassing: it is stored as null, so call_window goes
      // to dispatch directly.
      w->proc = proc == builtin_proc ? nullptr : proc;
      break;
    }
    case DWLP_USER:
      if (w->font) w->dialog_user = value;
      break;
    case DWLP_MSGRESULT:
      if (w->font) w->msg_result = value;
      break;
    case DWLP_DLGPROC:
      if (w->font) w->dialog_proc = reinterpret_cast<DLGPROC>(value);
      break;
  }
  return old;
}

// Runs the window's procedure before returning; without a window the answer is 0, which a
// procedure may give as well.
LRESULT SendMessageW(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  auto w = checked(handle);  // held for the call: the procedure may destroy its own window
  if (!w) return 0;
  return call_window(*w, message, wparam, lparam);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure, LPARAM init_param) {
  HRSRC found = FindResourceW(instance, template_name, RT_DIALOG);
  if (!found) return nullptr;
  const auto& t = *static_cast<const RES_DIALOG*>(LockResource(LoadResource(instance, found)));
  // A template found by name rather than number is recorded with id 0.
  return create_dialog(instance, t, owner, procedure, init_param, IS_INTRESOURCE(template_name) ? t.id : 0);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner, DLGPROC procedure,
                                LPARAM init_param) {
  if (!dialog_template) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return create_dialog(instance, *dialog_template, owner, procedure, init_param, dialog_template->id);
}

HWND GetDlgItem(HWND dialog, int id) {
  auto w = checked(dialog);
  if (!w) return nullptr;
  // Searches direct children only; if two share an id, the one earlier in the list is returned.
  for (HWND child : w->children)
    if (auto c = find_window(child); c && c->id == id) return child;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND handle) {
  auto w = checked(handle);
  return w && (w->style & WS_CHILD) ? w->id : 0;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
  // Emptied before the lookup, so a missing control also leaves a terminated string.
  if (buffer && size > 0) buffer[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextW(item, buffer, size)) : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wparam, lparam) : 0;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  auto w = checked(dialog);
  // The units depend on the dialog's font, so a window without its own is refused.
  if (!w || !rect || !w->font) return FALSE;
  *rect = map_dialog_units(*rect, base_units_of(*w->font));
  return TRUE;
}
