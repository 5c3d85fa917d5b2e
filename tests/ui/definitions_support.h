// Advanced-definitions texts for the tests: the default file as written by hand beside the tests,
// and small edits of it.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "advanced_definitions.h"
#include "test_support.h"

namespace kervo::test {

inline std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The default file, 126 lines, kept in tests/ui/data.
inline const std::string& default_file() {
  static const std::string text = read_bytes(fs::path(KERVO_SOURCE_DIR) / "tests/ui/data/kervoDurnv.px_");
  return text;
}

// Replaces what lies between the first `<name>` at or after `from` and the `</name>` after it.
inline std::string with_content(std::string text, const std::string& name, const std::string& content,
                                size_t from = 0) {
  const std::string start = "<" + name + ">", end = "</" + name + ">";
  const size_t s = text.find(start, from);
  const size_t e = text.find(end, s);
  EXPECT_NE(s, std::string::npos) << name;
  EXPECT_NE(e, std::string::npos) << name;
  if (s == std::string::npos || e == std::string::npos) return text;
  return text.replace(s + start.size(), e - s - start.size(), content);
}

// The default file with paper 1's content at 360 dpi replaced.
inline std::string with_paper01_360(const std::string& content) {
  return with_content(default_file(), "paper01", content);
}

inline std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The content of a section of a text (empty when absent).
inline std::string section_of(const std::string& text, const std::string& name) {
  const std::string start = "<" + name + ">", end = "</" + name + ">";
  const size_t s = text.find(start);
  const size_t e = s == std::string::npos ? s : text.find(end, s);
  return e == std::string::npos ? std::string() : text.substr(s + start.size(), e - s - start.size());
}

inline std::string slot_text(int slot) { return std::string(TextOf(PaperSlots[slot])); }

}  // namespace kervo::test
