// Placing a drawing on the printable area, in device pixels with y growing upward.
#pragma once
#include "kervo_dxf/drawing.h"

namespace kervo::dxf {

struct Printable_Area {
  int width_px = 0;
  int height_px = 0;
  int dpi = 360;
};

struct Placement_Options {
  enum class Mode { fit, one_to_one };
  Mode mode = Mode::fit;
  double units_per_mm = 1;    // one_to_one: drawing units per millimetre of paper
  bool allow_rotation = false;  // turn by 90 degrees when that fits better
};

class Placement {
 public:
  static Placement compute(const Extents& extents, const Printable_Area& area, const Placement_Options& options = {});

  Point map(Point p) const;  // held within a billion pixels of the page, so that a pixel fits an int
  double scale() const { return scale_; }          // pixels per drawing unit
  bool rotated() const { return rotated_; }
  double pixels_per_mm() const { return pixels_per_mm_; }
  // The box of the drawing that lands on `area`: what lies beyond it is cut.
  Extents shown(const Printable_Area& area) const;
  // The chord tolerance in drawing units that keeps flattened curves within `pixels` of the true curve.
  double chord_tolerance(double pixels = 0.25) const { return pixels / scale_; }

 private:
  double scale_ = 1;
  bool rotated_ = false;
  double pixels_per_mm_ = 1;
  Point origin_;    // drawing point that lands on `offset_`
  Point offset_;
};

}  // namespace kervo::dxf
