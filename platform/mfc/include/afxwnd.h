// MFC's windows, dialogs, data exchange, controls, drawing objects and file dialog. Included at the end
// of afxwin.h.
#pragma once
#include <cstring>

// ---- Message map macros ----
namespace kervo::mfc {
// A handler of any kind, kept in an entry as AFX_PMSG and called back as what it is.
template <class F>
AFX_PMSG message_function(F f) {
  // The byte copy is whole only if both member pointers have the same size, so any other size
  // stops the build. The copy must be turned back into its real type before it is called.
  static_assert(sizeof(F) == sizeof(AFX_PMSG));
  AFX_PMSG out;
  std::memcpy(static_cast<void*>(&out), static_cast<const void*>(&f), sizeof out);
  return out;
}
}  // namespace kervo::mfc

#define afx_msg
// Leaves the class in its protected section, so members after it need their own access label, as
// CWnd and CDialog show.
#define DECLARE_MESSAGE_MAP()                   \
 protected:                                     \
  static const AFX_MSGMAP* GetThisMessageMap(); \
  virtual const AFX_MSGMAP* GetMessageMap() const;

// Opens a function and an array that END_MESSAGE_MAP closes, so the two belong together with
// nothing but entries between them. The aliases let later macros name the class and its base
// without being told again.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                       \
    using ThisClass [[maybe_unused]] = theClass;                                          \
    using TheBaseClass = baseClass;                                                       \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// The AfxSig_end entry marks where the table stops, as the map stores no length. The base is kept
// as a function, which chains the maps from derived class to base.
#define END_MESSAGE_MAP()                                                                 \
  {0, 0, 0, 0, AfxSig_end, nullptr}                                                       \
  }                                                                                       \
  ;                                                                                       \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                     \
  }

// Setting nID and nLastID to the same value makes a range of one control. The cast to AFX_PMSG
// lets only a handler without arguments compile.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, 0, (WORD)(id), (WORD)(id), AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},
// Ids and codes are cut to 16 bits, the width in which WM_COMMAND carries them; an id of -1 is
// stored as 65535.
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (WORD)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},
// BN_CLICKED is 0 in Win32, so this makes the same entry as ON_COMMAND for that id.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
// Common control codes are negative, and the WORD cast keeps their low 16 bits: -2 is stored as
// 0xFFFE, so a lookup must compare in that width. The static_cast checks the handler's arguments
// before message_function hides its type.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                    \
  {WM_NOTIFY, (WORD)(int)(wNotifyCode), (WORD)(id), (WORD)(id), AfxSigNotify_v, \
   kervo::mfc::message_function(static_cast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(memberFxn))},
// The command a window's help key sends the main window when nothing of its own answers it.
#define ID_HELP 0xE146
// Relies on the ThisClass alias, so it compiles only inside a message map. A class without an
// OnHelpInfo of its own gets the inherited one.
#define ON_WM_HELPINFO()                  \
  {WM_HELP, 0, 0, 0, AfxSig_bHELPINFO, \
   kervo::mfc::message_function(static_cast<BOOL (CWnd::*)(HELPINFO*)>(&ThisClass::OnHelpInfo))},
// The handler has to take WPARAM and LPARAM and return LRESULT, in a class derived from CWnd; the
// cast rejects anything else.
#define ON_MESSAGE(message, memberFxn) \
  {message, 0, 0, 0, AfxSig_lwl,       \
   kervo::mfc::message_function(static_cast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(memberFxn))},

// ---- Exceptions (thrown as pointers, as MFC throws them) ----
class MFC_API CException : public CObject {
 public:
  virtual BOOL GetErrorMessage(LPWSTR text, UINT size, UINT* help_context = nullptr) const;
  virtual int ReportError(UINT type = MB_OK, UINT message_id = 0);
  // Exceptions travel as pointers, so whoever catches one and does not pass it on calls this once
  // and then leaves the object alone. It must have come from new.
  void Delete() { delete this; }
};
// Adds no members; the separate type lets a handler catch this case and let other exceptions pass.
class MFC_API CUserException : public CException {};
class MFC_API CNotSupportedException : public CException {
 public:
  BOOL GetErrorMessage(LPWSTR text, UINT size, UINT* help_context = nullptr) const override;
};
// Leaves by exception alone, so code placed after a call to it is not reached.
[[noreturn]] MFC_API void AfxThrowUserException();
[[noreturn]] MFC_API void AfxThrowNotSupportedException();

