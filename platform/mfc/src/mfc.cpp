/*
 * Keeps track of which module is current and which application object belongs to it. A thread with
 * no module state set falls back to the host program's, and the application, instance and resource
 * lookups go through the current one. An application object registers itself when constructed and
 * is taken once, at process attach. Captions and message boxes build on this, and the message
 * being handled is recorded per thread.
 */
#include "afxwin.h"
#include "mfc_internal.h"

namespace {
AFX_MODULE_STATE host_state;  // the host program's own module
thread_local AFX_MODULE_STATE* current_state = nullptr;
CWinApp* constructed_app = nullptr;
}  // namespace

CObject::~CObject() = default;
BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::ExitInstance() { return 0; }

CWinApp::CWinApp(LPCWSTR app_name) : m_pszAppName(app_name) { constructed_app = this; }
CWinApp::~CWinApp() {
  if (constructed_app == this) constructed_app = nullptr;
}
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

CWinApp* kervo::mfc::take_constructed_app() {
  CWinApp* app = constructed_app;
  // Cleared so that the next module loaded does not take this one's object.
  constructed_app = nullptr;
  return app;
}

AFX_MODULE_STATE* AfxGetModuleState() { return current_state ? current_state : &host_state; }

// The result may be null, which stands for the host; passing it back later restores what was
// current.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  AFX_MODULE_STATE* previous = current_state;
  current_state = state;
  return previous;
}

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
void AfxSetResourceHandle(HINSTANCE module) { AfxGetModuleState()->m_hCurrentResourceHandle = module; }

CString kervo::mfc::app_caption() {
  // The application's name, or the module's file name without its extension.
  std::u16string caption;
  if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName) caption = app->m_pszAppName;
  if (caption.empty()) {  // no instance handle: the program itself
    WCHAR path[MAX_PATH * 4];
    if (GetModuleFileNameW(AfxGetInstanceHandle(), path, MAX_PATH * 4) > 0) {
      WCHAR name[MAX_PATH * 4];
      _wsplitpath(path, nullptr, nullptr, name, nullptr);
      caption = name;
    }
  }
  return CString(caption);
}

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

// The box is owned by the active window, which waits for it.
int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  return MessageBoxW(GetActiveWindow(), text, kervo::mfc::app_caption(), type);
}

int AfxMessageBox(UINT prompt_id, UINT type, UINT) {
  CString text;
  text.LoadString(prompt_id);
  return AfxMessageBox(text, type, prompt_id);
}

namespace kervo::mfc {
namespace {
thread_local MSG handled_message{};
}
const MSG& current_message() { return handled_message; }
// Handlers can send messages that come back here, so the outer one is saved and put back.
Current_Message::Current_Message(const MSG& msg) : previous_(handled_message) { handled_message = msg; }
Current_Message::~Current_Message() { handled_message = previous_; }

// Both ranges include their ends: WM_CHAR (0x0102) counts as input, WM_TIMER (0x0113) does not.
bool is_input(UINT message) {
  return (message >= WM_KEYDOWN && message <= 0x0109) || (message >= WM_MOUSEMOVE && message <= 0x020E);
}
}  // namespace kervo::mfc
