// Dialogs: modal and modeless runs from the module's templates, the data exchange and its checks,
// the exceptions that end an exchange, and the file dialog.
#include <algorithm>

#include "afxwin.h"
#include "mfc_internal.h"
#include "win32_script.h"

using namespace kervo::mfc;

// ---- Exceptions ----

BOOL CException::GetErrorMessage(LPWSTR text, UINT size, UINT* help_context) const {
  if (help_context) *help_context = 0;
  if (text && size) text[0] = 0;
  return FALSE;
}

int CException::ReportError(UINT type, UINT) {
  WCHAR text[256];
  // 30 is the message's 29 characters and the closing zero.
  if (!GetErrorMessage(text, 256)) std::char_traits<char16_t>::copy(text, u"An unexpected error occurred.", 30);
  return AfxMessageBox(text, type);
}

BOOL CNotSupportedException::GetErrorMessage(LPWSTR text, UINT size, UINT* help_context) const {
  static const char16_t message[] = u"An unsupported operation was attempted.";
  if (help_context) *help_context = 0;
  if (!text || size == 0) return FALSE;
  // Room is kept for the zero: a size of 10 copies 9 characters, a large buffer gets all 39.
  size_t n = std::min<size_t>(size - 1, sizeof message / sizeof message[0] - 1);
  std::char_traits<char16_t>::copy(text, message, n);
  text[n] = 0;
  return TRUE;
}

// Exceptions are thrown by pointer, so whoever catches one has to call its Delete. UpdateData ends
// quietly on a CUserException and reports other kinds of CException.
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }

// ---- CDialog ----

INT_PTR kervo::mfc::AfxDlgProc(HWND window, UINT message, WPARAM, LPARAM) {
  // Just the initialization is handled here; other messages reach the object through AfxWndProc,
  // which the creation hook installed earlier, and so the object is found on the next line.
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window));
  return dialog ? dialog->OnInitDialog() : TRUE;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_lpszTemplateName(template_id ? MAKEINTRESOURCEW(template_id) : nullptr), m_nIDHelp(template_id),
      m_pParentWnd(parent) {}
CDialog::CDialog(LPCWSTR template_name, CWnd* parent) : m_lpszTemplateName(template_name), m_pParentWnd(parent) {}
// Destroying the window here, not in ~CWnd, means the messages it causes still meet a CDialog.
CDialog::~CDialog() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

namespace {
LPCDLGTEMPLATEW find_template(LPCWSTR name, HINSTANCE* instance) {
  *instance = AfxGetResourceHandle();
  if (!name) return nullptr;
  HRSRC found = FindResourceW(*instance, name, RT_DIALOG);
  return found ? static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(*instance, found))) : nullptr;
}
}  // namespace

BOOL CDialog::Create(LPCWSTR template_name, CWnd* parent) {
  HINSTANCE instance = nullptr;
  LPCDLGTEMPLATEW t = find_template(template_name, &instance);
  if (!t) return FALSE;
  m_lpszTemplateName = template_name;
  if (!parent) parent = AfxGetMainWnd();
  m_pParentWnd = parent;
  return CreateDlgIndirect(t, parent, instance);
}

BOOL CDialog::Create(UINT template_id, CWnd* parent) { return Create(MAKEINTRESOURCEW(template_id), parent); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATEW dialog_template, CWnd* parent) {
  if (!dialog_template) return FALSE;
  m_pParentWnd = parent;
  return CreateDlgIndirect(dialog_template, parent, AfxGetResourceHandle());
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATEW dialog_template, CWnd* parent) {
  m_lpDialogTemplate = dialog_template;
  // DoModal prefers a template name to the pointer, so an old name has to go.
  m_lpszTemplateName = nullptr;
  if (parent) m_pParentWnd = parent;
  return dialog_template != nullptr;
}

