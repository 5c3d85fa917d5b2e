#include "kervo_dxf/placement.h"

#include <algorithm>
#include <limits>

namespace kervo::dxf {

namespace {

constexpr double mm_per_inch = 25.4;

// How much a w x h drawing must be scaled to fit; a side of zero length fits at any scale.
double fit_ratio(double w, double h, const Printable_Area& area) {
  const double inf = std::numeric_limits<double>::infinity();
  return std::min(w > 0 ? area.width_px / w : inf, h > 0 ? area.height_px / h : inf);
}

}  // namespace

Placement Placement::compute(const Extents& extents, const Printable_Area& area, const Placement_Options& options) {
  Placement p;
  p.pixels_per_mm_ = area.dpi / mm_per_inch;
  const double w = extents.width(), h = extents.height();
  const double upright = fit_ratio(w, h, area), turned = fit_ratio(h, w, area);
  if (options.mode == Placement_Options::Mode::one_to_one) {
    p.scale_ = p.pixels_per_mm_ / options.units_per_mm;
    p.rotated_ = options.allow_rotation && p.scale_ > upright && turned > upright;
  } else {
    p.rotated_ = options.allow_rotation && turned > upright;
    const double ratio = p.rotated_ ? turned : upright;
    p.scale_ = ratio == std::numeric_limits<double>::infinity() ? p.pixels_per_mm_ : ratio;
  }
  const double placed_w = (p.rotated_ ? h : w) * p.scale_, placed_h = (p.rotated_ ? w : h) * p.scale_;
  p.offset_ = {(area.width_px - placed_w) / 2, (area.height_px - placed_h) / 2};
  if (!extents.empty()) p.origin_ = p.rotated_ ? Point{extents.min.x, extents.max.y} : extents.min;
  return p;
}

// A point a billion pixels off the page is as good as any further one, and its pixel fits an int.
double held(double px) {
  constexpr double far = 1e9;
  return px > far ? far : px > -far ? px : -far;
}

Extents Placement::shown(const Printable_Area& area) const {
  Extents box;
  for (Point px : {Point{0, 0}, Point{double(area.width_px), double(area.height_px)}}) {
    const double u = (px.x - offset_.x) / scale_, v = (px.y - offset_.y) / scale_;
    box.add(rotated_ ? Point{origin_.x + v, origin_.y - u} : Point{origin_.x + u, origin_.y + v});
  }
  return box;
}

Point Placement::map(Point q) const {
  const double dx = q.x - origin_.x, dy = q.y - origin_.y;
  if (rotated_) return {held(offset_.x - dy * scale_), held(offset_.y + dx * scale_)};
  return {held(offset_.x + dx * scale_), held(offset_.y + dy * scale_)};
}

}  // namespace kervo::dxf
