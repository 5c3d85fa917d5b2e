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

class MFC_API CCmdTarget : public CObject {};

class MFC_API CWinThread : public CCmdTarget {
 public:
  virtual BOOL InitInstance();
  virtual int ExitInstance();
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
