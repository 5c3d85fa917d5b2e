/*
 * Translates Windows paths to native ones and supplies the wide-character path, file and string
 * calls built on that. to_native_path replaces a drive letter by a folder, taken from the
 * environment or from the table that set_drive fills, and turns backslashes into slashes. The
 * split and make calls work on the Windows spelling alone and touch no file. Text arguments pass
 * through view, so a null pointer reads as empty text where a function does not refuse it first.
 */
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "internal.h"

namespace kervo::win32 {

std::u16string_view view(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

bool copy_to(std::u16string_view text, WCHAR* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  // Text of 3 units needs a size of 4.
  if (text.size() + 1 > size) {
    buffer[0] = 0;
    return false;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return true;
}

// An unset variable and an empty one look the same to callers.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

namespace {
std::mutex drive_mutex;
std::map<char, std::string> drives;

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// The parts are views into the path given to split, so that text must outlive them.
struct Path_Parts {
  std::u16string_view drive, dir, fname, ext;
};

// Joined in order, the parts give back the whole path: "C:\a\b.txt" splits into "C:", "\a\", "b"
// and ".txt".
Path_Parts split(std::u16string_view path) {
  Path_Parts p;
  if (path.size() >= 2 && path[1] == u':') {
    p.drive = path.substr(0, 2);
    path.remove_prefix(2);
  }
  size_t last_sep = std::u16string_view::npos;
  for (size_t i = 0; i < path.size(); ++i)
    if (is_separator(path[i])) last_sep = i;
  size_t name_start = last_sep == std::u16string_view::npos ? 0 : last_sep + 1;
  p.dir = path.substr(0, name_start);
  std::u16string_view name = path.substr(name_start);
  // Only the name is searched, so a dot in a folder is no extension. The last dot counts:
  // "a.tar.gz" gives "a.tar" and ".gz", and ".profile" is all extension.
  size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos) {
    p.fname = name;
  } else {
    p.fname = name.substr(0, dot);
    p.ext = name.substr(dot);
  }
  return p;
}
}  // namespace

// With C set to "/mnt/c", both "C:\a" and "C:a" become "/mnt/c/a". A path without a drive only has
// its separators changed, so a relative one stays relative.
std::string to_native_path(std::u16string_view path) {
  std::string prefix;
  if (path.size() >= 2 && path[1] == u':' && path[0] < 128) {
    char letter = static_cast<char>(std::toupper(static_cast<int>(path[0])));
    // Read on each call and preferred over set_drive. A drive known to neither stands for the
    // root.
    std::string from_env = env((std::string("KERVO_DRIVE_") + letter).c_str());
    if (!from_env.empty()) {
      prefix = from_env;
    } else {
      std::lock_guard lock(drive_mutex);
      auto it = drives.find(letter);
      prefix = it != drives.end() ? it->second : "/";
    }
    path.remove_prefix(2);
    if (!prefix.empty() && prefix.back() != '/' && !path.empty() && !is_separator(path[0])) prefix += '/';
  }
  std::string rest = to_utf8(path);
  // Replacing bytes after the conversion is sound because no byte of a multi-byte UTF-8 character
  // equals a backslash.
  for (char& c : rest)
    if (c == '\\') c = '/';
  // Avoids a doubled slash at the joint: prefix "/" and rest "/a" give "/a".
  if (!prefix.empty() && prefix.back() == '/' && !rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return prefix + rest;
}

void set_drive(char letter, const std::string& folder) {
  std::lock_guard lock(drive_mutex);
  // Stored in upper case because to_native_path looks the letter up that way.
  drives[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = folder;
}

}  // namespace kervo::win32

using namespace kervo::win32;

errno_t _wsplitpath_s(LPCWSTR path, WCHAR* drive, size_t drive_size, WCHAR* dir, size_t dir_size, WCHAR* fname,
                      size_t fname_size, WCHAR* ext, size_t ext_size) {
  auto clear = [&] {
    if (drive && drive_size) drive[0] = 0;
    if (dir && dir_size) dir[0] = 0;
    if (fname && fname_size) fname[0] = 0;
    if (ext && ext_size) ext[0] = 0;
  };
  // A buffer and its size must be given together or left out together; a lone one is an error.
  if (!path || (drive && !drive_size) || (!drive && drive_size) || (dir && !dir_size) || (!dir && dir_size) ||
      (fname && !fname_size) || (!fname && fname_size) || (ext && !ext_size) || (!ext && ext_size)) {
    clear();
    return EINVAL;
  }
  Path_Parts p = split(view(path));
  bool ok = (!drive || copy_to(p.drive, drive, drive_size)) && (!dir || copy_to(p.dir, dir, dir_size)) &&
            (!fname || copy_to(p.fname, fname, fname_size)) && (!ext || copy_to(p.ext, ext, ext_size));
  // One part that does not fit empties them all, so the caller never sees half a split.
  if (!ok) {
    clear();
    return ERANGE;
  }
  return 0;
}

// No sizes are passed, so the caller must provide room for each part and its terminator.
void _wsplitpath(LPCWSTR path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext) {
  Path_Parts p = split(view(path));
  auto put = [](std::u16string_view s, WCHAR* out) {
    if (out) copy_to(s, out, s.size() + 1);
  };
  put(p.drive, drive);
  put(p.dir, dir);
  put(p.fname, fname);
  put(p.ext, ext);
}

namespace {
// "C", "a", "b" and "txt" give "C:a\b.txt": the colon, the backslash after the folder and the dot
// are added where lacking. Only the first character of the drive is used, so "C" and "C:" are
// equal, and no separator is put after the colon.
std::u16string make_path(LPCWSTR drive, LPCWSTR dir, LPCWSTR fname, LPCWSTR ext) {
  std::u16string out;
  std::u16string_view d = view(drive), f = view(dir), n = view(fname), e = view(ext);
  if (!d.empty()) {
    out += d.substr(0, 1);
    out += u':';
  }
  if (!f.empty()) {
    out += f;
    if (!is_separator(f.back())) out += u'\\';
  }
  out += n;
  if (!e.empty()) {
    if (e[0] != u'.') out += u'.';
    out += e;
  }
  return out;
}
}  // namespace

void _wmakepath(WCHAR* path, LPCWSTR drive, LPCWSTR dir, LPCWSTR fname, LPCWSTR ext) {
  // Built completely before path is written, so path may be the same buffer as one of the inputs.
  std::u16string p = make_path(drive, dir, fname, ext);
  if (path) copy_to(p, path, p.size() + 1);
}

errno_t _wmakepath_s(WCHAR* path, size_t size, LPCWSTR drive, LPCWSTR dir, LPCWSTR fname, LPCWSTR ext) {
  if (!path || size == 0) return EINVAL;
  return copy_to(make_path(drive, dir, fname, ext), path, size) ? 0 : ERANGE;
}

errno_t _wfopen_s(FILE** file, LPCWSTR path, LPCWSTR mode) {
  if (!file) return EINVAL;
  *file = nullptr;
  if (!path || !mode) return EINVAL;
  std::string m = to_utf8(view(mode));
  // Windows text and binary modes read the same bytes here.
  std::string native_mode;
  // "rt" and "r,ccs=UTF-8" both become "r"; the comma ends the part that fopen is given.
  for (char c : m)
    if (c != 't' && c != 'b' && c != ',') native_mode += c;
    else if (c == ',') break;
  *file = std::fopen(to_native_path(view(path)).c_str(), native_mode.c_str());
  return *file ? 0 : errno;
}

FILE* _wfopen(LPCWSTR path, LPCWSTR mode) {
  FILE* f = nullptr;
  _wfopen_s(&f, path, mode);
  return f;
}

int _wremove(LPCWSTR path) { return path ? std::remove(to_native_path(view(path)).c_str()) : -1; }

int lstrlenW(LPCWSTR text) { return static_cast<int>(view(text).size()); }

// Ignores case for A to Z only and otherwise orders by code unit. When one text begins the other,
// the shorter comes first: "abc" against "ABCD" gives -1.
int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  std::u16string_view x = view(a), y = view(b);
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    char16_t p = lower(x[i]), q = lower(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}
