// From entities to the neutral drawing: blocks expanded, layers and colours resolved, curves flattened.
#pragma once
#include "entities.h"
#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {

// Expands the blocks once into `content.placed` and measures the extents. Throws Dxf_Error for an
// INSERT of an undefined block or of a block that inserts itself, blocks nested deeper than
// Dxf_File::max_block_depth, an expansion beyond Dxf_File::max_primitives and coordinates that overflow.
void expand_blocks(Dxf_Content& content);

// Flattens what `expand_blocks` placed; throws Dxf_Error beyond Dxf_File::max_points.
Drawing build_drawing(const Dxf_Content& content, const Flatten_Options& options);

}  // namespace kervo::dxf