// ---- Geometry ----
struct CSize : SIZE {
  // Zeroes both members, which a plain SIZE would leave undefined.
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
};
struct CPoint : POINT {
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
};
struct CRect : RECT {
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // Right and bottom lie just outside the area: {10, 20, 110, 50} is 100 wide and 30 high. Nothing
  // swaps reversed edges, so the result can be negative.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  // Lets a CRect be passed without & where a call wants a RECT pointer. The pointer is to this
  // object, so GetClientRect(rect) fills it in place.
  operator LPRECT() { return this; }
  operator const RECT*() const { return this; }
};

class CDC;
class CDataExchange;
struct CCreateContext;

// ---- Windows ----
// Flags of m_nFlags.
#define WF_MODALLOOP 0x0008
// A separate bit from WF_MODALLOOP, so m_nFlags can hold both: 0x0008 | 0x0010 = 0x0018.
#define WF_CONTINUEMODAL 0x0010

class MFC_API CWnd : public CCmdTarget {
  DECLARE_MESSAGE_MAP()
 public:
  CWnd();
  ~CWnd() override;
  // A copy would be a second object claiming the same window handle.
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Null while no window is attached.
  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  // Reads the member directly, so it needs a real object; just the handle may be null.
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The object attached to a window; else a temporary one, kept while the window lives.
  static CWnd* FromHandle(HWND window);
  // The lookup without FromHandle's temporary object, for code that must know whether a lasting
  // one is attached.
  static CWnd* FromHandlePermanent(HWND window);
  BOOL Attach(HWND window);
  // Returns the handle and lets go of it, so the window can outlive this object.
  HWND Detach();
  // Attaches and routes the window's messages through this object's message map first.
  BOOL SubclassWindow(HWND window);
  // Looks the control up by id in the parent, so the parent's window and the control must exist
  // already.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  virtual BOOL Create(LPCWSTR class_name, LPCWSTR window_name, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context = nullptr);
  // The structure comes by reference so that an override can change style, size or class before
  // the window is made.
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  virtual BOOL DestroyWindow();

