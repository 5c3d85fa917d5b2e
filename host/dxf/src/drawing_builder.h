// From entities to the neutral drawing: blocks expanded, layers and colours resolved, curves flattened.
#pragma once
#include "entities.h"
#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {

// Throws Dxf_Error for an INSERT of an undefined block or of a block that inserts itself.
Drawing build_drawing(const Dxf_Content& content, const Flatten_Options& options);

}  // namespace kervo::dxf
