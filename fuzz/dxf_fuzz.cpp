// A DXF drawing read, placed on a printable area and flattened as the plot program does it, every
// point of the result a pixel that fits an int.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "kervo_dxf/dxf_file.h"
#include "kervo_dxf/placement.h"

using namespace kervo::dxf;

namespace {

void check_pixel(const Placement& placement, Point p) {
  const Point q = placement.map(p);
  if (!(std::abs(q.x) <= 2e9 && std::abs(q.y) <= 2e9)) kervo::fuzz::broken("a placed point does not fit an int");
}

// The drawing as the plot program takes it, a primitive at a time: an INSERT array may expand to
// tens of millions of them, which are never held.
struct Check_Pixels : Drawing_Sink {
  Check_Pixels(const Placement& fit, const Placement& one_to_one) : fit(fit), one_to_one(one_to_one) {}
  void polygon(const Polygon& polygon) override {
    for (const auto& ring : polygon.rings)
      for (Point p : ring) check_pixel(fit, p);
  }
  void polyline(const Polyline& line) override {
    for (Point p : line.points) check_pixel(fit, p), check_pixel(one_to_one, p);
  }
  void dot(const Dot& dot) override { check_pixel(fit, dot.at), check_pixel(one_to_one, dot.at); }
  const Placement& fit;
  const Placement& one_to_one;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const Dxf_File file = Dxf_File::parse(text, "fuzz.dxf");
    const Extents& extents = file.extents();
    if (!extents.empty() && !(std::isfinite(extents.width()) && std::isfinite(extents.height())))
      kervo::fuzz::broken("extents are not finite");
    const Printable_Area area{2000, 1400, 360};
    const Placement fit = Placement::compute(extents, area);
    const Placement one_to_one = Placement::compute(extents, area, {Placement_Options::Mode::one_to_one, 1, true});
    Flatten_Options flatten;
    flatten.chord_tolerance = fit.chord_tolerance();
    Check_Pixels check(fit, one_to_one);
    file.draw(flatten, check);
    (void)file.skipped_summary();
  } catch (const Dxf_Error&) {
  }
  return 0;
}
