// Shared by the class library's sources.
#pragma once
#include "afxwin.h"

namespace kervo::mfc {
// The window whose control notifications are held back while its data exchange runs.
HWND lockout();
HWND set_lockout(HWND window);
// The next window created belongs to this object, subclassed from its first message on.
void hook_window_create(CWnd* window);
void unhook_window_create();
// Temporary objects whose handle is gone are deleted.
void delete_stale_temporaries();
void delete_stale_gdi_temporaries();
// A window's top-level window: a pop-up cannot be owned by a child.
HWND top_level(HWND window);
// Message boxes without a caption show the application's name, else the module's file name.
CString app_caption();
INT_PTR AfxDlgProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
bool is_input(UINT message);

// The message the window procedure is handling now, for CWnd::Default.
const MSG& current_message();
class Current_Message {
 public:
  explicit Current_Message(const MSG& msg);
  ~Current_Message();
  Current_Message(const Current_Message&) = delete;
  Current_Message& operator=(const Current_Message&) = delete;

 private:
  MSG previous_;
};
}  // namespace kervo::mfc
