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

// The pixels drawing the expanded drawing writes at `pixels_per_unit` device pixels per drawing unit
// on `page` (the drawing's box the page shows; empty: all of it), estimated from above; throws
// Dxf_Error at the entity where they pass Dxf_File::max_drawn_pixels.
double pixels_to_draw(const Dxf_Content& content, double pixels_per_unit, double pixels_per_mm,
                      double default_weight_mm, const Extents& page);

// Expands and flattens the drawing into `sink`; throws Dxf_Error beyond Dxf_File::max_points.
void flatten(const Dxf_Content& content, const Flatten_Options& options, Drawing_Sink& sink);

}  // namespace kervo::dxf
