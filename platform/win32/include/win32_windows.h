// Windows, dialogs and controls, headless: every window is an object in this process, messages go
// synchronously to the dialog procedure or the control's own procedure, nothing is shown on a screen.
// Included at the end of windows.h.
#pragma once

#define CALLBACK

struct HMENU__;
typedef HMENU__* HMENU;

// Right and bottom lie just outside the rectangle, so the width is right - left. This type has to
// stay above the include of win32_gdi.h further down, because PAINTSTRUCT there holds a RECT by
// value.
struct RECT {
  LONG left, top, right, bottom;
};
typedef RECT* LPRECT;
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};

// A dialog procedure does not return a message's result as a window procedure does: it returns
// nonzero for "handled" and zero to get the default handling. For most messages the result itself
// goes into the DWLP_MSGRESULT slot.
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_CONTROL_ID_NOT_FOUND 1421

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
// The last message a window gets, after its children are gone; WM_DESTROY comes while they still
// exist. Per-window data that a procedure still needs may be freed here but not earlier.
#define WM_NCDESTROY 0x0082
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Numbers from here on have a meaning per window class: 0x0401 is PBM_SETRANGE to a progress bar
// and DM_SETDEFID to a dialog. Know the class of the receiver before sending one.
#define WM_USER 0x0400

// Window styles
#define WS_OVERLAPPED 0x00000000
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_MINIMIZE 0x20000000
#define WS_VISIBLE 0x10000000
#define WS_DISABLED 0x08000000
#define WS_CLIPSIBLINGS 0x04000000
#define WS_CLIPCHILDREN 0x02000000
// Two bits, WS_BORDER and WS_DLGFRAME together. Test with (style & WS_CAPTION) == WS_CAPTION,
// since a plain & is also nonzero for a window that has only a border.
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_DLGFRAME 0x00400000
#define WS_VSCROLL 0x00200000
#define WS_HSCROLL 0x00100000
#define WS_SYSMENU 0x00080000
#define WS_THICKFRAME 0x00040000
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000
#define WS_EX_DLGMODALFRAME 0x00000001
#define WS_EX_TOPMOST 0x00000008
#define WS_EX_CLIENTEDGE 0x00000200
#define WS_EX_STATICEDGE 0x00020000

// Dialog styles
#define DS_SETFONT 0x40
// The low 16 bits of a style belong to the window class, so values repeat between groups: 0x80 is
// DS_MODALFRAME on a dialog and SS_NOPREFIX on a static control.
#define DS_MODALFRAME 0x80
#define DS_SETFOREGROUND 0x200
#define DS_CENTER 0x0800

// Static controls
#define SS_LEFT 0x00000000
#define SS_CENTER 0x00000001
#define SS_RIGHT 0x00000002
#define SS_ICON 0x00000003
#define SS_BLACKRECT 0x00000004
#define SS_GRAYRECT 0x00000005
#define SS_WHITERECT 0x00000006
#define SS_BLACKFRAME 0x00000007
#define SS_GRAYFRAME 0x00000008
#define SS_WHITEFRAME 0x00000009
#define SS_SIMPLE 0x0000000B
#define SS_LEFTNOWORDWRAP 0x0000000C
#define SS_BITMAP 0x0000000E
#define SS_ETCHEDHORZ 0x00000010
#define SS_ETCHEDVERT 0x00000011
#define SS_ETCHEDFRAME 0x00000012
// The kinds above are numbers, not flags, so mask first and then compare: 0x1012 & 0x1F gives
// 0x12, SS_ETCHEDFRAME, and the remaining 0x1000 is SS_SUNKEN.
#define SS_TYPEMASK 0x0000001F
#define SS_REALSIZECONTROL 0x00000040
#define SS_NOPREFIX 0x00000080
#define SS_CENTERIMAGE 0x00000200
#define SS_SUNKEN 0x00001000

// Buttons
#define BS_PUSHBUTTON 0x00000000
#define BS_DEFPUSHBUTTON 0x00000001
#define BS_CHECKBOX 0x00000002
#define BS_AUTOCHECKBOX 0x00000003
#define BS_RADIOBUTTON 0x00000004
#define BS_3STATE 0x00000005
#define BS_AUTO3STATE 0x00000006
#define BS_GROUPBOX 0x00000007
#define BS_AUTORADIOBUTTON 0x00000009
// Button kinds are numbers too. BS_AUTOCHECKBOX (3) contains the bit of BS_DEFPUSHBUTTON (1), so a
// test without this mask and an == would take a check box for a default button.
#define BS_TYPEMASK 0x0000000F
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002

// Progress bars ("msctls_progress32")
#define PROGRESS_CLASSW u"msctls_progress32"
#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04
// Both limits travel in lParam as 16-bit halves, low limit first: 0 to 100 is MAKELONG(0, 100), or
// 0x00640000. Limits that do not fit in 16 bits need PBM_SETRANGE32, which has wParam for the low
// one and lParam for the high one.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
struct PBRANGE {
  int iLow;
  int iHigh;
};

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8

