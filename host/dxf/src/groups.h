// The group-code layer of a DXF text file: split into groups, checked for a sound structure.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kervo::dxf {

struct Group {
  int code = 0;
  std::string value;
  std::size_t line = 0;  // of the code
};

struct Scanned_File {
  std::vector<Group> groups;  // up to and including 0/EOF
  std::string version;
  std::map<std::string, int> skipped;  // entity kinds that are not drawn
};

// Throws Dxf_Error naming `name` and the line at the first fault.
Scanned_File scan_groups(std::string_view text, const std::string& name);

}  // namespace kervo::dxf
