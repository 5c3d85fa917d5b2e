// The language resource libraries of the series' deliverables, each loaded for one visit.
#pragma once
#include <functional>

#include "deliverables.h"
#include "windows.h"

namespace kervo::test {

inline std::string own_language() { return language_of(KERVO_TEST_DELIVERABLE); }

inline void for_each_resource_library(const std::function<void(HMODULE, const std::string& language)>& visit) {
  for (const std::string& name : series_deliverables()) {
    SCOPED_TRACE(name);
    fs::path path = data_dir(name) / (name + "Res.dll");
    HMODULE module = LoadLibraryW(u16(path.string()).c_str());
    ASSERT_NE(module, nullptr) << path;
    visit(module, language_of(name));
    FreeLibrary(module);
  }
}

}  // namespace kervo::test