// Get/SetWindowLongPtrW
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)
// Zero and positive indexes address the window's own extra bytes, negative ones the fields that
// any window has. The dialog slots sit at 0, 8 (DWLP_DLGPROC) and 16, one 8-byte pointer apart, so
// they fit 64-bit builds.
#define DWLP_MSGRESULT 0
#define DWLP_USER 16

// The first argument becomes the low word: MAKELONG(0x1234, 0x5678) is 0x56781234. Each half is
// cut to 16 bits, and the result is signed, so a second argument of 0x8000 or more makes it
// negative.
#define MAKELONG(a, b) ((LONG)(((WORD)(((UINT_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((UINT_PTR)(b)) & 0xffff))) << 16))

extern "C++" {
// Multiplies in 64 bits and rounds to the nearest integer instead of cutting: MulDiv(8, 96, 72) is
// 11, where 8 * 96 / 72 gives 10. The answer is -1 for a zero denominator or a result that does
// not fit.
WIN32_API int MulDiv(int number, int numerator, int denominator);

// Windows
WIN32_API HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR text, DWORD style, int x, int y, int width,
                               int height, HWND parent, HMENU menu_or_id, HINSTANCE instance, LPVOID param);
WIN32_API BOOL DestroyWindow(HWND window);
WIN32_API BOOL IsWindow(HWND window);
WIN32_API BOOL IsWindowVisible(HWND window);
WIN32_API BOOL IsWindowEnabled(HWND window);
// Returns whether the window was visible before, not whether the call worked.
WIN32_API BOOL ShowWindow(HWND window, int command);
WIN32_API BOOL UpdateWindow(HWND window);
WIN32_API BOOL EnableWindow(HWND window, BOOL enable);
WIN32_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Gives screen coordinates, while MoveWindow takes a child's position in its parent's client area,
// and a width and height. To move a child by its rectangle, convert the corner with ScreenToClient
// on the parent first.
WIN32_API BOOL GetWindowRect(HWND window, LPRECT rect);
WIN32_API BOOL GetClientRect(HWND window, LPRECT rect);
WIN32_API HWND GetParent(HWND window);
WIN32_API HWND GetActiveWindow();
WIN32_API HWND SetActiveWindow(HWND window);
WIN32_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
WIN32_API int GetWindowTextW(HWND window, LPWSTR buffer, int size);
WIN32_API int GetWindowTextLengthW(HWND window);
WIN32_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
WIN32_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
WIN32_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Dialogs
WIN32_API HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure,
                                  LPARAM init_param);
WIN32_API HWND GetDlgItem(HWND dialog, int id);
WIN32_API int GetDlgCtrlID(HWND window);
WIN32_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
WIN32_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
WIN32_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);
// Turns dialog units into pixels in place: x by a quarter of the base width, y by an eighth of the
// base height. With base units of 6 by 13, a width of 50 becomes 75 and a height of 14 becomes 23.
WIN32_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
}

// ---- Messages, input, modal dialogs ------------------------------------------------------------
// Input reaches windows through the thread's message queue, as on Windows: GetMessageW hands out
// posted messages, then WM_PAINT for windows that need painting, and when there is nothing else lets
// the scripted user (win32_script.h) take its next step. Every modal loop (dialog boxes, message
// boxes, file dialogs, a class library's own) turns on GetMessageW.
#include "kervo_resource.h"
#include "win32_controls.h"
#include "win32_gdi.h"
#include "win32_commdlg.h"

typedef UINT_PTR DWORD_PTR;
typedef const RECT* LPCRECT;

#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ERASEBKGND 0x0014
#define WM_CANCELMODE 0x001F
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_COMPAREITEM 0x0039
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_NCCREATE 0x0081
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSCOMMAND 0x0112
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_CAPTURECHANGED 0x0215
#define WM_QUIT 0x0012
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Stands in the high word of the answer to DM_GETDEFID, with the button's id in the low word. An
// answer of 0 means there is no default button.
#define DC_HASDEFID 0x534B
#define SC_CLOSE 0xF060
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define MK_LBUTTON 0x0001
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define DWLP_DLGPROC 8
#define WS_EX_CONTEXTHELP 0x00000400
#define WS_EX_NOPARENTNOTIFY 0x00000004
#define DS_3DLOOK 0x0004
#define DS_CONTROL 0x0400
#define DS_CONTEXTHELP 0x2000
#define DS_NOIDLEMSG 0x0100
#define SS_NOTIFY 0x00000100
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define MB_ABORTRETRYIGNORE 0x2
#define MB_RETRYCANCEL 0x5
#define MB_ICONHAND MB_ICONERROR
#define MB_ICONSTOP MB_ICONERROR
#define MB_ICONEXCLAMATION MB_ICONWARNING
#define MB_ICONASTERISK MB_ICONINFORMATION
// A message box style packs several numbers, each read through its own mask: 0x2115 is button set
// 5 (MB_RETRYCANCEL), icon 0x10, default button field 0x100 (the second button) and MB_TASKMODAL.
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFMASK 0x0F00
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
// The step through DWORD stops sign extension: a high word of 0x8000 makes MAKELONG negative, and
// converting that directly to a 64-bit WPARAM would fill its upper half with ones.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
// The cast to short keeps the sign: 0xFFFF is -1, not 65535. Such positions occur when the mouse
// is captured and moves left of or above the window.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Virtual keys
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_F1 0x70

