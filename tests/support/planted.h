// What a user or another program may have left at a name a writer could use beside a file.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace kervo::test {

// Each case puts one thing at `at`; the link and the hard link are to `victim`.
struct Planted {
  const char* what;
  std::function<void()> plant;
};

inline std::vector<Planted> things_planted_at(const std::filesystem::path& at, const std::filesystem::path& victim) {
  namespace fs = std::filesystem;
  return {
      {"a link", [=] { fs::create_symlink(victim, at); }},
      {"a hard link", [=] { fs::create_hard_link(victim, at); }},
      {"a file of the user's", [=] { std::ofstream(at, std::ios::binary) << "mine"; }},
      {"an empty folder", [=] { fs::create_directory(at); }},
      {"a FIFO", [=] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
}

}  // namespace kervo::test
