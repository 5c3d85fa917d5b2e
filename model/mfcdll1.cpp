#include "mfcdll1.h"

#include <string>
#include <vector>

#include "deliverable.h"
#include "kervo_series.h"
#include "mxhost.h"

CMfcdll1App theApp;

CMfcdll1App::CMfcdll1App() : CWinApp(nullptr) {}

HMODULE get_resource_handle() { return theApp.m_resource_library; }

namespace {

constexpr size_t path_size = MAX_PATH;

// Interfaces 11 to 14: "<folder><language>\<name>Res.dll", then "<folder><name>Res.dll".
// A name that would not fit its buffer counts as a failed try.
template <bool language_folder>
HMODULE load_resource_library(const WCHAR* module_path) {
  if constexpr (language_folder) {
    WCHAR drive[3], folder[256], name[256];
    if (_wsplitpath_s(module_path, drive, 3, folder, 256, name, 256, nullptr, 0) != 0) return nullptr;
    std::u16string res_name = std::u16string(name) + u"Res";
    WCHAR candidate[path_size];

    std::u16string language_dir = std::u16string(folder) + GetLanguage().GetString();
    if (language_dir.size() < 256 && res_name.size() < 256 &&
        _wmakepath_s(candidate, path_size, drive, language_dir.c_str(), res_name.c_str(), u"dll") == 0)
      if (HMODULE module = LoadLibraryW(candidate)) return module;

    if (res_name.size() < 256 && _wmakepath_s(candidate, path_size, drive, folder, res_name.c_str(), u"dll") == 0)
      return LoadLibraryW(candidate);
    return nullptr;
  } else {
    // Interfaces 9 and 10: the full path up to the file name's last dot, then "Res.dll"; one try.
    std::u16string path(module_path);
    size_t name_start = path.find_last_of(u"\\/:");
    name_start = name_start == std::u16string::npos ? 0 : name_start + 1;
    size_t dot = path.rfind(u'.');
    if (dot != std::u16string::npos && dot >= name_start) path.resize(dot);
    path += u"Res.dll";
    if (path.size() + 1 > path_size) return nullptr;
    return LoadLibraryW(path.c_str());
  }
}
}  // namespace

BOOL CMfcdll1App::InitInstance() {
  WCHAR module_path[path_size];
  DWORD n = GetModuleFileNameW(m_hInstance, module_path, path_size);
  if (n > 0 && n < path_size) m_resource_library = load_resource_library<kervo::series::language_folder>(module_path);
  if (m_resource_library) return TRUE;

  std::u16string message = std::u16string(u"DLL not found: ") + kervo_deliverable_name + u"Res.dll";
  AfxMessageBox(message.c_str(), MB_OK, 0);
  return FALSE;
}

namespace {
std::vector<void (*)()>& unload_actions() {
  static std::vector<void (*)()> actions;
  return actions;
}
}  // namespace

void at_driver_unload(void (*action)()) { unload_actions().push_back(action); }

int CMfcdll1App::ExitInstance() {
  auto& actions = unload_actions();
  while (!actions.empty()) {
    void (*action)() = actions.back();
    actions.pop_back();
    action();
  }
  if (!m_resource_library) return 0;
  FreeLibrary(m_resource_library);
  m_resource_library = nullptr;
  return 1;
}