// What a control answers to WM_GETDLGCODE: the keys it handles itself.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// WM_HELP
#define HELPINFO_WINDOW 0x0001
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
typedef HELPINFO* LPHELPINFO;

// Window classes of one's own
typedef WORD ATOM;
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HANDLE hIcon;
  HANDLE hCursor;
  // A brush, or a system colour index plus one, as for FillRect; the one is added so that index 0
  // does not look like a null brush.
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
#define CS_DBLCLKS 0x0008

// Hooks: only WH_CBT's HCBT_CREATEWND, which a class library uses to take over windows it creates.
struct HHOOK__;
typedef HHOOK__* HHOOK;
// For HCBT_CREATEWND, wparam is the new window and lparam points to a CBT_CREATEWNDW. The window
// has had no message yet, so a procedure set here sees them all. A nonzero return refuses the
// window.
typedef LRESULT (*HOOKPROC)(int code, WPARAM wparam, LPARAM lparam);
#define WH_CBT 5
#define HCBT_CREATEWND 3
// The size and position fields run in the reverse order of CreateWindowExW's parameters, so fill
// them by name. For a child window hMenu holds its control id, and style is signed, so WS_POPUP
// makes it negative.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
struct CBT_CREATEWNDW {
  CREATESTRUCTW* lpcs;
  HWND hwndInsertAfter;
};

// A dialog template in memory: the record that LockResource gives for RT_DIALOG.
typedef RES_DIALOG DLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

// The names without W, as a program built for wide characters has them.
typedef CREATESTRUCTW CREATESTRUCT;
typedef LPCDLGTEMPLATEW LPCDLGTEMPLATE;
typedef WNDCLASSW WNDCLASS;
typedef OPENFILENAMEW OPENFILENAME;

extern "C++" {
// Messages and the queue
WIN32_API BOOL PostMessageW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Makes GetMessageW return 0 with the exit code in wParam. An inner loop that takes this WM_QUIT
// has to post it again, or the loop outside it keeps running.
WIN32_API void PostQuitMessage(int exit_code);
// Returns 0 for WM_QUIT and -1 on an error, so loop while the result is above 0. A window whose
// WM_PAINT handler does not validate it keeps needing paint, and the scripted user then gets no
// turn.
WIN32_API BOOL GetMessageW(LPMSG msg, HWND window, UINT first, UINT last);
WIN32_API BOOL PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove);
WIN32_API BOOL TranslateMessage(const MSG* msg);
WIN32_API LRESULT DispatchMessageW(const MSG* msg);
// Nonzero means the message has been dealt with, dispatching included; passing it on to
// TranslateMessage and DispatchMessageW as well would handle it twice.
WIN32_API BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
WIN32_API LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wparam, LPARAM lparam);
WIN32_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
WIN32_API ATOM RegisterClassW(const WNDCLASSW* window_class);
WIN32_API BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE instance);
WIN32_API HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE instance, DWORD thread);
WIN32_API BOOL UnhookWindowsHookEx(HHOOK hook);
WIN32_API LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);
WIN32_API DWORD GetCurrentThreadId();
// The same name gives the same number, but that number is known only at run time, so compare it
// with if; it cannot be a case label.
WIN32_API UINT RegisterWindowMessageW(LPCWSTR name);

// Focus, capture, help
WIN32_API HWND SetFocus(HWND window);
WIN32_API HWND GetFocus();
WIN32_API HWND SetCapture(HWND window);
WIN32_API HWND GetCapture();
WIN32_API BOOL ReleaseCapture();
WIN32_API BOOL IsChild(HWND parent, HWND window);
WIN32_API HWND GetWindow(HWND window, UINT command);
WIN32_API BOOL SetWindowContextHelpId(HWND window, DWORD id);
WIN32_API DWORD GetWindowContextHelpId(HWND window);
WIN32_API BOOL ScreenToClient(HWND window, POINT* point);
WIN32_API BOOL ClientToScreen(HWND window, POINT* point);

// Modal and modeless dialogs
WIN32_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC procedure,
                                  LPARAM init_param);
WIN32_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner,
                                          DLGPROC procedure, LPARAM init_param);
WIN32_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner,
                                          DLGPROC procedure, LPARAM init_param);
// Only marks a modal dialog as finished: the code after this call still runs, and the modal loop
// returns the result once the procedure is done. Avoid -1 as a result, which also reports that the
// dialog could not be created.
WIN32_API BOOL EndDialog(HWND dialog, INT_PTR result);
// Calls the dialog procedure itself before its default handling, so a dialog procedure that calls
// this would recurse without end; it returns FALSE instead.
WIN32_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
WIN32_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
WIN32_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
WIN32_API UINT IsDlgButtonChecked(HWND dialog, int id);
}
// Commands for GetWindow. GW_OWNER tells an owner from a parent, which GetParent does not: it
// returns the owner for a popup window.
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
