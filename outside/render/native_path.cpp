/*
 * Converts 8-bit Windows paths into UTF-8 paths with forward slashes. native_path replaces a drive
 * letter with a directory from the environment, has the remainder converted by cp1252_to_utf8, and
 * joins the two with a single slash.
 */
#include "native_path.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace kervo::render {
namespace {

// Code page 1252 bytes 0x80 to 0x9F; the five it leaves undefined keep their own value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC. Three bytes are enough for any char16_t, and
// the code page holds no surrogates.
void append_utf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string cp1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<uint8_t>(ch);
    append_utf8(out, b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b));
  }
  return out;
}

std::string native_path(std::string_view path) {
  std::string prefix;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    std::string name = "KERVO_DRIVE_";
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    const char* mapped = std::getenv(name.c_str());
    // An empty variable counts as unset. With KERVO_DRIVE_C=/mnt/c, "C:\a" gives "/mnt/c/a";
    // without it, "/a".
    prefix = mapped && *mapped ? mapped : "/";
    path.remove_prefix(2);
    // "C:a" has no separator of its own, so one is added to keep it from becoming "/mnt/ca".
    if (prefix.back() != '/' && !path.empty() && path[0] != '\\' && path[0] != '/') prefix += '/';
  }
  std::string rest = cp1252_to_utf8(path);
  for (char& c : rest)
    if (c == '\\') c = '/';
  // Drops one of two slashes that would meet at the joint. A path without a drive has no prefix
  // and keeps its leading slashes.
  if (!prefix.empty() && prefix.back() == '/' && !rest.empty() && rest[0] == '/') rest.erase(0, 1);
  return prefix + rest;
}

}  // namespace kervo::render
