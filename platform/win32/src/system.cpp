/*
 * Answers Windows questions about the user, computer, system version, temporary folder, process
 * and clock from their POSIX counterparts. The names, the version and the folder can each be set
 * by a KERVO_ environment variable, which is read on every call and wins over the system's answer.
 */
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstring>

#include "internal.h"

using namespace kervo::win32;

namespace {
std::string user_name() {
  std::string name = env("KERVO_USER_NAME");
  if (!name.empty()) return name;
  if (passwd* pw = ::getpwuid(::geteuid())) return pw->pw_name;
  return env("USER");
}

std::string computer_name() {
  std::string name = env("KERVO_COMPUTER_NAME");
  if (!name.empty()) return name;
  // Zeroed and filled to one byte less than its size, so the name ends in a terminator even if
  // gethostname cuts it.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}
}  // namespace

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) return FALSE;
  std::u16string name = from_utf8(user_name());
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  copy_to(name, buffer, *size);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) return FALSE;
  std::u16string name = from_utf8(computer_name());
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  copy_to(name, buffer, *size);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  // The caller must set the size field before the call. A larger structure is accepted, but only
  // the OSVERSIONINFOW part is filled.
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  unsigned platform = VER_PLATFORM_WIN32_NT, major = 0, minor = 0, build = 0;
  std::string set = env("KERVO_OS_VERSION");
  if (!set.empty()) {
    // Platform comes first: "2,6,1" means platform 2, version 6.1, build 0. Numbers that do not
    // parse keep their defaults.
    std::sscanf(set.c_str(), "%u,%u,%u", &platform, &major, &minor);
  } else {
    utsname u{};
    if (::uname(&u) == 0) std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
  }
  DWORD given = info->dwOSVersionInfoSize;
  std::memset(info, 0, sizeof(OSVERSIONINFOW));
  info->dwOSVersionInfoSize = given;
  info->dwMajorVersion = major;
  info->dwMinorVersion = minor;
  info->dwBuildNumber = build;
  info->dwPlatformId = platform;
  return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  std::string dir = env("KERVO_TEMP_DIR");
  if (dir.empty()) dir = env("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  if (dir.back() != '/') dir += '/';
  std::u16string wide = from_utf8(dir);
  // Too small a buffer gets the size needed with terminator, success the length without it:
  // "/tmp/" gives 6 or 5.
  if (!buffer || size < wide.size() + 1) return static_cast<DWORD>(wide.size() + 1);
  copy_to(wide, buffer, size);
  return static_cast<DWORD>(wide.size());
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

DWORD GetTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Computed in 64 bits, then cut to what a DWORD holds, so the count wraps; measure spans by
  // unsigned subtraction.
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000);
}