// The dialog is created modeless and made modal by disabling the owner and running RunModalLoop.
// -1 comes back when there was no template, or when an exception ended the run.
INT_PTR CDialog::DoModal() {
  HINSTANCE instance = AfxGetResourceHandle();
  LPCDLGTEMPLATEW t = m_lpDialogTemplate;
  if (m_lpszTemplateName) t = find_template(m_lpszTemplateName, &instance);
  if (!t) return -1;

  // The owner waits, disabled, while the dialog runs.
  CWnd* owner_object = GetSafeOwner(m_pParentWnd);
  HWND owner = owner_object ? owner_object->m_hWnd : nullptr;
  // An owner that is disabled already, say by an outer dialog, is left that way at the end.
  bool enable_owner = owner && ::IsWindowEnabled(owner);
  if (enable_owner) ::EnableWindow(owner, FALSE);
  m_nModalResult = -1;
  // Set before creation, since OnInitDialog runs inside it and may call EndDialog. That clears
  // WF_CONTINUEMODAL, and the loop below is then skipped.
  m_nFlags |= WF_CONTINUEMODAL;
  try {
    if (CreateDlgIndirect(t, CWnd::FromHandle(owner), instance)) {
      if (m_nFlags & WF_CONTINUEMODAL) RunModalLoop(0);
      if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    }
  } catch (CException* e) {
    e->Delete();
    m_nModalResult = -1;
  } catch (...) {
    // Whatever a handler threw, the owner must not be left disabled behind a dialog that is gone.
    m_nModalResult = -1;
  }
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  // The owner is enabled before the dialog is destroyed; otherwise Windows would activate some
  // other window in its place.
  if (enable_owner) ::EnableWindow(owner, TRUE);
  if (owner && ::GetActiveWindow() != owner && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  // The test passes during a modal run: the result is stored, and the loop ends once the current
  // message has been handled.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(result);
  ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

// Keys and mouse input go through the dialog manager: Tab, Enter, Escape.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (!msg || !is_input(msg->message) || !m_hWnd) return FALSE;
  return IsDialogMessageW(m_hWnd, msg);
}

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}

void CDialog::OnOK() {
  // When a check fails the dialog stays open, with the focus where Fail put it.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// ---- Data exchange ----

CDataExchange::CDataExchange(CWnd* dialog, BOOL save_and_validate)
    : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dialog) {}

// Remembers the control for Fail and DDV_MaxChars, which act on the last one prepared. A missing
// control ends the whole exchange.
HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!control) AfxThrowNotSupportedException();
  m_idLastControl = static_cast<UINT>(id);
  m_bEditLastControl = FALSE;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears it.
  m_bEditLastControl = TRUE;
  return control;
}

// Sends the user back to the offending control, with the text of an edit field selected whole,
// then throws. The exception leaves DoDataExchange, so the exchanges after this one do not run,
// and UpdateData returns FALSE.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, static_cast<int>(m_idLastControl));
    ::SetFocus(control);
    if (m_bEditLastControl) ::SendMessageW(control, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {
// Sets a text only when it differs, so a control is not told of a change that is none.
void set_window_text(HWND window, const CString& text) {
  int length = GetWindowTextLengthW(window);
  if (length == text.GetLength()) {
    std::u16string now(static_cast<size_t>(length) + 1, u'\0');
    GetWindowTextW(window, now.data(), length + 1);
    now.resize(static_cast<size_t>(length));
    if (now == text.str()) return;
  }
  SetWindowTextW(window, text);
}

CString window_text(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  int n = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(n, 0)));
  return CString(text);
}
}  // namespace

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = static_cast<int>(SendMessageW(control, BM_GETCHECK, 0, 0));
    return;
  }
  if (value < 0 || value > 2) value = 0;  // a value no box can show turns the box off
  SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = window_text(control);
  else
    set_window_text(control, value);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  // CBS_DROPDOWNLIST (3) shares bits with CBS_SIMPLE (1) and CBS_DROPDOWN (2), so the masked value
  // has to equal it whole: 2 & 3 is 2, a box with an edit field.
  if ((GetWindowLongPtrW(control, GWL_STYLE) & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) dx->m_bEditLastControl = TRUE;
  if (dx->m_bSaveAndValidate) {
    value = window_text(control);
    return;
  }
  // Selects the first item, from the top, that begins with the value; the text is set when there
  // is none.
  if (SendMessageW(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
      CB_ERR)
    set_window_text(control, value);  // a drop-down list has no text of its own and keeps its selection
}

// Binds once: later exchanges return at the first test. It works the same in both directions. The
// throw covers a window that another object already holds.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND window = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(window)) AfxThrowNotSupportedException();
}

