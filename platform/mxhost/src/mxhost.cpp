/*
 * Answers the host's language, the environment taking precedence over the stored setting, and
 * records help requests in a list instead of opening a viewer.
 */
#include "mxhost.h"

#include "win32_stand_in.h"

namespace {
std::u16string host_language = u"en-US";
std::vector<kervo::mxhost::Help_Request> requests;
}  // namespace

CString GetLanguage() {
  if (const char* set = std::getenv("KERVO_HOST_LANGUAGE")) return CString(kervo::win32::from_utf8(set));
  return CString(host_language);
}

int _DoHtmlHelp(HWND, LPCWSTR file, LPCWSTR topic, UINT command) {
  // Null becomes empty text, as a std::u16string cannot be built from null.
  requests.push_back({file ? file : u"", topic ? topic : u"", command});
  return 0;
}

void kervo::mxhost::set_language(const std::u16string& folder) { host_language = folder; }
const std::vector<kervo::mxhost::Help_Request>& kervo::mxhost::help_requests() { return requests; }
