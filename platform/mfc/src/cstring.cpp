/*
 * Gives CString its text from a printf-style pattern or from a string resource; either call
 * replaces what the string held.
 */
#include <cstdarg>
#include <cstdio>
#include <string>

#include "afxwin.h"
#include "win32_stand_in.h"

void CString::Format(LPCWSTR pattern, ...) {
  va_list args;
  va_start(args, pattern);
  text_ = kervo::win32::vformat(pattern, args);
  va_end(args);
}

BOOL CString::LoadString(UINT id) {
  WCHAR buffer[4096];
  int n = LoadStringW(AfxGetResourceHandle(), id, buffer, 4096);
  text_.assign(buffer, static_cast<size_t>(n));
  return n > 0;
}
