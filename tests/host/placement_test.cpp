// Placing a drawing on the printable area: fit, one to one, and the turn by 90 degrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kervo_dxf/placement.h"

namespace kervo::dxf {
namespace {

Extents box(double x0, double y0, double x1, double y1) {
  Extents e;
  e.add({x0, y0});
  e.add({x1, y1});
  return e;
}

void expect_near(Point got, Point want) {
  EXPECT_NEAR(got.x, want.x, 1e-6);
  EXPECT_NEAR(got.y, want.y, 1e-6);
}

using Mode = Placement_Options::Mode;

TEST(Placement, FitKeepsTheAspectAndCentres) {
  // 200 x 100 units on 1000 x 1000 pixels: 5 pixels a unit, 250 pixels free above and below
  const Placement p = Placement::compute(box(10, 20, 210, 120), {1000, 1000, 360});
  EXPECT_DOUBLE_EQ(p.scale(), 5);
  EXPECT_FALSE(p.rotated());
  expect_near(p.map({10, 20}), {0, 250});
  expect_near(p.map({210, 120}), {1000, 750});
  EXPECT_DOUBLE_EQ(p.chord_tolerance(0.5), 0.1);
}

TEST(Placement, FitTurnsOnlyWhenAskedAndWhenItFitsBetter) {
  const Extents wide = box(0, 0, 300, 100);
  const Printable_Area tall{1000, 2000, 720};
  EXPECT_FALSE(Placement::compute(wide, tall).rotated());
  EXPECT_DOUBLE_EQ(Placement::compute(wide, tall).scale(), 1000.0 / 300);

  const Placement turned = Placement::compute(wide, tall, {Mode::fit, 1, true});
  ASSERT_TRUE(turned.rotated());
  EXPECT_DOUBLE_EQ(turned.scale(), 2000.0 / 300);
  // counter-clockwise: the drawing's x axis runs up the page, its y axis to the left
  expect_near(turned.map({0, 100}), {(1000 - 100 * turned.scale()) / 2, 0});
  expect_near(turned.map({300, 0}), {(1000 + 100 * turned.scale()) / 2, 2000});

  EXPECT_FALSE(Placement::compute(box(0, 0, 100, 300), tall, {Mode::fit, 1, true}).rotated());
}

TEST(Placement, OneToOneUsesMillimetresAndTheScale) {
  // 720 dpi: 28.35 pixels a millimetre; at 50 units a millimetre a unit is 0.567 pixels
  const Printable_Area a0{23386, 33110, 720};
  const Placement p = Placement::compute(box(0, 0, 10000, 5000), a0, {Mode::one_to_one, 50, false});
  EXPECT_DOUBLE_EQ(p.pixels_per_mm(), 720 / 25.4);
  EXPECT_DOUBLE_EQ(p.scale(), 720 / 25.4 / 50);
  const Point lower_left = p.map({0, 0}), upper_right = p.map({10000, 5000});
  EXPECT_NEAR(upper_right.x - lower_left.x, 200 * 720 / 25.4, 1e-6);  // 200 mm on paper
  EXPECT_NEAR(lower_left.x + upper_right.x, a0.width_px, 1e-6);
  EXPECT_NEAR(lower_left.y + upper_right.y, a0.height_px, 1e-6);
}

TEST(Placement, OneToOneTurnsOnlyWhenTheDrawingDoesNotFitUpright) {
  const Printable_Area portrait{3600, 7200, 360};  // about 254 x 508 mm
  const Placement_Options turn{Mode::one_to_one, 1, true};
  EXPECT_FALSE(Placement::compute(box(0, 0, 200, 100), portrait, turn).rotated());
  EXPECT_TRUE(Placement::compute(box(0, 0, 400, 200), portrait, turn).rotated());
  EXPECT_FALSE(Placement::compute(box(0, 0, 400, 200), portrait, {Mode::one_to_one, 1, false}).rotated());
  EXPECT_DOUBLE_EQ(Placement::compute(box(0, 0, 400, 200), portrait, turn).scale(), 360 / 25.4);
}

TEST(Placement, FlatAndEmptyDrawingsStayFinite) {
  const Placement line = Placement::compute(box(0, 5, 100, 5), {1000, 500, 360});
  EXPECT_DOUBLE_EQ(line.scale(), 10);
  expect_near(line.map({0, 5}), {0, 250});
  const Placement dot = Placement::compute(box(3, 3, 3, 3), {1000, 500, 360});
  expect_near(dot.map({3, 3}), {500, 250});
  const Placement none = Placement::compute(Extents{}, {1000, 500, 360});
  EXPECT_TRUE(std::isfinite(none.scale()));
}

// The drawing's box the page shows maps onto the page's corners, upright and turned.
TEST(Placement, WhatThePageShowsMapsOntoItsCorners) {
  using Mode = Placement_Options::Mode;
  const Printable_Area portrait{2892, 4125, 360};
  for (const bool turn : {false, true}) {
    SCOPED_TRACE(turn);
    const Placement p = Placement::compute(box(0, 0, 400, 200), portrait, {Mode::one_to_one, 1, turn});
    ASSERT_EQ(p.rotated(), turn);
    const Extents shown = p.shown(portrait);
    const Point a = p.map(shown.min), b = p.map(shown.max);
    expect_near({std::min(a.x, b.x), std::min(a.y, b.y)}, {0, 0});
    expect_near({std::max(a.x, b.x), std::max(a.y, b.y)}, {2892, 4125});
  }
}

TEST(Placement, PointsFarOffThePageStayWithinAnInt) {
  // A circle of radius 1e30 at 1:1 lies 1e31 pixels out; its pixels still convert to int.
  const Placement p = Placement::compute(box(0, 0, 10, 10), {1000, 1000, 360}, {Mode::one_to_one, 1, false});
  for (Point far : {Point{1e30, -1e30}, Point{-1e300, 1e300}}) {
    const Point q = p.map(far);
    EXPECT_LE(std::abs(q.x), 1e9);
    EXPECT_LE(std::abs(q.y), 1e9);
    EXPECT_GT(std::abs(q.x), 1e8);
  }
  expect_near(p.map({5, 5}), {500, 500});
}

}  // namespace
}  // namespace kervo::dxf
