// Window objects over handles, message maps, the window procedure every subclassed window goes
// through, creation hooks and the modal loop.
#include <map>
#include <memory>

#include "afxwin.h"
#include "mfc_internal.h"

namespace kervo::mfc {
namespace {
// The map is never freed, so window objects destroyed while the program exits can still search it.
// It holds the objects that were attached to a window and does not own them.
std::map<HWND, CWnd*>& permanent() {
  static auto* map = new std::map<HWND, CWnd*>;
  return *map;
}
// FromHandle fills this map, which owns its objects; delete_stale_temporaries removes those whose
// window is gone.
std::map<HWND, std::unique_ptr<CWnd>>& temporary() {
  static auto* map = new std::map<HWND, std::unique_ptr<CWnd>>;
  return *map;
}

thread_local HWND lockout_window = nullptr;  // notifications of its controls wait while it exchanges data
thread_local CWnd* window_being_created = nullptr;
thread_local HHOOK creation_hook = nullptr;

// Windows calls this with HCBT_CREATEWND before the new window receives WM_CREATE, so the object
// is attached in time to handle that message.
LRESULT creation_hook_proc(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND && window_being_created) {
    CWnd* w = window_being_created;
    // Cleared first, so the windows created after it, such as a dialog's controls, are not claimed
    // by the same object.
    window_being_created = nullptr;
    w->SubclassWindow(reinterpret_cast<HWND>(wparam));
  }
  return CallNextHookEx(creation_hook, code, wparam, lparam);
}

// Walks from the most derived map to the base, so a derived class's entry hides the base's. An
// entry covers ids from nID to nLastID inclusive; plain messages are looked up with code and id 0.
const AFX_MSGMAP_ENTRY* find_entry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nSig != AfxSig_end; ++e)
      if (e->nMessage == message && e->nCode == code && e->nID <= id && id <= e->nLastID) return e;
  return nullptr;
}

template <class F>
F as(AFX_PMSG pfn) {
  // The map stores handlers as one pointer type, and this turns it back by copying the bytes. F
  // has to match the entry's nSig, which the callers test first.
  F f;
  std::memcpy(static_cast<void*>(&f), static_cast<const void*>(&pfn), sizeof f);
  return f;
}

// The control a WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM or WM_COMPAREITEM is about.
HWND owner_drawn_control(HWND parent, UINT message, LPARAM lparam) {
  switch (message) {
    case WM_DRAWITEM:
      return reinterpret_cast<DRAWITEMSTRUCT*>(lparam)->hwndItem;
    case WM_MEASUREITEM:
      // This structure carries no window handle, just the control's id.
      return ::GetDlgItem(parent, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->CtlID));
    case WM_DELETEITEM:
      return reinterpret_cast<DELETEITEMSTRUCT*>(lparam)->hwndItem;
    case WM_COMPAREITEM:
      return reinterpret_cast<COMPAREITEMSTRUCT*>(lparam)->hwndItem;
  }
  return nullptr;
}
}  // namespace

HWND lockout() { return lockout_window; }
HWND set_lockout(HWND window) {
  HWND old = lockout_window;
  lockout_window = window;
  return old;
}

void hook_window_create(CWnd* window) {
  window_being_created = window;
  if (!creation_hook) creation_hook = SetWindowsHookExW(WH_CBT, creation_hook_proc, nullptr, GetCurrentThreadId());
}

// Called right after creation, even a failed one, so no later window is taken for the waiting
// object.
void unhook_window_create() {
  window_being_created = nullptr;
  if (creation_hook) UnhookWindowsHookEx(creation_hook);
  creation_hook = nullptr;
}

void delete_stale_temporaries() {
  auto& t = temporary();
  for (auto it = t.begin(); it != t.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    // With no handle left, ~CWnd does not try to destroy or detach anything.
    it->second->m_hWnd = nullptr;
    it = t.erase(it);
  }
  delete_stale_gdi_temporaries();
}

// Climbs while the window is a child: a button inside a top-level dialog gives the dialog. Null
// stays null.
HWND top_level(HWND window) {
  while (window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) window = ::GetParent(window);
  return window;
}

}  // namespace kervo::mfc

