// Host support: the host's language and its help viewer.
#pragma once
#include <string>
#include <vector>

#include "afxwin.h"

#define MXHOST_API __attribute__((visibility("default")))

// The host's language as a folder name ("en-US", ...): $KERVO_HOST_LANGUAGE when set,
// else what the host program set, else "en-US".
MXHOST_API CString GetLanguage();
MXHOST_API int _DoHtmlHelp(HWND owner, LPCWSTR file, LPCWSTR topic, UINT command);

namespace kervo::mxhost {
MXHOST_API void set_language(const std::u16string& folder);
struct Help_Request {
  std::u16string file, topic;
  UINT command;
};
MXHOST_API const std::vector<Help_Request>& help_requests();
}  // namespace kervo::mxhost
