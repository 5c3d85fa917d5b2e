// Controls' own members, and the drawing objects over device contexts, brushes and palettes.
#include <map>
#include <memory>

#include "afxwin.h"
#include "mfc_internal.h"

// ---- Controls ----

void CEdit::GetSel(int& start, int& end) const {
  // EM_GETSEL fills two 32-bit variables through the pointers; its packed return value holds just
  // 16 bits for either end, so it is not used.
  DWORD from = 0, to = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  start = static_cast<int>(from);
  end = static_cast<int>(to);
}

void CComboBox::GetLBText(int index, CString& text) const {
  int length = GetLBTextLen(index);
  if (length == CB_ERR) {
    text.Empty();
    return;
  }
  // One extra character takes the closing zero: an item of 5 characters needs a buffer of 6, cut
  // back to 5 below so the zero is not part of the text.
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  GetLBText(index, buffer.data());
  buffer.resize(static_cast<size_t>(length));
  text = CString(buffer);
}

// These four do nothing by default, and an owner-drawn box overrides those it needs. CompareItem's
// 0 ranks any two items as equal.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}

// CWnd::OnWndMsg calls this on the control when the parent's message map has not taken one of
// these owner-draw messages. It sets the result to TRUE itself for drawing, measuring and
// deleting, so just the comparison writes one here.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  switch (message) {
    case WM_DRAWITEM:
      DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lparam));
      return TRUE;
    case WM_MEASUREITEM:
      MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lparam));
      return TRUE;
    case WM_COMPAREITEM:
      if (result) *result = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lparam));
      return TRUE;
    case WM_DELETEITEM:
      DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lparam));
      return TRUE;
  }
  return CWnd::OnChildNotify(message, wparam, lparam, result);
}

void CSliderCtrl::SetRange(int low, int high, BOOL redraw) {
  // The first change is sent without a redraw, so the slider is not painted with the new minimum
  // beside the old maximum.
  SendMessage(TBM_SETRANGEMIN, FALSE, low);
  SendMessage(TBM_SETRANGEMAX, redraw, high);
}

void CSliderCtrl::GetRange(int& low, int& high) const {
  low = GetRangeMin();
  high = GetRangeMax();
}

// ---- Drawing objects ----

namespace {
// The map is allocated and never freed, so drawing objects destroyed while the program exits can
// still look themselves up in it. It does not own its objects.
std::map<HGDIOBJ, CGdiObject*>& permanent_objects() {
  static auto* map = new std::map<HGDIOBJ, CGdiObject*>;
  return *map;
}
// Here the map owns the objects; a pointer to one is good until its entry is replaced or swept.
std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>& temporary_objects() {
  static auto* map = new std::map<HGDIOBJ, std::unique_ptr<CGdiObject>>;
  return *map;
}
std::map<HDC, CDC*>& permanent_dcs() {
  static auto* map = new std::map<HDC, CDC*>;
  return *map;
}
std::map<HDC, std::unique_ptr<CDC>>& temporary_dcs() {
  static auto* map = new std::map<HDC, std::unique_ptr<CDC>>;
  return *map;
}

// A temporary object of the class asked for; one of another class over the same handle is replaced.
template <class T>
T* temporary_object(HGDIOBJ handle) {
  if (!handle) return nullptr;
  // An object the program attached itself wins, if its class fits: a CBrush is returned where a
  // CGdiObject is asked for, but not where a CPalette is.
  if (auto it = permanent_objects().find(handle); it != permanent_objects().end())
    if (auto* typed = dynamic_cast<T*>(it->second)) return typed;
  auto& t = temporary_objects();
  if (auto it = t.find(handle); it != t.end()) {
    if (auto* typed = dynamic_cast<T*>(it->second.get())) return typed;
    // Without this the destructor would delete the handle, which is still in use.
    it->second->m_hObject = nullptr;
    t.erase(it);
  }
  auto made = std::make_unique<T>();
  // The handle is set directly, not through Attach, which would enter the temporary among the
  // permanent objects.
  made->m_hObject = handle;
  T* out = made.get();
  t[handle] = std::move(made);
  return out;
}
}  // namespace

void kervo::mfc::delete_stale_gdi_temporaries() {
  auto& objects = temporary_objects();
  for (auto it = objects.begin(); it != objects.end();) {
    if (GetObjectType(it->first)) {
      ++it;
      continue;
    }
    it->second->m_hObject = nullptr;
    it = objects.erase(it);
  }
  auto& dcs = temporary_dcs();
  for (auto it = dcs.begin(); it != dcs.end();) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(it->first))) {
      ++it;
      continue;
    }
    it->second->m_hDC = nullptr;
    it = dcs.erase(it);
  }
}

CGdiObject::~CGdiObject() { DeleteObject(); }

