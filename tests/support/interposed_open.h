// Puts a test program's own hook under every open of the program, the code under test's included,
// and tells a descriptor of the temporary files the savers make ("NAME.<8 hex>.tmp"). A test
// program that includes it defines `interposed_open`, which opens through the system call.
#pragma once
#include <fcntl.h>
#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string_view>

int interposed_open(const char* path, int flags, mode_t mode);

namespace kervo::test {
inline int forward_open(const char* path, int flags, va_list rest) {
  const bool has_mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  return interposed_open(path, flags, has_mode ? static_cast<mode_t>(va_arg(rest, int)) : 0);
}

inline bool is_temporary(int descriptor) {
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 4 && std::string_view(target, static_cast<size_t>(n)).ends_with(".tmp");
}
}  // namespace kervo::test

extern "C" int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int descriptor = kervo::test::forward_open(path, flags, rest);
  va_end(rest);
  return descriptor;
}
extern "C" int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int descriptor = kervo::test::forward_open(path, flags, rest);
  va_end(rest);
  return descriptor;
}