  CWnd* GetDlgItem(int id) const;
  // Hands back the plain handle, for callers that need no CWnd for the control.
  void GetDlgItem(int id, HWND* window) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  // Queues the message and returns at once, while SendMessage waits for the answer. Memory that a
  // posted lparam points to must last until the message is handled.
  BOOL PostMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  void SetDlgItemText(int id, LPCWSTR text);
  int GetDlgItemText(int id, CString& text) const;
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void SetWindowText(LPCWSTR text);
  // As in Win32, size includes the terminator: a buffer of 10 holds nine characters, and longer
  // text is cut.
  int GetWindowText(LPWSTR buffer, int size) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int command);
  BOOL IsWindowVisible() const;
  // Screen coordinates, while GetClientRect gives an area that starts at 0, 0.
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();
  CWnd* GetParent() const;
  int GetDlgCtrlID() const;
  DWORD GetStyle() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  static CWnd* GetActiveWindow();
  // A message box owned by this window; no caption: the application's name.
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);
  // Runs the data exchange: controls into members (TRUE) or members into controls (FALSE). Notifications
  // of this window's controls are not handled while it runs. FALSE when a check failed.
  BOOL UpdateData(BOOL save_and_validate = TRUE);
  // Pair it with ReleaseDC on the same window once drawing is done.
  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  // The window a dialog without a parent is owned by: the main window, else the active one.
  static CWnd* GetSafeOwner(CWnd* parent = nullptr, HWND* top = nullptr);

  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  // The return value says whether the message was handled and the answer goes through result, so a
  // handled message can still answer 0.
  virtual BOOL OnWndMsg(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  // TRUE means the message has been used up and must not be dispatched again.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // For a control, the low word of wparam is its id, the high word the notification code, and
  // lparam its handle. EN_CHANGE (0x0300) from control 1001 (0x03E9) comes as 0x030003E9.
  virtual BOOL OnCommand(WPARAM wparam, LPARAM lparam);
  virtual BOOL OnNotify(WPARAM wparam, LPARAM lparam, LRESULT* result);
  // A message a control sent its parent, offered to the control's own object (owner drawing).
  virtual BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
  // One override serves both directions: dx tells whether values go to the members or to the
  // controls. Call UpdateData to run it, not this method.
  virtual void DoDataExchange(CDataExchange* dx);
  virtual int RunModalLoop(DWORD flags = 0);
  virtual BOOL ContinueModal();
  // Sets the value that RunModalLoop returns to its caller.
  virtual void EndModalLoop(int result);
  // The last call for a window that is gone. An object that owns itself can delete itself here,
  // after which nothing may touch it.
  virtual void PostNcDestroy();

  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  LRESULT Default();

  int m_nFlags = 0;
  // Starts at -1, which is no standard button id (IDOK is 1, IDCANCEL is 2).
  int m_nModalResult = -1;
  WNDPROC m_pfnSuper = nullptr;
  // The one data member here without a default, so the constructor has to set it.
  AFX_MODULE_STATE* m_pModuleState;  // the module whose code made this object, current while it handles messages

 protected:
  BOOL CreateDlgIndirect(LPCDLGTEMPLATEW dialog_template, CWnd* parent, HINSTANCE instance);
  // Lets the free window procedure reach protected members such as GetMessageMap.
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};
MFC_API LRESULT AfxWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---- Dialogs ----
class MFC_API CDialog : public CWnd {
  DECLARE_MESSAGE_MAP()
 public:
  CDialog();
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  explicit CDialog(LPCWSTR template_name, CWnd* parent = nullptr);
  ~CDialog() override;

  // Modeless, from a template of the resource source.
  virtual BOOL Create(LPCWSTR template_name, CWnd* parent = nullptr);
  // The Create overloads of this class hide the longer one of CWnd, which has to be called as
  // CWnd::Create on a dialog.
  virtual BOOL Create(UINT template_id, CWnd* parent = nullptr);
  BOOL CreateIndirect(LPCDLGTEMPLATEW dialog_template, CWnd* parent = nullptr);
  // A template in memory for DoModal instead of the resource.
  BOOL InitModalIndirect(LPCDLGTEMPLATEW dialog_template, CWnd* parent = nullptr);
  // IDOK, IDCANCEL or what EndDialog gave; -1 when the dialog cannot be made.
  virtual INT_PTR DoModal();
  void EndDialog(int result);
  // TRUE lets the system set the first focus; an override that has set the focus itself returns
  // FALSE.
  virtual BOOL OnInitDialog();
  BOOL PreTranslateMessage(MSG* msg) override;
  void NextDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);

  LPCWSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  // Holds a pointer, so the template's memory must last until the dialog has been made.
  LPCDLGTEMPLATEW m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;

 protected:
  // In MFC the base version runs UpdateData(TRUE) and then EndDialog(IDOK), so an override that
  // skips it must see to both.
  virtual void OnOK();
  virtual void OnCancel();
};