using namespace kervo::mfc;

// ---- CCmdTarget ----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void*) {
  // The high word of code names the message, and 0 there means WM_COMMAND. OnNotify passes
  // WM_NOTIFY (0x004E) in it; a command's code, such as EN_CHANGE (0x0300), leaves it 0.
  UINT message = HIWORD(static_cast<UINT>(code)) ? HIWORD(static_cast<UINT>(code)) : WM_COMMAND;
  const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), message, LOWORD(static_cast<UINT>(code)), id);
  if (!e) return FALSE;
  if (e->nSig == AfxSigCmd_v) {
    (this->*(e->pfn))();
  } else if (e->nSig == AfxSigNotify_v) {
    auto* notify = static_cast<AFX_NOTIFY*>(extra);
    auto f = as<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn);
    (this->*f)(notify ? notify->pNMHDR : nullptr, notify ? notify->pResult : nullptr);
  } else {
    return FALSE;
  }
  return TRUE;
}

// ---- CWnd ----

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CWnd::CWnd() : m_pModuleState(AfxGetModuleState()) {}

CWnd::~CWnd() {
  // A permanent object takes its window with it. AfxWndProc then unsubclasses on WM_NCDESTROY,
  // which clears m_hWnd; the line below is for temporaries and for handles still held.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  if (m_hWnd) Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND window) {
  auto it = permanent().find(window);
  return it == permanent().end() ? nullptr : it->second;
}

// Gives the attached object if there is one, else a temporary, reused while it lasts. A temporary
// does not receive the window's messages and may be deleted once the window is gone, so do not
// keep the pointer.
CWnd* CWnd::FromHandle(HWND window) {
  if (!window) return nullptr;
  if (CWnd* p = FromHandlePermanent(window)) return p;
  auto& t = temporary();
  auto it = t.find(window);
  if (it != t.end()) return it->second.get();
  auto made = std::make_unique<CWnd>();
  made->m_hWnd = window;
  CWnd* out = made.get();
  t[window] = std::move(made);
  return out;
}

BOOL CWnd::Attach(HWND window) {
  // One object per window and one window per object.
  if (!window || m_hWnd || FromHandlePermanent(window)) return FALSE;
  if (auto it = temporary().find(window); it != temporary().end()) {
    it->second->m_hWnd = nullptr;
    temporary().erase(it);
  }
  m_hWnd = window;
  permanent()[window] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND window = m_hWnd;
  if (window) {
    auto it = permanent().find(window);
    if (it != permanent().end() && it->second == this) permanent().erase(it);
  }
  m_hWnd = nullptr;
  return window;
}

