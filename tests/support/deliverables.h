// The deliverables of the series a test program is built for, and where they lie in the build tree.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "kervo_series.h"
#include "mxhost.h"
#include "test_support.h"

namespace kervo::test {

inline const std::vector<std::string>& series_deliverables() {
  static const std::vector<std::string> names = {KERVO_SERIES_DELIVERABLES};
  return names;
}

// The language part of a deliverable's name: KERVO_Durnv_<lang>[nn]_64_<interface>.
inline std::string language_of(const std::string& name) {
  std::string rest = name.substr(std::string("KERVO_Durnv_").size());
  size_t end = 0;
  while (end < rest.size() && rest[end] >= 'a' && rest[end] <= 'z') ++end;
  return rest.substr(0, end);
}

inline std::string language_folder(const std::string& lang) {
  static const std::pair<const char*, const char*> folders[] = {
      {"en", "en-US"}, {"fr", "fr-FR"}, {"ge", "de-DE"}, {"it", "it-IT"},
      {"ko", "ko-KR"}, {"sc", "zh-CN"}, {"sp", "es-ES"}, {"tc", "zh-TW"}};
  for (auto& [code, folder] : folders)
    if (lang == code) return folder;
  return "";
}

inline fs::path mvx_path(const std::string& name) { return driver_dir() / (name + ".mvx"); }

// Where the build put a deliverable's resource library and capabilities file.
inline fs::path data_dir(const std::string& name) {
  if constexpr (series::language_folder) return driver_dir() / language_folder(language_of(name));
  return driver_dir();
}

// Sets the host language to a deliverable's own for the life of the object.
class Host_Language {
 public:
  explicit Host_Language(const std::string& name) {
    mxhost::set_language(u16(language_folder(language_of(name))));
  }
  ~Host_Language() { mxhost::set_language(u"en-US"); }
};

}  // namespace kervo::test
