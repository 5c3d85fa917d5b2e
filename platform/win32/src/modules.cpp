/*
 * Maps the Windows module calls onto the dynamic loader. LoadLibraryW turns a name into a native
 * path, opens it and enters a counted Module in one shared table keyed by the loader's handle; the
 * address of that Module is the HMODULE callers hold. The other calls look the module up there,
 * and FreeLibrary undoes the load when the count reaches zero. The table is guarded by
 * modules_mutex, which is released before DllMain is called, and failures are reported through a
 * last error kept per thread.
 */
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include "internal.h"

namespace kervo::win32 {
namespace {

// A loaded module; HMODULE points at one of these.
struct Module {
  void* dl = nullptr;
  std::string path;
  // Successful LoadLibraryW calls not yet matched by FreeLibrary; the entry goes when this reaches
  // zero.
  int count = 0;
};

std::recursive_mutex modules_mutex;
std::map<void*, std::unique_ptr<Module>>& modules() {
  // Allocated once and not destroyed at exit, so destructors of other static objects can still use
  // the table.
  static auto* table = new std::map<void*, std::unique_ptr<Module>>;
  return *table;
}
thread_local DWORD last_error = 0;

// Compares addresses without dereferencing the handle, so a null, stale or foreign value gives
// null instead of a bad read.
Module* find(HMODULE handle) {
  std::lock_guard lock(modules_mutex);
  for (auto& [dl, module] : modules())
    if (reinterpret_cast<HMODULE>(module.get()) == handle) return module.get();
  return nullptr;
}

// Falls back to the path as given when it cannot be resolved, for instance a bare name that the
// loader found on its own search path.
std::string real_path(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string host_program_path() {
  char buffer[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// A bare name is looked for beside the host program first, then in the current folder, as Windows does.
std::string locate(const std::string& native) {
  if (native.find('/') != std::string::npos) return native;
  std::string host = host_program_path();
  std::string beside = host.substr(0, host.rfind('/') + 1) + native;
  if (::access(beside.c_str(), F_OK) == 0) return beside;
  // The "./" matters: dlopen searches the library path for a name without a slash, but opens one
  // with a slash as a file.
  std::string current = "./" + native;
  return ::access(current.c_str(), F_OK) == 0 ? current : native;
}

// A library without DllMain counts as started successfully.
BOOL call_entry(Module* module, DWORD reason) {
  auto entry = reinterpret_cast<DLL_ENTRY_PROC>(::dlsym(module->dl, "DllMain"));
  if (!entry) return TRUE;
  return entry(reinterpret_cast<HMODULE>(module), reason, nullptr);
}
}  // namespace

std::string module_path(HMODULE handle) {
  Module* m = find(handle);
  return m ? m->path : std::string();
}

int loaded_module_count() {
  std::lock_guard lock(modules_mutex);
  return static_cast<int>(modules().size());
}

// Both sides are resolved paths, so a link and its target find the same module. Zero means not
// loaded.
int module_load_count(const std::string& native_path) {
  std::lock_guard lock(modules_mutex);
  std::string wanted = real_path(native_path);
  for (auto& [dl, module] : modules())
    if (module->path == wanted) return module->count;
  return 0;
}

// Enters the running program in the table on first use, so its handle works in the same lookups as
// a library's. Later calls return that entry without raising its count.
HMODULE main_program_module() {
  std::lock_guard lock(modules_mutex);
  void* dl = ::dlopen(nullptr, RTLD_NOW);
  auto it = modules().find(dl);
  if (it != modules().end()) return reinterpret_cast<HMODULE>(it->second.get());
  auto owned = std::make_unique<Module>();
  owned->dl = dl;
  owned->path = host_program_path();
  owned->count = 1;
  HMODULE handle = reinterpret_cast<HMODULE>(owned.get());
  modules()[dl] = std::move(owned);
  return handle;
}

const RES_DIRECTORY* resource_directory(HMODULE handle) {
  Module* m = find(handle);
  if (!m) return nullptr;
  return static_cast<const RES_DIRECTORY*>(::dlsym(m->dl, RESOURCE_DIRECTORY_SYMBOL));
}

}  // namespace kervo::win32

using namespace kervo::win32;

DWORD GetLastError() { return last_error; }
void SetLastError(DWORD code) { last_error = code; }

// Loading a library again only raises its count and returns the same handle; DllMain is not called
// a second time. A null or empty path is refused before the loader is asked.
HMODULE LoadLibraryW(LPCWSTR path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string native = locate(to_native_path(view(path)));
  void* dl = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  Module* module;
  {
    std::lock_guard lock(modules_mutex);
    auto it = modules().find(dl);
    if (it != modules().end()) {
      ::dlclose(dl);  // the table already holds the loader's reference
      ++it->second->count;
      return reinterpret_cast<HMODULE>(it->second.get());
    }
    auto owned = std::make_unique<Module>();
    owned->dl = dl;
    owned->path = real_path(native);
    owned->count = 1;
    module = owned.get();
    modules()[dl] = std::move(owned);
  }
  // The module is already in the table here, so DllMain can use its own handle. When it refuses,
  // it gets the detach call while its code is still mapped, and only then are the entry and the
  // loader's reference dropped.
  if (!call_entry(module, DLL_PROCESS_ATTACH)) {
    call_entry(module, DLL_PROCESS_DETACH);
    {
      std::lock_guard lock(modules_mutex);
      modules().erase(dl);
    }
    ::dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(module);
}

BOOL FreeLibrary(HMODULE handle) {
  Module* module = find(handle);
  if (!module) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard lock(modules_mutex);
    // After two loads the count is 2: the first free leaves 1 and stops here, the second reaches 0
    // and unloads.
    if (--module->count > 0) return TRUE;
  }
  call_entry(module, DLL_PROCESS_DETACH);
  // Copied out first, because erase destroys the Module that holds it.
  void* dl = module->dl;
  {
    std::lock_guard lock(modules_mutex);
    modules().erase(dl);
  }
  ::dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name) {
  Module* module = find(handle);
  void* symbol = module && name ? ::dlsym(module->dl, name) : nullptr;
  if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE handle, LPWSTR buffer, DWORD size) {
  std::string path = handle ? module_path(handle) : host_program_path();
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::u16string wide = from_utf8(path);
  // The terminator needs room too: a path of 10 units fits in size 11 and answers 10, while size 8
  // gets 7 units, a terminator and the answer 8.
  if (wide.size() + 1 > size) {
    // Cut to fit, terminated, and the whole size answered, as Windows does.
    wide.copy(buffer, size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  wide.copy(buffer, wide.size());
  buffer[wide.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(wide.size());
}

// Matches a full path or its trailing components, and only at a slash: "a.so" finds "/opt/a.so"
// but not "/opt/liba.so". The load count is left alone, so the handle must not be freed on account
// of this call.
HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) return nullptr;
  std::string wanted = to_native_path(view(name));
  std::lock_guard lock(modules_mutex);
  for (auto& [dl, module] : modules()) {
    const std::string& p = module->path;
    if (p == wanted || (p.size() > wanted.size() && p.compare(p.size() - wanted.size(), wanted.size(), wanted) == 0 &&
                        p[p.size() - wanted.size() - 1] == '/'))
      return reinterpret_cast<HMODULE>(module.get());
  }
  return nullptr;
}