BOOL CWnd::SubclassWindow(HWND window) {
  // Attached first, because AfxWndProc finds the object through the map as soon as it is
  // installed.
  if (!Attach(window)) return FALSE;
  m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // Needs m_hWnd, so it comes before Detach.
  if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::Create(LPCWSTR class_name, LPCWSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext*) {
  // CREATESTRUCTW lists height before width and y before x, hence this order.
  CREATESTRUCTW cs{nullptr, AfxGetInstanceHandle(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                   parent ? parent->m_hWnd : nullptr, int(rect.bottom - rect.top), int(rect.right - rect.left),
                   int(rect.top), int(rect.left), LONG(style), window_name, class_name, 0};
  // An override may change cs or refuse the window, so the creation below reads cs and not the
  // arguments.
  if (!PreCreateWindow(cs)) return FALSE;
  hook_window_create(this);
  HWND made = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                              cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  unhook_window_create();
  return made != nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
void CWnd::GetDlgItem(int id, HWND* window) const { *window = ::GetDlgItem(m_hWnd, id); }

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wparam, LPARAM lparam) const {
  return SendDlgItemMessageW(m_hWnd, id, message, wparam, lparam);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
  return SendMessageW(m_hWnd, message, wparam, lparam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wparam, LPARAM lparam) const {
  return PostMessageW(m_hWnd, message, wparam, lparam);
}
void CWnd::SetDlgItemText(int id, LPCWSTR text) { SetDlgItemTextW(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, CString& text) const {
  text.Empty();
  if (CWnd* item = GetDlgItem(id)) item->GetWindowText(text);
  return text.GetLength();
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::SetWindowText(LPCWSTR text) { SetWindowTextW(m_hWnd, text); }
int CWnd::GetWindowText(LPWSTR buffer, int size) const { return GetWindowTextW(m_hWnd, buffer, size); }
void CWnd::GetWindowText(CString& text) const {
  int length = GetWindowTextLengthW(m_hWnd);
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  int n = GetWindowTextW(m_hWnd, buffer.data(), length + 1);
  buffer.resize(static_cast<size_t>(n));
  text = CString(buffer);
}
int CWnd::GetWindowTextLength() const { return GetWindowTextLengthW(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::Invalidate(BOOL erase) { InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
  CString title = caption ? CString(caption) : app_caption();
  return MessageBoxW(m_hWnd, text, title, type);
}

BOOL CWnd::UpdateData(BOOL save_and_validate) {
  CDataExchange dx(this, save_and_validate);
  // Setting a control can make it notify this window; while the lockout is set, OnCommand and
  // OnNotify swallow those notifications, so handlers do not see a half-filled dialog.
  HWND previous = set_lockout(m_hWnd);
  BOOL ok = FALSE;
  try {
    DoDataExchange(&dx);
    ok = TRUE;
  } catch (CUserException* e) {
    e->Delete();  // the check has told the user already
  } catch (CException* e) {
    // Other exceptions have not been shown yet. CUserException has to be caught before this base
    // class, or the user would be told twice.
    e->ReportError(MB_ICONEXCLAMATION);
    e->Delete();
  }
  set_lockout(previous);
  return ok;
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* top) {
  if (top) *top = nullptr;
  // The parent's top-level window comes first, then the main window, then the active one.
  HWND owner = parent ? top_level(parent->m_hWnd) : nullptr;
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main && main->m_hWnd ? main->m_hWnd : ::GetActiveWindow();
  }
  return FromHandle(owner);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wparam, lparam, &result)) result = DefWindowProc(message, wparam, lparam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wparam, lparam)) return FALSE;
    *result = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    return header && header->hwndFrom && OnNotify(wparam, lparam, result);
  }
  if (const AFX_MSGMAP_ENTRY* e = find_entry(GetMessageMap(), message, 0, 0)) {
    if (e->nSig == AfxSig_bHELPINFO) {
      *result = (this->*as<BOOL (CWnd::*)(HELPINFO*)>(e->pfn))(reinterpret_cast<HELPINFO*>(lparam));
      return TRUE;
    }
    if (e->nSig == AfxSig_lwl) {
      *result = (this->*as<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e->pfn))(wparam, lparam);
      return TRUE;
    }
  }
  // The parent gets owner-draw messages, but its map has had its chance above, so now the
  // control's own object may answer. WM_COMPAREITEM keeps the order its handler wrote; the other
  // three report TRUE.
  if (HWND control = owner_drawn_control(m_hWnd, message, lparam))
    if (CWnd* c = FromHandlePermanent(control); c && c->OnChildNotify(message, wparam, lparam, result)) {
      if (message == WM_DRAWITEM || message == WM_MEASUREITEM || message == WM_DELETEITEM) *result = TRUE;
      return TRUE;
    }
  return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // m_pfnSuper is the procedure that SubclassWindow replaced; without it the system default
  // answers.
  if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wparam, lparam);
  return DefWindowProcW(m_hWnd, message, wparam, lparam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::OnCommand(WPARAM wparam, LPARAM lparam) {
  UINT id = LOWORD(wparam);
  int code = HIWORD(wparam);
  auto control = reinterpret_cast<HWND>(lparam);
  if (control) {
    if (lockout() == m_hWnd) return TRUE;  // notifications wait while the data exchange runs
    if (CWnd* c = FromHandlePermanent(control); c && c->OnChildNotify(WM_COMMAND, wparam, lparam, nullptr))
      return TRUE;
    if (id == 0) return FALSE;
  } else {
    // An accelerator sends code 1 and a menu 0; with 0 for both, one map entry serves either.
    code = 0;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lparam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lparam);
  UINT id = static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom));
  if (lockout() == m_hWnd) return TRUE;
  if (CWnd* c = FromHandlePermanent(header->hwndFrom); c && c->OnChildNotify(WM_NOTIFY, id, lparam, result))
    return TRUE;
  AFX_NOTIFY notify{result, header};
  // Packs two things in one number, which OnCmdMsg takes apart: the notification code in the low
  // word and WM_NOTIFY in the high word.
  return OnCmdMsg(id, static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }
void CWnd::DoDataExchange(CDataExchange*) {}

// Handles messages until EndModalLoop clears the flag or the window is destroyed, since
// WM_NCDESTROY leads to Detach and a null m_hWnd. The messages are those of the whole thread, not
// just of this window.
int CWnd::RunModalLoop(DWORD) {
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  ShowWindow(SW_SHOWNORMAL);
  MSG msg;
  while (ContinueModal() && m_hWnd) {
    // GetMessageW returns 0 for WM_QUIT, which ends the run with -1.
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      m_nModalResult = -1;
      break;
    }
    // Each window from the message's up to this one may take the message first.
    bool taken = false;
    for (HWND w = msg.hwnd; w && !taken; w = ::GetParent(w)) {
      if (CWnd* p = FromHandlePermanent(w)) taken = p->PreTranslateMessage(&msg);
      if (w == m_hWnd) break;
    }
    if (!taken) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    delete_stale_temporaries();
  }
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// Does not leave the loop at once: the flag is tested again after the current message. Called
// before the loop starts, it makes DoModal skip it.
void CWnd::EndModalLoop(int result) {
  m_nModalResult = result;
  m_nFlags &= ~WF_CONTINUEMODAL;
}

void CWnd::PostNcDestroy() {}

// As the class library does: the help key on a top-level window that does not answer it itself asks
// the main window for help; a child passes it on to its parent.
BOOL CWnd::OnHelpInfo(HELPINFO*) {
  if (!(GetStyle() & WS_CHILD))
    if (CWnd* main = AfxGetMainWnd(); main && main->m_hWnd && main->m_hWnd != m_hWnd) {
      main->SendMessage(WM_COMMAND, ID_HELP);
      return TRUE;
    }
  return static_cast<BOOL>(Default());
}

// Repeats the message with its original arguments, which AfxWndProc recorded, so a handler need
// not pass them.
LRESULT CWnd::Default() {
  const MSG& m = current_message();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATEW dialog_template, CWnd* parent, HINSTANCE instance) {
  hook_window_create(this);
  HWND made = CreateDialogIndirectParamW(instance, dialog_template, parent ? parent->m_hWnd : nullptr, &AfxDlgProc, 0);
  unhook_window_create();
  if (!made) {
    // Creation can fail after the hook has attached the window. If the object still holds the dead
    // handle, it is let go, so the object can be attached again.
    if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
    return FALSE;
  }
  return TRUE;
}

LRESULT AfxWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CWnd* w = CWnd::FromHandlePermanent(window);
  if (!w) return DefWindowProcW(window, message, wparam, lparam);
  // The window's module becomes current for the call, so its resources and application object are
  // the ones found; the former state comes back when this goes out of scope.
  AFX_MAINTAIN_STATE2 state(w->m_pModuleState);
  Current_Message current({window, message, wparam, lparam, 0, {0, 0}});
  LRESULT result = 0;
  try {
    result = w->WindowProc(message, wparam, lparam);
  } catch (CException* e) {
    // Exceptions stop here, since they must not pass through the system code that called this.
    e->ReportError(MB_ICONEXCLAMATION);
    e->Delete();
    // From WM_CREATE, -1 makes the creation fail.
    result = message == WM_CREATE ? -1 : 0;
  }
  // WM_NCDESTROY is a window's last message. The object is looked up again because a handler may
  // have detached or deleted it.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(window) == w) {
    w->UnsubclassWindow();
    // Nothing may use w after this, because an override may delete the object.
    w->PostNcDestroy();
  }
  return result;
}
