// Turning the groups of a checked DXF file into layers, blocks and entities.
#pragma once
#include <vector>

#include "entities.h"
#include "groups.h"

namespace kervo::dxf {

// Adds to `content` what `groups` define; kinds that cannot be drawn are counted in its `skipped`.
void read_entities(const std::vector<Group>& groups, Dxf_Content& content);

}  // namespace kervo::dxf