// ---- Data exchange ----
class MFC_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save_and_validate);
  // TRUE moves values from controls to members and allows checks to fail; FALSE fills the
  // controls.
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // 0 until a control has been prepared; it is the id that Fail goes back to.
  UINT m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
  // The control of an id, remembered as the one a failing check returns to.
  HWND PrepareCtrl(int id);
  // For edit controls, so that Fail can treat the one last prepared as text to correct.
  HWND PrepareEditCtrl(int id);
  // Puts the focus back on the control last prepared and ends the exchange.
  [[noreturn]] void Fail();
};
// Takes value by reference because, depending on dx, it is either read or overwritten.
MFC_API void DDX_Check(CDataExchange* dx, int id, int& value);
MFC_API void DDX_Text(CDataExchange* dx, int id, CString& value);
// Loading selects the first entry that starts with the text, case ignored; an empty or unknown text
// leaves the selection.
MFC_API void DDX_CBString(CDataExchange* dx, int id, CString& value);
// Ties the member to the control during the exchange, so the member has no window before the first
// UpdateData.
MFC_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// Place it right after the DDX_Text of the same control: a failed check returns to the control
// last prepared, which would otherwise be the wrong one.
MFC_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int most);

// ---- Controls ----
class MFC_API CButton : public CWnd {
 public:
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  // A set of bits, not just the check state: 0x0009 is a checked button (1) that has the focus
  // (8). Mask it before comparing.
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
};

class MFC_API CEdit : public CWnd {
 public:
  // Restricts what the user types, not text set by the program. In Win32, 0 asks for the largest
  // limit and not for an empty field.
  void LimitText(int most = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(most)); }
  void SetLimitText(UINT most) { SendMessage(EM_LIMITTEXT, most); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  // The unnamed flag is accepted and ignored. SetSel(0, -1) selects all the text.
  void SetSel(int start, int end, BOOL = FALSE) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
  void GetSel(int& start, int& end) const;
  // Sends 0 as wparam whatever the flag says, so the replacement cannot be undone by the user.
  void ReplaceSel(LPCWSTR text, BOOL = FALSE) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }
};

class MFC_API CComboBox : public CWnd {
 public:
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  // -1 (CB_ERR) when nothing is selected; test for it before using the result as an index.
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  // -1 clears the selection, and the message then returns CB_ERR although it worked.
  int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  // In a sorted list the entry may land anywhere, so use the returned index, not the count, for
  // SetItemData.
  int AddString(LPCWSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  // Ignores the sort order; an index of -1 appends at the end.
  int InsertString(int index, LPCWSTR text) {
    return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  // Later entries move down by one, so a loop that deletes several should run from the end.
  int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  DWORD_PTR GetItemData(int index) const {
    // A failure, -1, becomes the value with all bits set, which looks the same as stored data of
    // that value.
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
  }
  int SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
  }
  // The buffer needs GetLBTextLen(index) + 1 characters, 6 for "Paper"; no size is passed that
  // could limit the copy.
  int GetLBText(int index, LPWSTR text) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
  }
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index))); }
  // Matches entries that begin with the text, ignoring case. The search starts after the given
  // index and wraps round; -1 starts at the top.
  int SelectString(int after, LPCWSTR text) {
    return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
  }
  int FindString(int after, LPCWSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
  }
  // Compares the whole entry, still ignoring case, where FindString accepts a matching beginning:
  // "A4" finds "A4 Plus" there but not here.
  int FindStringExact(int after, LPCWSTR text) const {
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
  }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  // An index of -1 asks for the height of the selection field instead of a list entry.
  int GetItemHeight(int index) const { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index))); }

  // Owner drawing: the parent's WM_DRAWITEM and its fellows come here.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT item);
  // Negative, zero or positive as the first item sorts before, with or after the second.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT item);
  // The place to free what an entry's item data points to, as the entry is going away.
  virtual void DeleteItem(LPDELETEITEMSTRUCT item);
  BOOL OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
};

class MFC_API CSliderCtrl : public CWnd {
 public:
  void SetRange(int low, int high, BOOL redraw = FALSE);
  // The redraw flag travels in wparam and the value in lparam, the reverse of the argument order.
  void SetRangeMin(int low, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, low); }
  void SetRangeMax(int high, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, high); }
  void GetRange(int& low, int& high) const;
  int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
  int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
  int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
  // Redraws at once, while the range setters wait unless told otherwise.
  void SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, position); }
  void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
  BOOL SetTic(int position) { return static_cast<BOOL>(SendMessage(TBM_SETTIC, 0, position)); }
  void ClearTics(BOOL redraw = FALSE) { SendMessage(TBM_CLEARTICS, redraw); }
  // Returns the previous size, which a caller can keep to restore it.
  int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
  int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
  int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
  int GetLineSize() const { return static_cast<int>(SendMessage(TBM_GETLINESIZE)); }
};

