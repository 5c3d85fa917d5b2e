// The MFC classes and calls the driver uses, on this system.
#pragma once
#include <string>

#include "windows.h"

#define MFC_API __attribute__((visibility("default")))

class CWinApp;

class MFC_API CString {
 public:
  CString() = default;
  CString(LPCWSTR text) : text_(text ? text : u"") {}
  CString(const std::u16string& text) : text_(text) {}
  CString(const CString&) = default;
  CString& operator=(const CString&) = default;
  CString& operator=(LPCWSTR text) {
    text_ = text ? text : u"";
    return *this;
  }
  operator LPCWSTR() const { return text_.c_str(); }
  LPCWSTR GetString() const { return text_.c_str(); }
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }
  CString& operator+=(const CString& more) {
    text_ += more.text_;
    return *this;
  }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.text_ + b.text_); }
  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  // printf-style, as kervo::win32::vformat.
  void Format(LPCWSTR pattern, ...);
  BOOL LoadString(UINT id);
  const std::u16string& str() const { return text_; }

 private:
  std::u16string text_;
};

class MFC_API CObject {
 public:
  virtual ~CObject();
};

// Message maps: each class that has one lists its entries and names its base class's map.
class CCmdTarget;
class CWnd;
struct AFX_MSGMAP_ENTRY;
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};
typedef void (CCmdTarget::*AFX_PMSG)();
// What kind of handler an entry holds.
enum AfxSig : UINT_PTR { AfxSig_end = 0, AfxSigCmd_v, AfxSigNotify_v, AfxSig_bHELPINFO, AfxSig_lwl };
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND, WM_NOTIFY or a window message
  UINT nCode;     // the notification code (low 16 bits)
  UINT nID;       // the control ids nID to nLastID
  UINT nLastID;
  UINT_PTR nSig;
  AFX_PMSG pfn;
};
// The parts of a WM_NOTIFY that a handler gets.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

class MFC_API CCmdTarget : public CObject {
 public:
  // Runs the handler the maps hold for a command (nCode: notification code, WM_NOTIFY in the high word).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

class MFC_API CWinThread : public CCmdTarget {
 public:
  virtual BOOL InitInstance();
  virtual int ExitInstance();
  CWnd* m_pMainWnd = nullptr;
};

class MFC_API CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCWSTR app_name = nullptr);
  ~CWinApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  LPCWSTR m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;
};

// What MFC keeps per module: its application object, instance handle and resource source.
struct MFC_API AFX_MODULE_STATE {
  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  bool m_bInitFailed = false;
};

// The state of the module this code is linked into (each module has its own).
AFX_MODULE_STATE* AfxGetStaticModuleState();
MFC_API AFX_MODULE_STATE* AfxGetModuleState();
MFC_API AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);
MFC_API CWinApp* AfxGetApp();
MFC_API HINSTANCE AfxGetInstanceHandle();
MFC_API HINSTANCE AfxGetResourceHandle();
MFC_API void AfxSetResourceHandle(HINSTANCE module);
MFC_API int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT help_id = 0);
MFC_API int AfxMessageBox(UINT prompt_id, UINT type = MB_OK, UINT help_id = UINT(-1));
MFC_API CWnd* AfxGetMainWnd();

// Switches to a module's state for the life of the object.
class MFC_API AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : previous_(AfxSetModuleState(state)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(previous_); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* previous_;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

namespace kervo::mfc {
// The application object constructed most recently and not yet claimed by a library entry.
MFC_API CWinApp* take_constructed_app();
}

#include "afxwnd.h"