// Refusing null lets the Create functions pass a failed system call straight in and return FALSE.
// An object already holding a handle is refused too, so the old one is not lost.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object || m_hObject) return FALSE;
  m_hObject = object;
  permanent_objects()[object] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  if (object) {
    auto it = permanent_objects().find(object);
    if (it != permanent_objects().end() && it->second == this) permanent_objects().erase(it);
  }
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach runs first, so the map has let go of the handle before the system can give the same
  // value to a new object.
  return ::DeleteObject(Detach());
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return temporary_object<CGdiObject>(object); }

BOOL CPalette::CreatePalette(LPLOGPALETTE palette) { return Attach(::CreatePalette(palette)); }
// With no buffer to fill, the system call returns the number of entries in the palette.
int CPalette::GetEntryCount() { return static_cast<int>(::GetPaletteEntries(m_hObject, 0, 0, nullptr)); }
UINT CPalette::GetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) const {
  return ::GetPaletteEntries(m_hObject, start, count, entries);
}
UINT CPalette::SetPaletteEntries(UINT start, UINT count, LPPALETTEENTRY entries) {
  return ::SetPaletteEntries(m_hObject, start, count, entries);
}
CPalette* CPalette::FromHandle(HPALETTE palette) { return temporary_object<CPalette>(palette); }

CBrush::CBrush(COLORREF colour) { CreateSolidBrush(colour); }
BOOL CBrush::CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
BOOL CBrush::CreateStockObject(int which) { return Attach(::GetStockObject(which)); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return temporary_object<CBrush>(brush); }

// ---- Device contexts ----

CDC::~CDC() {
  // DeleteDC detaches as it goes, so the next test fails after it. A context that is not owned is
  // just forgotten, and its handle stays open.
  if (owned_ && m_hDC) DeleteDC();
  if (m_hDC) Detach();
}

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  if (auto it = permanent_dcs().find(dc); it != permanent_dcs().end()) return it->second;
  auto& t = temporary_dcs();
  if (auto it = t.find(dc); it != t.end()) return it->second.get();
  auto made = std::make_unique<CDC>();
  made->m_hDC = made->m_hAttribDC = dc;
  CDC* out = made.get();
  t[dc] = std::move(made);
  return out;
}

BOOL CDC::Attach(HDC dc) {
  if (!dc || m_hDC) return FALSE;
  if (auto it = temporary_dcs().find(dc); it != temporary_dcs().end()) {
    it->second->m_hDC = nullptr;
    temporary_dcs().erase(it);
  }
  // Both handles start out the same: drawing goes through m_hDC, while text measuring and device
  // queries read m_hAttribDC.
  m_hDC = m_hAttribDC = dc;
  permanent_dcs()[dc] = this;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  if (dc) {
    auto it = permanent_dcs().find(dc);
    if (it != permanent_dcs().end() && it->second == this) permanent_dcs().erase(it);
  }
  m_hDC = m_hAttribDC = nullptr;
  owned_ = false;
  return dc;
}

// A null dc gives a memory context compatible with the screen. The context made here is marked as
// owned, which makes the destructor delete it.
BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (!Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr))) return FALSE;
  owned_ = true;
  return TRUE;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

// Returns the palette that was selected before, which may be a temporary object, so the caller can
// select it back when done; null when the call fails.
CPalette* CDC::SelectPalette(CPalette* palette, BOOL force_background) {
  return CPalette::FromHandle(::SelectPalette(m_hDC, palette ? palette->m_hObject : nullptr, force_background));
}
UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}
CBrush* CDC::SelectObject(CBrush* brush) {
  return CBrush::FromHandle(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}
CGdiObject* CDC::SelectStockObject(int which) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(which)));
}
COLORREF CDC::SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
COLORREF CDC::SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT count, LPINT widths) {
  return ::ExtTextOutW(m_hDC, x, y, options, rect, text, count, widths);
}
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, LPINT widths) {
  return ::ExtTextOutW(m_hDC, x, y, options, rect, text, static_cast<UINT>(text.GetLength()), widths);
}
BOOL CDC::TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
CSize CDC::GetTextExtent(LPCWSTR text, int count) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32W(m_hAttribDC, text, count, &size);
  return CSize(size.cx, size.cy);
}
CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
void CDC::FillRect(LPCRECT rect, CBrush* brush) { ::FillRect(m_hDC, rect, brush ? brush->m_hObject : nullptr); }
void CDC::FrameRect(LPCRECT rect, CBrush* brush) { ::FrameRect(m_hDC, rect, brush ? brush->m_hObject : nullptr); }
// An opaque text output of no characters fills the rectangle with the background colour, with no
// brush to create. The context keeps that background colour afterwards.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
  ::SetBkColor(m_hDC, colour);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
}
void CDC::DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }
int CDC::GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hAttribDC, index); }
