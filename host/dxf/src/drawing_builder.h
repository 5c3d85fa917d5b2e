// From entities to the neutral drawing: blocks expanded, layers and colours resolved, curves flattened.
#pragma once
#include "entities.h"
#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {

// Checks what the blocks expand to and measures the extents. Throws Dxf_Error for an INSERT of an
// undefined block or of a block that inserts itself, blocks nested deeper than Dxf_File::max_block_depth,
// INSERTs that add more than Dxf_File::max_inserted primitives or Dxf_File::max_inserted_points points
// and coordinates that overflow.
void expand_blocks(Dxf_Content& content, Load_Progress* progress);

// Expands and flattens the drawing into `sink`; throws Dxf_Error beyond Dxf_File::max_points.
void flatten(const Dxf_Content& content, const Flatten_Options& options, Drawing_Sink& sink);

}  // namespace kervo::dxf
