// Whether two names given on a command line are one file, so that a program never writes over a
// file it reads (or writes it twice).
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kervo::plot {

// The same file when both are there (links followed, a hard link included); else the same path
// once the links that are there are followed and "." and ".." taken out (a file not made yet). A
// character device (/dev/null, a terminal) keeps nothing that a write would lose: it is no one file.
inline bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && !S_ISCHR(sa.st_mode);
  if (a == b) return true;
  namespace fs = std::filesystem;
  std::error_code e;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, e), e);
  if (e) return false;
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, e), e);
  return !e && pa == pb;
}

// Whether `path` names the file open as `descriptor` (standard input read as "-").
inline bool same_file(const std::string& path, int descriptor) {
  struct stat sp {}, sd {};
  return ::stat(path.c_str(), &sp) == 0 && ::fstat(descriptor, &sd) == 0 && sp.st_dev == sd.st_dev &&
         sp.st_ino == sd.st_ino && !S_ISCHR(sd.st_mode);
}

}  // namespace kervo::plot
