// A placed DXF drawing turned into the renderer's picture: lines with their weights, filled
// polygons, dots, in the colour encoding of the device's colour system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "kervo_dxf/drawing.h"
#include "kervo_dxf/dxf_file.h"
#include "kervo_dxf/placement.h"
#include "mx_palette.h"
#include "mx_renderer.h"
#include "progress_watch.h"

namespace kervo::plot {

// How the host hands colours to the device: palette pages get the nearest palette index,
// bitonal pages black for everything that is not white.
class Color_Mapper {
 public:
  Color_Mapper(MX_Color_System system, const MX_Palette& palette) : m_system(system), m_palette(palette) {}
  void apply(const dxf::Rgb& color, MX_Rendition& rendition);
  int nearest_index(uint32_t rgb);

 private:
  MX_Color_System m_system;
  const MX_Palette& m_palette;
  std::map<uint32_t, int> m_cache;
};

// The picture's device area: x from 0 to max_x, y from min_y to max_y, in device pixels.
struct Device_Area {
  int max_x = 0;
  int min_y = 0;
  int max_y = 0;
};

// Draws the drawing through the renderer as it is flattened, a few thousand primitives at a time,
// so that neither the flattened drawing nor its picture is ever held whole; `progress` counts them.
void draw_drawing(const dxf::Dxf_File& file, const dxf::Flatten_Options& flatten, const dxf::Placement& placement,
                  const Device_Area& area, Color_Mapper& colors, MX_Renderer& renderer, Progress_Line& progress);

}  // namespace kervo::plot
