/*
 * Measures a drawing's box from its points alone, so line widths and weights add nothing to it.
 */
#include "kervo_dxf/drawing.h"

#include <algorithm>

namespace kervo::dxf {

void Extents::add(Point p) {
  if (empty()) {
    // The first point becomes both corners, so no starting value stretches the box.
    min = max = p;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y)};
}

Extents Drawing::extents() const {
  Extents e;
  for (const auto& l : polylines)
    for (const auto& p : l.points) e.add(p);
  for (const auto& f : polygons)
    for (const auto& r : f.rings)
      for (const auto& p : r) e.add(p);
  for (const auto& d : dots) e.add(d.at);
  return e;
}

}  // namespace kervo::dxf
