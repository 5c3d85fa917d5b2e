// Media size names across languages. Every language's capabilities file lists the same sizes in
// the same order, so a name of one language stands for the size of its row in every other.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kervo::plot {

class Media_Names {
 public:
  // `own`: the deliverable's media size names, in the order of its capabilities. The other
  // languages' lists are read from the capabilities files installed beside the deliverables.
  explicit Media_Names(std::vector<std::string> own);

  // The deliverable's own name for `name` (a name of its own language or of any other); none when
  // no language has it at a row the deliverable has.
  std::optional<std::string> own_name(const std::string& name) const;
  // Up to `count` names, of every language, nearest to `name` by edit distance.
  std::vector<std::string> closest(const std::string& name, size_t count) const;

 private:
  std::vector<std::string> m_own;
  std::vector<std::vector<std::string>> m_languages;
};

// The media size section names of a capabilities file in file order; empty when it cannot be read.
std::vector<std::string> capabilities_media_names(const std::string& path);

}  // namespace kervo::plot
