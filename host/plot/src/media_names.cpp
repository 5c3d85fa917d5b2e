/*
 * Translates media size names between languages by position: a name at index i of some language's
 * list stands for index i of the deliverable's own list. The constructor reads the lists once, one
 * per distinct language of deliverable_rows; own_name and closest then search only what is in
 * memory.
 */
#include "media_names.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string_view>

#include "deliverable_lookup.h"
#include "kervo_deliverables.h"

namespace kervo::plot {

namespace {

// Where a deliverable's capabilities file is installed: beside the driver up to interface 10,
// in its host-language folder from 11 on.
std::string capabilities_path(const Deliverable_Row& row) {
  const std::string drivers = program_folder() + "Drivers/";
  return row.interface_version >= 11 ? drivers + row.language_folder + "/" + row.name + ".DRC"
                                     : drivers + row.name + ".DRC";
}

// Levenshtein distance kept in a single row, letter case ignored: "A4" to "a3" costs 1. It counts
// bytes, so a letter of several bytes can cost more than one.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous row's value at j - 1, which the loop has already overwritten in place.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> capabilities_media_names(const std::string& path) {
  static constexpr std::string_view prefix = "[\\media\\sizes\\";
  std::vector<std::string> names;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // The stream is binary, so the CR of a CRLF line end is still there and would defeat the "]"
    // test.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The size test drops a section with an empty name. The prefix has 14 characters, so a
    // 17-character line gives a name of 17 - 14 - 1 = 2.
    if (line.starts_with(prefix) && line.ends_with("]") && line.size() > prefix.size() + 1)
      names.push_back(line.substr(prefix.size(), line.size() - prefix.size() - 1));
  }
  return names;
}

Media_Names::Media_Names(std::vector<std::string> own) : m_own(std::move(own)) {
  std::set<std::string_view> languages;
  for (const Deliverable_Row& row : deliverable_rows) {
    if (!languages.insert(row.language).second) continue;
    std::vector<std::string> names = capabilities_media_names(capabilities_path(row));
    if (!names.empty()) m_languages.push_back(std::move(names));
  }
}

std::optional<std::string> Media_Names::own_name(const std::string& name) const {
  if (std::find(m_own.begin(), m_own.end(), name) != m_own.end()) return name;
  for (const std::vector<std::string>& names : m_languages) {
    const auto at = std::find(names.begin(), names.end(), name);
    const auto row = static_cast<size_t>(at - names.begin());
    // A list longer than m_own can match at a row the deliverable lacks; the search then goes on
    // to the next language.
    if (at != names.end() && row < m_own.size()) return m_own[row];
  }
  return std::nullopt;
}

std::vector<std::string> Media_Names::closest(const std::string& name, size_t count) const {
  std::vector<std::pair<size_t, std::string>> ranked;
  std::set<std::string> seen;
  auto add = [&](const std::string& candidate) {
    if (seen.insert(candidate).second) ranked.emplace_back(edit_distance(name, candidate), candidate);
  };
  for (const std::string& own : m_own) add(own);
  for (const std::vector<std::string>& names : m_languages)
    for (const std::string& other : names) add(other);
  // Stable, so at equal distance the deliverable's own names, added first, stay ahead.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t i = 0; i < ranked.size() && i < count; ++i) names.push_back(ranked[i].second);
  return names;
}

}  // namespace kervo::plot