// Has to follow the exchange of the same control, since it works on the last one prepared. With
// most at 8, saving 9 characters shows the message and throws; when loading, the limit is set on
// the edit field so that typing stops at 8.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int most) {
  if (dx->m_bSaveAndValidate && value.GetLength() > most) {
    CString prompt;
    prompt.Format(u"Please enter no more than %d characters.", most);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    dx->Fail();
  }
  if (!dx->m_bSaveAndValidate && dx->m_idLastControl && dx->m_bEditLastControl)
    SendMessageW(::GetDlgItem(dx->m_pDlgWnd->m_hWnd, static_cast<int>(dx->m_idLastControl)), EM_LIMITTEXT,
                 static_cast<WPARAM>(most), 0);
}

// ---- CFileDialog ----

CFileDialog::CFileDialog(BOOL open, LPCWSTR default_extension, LPCWSTR file_name, DWORD flags, LPCWSTR filter,
                         CWnd* parent, DWORD, BOOL vista_style)
    : CCommonDialog(parent), m_bOpenFileDialog(open), m_bVistaStyle(vista_style) {
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  // The pointer is kept, not copied, so the caller's text has to last until DoModal.
  m_ofn.lpstrDefExt = default_extension;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = 64;
  m_ofn.Flags = flags | OFN_EXPLORER;
  if (file_name) {
    std::u16string_view name(file_name);
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    name.copy(m_szFileName, n);
    m_szFileName[n] = 0;
  }
  // "Text (*.txt)|*.txt||": the bars become the zeros between and after the pairs.
  if (filter) {
    std::u16string pairs(filter);
    std::replace(pairs.begin(), pairs.end(), u'|', u'\0');
    m_strFilter = CString(pairs);
    // Points into the member, not the local string, which ends with this block.
    m_ofn.lpstrFilter = m_strFilter.GetString();
  }
}

INT_PTR CFileDialog::DoModal() {
  HWND focus = ::GetFocus();
  CWnd* owner = GetSafeOwner(m_pParentWnd);
  m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
  bool enable_owner = m_ofn.hwndOwner && ::IsWindowEnabled(m_ofn.hwndOwner);
  if (enable_owner) ::EnableWindow(m_ofn.hwndOwner, FALSE);
  BOOL chosen = kervo::win32::run_file_dialog(&m_ofn, !m_bOpenFileDialog, m_bVistaStyle != FALSE);
  if (enable_owner) ::EnableWindow(m_ofn.hwndOwner, TRUE);
  if (::IsWindow(focus)) ::SetFocus(focus);
  return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

// nFileOffset is where the name begins: 8 in C:\docs\a.txt, giving a.txt. The limit keeps substr
// from throwing on an offset past the end.
CString CFileDialog::GetFileName() const {
  std::u16string_view path(m_ofn.lpstrFile);
  return CString(std::u16string(path.substr(std::min<size_t>(m_ofn.nFileOffset, path.size()))));
}

CString CFileDialog::GetFileExt() const {
  std::u16string_view path(m_ofn.lpstrFile);
  // 0 means no extension, and an offset at the end is a name that ends in a dot.
  if (m_ofn.nFileExtension == 0 || m_ofn.nFileExtension >= path.size()) return CString();
  return CString(std::u16string(path.substr(m_ofn.nFileExtension)));
}

CString CFileDialog::GetFileTitle() const {
  std::u16string name = GetFileName().str();
  size_t dot = name.find_last_of(u'.');
  return CString(dot == std::u16string::npos ? name : name.substr(0, dot));
}

CString CFileDialog::GetFolderPath() const {
  std::u16string_view path(m_ofn.lpstrFile);
  size_t at = std::min<size_t>(m_ofn.nFileOffset, path.size());
  if (at > 0 && (path[at - 1] == u'\\' || path[at - 1] == u'/') && !(at == 3 && path[1] == u':')) --at;
  return CString(std::u16string(path.substr(0, at)));
}