// ---- Drawing ----
class MFC_API CGdiObject : public CObject {
 public:
  ~CGdiObject() override;
  HGDIOBJ m_hObject = nullptr;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  // Gives up the handle without deleting it, so the caller must now delete it.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  static CGdiObject* FromHandle(HGDIOBJ object);
};

class MFC_API CPalette : public CGdiObject {
 public:
  BOOL CreatePalette(LPLOGPALETTE palette);
  int GetEntryCount();
  UINT GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const;
  UINT SetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries);
  operator HPALETTE() const { return m_hObject; }
  // Hides the base version so that callers get a CPalette without a cast; the handle must really
  // be a palette.
  static CPalette* FromHandle(HPALETTE palette);
};

class MFC_API CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF colour);
  BOOL CreateSolidBrush(COLORREF colour);
  // Stock brushes belong to the system and need no deletion.
  BOOL CreateStockObject(int which);
  operator HBRUSH() const { return m_hObject; }
  static CBrush* FromHandle(HBRUSH brush);
};

class MFC_API CDC : public CObject {
 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  HDC m_hDC = nullptr;
  // The context that queries use, kept apart from m_hDC, which receives the drawing.
  HDC m_hAttribDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  // The object attached to a device context; else a temporary one, kept while the context lives.
  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  // Returns the palette selected before; select it again before deleting the new one. The colours
  // take effect with RealizePalette.
  CPalette* SelectPalette(CPalette* palette, BOOL force_background);
  UINT RealizePalette();
  // Returns the earlier object, to be put back before the new one is deleted, as a selected object
  // must not be deleted.
  CGdiObject* SelectObject(CGdiObject* object);
  CBrush* SelectObject(CBrush* brush);
  CGdiObject* SelectStockObject(int which);
  COLORREF SetTextColor(COLORREF colour);
  COLORREF SetBkColor(COLORREF colour);
  int SetBkMode(int mode);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count, LPINT widths);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT widths);
  BOOL TextOut(int x, int y, LPCWSTR text, int count);
  CSize GetTextExtent(LPCWSTR text, int count) const;
  CSize GetTextExtent(const CString& text) const;
  void FillRect(LPCRECT rect, CBrush* brush);
  void FrameRect(LPCRECT rect, CBrush* brush);
  void FillSolidRect(LPCRECT rect, COLORREF colour);
  // Drawn by xor, so a second call with the same rectangle removes it.
  void DrawFocusRect(LPCRECT rect);
  int GetDeviceCaps(int index) const;

 private:
  bool owned_ = false;  // made by CreateCompatibleDC, so deleted with the object
};

// ---- Common dialogs ----
class MFC_API CCommonDialog : public CDialog {
 public:
  // A plain 0 would fit both the id and the name constructor of CDialog and not compile; UINT(0)
  // picks the id one, with no template.
  explicit CCommonDialog(CWnd* parent) : CDialog(UINT(0), parent) {}
};

// The open or save dialog. bVistaStyle asks for the platform's newer dialog; a class library of
// interface 9 has only the classic one, so its callers pass FALSE.
class MFC_API CFileDialog : public CCommonDialog {
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;

  // Starts zeroed and is public, so callers can adjust it between construction and DoModal.
  OPENFILENAMEW m_ofn{};
  BOOL m_bOpenFileDialog;
  BOOL m_bVistaStyle;

 protected:
  WCHAR m_szFileTitle[64] = {};
  // OPENFILENAMEW holds pointers and no text of its own, so its buffers live in the object. This
  // one has room for MAX_PATH - 1 = 259 characters and the terminator.
  WCHAR m_szFileName[MAX_PATH] = {};
  CString m_strFilter;
};
