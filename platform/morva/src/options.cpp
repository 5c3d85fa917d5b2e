/*
 * Keeps named integers in a list searched from the front. set_option overwrites an existing name,
 * so names stay unique and a lookup can stop at its first match.
 */
#include "mx_renderer_options.h"

MX_Renderer_Options::~MX_Renderer_Options() = default;

MX_Option_Table::~MX_Option_Table() = default;

void MX_Option_Table::set_option(const std::u16string& name, int value) {
  for (auto& [key, v] : m_options)
    if (key == name) {
      v = value;
      return;
    }
  m_options.emplace_back(name, value);
}

int MX_Option_Table::option(const std::u16string& name, int otherwise) const {
  for (const auto& [key, v] : m_options)
    if (key == name) return v;
  return otherwise;
}

MX_Plotter_Options::~MX_Plotter_Options() = default;
