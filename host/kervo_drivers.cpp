// Loads every deliverable of the plotter-driver folder as the host of its interface would, and
// tells what it found: version resource, locale, and the language resource library it holds.
// The deliverables' platform libraries stay local to each, so all series load in one process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kervo_deliverables.h"
#include "win32_stand_in.h"
#include "windows.h"

namespace {
// Cuts the path after its last slash. Without a slash, rfind gives npos and npos + 1 wraps to 0,
// so the result is empty and Drivers/ is then sought in the working directory.
std::string host_folder() {
  WCHAR path[4096];
  GetModuleFileNameW(nullptr, path, 4096);
  std::string p = kervo::win32::to_utf8(path);
  return p.substr(0, p.rfind('/') + 1);
}

// Gives the version, or "none" or "unreadable" in its place. `locale` is written only when a
// translation entry is found, so it keeps the caller's value otherwise, and it may be set even
// when the answer is "unreadable".
std::string version_of(const std::u16string& path, std::string& locale) {
  DWORD handle = 0, size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (!size) return "none";
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return "unreadable";
  void* fixed = nullptr;
  UINT bytes = 0;
  // Only the first translation entry is taken, and only if all its 4 bytes are there. %X drops
  // leading zeros: 0x04B00407 prints as 4B00407.
  if (VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &fixed, &bytes) && bytes >= 4) {
    uint32_t entry;
    std::memcpy(&entry, fixed, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(entry));
    locale = text;
  }
  VS_FIXEDFILEINFO* info = nullptr;
  if (!VerQueryValueW(block.data(), u"\\", reinterpret_cast<void**>(&info), &bytes)) return "unreadable";
  char text[64];
  // Each 32-bit half packs two 16-bit numbers, the higher first: 0x00020005 in the MS half gives
  // "2.5".
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(info->dwFileVersionMS >> 16),
                unsigned(info->dwFileVersionMS & 0xFFFF), unsigned(info->dwFileVersionLS >> 16),
                unsigned(info->dwFileVersionLS & 0xFFFF));
  return text;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs("Usage: kervo-drivers [DRIVERS_FOLDER]\n\n"
               "Loads every deliverable of the plotter-driver folder (default: Drivers/ beside the program) as\n"
               "the host of its interface would, and prints its version resource, locale and the language\n"
               "resource library it holds. Exit status: 0 all loaded, 1 some failed, 2 bad command line.\n",
               stdout);
    return 0;
  }
  if (first == "--version") {
    std::fputs("kervo-drivers 1.0\n", stdout);
    return 0;
  }
  if (argc > 2 || (first.size() > 1 && first[0] == '-')) {
    std::fprintf(stderr, "kervo-drivers: %s (see --help)\n",
                 argc > 2 ? "one drivers folder at most" : ("unknown option " + first).c_str());
    return 2;
  }
  std::string drivers = argc > 1 ? first : host_folder() + "Drivers/";
  if (drivers.back() != '/') drivers += '/';
  kervo::win32::set_message_box_echo(true);
  int failures = 0;
  for (const auto& row : kervo::deliverable_rows) {
    // Set ahead of LoadLibraryW so that code run by the load already finds this row's language;
    // each pass overwrites the last one's.
    setenv("KERVO_HOST_LANGUAGE", row.language_folder, 1);
    std::u16string path = kervo::win32::from_utf8(drivers + row.name + ".mvx");
    int before = kervo::win32::loaded_module_count();
    HMODULE driver = LoadLibraryW(path.c_str());
    if (!driver) {
      std::printf("%-24s interface %-2d  FAILED to load\n", row.name, row.interface_version);
      ++failures;
      continue;
    }
    std::string locale;
    std::string version = version_of(path, locale);
    WCHAR pattern[64] = {};
    LoadStringW(driver, 2, pattern, 64);
    // One module more for the driver itself and one for a library it brought in: 3 before means 5
    // now. The count is taken before FreeLibrary, while both are still loaded. Missing resources
    // are printed but do not add to `failures`, so they leave the exit status alone.
    bool holds_resources = kervo::win32::loaded_module_count() == before + 2;
    std::printf("%-24s interface %-2d series %-4s version %-12s locale %-8s resources %s  \"%s\"\n", row.name,
                row.interface_version, row.series, version.c_str(), locale.c_str(),
                holds_resources ? (row.interface_version >= 11 ? row.language_folder : "beside") : "missing", kervo::win32::to_utf8(pattern).c_str());
    FreeLibrary(driver);
  }
  std::printf("%zu deliverables, %d failed\n", std::size(kervo::deliverable_rows), failures);
  return failures ? 1 : 0;
}
