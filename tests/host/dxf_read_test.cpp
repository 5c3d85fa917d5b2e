// Reading DXF snippets: each entity kind, blocks, layers, colours, line weights, and broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {
namespace {

std::string section(const std::string& name, const std::string& body) {
  return "0\nSECTION\n2\n" + name + "\n" + body + "0\nENDSEC\n";
}

// A drawing with the given layer records, block definitions and entities.
std::string dxf(const std::string& entities, const std::string& layers = "", const std::string& blocks = "") {
  return section("HEADER", "9\n$ACADVER\n1\nAC1015\n") +
         section("TABLES", "0\nTABLE\n2\nLAYER\n" + layers + "0\nENDTAB\n") + section("BLOCKS", blocks) +
         section("ENTITIES", entities) + "0\nEOF\n";
}

std::string layer(const std::string& name, int color, int flags = 0, int weight = -3) {
  return "0\nLAYER\n2\n" + name + "\n70\n" + std::to_string(flags) + "\n62\n" + std::to_string(color) + "\n370\n" +
         std::to_string(weight) + "\n";
}

std::string block(const std::string& name, double bx, double by, const std::string& body) {
  return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n" + std::to_string(bx) + "\n20\n" + std::to_string(by) +
         "\n" + body + "0\nENDBLK\n8\n0\n";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& extra = "8\n0\n") {
  return "0\nLINE\n" + extra + "10\n" + std::to_string(x1) + "\n20\n" + std::to_string(y1) + "\n11\n" +
         std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n";
}

Drawing read(const std::string& text, Flatten_Options options = {}) {
  return Dxf_File::parse(text, "snippet.dxf").drawing(options);
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

void expect_near(Point got, Point want, double tolerance = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

Polyline only_polyline(const Drawing& d) {
  EXPECT_EQ(d.polylines.size(), 1u);
  return d.polylines.empty() ? Polyline{} : d.polylines.front();
}

// ---- geometry of each entity kind ----------------------------------------------------------------------

TEST(DxfEntities, LineKeepsItsEndPoints) {
  const Polyline p = only_polyline(read(dxf(line(1, 2, 3, 4))));
  ASSERT_EQ(p.points.size(), 2u);
  expect_near(p.points[0], {1, 2});
  expect_near(p.points[1], {3, 4});
  EXPECT_FALSE(p.closed);
}

// LINEs are kept apart from other entities, in a form of their own; they are drawn in file order
// among the others, with their attributes, and a LINE with groups beyond the plain ones reads the same.
TEST(DxfEntities, LinesKeepTheirPlaceAmongOtherEntities) {
  const std::string circle = "0\nCIRCLE\n8\n0\n10\n20\n20\n0\n40\n1\n";
  const std::string with_xdata = "0\nLINE\n8\nL\n62\n1\n370\n50\n10\n5\n20\n5\n11\n6\n21\n6\n1001\nAPP\n1040\n2.5\n";
  const Drawing d = read(dxf(line(1, 1, 2, 2) + circle + line(3, 3, 4, 4, "8\nL\n62\n1\n370\n50\n") +
                                 line(9, 9, 9, 8, "8\nOFF\n") + with_xdata + line(7, 7, 8, 8, "8\nL\n67\n1\n"),
                             layer("L", 3) + layer("OFF", -5)));
  ASSERT_EQ(d.polylines.size(), 4u);
  expect_near(d.polylines[0].points[0], {1, 1});
  expect_near(d.polylines[1].points[0], {21, 0});
  expect_near(d.polylines[2].points[0], {3, 3});
  expect_near(d.polylines[3].points[0], {5, 5});
  for (int i : {2, 3}) {
    EXPECT_EQ(d.polylines[i].color, (Rgb{255, 0, 0}));
    EXPECT_DOUBLE_EQ(d.polylines[i].weight_mm, 0.5);
  }
  EXPECT_EQ(d.polylines[0].color, Rgb{});
}

// A group given twice in a LINE: the last one counts, as the library keeps it.
TEST(DxfEntities, LineGroupGivenTwiceKeepsTheLast) {
  const Drawing d = read(dxf("0\nLINE\n8\nA\n10\n1\n20\n2\n8\nB\n10\n5\n20\n6\n11\n9\n21\n9\n",
                             layer("A", 1) + layer("B", 3)));
  const Polyline p = only_polyline(d);
  ASSERT_EQ(p.points.size(), 2u);
  expect_near(p.points[0], {5, 6});
  expect_near(p.points[1], {9, 9});
  EXPECT_EQ(p.color, (Rgb{0, 255, 0}));
}

TEST(DxfEntities, BulgeOfOneIsAHalfCircleCounterClockwise) {
  const Drawing d = read(dxf("0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n10\n20\n0\n"), {0.001});
  const Polyline p = only_polyline(d);
  ASSERT_GT(p.points.size(), 10u);
  for (Point q : p.points) EXPECT_NEAR(distance(q, {5, 0}), 5, 1e-9);
  expect_near(p.points.back(), {10, 0});
  EXPECT_NEAR(d.extents().min.y, -5, 0.001);  // counter-clockwise from (0,0) to (10,0) passes below
  EXPECT_NEAR(d.extents().max.y, 0, 1e-9);
}

TEST(DxfEntities, NegativeBulgeTurnsClockwise) {
  const Drawing d = read(dxf("0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n-0.5\n10\n10\n20\n0\n"));
  EXPECT_GT(d.extents().max.y, 1);
  EXPECT_NEAR(d.extents().min.y, 0, 1e-9);
}

TEST(DxfEntities, CircleChordsStayWithinTheTolerance) {
  for (double tolerance : {1.0, 0.01, 0.0001}) {
    const Polyline p = only_polyline(read(dxf("0\nCIRCLE\n8\n0\n10\n3\n20\n4\n40\n100\n"), {tolerance}));
    EXPECT_TRUE(p.closed);
    double worst = 0;
    for (std::size_t i = 0; i < p.points.size(); ++i) {
      const Point a = p.points[i], b = p.points[(i + 1) % p.points.size()];
      EXPECT_NEAR(distance(a, {3, 4}), 100, 1e-9);
      worst = std::max(worst, 100 - distance({(a.x + b.x) / 2, (a.y + b.y) / 2}, {3, 4}));
    }
    EXPECT_LE(worst, tolerance * 1.0001) << tolerance;
    EXPECT_GT(worst, tolerance / 4) << "more points than the tolerance needs at " << tolerance;
  }
}

TEST(DxfEntities, ArcRunsCounterClockwiseFromStartToEnd) {
  const Polyline p = only_polyline(read(dxf("0\nARC\n8\n0\n10\n0\n20\n0\n40\n2\n50\n350\n51\n10\n")));
  expect_near(p.points.front(), {2 * std::cos(-M_PI / 18), 2 * std::sin(-M_PI / 18)});
  expect_near(p.points.back(), {2 * std::cos(M_PI / 18), 2 * std::sin(M_PI / 18)});
  for (Point q : p.points) EXPECT_GT(q.x, 1.9);
}

TEST(DxfEntities, EllipseHasItsAxes) {
  const Drawing d = read(dxf("0\nELLIPSE\n8\n0\n10\n10\n20\n0\n11\n0\n21\n4\n40\n0.5\n41\n0\n42\n6.283185307179586\n"));
  const Extents e = d.extents();
  EXPECT_NEAR(e.min.x, 8, 0.02);
  EXPECT_NEAR(e.max.x, 12, 0.02);
  EXPECT_NEAR(e.min.y, -4, 0.02);
  EXPECT_NEAR(e.max.y, 4, 0.02);
  EXPECT_TRUE(only_polyline(d).closed);
}

TEST(DxfEntities, ClampedSplineStartsAndEndsOnItsControlPolygon) {
  const std::string spline =
      "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n74\n0\n40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
      "10\n0\n20\n0\n10\n1\n20\n2\n10\n3\n20\n2\n10\n4\n20\n0\n";
  const Polyline p = only_polyline(read(dxf(spline), {0.001}));
  ASSERT_GT(p.points.size(), 8u);
  expect_near(p.points.front(), {0, 0});
  expect_near(p.points.back(), {4, 0});
  double top = 0;
  for (Point q : p.points) top = std::max(top, q.y);
  EXPECT_NEAR(top, 1.5, 0.01);  // the middle of this symmetric cubic
}

TEST(DxfEntities, SolidCornersRunOneTwoFourThree) {
  const Drawing d = read(dxf("0\nSOLID\n8\n0\n10\n0\n20\n0\n11\n4\n21\n0\n12\n0\n22\n3\n13\n4\n23\n3\n"));
  ASSERT_EQ(d.polygons.size(), 1u);
  const std::vector<Point> want{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  EXPECT_EQ(d.polygons[0].rings.at(0), want);
}

TEST(DxfEntities, SolidHatchKeepsEveryBoundaryAndLeavesSeedPointsOut) {
  const std::string hatch =
      "0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n2\n"
      "92\n3\n72\n0\n73\n1\n93\n4\n10\n0\n20\n0\n10\n10\n20\n0\n10\n10\n20\n10\n10\n0\n20\n10\n97\n0\n"
      "92\n1\n93\n2\n72\n1\n10\n4\n20\n5\n11\n6\n21\n5\n72\n2\n10\n5\n20\n5\n40\n1\n50\n0\n51\n180\n73\n1\n97\n0\n"
      "75\n1\n76\n1\n98\n1\n10\n50\n20\n50\n";
  const Drawing d = read(dxf(hatch), {0.01});
  ASSERT_EQ(d.polygons.size(), 1u);
  const auto& rings = d.polygons[0].rings;
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings[0].size(), 4u);
  for (Point q : rings[1]) EXPECT_LE(distance(q, {5, 5}), 1 + 1e-9);
  EXPECT_EQ(d.extents().max.x, 10);  // the seed point at (50,50) is not part of the boundary
}

std::string solid_hatch(const std::string& boundaries, int count) {
  return "0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n" + std::to_string(count) + "\n" + boundaries +
         "75\n1\n76\n1\n98\n0\n";
}

// The four line edges of a square with its corner at (x, y), each given to `digits` decimals.
std::string square_edges(double x, double y, double side = 5, int digits = 6) {
  const Point corner[] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
  std::string text;
  char edge[200];
  for (int i = 0; i < 4; ++i) {
    const Point a = corner[i], b = corner[(i + 1) % 4];
    std::snprintf(edge, sizeof edge, "72\n1\n10\n%.*f\n20\n%.*f\n11\n%.*f\n21\n%.*f\n", digits, a.x, digits, a.y,
                  digits, b.x, digits, b.y);
    text += edge;
  }
  return text;
}

// Closed loops one after another in one edge boundary are rings of their own, filled as the same
// loops given as boundaries of their own; edges that meet within the digits of the file stay one loop.
TEST(DxfEntities, HatchEdgeBoundaryOfSeveralLoopsIsAsManyRings) {
  const Point corners[] = {{0, 0}, {10, 0}, {5, 10}};
  std::string one_path = "92\n1\n93\n12\n", separate;
  for (Point c : corners) {
    one_path += square_edges(c.x, c.y);
    separate += "92\n1\n93\n4\n" + square_edges(c.x, c.y) + "97\n0\n";
  }
  const Drawing got = read(dxf(solid_hatch(one_path + "97\n0\n", 1))), want = read(dxf(solid_hatch(separate, 3)));
  ASSERT_EQ(want.polygons.size(), 1u);
  ASSERT_EQ(want.polygons[0].rings.size(), 3u);
  ASSERT_EQ(got.polygons.size(), 1u);
  EXPECT_EQ(got.polygons[0].rings, want.polygons[0].rings);

  // A square far from the origin with two ends off by what three decimals carry, and a rounded
  // corner whose arc ends where its lines do only as nearly as sines and six decimals allow.
  std::string blurred = square_edges(1000.123456, 2000.654321, 5, 7);
  blurred.replace(blurred.find("11\n1005.1234560"), 15, "11\n1005.1239560");
  blurred.replace(blurred.find("11\n1000.1234560"), 15, "11\n1000.1239560");
  const std::string rounded = "92\n1\n93\n3\n72\n1\n10\n0\n20\n0\n11\n3\n21\n0\n"
                              "72\n2\n10\n0\n20\n0\n40\n3\n50\n0\n51\n90.000001\n73\n1\n"
                              "72\n1\n10\n0.000000\n20\n3.000000\n11\n0\n21\n0\n97\n0\n";
  const Drawing one = read(dxf(solid_hatch("92\n1\n93\n4\n" + blurred + "97\n0\n" + rounded, 2)));
  ASSERT_EQ(one.polygons.size(), 1u);
  const auto& rings = one.polygons[0].rings;
  ASSERT_EQ(rings.size(), 2u);
  auto area = [](const std::vector<Point>& ring) {
    double twice = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Point a = ring[i], b = ring[(i + 1) % ring.size()];
      twice += (a.x - b.x) * (a.y + b.y);
    }
    return std::abs(twice) / 2;
  };
  EXPECT_NEAR(area(rings[0]), 25, 0.01);
  EXPECT_NEAR(area(rings[1]), 9 * M_PI / 4, 0.05);  // chords cut a little off the arc
}

double ring_area(const std::vector<Point>& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Point a = ring[i], b = ring[(i + 1) % ring.size()];
    twice += (a.x - b.x) * (a.y + b.y);
  }
  return std::abs(twice) / 2;
}

// A rounded rectangle as a writer of `digits` decimals gives it: its lines' ends, the arcs' centres
// and radius rounded, so that the arcs' ends meet the lines only as nearly as the rounding allows.
std::string rounded_rectangle_edges(double x, double y, double size, int digits) {
  const double w = size, h = 0.6 * size, r = 0.25 * size;
  char text[200];
  std::string edges;
  auto number = [&](double v) {
    std::snprintf(text, sizeof text, "%.*f", digits, v);
    return std::string(text);
  };
  auto edge_line = [&](double x1, double y1, double x2, double y2) {
    edges += "72\n1\n10\n" + number(x1) + "\n20\n" + number(y1) + "\n11\n" + number(x2) + "\n21\n" + number(y2) + "\n";
  };
  auto edge_arc = [&](double cx, double cy, int from) {
    edges += "72\n2\n10\n" + number(cx) + "\n20\n" + number(cy) + "\n40\n" + number(r) + "\n50\n" +
             std::to_string(from) + "\n51\n" + std::to_string(from + 90) + "\n73\n1\n";
  };
  edge_line(x + r, y, x + w - r, y);
  edge_arc(x + w - r, y + r, 270);
  edge_line(x + w, y + r, x + w, y + h - r);
  edge_arc(x + w - r, y + h - r, 0);
  edge_line(x + w - r, y + h, x + r, y + h);
  edge_arc(x + r, y + h - r, 90);
  edge_line(x, y + h - r, x, y + r);
  edge_arc(x + r, y + r, 180);
  return edges;
}

// Ends that meet as nearly as the file's digits allow continue the loop at any size of drawing; loops
// apart are rings of their own.
TEST(DxfEntities, HatchLoopsStayWholeWithinTheirDigitsAtEverySize) {
  for (const double size : {0.001, 0.01, 0.3, 100.0, 1e6}) {
    for (const int digits : {4, 6}) {
      SCOPED_TRACE("size " + std::to_string(size) + ", " + std::to_string(digits) + " decimals");
      const double x = 1.3 * size, y = 0.4 * size;  // as far from the origin as the loop is large
      const std::string one = rounded_rectangle_edges(x, y, size, digits);
      const Drawing whole = read(dxf(solid_hatch("92\n1\n93\n8\n" + one + "97\n0\n", 1)));
      ASSERT_EQ(whole.polygons.size(), 1u);
      ASSERT_EQ(whole.polygons[0].rings.size(), 1u);
      // Rounded to 4 decimals, a loop of 0.001 is only roughly the loop it was.
      EXPECT_NEAR(ring_area(whole.polygons[0].rings[0]), (0.6 - (4 - M_PI) * 0.0625) * size * size,
                  0.02 * size * size + 4e-4 * size);
      const std::string two = one + rounded_rectangle_edges(x + 2 * size, y, size, digits);
      const Drawing apart = read(dxf(solid_hatch("92\n1\n93\n16\n" + two + "97\n0\n", 1)));
      ASSERT_EQ(apart.polygons.size(), 1u);
      EXPECT_EQ(apart.polygons[0].rings.size(), 2u);
    }
  }
  // A square two of whose sides miss their corners by far more than rounding is still one loop.
  std::string missing = square_edges(0, 0, 10);
  using Start = std::pair<std::string, std::string>;  // a side's start as written, and as it is moved
  for (const auto& [side, start] : {Start{"10\n10.000000\n20\n0.000000\n11", "10.2\n20\n0.1"},
                                    Start{"10\n0.000000\n20\n10.000000\n11", "-0.2\n20\n10.1"}})
    missing.replace(missing.find(side), side.size(), "10\n" + start + "\n11");
  const Drawing gaps = read(dxf(solid_hatch("92\n1\n93\n4\n" + missing + "97\n0\n", 1)));
  ASSERT_EQ(gaps.polygons.size(), 1u);
  ASSERT_EQ(gaps.polygons[0].rings.size(), 1u);
  EXPECT_NEAR(ring_area(gaps.polygons[0].rings[0]), 102, 0.01);  // the sides as written lean out a little
  // A slot whose radius a writer of six decimals gave a millionth over.
  const std::string slot = "92\n1\n93\n4\n72\n1\n10\n0.150000\n20\n0.100000\n11\n0.350000\n21\n0.100000\n"
                           "72\n2\n10\n0.350000\n20\n0.150000\n40\n0.050001\n50\n270\n51\n450\n73\n1\n"
                           "72\n1\n10\n0.350000\n20\n0.200000\n11\n0.150000\n21\n0.200000\n"
                           "72\n2\n10\n0.150000\n20\n0.150000\n40\n0.050001\n50\n90\n51\n270\n73\n1\n97\n0\n";
  const Drawing d = read(dxf(solid_hatch(slot, 1)), {1e-6});
  ASSERT_EQ(d.polygons.size(), 1u);
  ASSERT_EQ(d.polygons[0].rings.size(), 1u);
  EXPECT_NEAR(ring_area(d.polygons[0].rings[0]), 0.2 * 0.1 + M_PI * 0.05 * 0.05, 1e-5);
}

// Edges written backwards, or out of order, are the loop they make: each ring the edges in order make.
struct Edge_Order_Case {
  const char* name;
  std::vector<int> order;  // of the edges of the loop, 1 first; negative: written backwards
};

class DxfHatchEdgeOrder : public testing::TestWithParam<Edge_Order_Case> {};

TEST_P(DxfHatchEdgeOrder, MakesTheLoopOfTheEdgesInOrder) {
  // A square with a rounded corner and a spline side (its knots uneven, so that a spline taken
  // backwards must mirror them), whose ends meet exactly.
  const std::string edges[] = {
      "72\n1\n10\n0\n20\n0\n11\n10\n21\n0\n",
      "72\n1\n10\n10\n20\n0\n11\n10\n21\n8\n",
      "72\n2\n10\n8\n20\n8\n40\n2\n50\n0\n51\n90\n73\n1\n",
      "72\n4\n94\n2\n73\n0\n74\n0\n95\n7\n96\n4\n40\n0\n40\n0\n40\n0\n40\n0.3\n40\n1\n40\n1\n40\n1\n"
      "10\n8\n20\n10\n10\n5\n20\n11\n10\n3\n20\n9\n10\n0\n20\n10\n",
      "72\n1\n10\n0\n20\n10\n11\n0\n21\n0\n"};
  const std::string backwards[] = {
      "72\n1\n10\n10\n20\n0\n11\n0\n21\n0\n",
      "72\n1\n10\n10\n20\n8\n11\n10\n21\n0\n",
      "72\n2\n10\n8\n20\n8\n40\n2\n50\n270\n51\n360\n73\n0\n",  // clockwise angles
      "72\n4\n94\n2\n73\n0\n74\n0\n95\n7\n96\n4\n40\n0\n40\n0\n40\n0\n40\n0.7\n40\n1\n40\n1\n40\n1\n"
      "10\n0\n20\n10\n10\n3\n20\n9\n10\n5\n20\n11\n10\n8\n20\n10\n",
      "72\n1\n10\n0\n20\n0\n11\n0\n21\n10\n"};
  const auto hatch = [&](const std::vector<int>& order) {
    std::string text = "92\n1\n93\n" + std::to_string(order.size()) + "\n";
    for (int k : order) text += k > 0 ? edges[k - 1] : backwards[-k - 1];
    return read(dxf(solid_hatch(text + "97\n0\n", 1)), {0.001});
  };
  const Drawing want = hatch({1, 2, 3, 4, 5}), got = hatch(GetParam().order);
  ASSERT_EQ(got.polygons.size(), 1u);
  ASSERT_EQ(got.polygons[0].rings.size(), 1u);
  const std::vector<Point>& ring = got.polygons[0].rings[0];
  const std::vector<Point>& in_order = want.polygons[0].rings[0];
  ASSERT_EQ(ring.size(), in_order.size());
  for (std::size_t i = 0; i < ring.size(); ++i) expect_near(ring[i], in_order[i], 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DxfHatchEdgeOrder,
    testing::Values(Edge_Order_Case{"SecondAndLastBackwards", {1, -2, 3, 4, -5}},
                    Edge_Order_Case{"ArcAndSplineBackwards", {1, 2, -3, -4, 5}},
                    Edge_Order_Case{"OutOfOrder", {1, 4, 2, 5, 3}},
                    Edge_Order_Case{"OutOfOrderAndBackwards", {1, -4, 3, -2, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfEntities, PatternHatchIsReportedNotDrawn) {
  const std::string hatch =
      "0\nHATCH\n8\n0\n2\nANSI31\n70\n0\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n10\n0\n20\n0\n10\n1\n20\n0\n10\n0\n"
      "20\n1\n97\n0\n75\n1\n76\n1\n98\n0\n";
  const Dxf_File f = Dxf_File::parse(dxf(hatch), "p.dxf");
  EXPECT_TRUE(f.drawing().polygons.empty());
  EXPECT_EQ(f.skipped().at("HATCH (pattern)"), 1);
}

TEST(DxfEntities, PointBecomesADot) {
  const Drawing d = read(dxf("0\nPOINT\n8\n0\n10\n7\n20\n8\n"));
  ASSERT_EQ(d.dots.size(), 1u);
  expect_near(d.dots[0].at, {7, 8});
}

TEST(DxfEntities, MirroredExtrusionFlipsX) {
  const Drawing d = read(dxf("0\nCIRCLE\n8\n0\n10\n5\n20\n0\n40\n1\n210\n0\n220\n0\n230\n-1\n"));
  EXPECT_NEAR(d.extents().min.x, -6, 0.01);
  EXPECT_NEAR(d.extents().max.x, -4, 0.01);
}

struct Vec3 {
  double x, y, z;
};
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 unit(Vec3 a) {
  const double length = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / length, a.y / length, a.z / length};
}
// The axes of an entity's own coordinates by the arbitrary axis rule.
std::array<Vec3, 3> ocs_axes(Vec3 extrusion) {
  const Vec3 z = unit(extrusion);
  const Vec3 x = unit(cross(std::abs(z.x) < 1.0 / 64 && std::abs(z.y) < 1.0 / 64 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}, z));
  return {x, cross(z, x), z};
}
// Where a point of the entity's own coordinates lies on the plan.
Point on_plan(Vec3 extrusion, Vec3 p) {
  const auto [x, y, z] = ocs_axes(extrusion);
  return {p.x * x.x + p.y * y.x + p.z * z.x, p.x * x.y + p.y * y.y + p.z * z.y};
}

// The points a drawing hands over, in order: its polylines', its polygons', its dots.
std::vector<Point> drawn_points(const Drawing& d) {
  std::vector<Point> all;
  for (const Polyline& l : d.polylines) all.insert(all.end(), l.points.begin(), l.points.end());
  for (const Polygon& p : d.polygons)
    for (const auto& ring : p.rings) all.insert(all.end(), ring.begin(), ring.end());
  for (const Dot& dot : d.dots) all.push_back(dot.at);
  return all;
}

// Entities drawn in a plane their extrusion tilts lie where the arbitrary axis rule puts them, at
// their elevation along the extrusion; straight up and straight down are the plan and its mirror.
struct Extrusion_Case {
  const char* name;
  std::string entity;             // its extrusion goes at the @, or at its end
  std::vector<Vec3> first_points;  // of what is drawn, in the entity's own coordinates
  std::string blocks = "";
};

class DxfExtrusion : public testing::TestWithParam<Extrusion_Case> {};

TEST_P(DxfExtrusion, PutsTheEntityWhereItsPlaneLies) {
  const Extrusion_Case& c = GetParam();
  for (const Vec3 n : {Vec3{0.0207, 0.3240, 0.9458}, Vec3{0.6, -0.48, 0.64}, Vec3{0.01, -0.005, 0.99},
                       Vec3{0, 0, 1}, Vec3{0, 0, -2}}) {
    char extrusion[100];
    std::snprintf(extrusion, sizeof extrusion, "210\n%.17g\n220\n%.17g\n230\n%.17g\n", n.x, n.y, n.z);
    SCOPED_TRACE(extrusion);
    std::string entity = c.entity;
    const auto at = entity.find('@');
    entity.replace(at == std::string::npos ? entity.size() : at, at == std::string::npos ? 0 : 1, extrusion);
    const Dxf_File f = Dxf_File::parse(dxf(entity, "", c.blocks), "tilted.dxf");
    const std::vector<Point> got = drawn_points(f.drawing({0.001}));
    ASSERT_GE(got.size(), c.first_points.size());
    for (std::size_t i = 0; i < c.first_points.size(); ++i) expect_near(got[i], on_plan(n, c.first_points[i]), 1e-9);
    if (c.entity.starts_with("0\nCIRCLE")) {
      // The circle is the ellipse the plane makes of it, measured exactly.
      const auto [x, y, z] = ocs_axes(n);
      const Point centre = on_plan(n, {2, 3, 4});
      const double half_width = 1.5 * std::hypot(x.x, y.x), half_height = 1.5 * std::hypot(x.y, y.y);
      expect_near(f.extents().min, {centre.x - half_width, centre.y - half_height}, 1e-9);
      expect_near(f.extents().max, {centre.x + half_width, centre.y + half_height}, 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DxfExtrusion,
    testing::Values(
        Extrusion_Case{"Arc", "0\nARC\n8\n0\n10\n2\n20\n3\n30\n4\n40\n1.5\n50\n0\n51\n90\n", {{3.5, 3, 4}}},
        Extrusion_Case{"Circle", "0\nCIRCLE\n8\n0\n10\n2\n20\n3\n30\n4\n40\n1.5\n", {{3.5, 3, 4}}},
        Extrusion_Case{"LightweightPolyline",
                       "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n38\n4\n10\n1\n20\n2\n10\n3\n20\n2\n10\n3\n20\n5\n",
                       {{1, 2, 4}, {3, 2, 4}, {3, 5, 4}}},
        Extrusion_Case{"Polyline2D",
                       "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n4\n@0\nVERTEX\n8\n0\n10\n1\n20\n2\n30\n4\n"
                       "0\nVERTEX\n8\n0\n10\n3\n20\n2\n30\n4\n0\nSEQEND\n8\n0\n",
                       {{1, 2, 4}, {3, 2, 4}}},
        Extrusion_Case{"Solid",
                       "0\nSOLID\n8\n0\n10\n0\n20\n0\n30\n4\n11\n2\n21\n0\n31\n4\n12\n0\n22\n1\n32\n4\n13\n2\n23\n1\n33\n4\n",
                       {{0, 0, 4}, {2, 0, 4}, {2, 1, 4}, {0, 1, 4}}},
        Extrusion_Case{"Trace",
                       "0\nTRACE\n8\n0\n10\n0\n20\n0\n30\n4\n11\n2\n21\n0\n31\n4\n12\n0\n22\n1\n32\n4\n13\n2\n23\n1\n33\n4\n",
                       {{0, 0, 4}, {2, 0, 4}, {2, 1, 4}, {0, 1, 4}}},
        Extrusion_Case{"Hatch",
                       "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n4\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n"
                       "10\n0\n20\n0\n10\n2\n20\n0\n10\n2\n20\n1\n97\n0\n75\n1\n76\n1\n98\n0\n",
                       {{0, 0, 4}, {2, 0, 4}, {2, 1, 4}}},
        Extrusion_Case{"Insert", "0\nINSERT\n8\n0\n2\nP\n10\n1\n20\n2\n30\n4\n", {{1.5, 2, 4}},
                       block("P", 0, 0, "0\nPOINT\n8\n0\n10\n0.5\n20\n0\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// An ELLIPSE's minor axis is its extrusion times its major axis: the other side of the major axis
// where the extrusion points down, a tilted ellipse where it leans.
TEST(DxfEntities, EllipseTakesItsMinorAxisFromItsExtrusion) {
  auto ellipse = [](Vec3 n, Vec3 major) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "0\nELLIPSE\n8\n0\n10\n1\n20\n2\n30\n3\n11\n%.17g\n21\n%.17g\n31\n%.17g\n40\n0.5\n41\n0\n42\n1.5\n"
                  "210\n%.17g\n220\n%.17g\n230\n%.17g\n",
                  major.x, major.y, major.z, n.x, n.y, n.z);
    return only_polyline(read(dxf(text)));
  };
  for (const Vec3 n : {Vec3{0, 0, 1}, Vec3{0, 0, -1}, Vec3{0.0207, 0.3240, 0.9458}}) {
    const Vec3 major = [&] {
      const Vec3 x = ocs_axes(n)[0];
      return Vec3{5 * x.x, 5 * x.y, 5 * x.z};
    }();
    const Vec3 minor = cross(unit(n), major);
    const Polyline p = ellipse(n, major);
    ASSERT_GE(p.points.size(), 2u);
    expect_near(p.points.front(), {1 + major.x, 2 + major.y});
    // At the end, 1.5, the point lies half the minor axis's way along its sine.
    expect_near(p.points.back(), {1 + major.x * std::cos(1.5) + 0.5 * minor.x * std::sin(1.5),
                                  2 + major.y * std::cos(1.5) + 0.5 * minor.y * std::sin(1.5)});
  }
  const Polyline down = ellipse({0, 0, -1}, {5, 0, 0});
  for (Point q : down.points) EXPECT_LE(q.y, 2 + 1e-9);
}

TEST(DxfEntities, OldPolylineWithVertexWidthsAndClosedFlag) {
  const std::string poly =
      "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n40\n2\n41\n2\n"
      "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n10\n20\n0\n0\nVERTEX\n8\n0\n10\n10\n20\n10\n40\n1\n41\n3\n"
      "0\nSEQEND\n8\n0\n";
  const Drawing d = read(dxf(poly));
  ASSERT_EQ(d.polylines.size(), 3u);  // the width changes, so one wide line per segment
  EXPECT_EQ(d.polylines[0].width, 2);
  EXPECT_EQ(d.polylines[2].width, 2);  // from 1 to 3
  expect_near(d.polylines[2].points.back(), {0, 0});
}

TEST(DxfEntities, ConstantWidthScalesWithTheInsert) {
  const std::string blocks = block("W", 0, 0, "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n1\n43\n2\n10\n0\n20\n0\n10\n5\n20\n0\n");
  const Drawing d = read(dxf("0\nINSERT\n8\n0\n2\nW\n10\n0\n20\n0\n41\n3\n42\n3\n", "", blocks));
  const Polyline p = only_polyline(d);
  EXPECT_DOUBLE_EQ(p.width, 6);
  EXPECT_TRUE(p.closed);
}

// ---- blocks ------------------------------------------------------------------------------------------

TEST(DxfBlocks, NestedScaledRotatedInsertWithBasePoints) {
  const std::string blocks =
      block("INNER", 0, 0, line(0, 0, 1, 0)) +
      block("OUTER", 5, 0, "0\nINSERT\n8\n0\n2\nINNER\n10\n10\n20\n0\n41\n2\n42\n2\n50\n90\n");
  const Drawing d = read(dxf("0\nINSERT\n8\n0\n2\nOUTER\n10\n100\n20\n100\n41\n3\n42\n3\n50\n90\n", "", blocks));
  const Polyline p = only_polyline(d);
  ASSERT_EQ(p.points.size(), 2u);
  expect_near(p.points[0], {100, 115});
  expect_near(p.points[1], {94, 115});
}

TEST(DxfBlocks, MirroredInsertTurnsArcsTheOtherWay) {
  const std::string blocks = block("D", 0, 0, "0\nARC\n8\n0\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n");
  const Drawing d = read(dxf("0\nINSERT\n8\n0\n2\nD\n10\n0\n20\n0\n41\n-1\n42\n1\n", "", blocks));
  EXPECT_NEAR(d.extents().min.x, -1, 1e-9);
  EXPECT_NEAR(d.extents().max.y, 1, 1e-9);
}

// The drawing is measured by the corner copies of its arrays: what they give is the box of every copy,
// arrays turned and nested in turned arrays alike.
TEST(DxfBlocks, ArraysAreMeasuredByTheirCornersExactly) {
  const std::string blocks =
      block("T", 1, 2, "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n1\n20\n2\n10\n4\n20\n3\n10\n2\n20\n7\n") +
      block("A", 0, 0, "0\nINSERT\n8\n0\n2\nT\n10\n3\n20\n-1\n50\n-35\n70\n4\n71\n3\n44\n6\n45\n-9\n");
  const Dxf_File f = Dxf_File::parse(
      dxf("0\nINSERT\n8\n0\n2\nA\n10\n5\n20\n5\n41\n2\n42\n-0.5\n50\n20\n70\n5\n71\n7\n44\n40\n45\n30\n",
          "", blocks),
      "arrays.dxf");
  const Extents drawn = f.drawing().extents();
  expect_near(f.extents().min, drawn.min);
  expect_near(f.extents().max, drawn.max);
}

TEST(DxfBlocks, ArrayInsertRepeatsTheBlock) {
  const std::string blocks = block("P", 0, 0, "0\nPOINT\n8\n0\n10\n0\n20\n0\n");
  const Drawing d = read(dxf("0\nINSERT\n8\n0\n2\nP\n10\n0\n20\n0\n70\n3\n71\n2\n44\n10\n45\n5\n", "", blocks));
  ASSERT_EQ(d.dots.size(), 6u);
  expect_near(d.extents().max, {20, 5});
}

// ---- extreme numbers and what blocks may ask for ---------------------------------------------------------

// Every point of a circle of radius r about the origin, and a sweep of at most one turn.
void expect_on_circle(const Drawing& d, double r) {
  ASSERT_FALSE(d.polylines.empty() && d.polygons.empty());
  for (const auto& l : d.polylines) {
    EXPECT_LE(l.points.size(), 65537u);
    for (Point q : l.points) EXPECT_NEAR(distance(q, {0, 0}), r, 1e-9 * r);
  }
  for (const auto& f : d.polygons)
    for (const auto& ring : f.rings)
      for (Point q : ring) EXPECT_NEAR(distance(q, {0, 0}), r, 1e-9 * r);
}

struct Angle_Case {
  const char* name;
  double start, end;        // as written in the file, degrees
  double same_start, same_end;  // the same arc within one turn
};

class DxfAngles : public testing::TestWithParam<Angle_Case> {};

TEST_P(DxfAngles, AnyNumberOfTurnsIsOneArc) {
  const Angle_Case& c = GetParam();
  auto arc = [](double a1, double a2) {
    char text[160];
    std::snprintf(text, sizeof text, "0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n%.17g\n51\n%.17g\n", a1, a2);
    return read(dxf(text));
  };
  const Drawing got = arc(c.start, c.end), want = arc(c.same_start, c.same_end);
  expect_on_circle(got, 5);
  const Polyline g = only_polyline(got), w = only_polyline(want);
  ASSERT_EQ(g.points.size(), w.points.size());
  expect_near(g.points.front(), w.points.front(), 1e-6);
  expect_near(g.points.back(), w.points.back(), 1e-6);
}

// 1e300 is a whole number of degrees: 1e300 mod 360 is what fmod says, checked against a smaller twin.
INSTANTIATE_TEST_SUITE_P(
    Turns, DxfAngles,
    testing::Values(Angle_Case{"MillionTurns", 360e6 + 30, 90, 30, 90},
                    Angle_Case{"NegativeTurns", -720 - 45, 45, -45, 45},
                    Angle_Case{"EndManyTurnsOn", 10, 360e12 + 20, 10, 20},
                    Angle_Case{"HugeStart", 1e300, std::fmod(1e300, 360) + 90, std::fmod(1e300, 360), std::fmod(1e300, 360) + 90},
                    Angle_Case{"LargestStart", 1.7e308, -1.7e308, std::fmod(1.7e308, 360), std::fmod(-1.7e308, 360)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfExtremes, HatchEdgeArcOfManyTurnsIsOneArc) {
  auto hatch = [](const std::string& direction) {
    return std::string("0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n") +
           "92\n1\n93\n1\n72\n2\n10\n0\n20\n0\n40\n3\n50\n1e300\n51\n90\n" + direction +
           "97\n0\n75\n1\n76\n1\n98\n0\n";
  };
  for (const char* ccw : {"1", "0"}) expect_on_circle(read(dxf(hatch(std::string("73\n") + ccw + "\n"))), 3);
  // A file the fuzzer made, whose edge arcs reach the reader with their direction flag unset by the
  // library: read without undefined behaviour (the sanitizer build watches that).
  std::ifstream in(std::filesystem::path(KERVO_SOURCE_DIR) / "fuzz/seeds/dxf/hatch_edge_without_direction.dxf",
                   std::ios::binary);
  const std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(found.empty());
  try {
    Dxf_File::parse(found, "found.dxf").drawing();
  } catch (const std::exception&) {
    // a broken drawing is a fine answer too
  }
}

// An end a full turn on from the start, as files write it, is a whole turn for ARCs (degrees),
// ELLIPSEs (radians) and the arc edges of hatches (degrees); a sweep that is really small stays small,
// however near the start its end is, and so does one from just short of a turn to just past it.
struct Turn_Case {
  const char* name;
  const char* degrees;  // the end of an ARC or hatch arc
  const char* radians;  // the end of an ELLIPSE
  bool whole;
  const char* from_degrees = "0";
  const char* from_radians = "0";
};

class DxfWholeTurns : public testing::TestWithParam<Turn_Case> {};

TEST_P(DxfWholeTurns, AreWholeForEveryKindOfArc) {
  const Turn_Case& c = GetParam();
  const std::string from = std::string(c.from_degrees) + "\n51\n" + c.degrees + "\n";
  const std::string arc = "0\nARC\n8\n0\n10\n0\n20\n0\n40\n5\n50\n" + from;
  const std::string ellipse = std::string("0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n40\n1\n41\n") +
                              c.from_radians + "\n42\n" + c.radians + "\n";
  const std::string hatch = solid_hatch("92\n1\n93\n1\n72\n2\n10\n0\n20\n0\n40\n5\n50\n" + from + "73\n1\n97\n0\n", 1);
  for (const std::string& entity : {arc, ellipse, hatch}) {
    const Drawing d = read(dxf(entity));
    const Extents e = d.extents();
    if (c.whole) {
      EXPECT_NEAR(e.width(), 10, 0.05) << entity;  // the chords' points, within the tolerance of the arc
      EXPECT_NEAR(e.height(), 10, 0.05) << entity;
    } else {
      EXPECT_LT(e.width() + e.height(), 0.01) << entity;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DxfWholeTurns,
    testing::Values(Turn_Case{"Exact", "360", "6.283185307179586", true},
                    Turn_Case{"AHairOver", "360.0000000001", "6.28318530718", true},
                    Turn_Case{"AHairUnder", "359.9999999999", "6.2831853071", true},
                    Turn_Case{"ABillionthOver", "360.000000001", "6.283185308179586", true},
                    Turn_Case{"ReallySmall", "0.001", "0.000001", false},
                    Turn_Case{"ASliverOnFromTen", "10.0000002", "1.000000003", false, "10", "1"},
                    Turn_Case{"ASliverOverTheTurn", "0.0000001", "0.000000001", false, "359.9999999", "6.283185307"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfExtremes, DenormalNumbersReadAsNumbers) {
  const Drawing d = read(dxf("0\nCIRCLE\n8\n0\n10\n1e-310\n20\n0\n40\n4.9e-324\n"
                             "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n43\n1e-310\n10\n0\n20\n0\n10\n1\n20\n-2e-320\n"));
  ASSERT_EQ(d.polylines.size(), 2u);
  EXPECT_DOUBLE_EQ(d.polylines[1].width, 1e-310);
  EXPECT_DOUBLE_EQ(d.polylines[1].points[1].y, -2e-320);
}

TEST(DxfExtremes, CircleFarLargerThanItsToleranceHasBoundedChordsAndExactExtents) {
  const Dxf_File f = Dxf_File::parse(dxf("0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e30\n"), "big.dxf");
  const Drawing d = f.drawing();
  expect_on_circle(d, 1e30);
  EXPECT_EQ(f.extents().min, (Point{-1e30, -1e30}));
  EXPECT_EQ(f.extents().max, (Point{1e30, 1e30}));
}

TEST(DxfExtremes, ExtentsMeasureCurvesExactly) {
  // A quarter arc from 30 to 120 degrees peaks at 90, between chord points.
  const Dxf_File f = Dxf_File::parse(dxf("0\nARC\n8\n0\n10\n1\n20\n1\n40\n10\n50\n30\n51\n120\n"), "arc.dxf");
  EXPECT_DOUBLE_EQ(f.extents().max.y, 11);
  EXPECT_NEAR(f.extents().max.x, 1 + 10 * std::cos(M_PI / 6), 1e-12);
  EXPECT_NEAR(f.extents().min.x, 1 - 5, 1e-12);
  const Extents chords = f.drawing({1}).extents();
  EXPECT_LE(chords.max.y, f.extents().max.y);
  EXPECT_TRUE(Dxf_File::parse(dxf(""), "empty.dxf").extents().empty());
}

TEST(DxfExtremes, ScalingBeyondTheRangeOfNumbersIsRefused) {
  const std::string blocks = block("B", 0, 0, line(0, 0, 1e300, 1));
  try {
    Dxf_File::parse(dxf("0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n41\n1e300\n42\n1\n", "", blocks), "far.dxf");
    FAIL() << "accepted";
  } catch (const Dxf_Error& e) {
    EXPECT_NE(e.detail().find("beyond the range of numbers"), std::string::npos) << e.what();
    EXPECT_GT(e.line(), 0u);
  }
}

// A chain of blocks, each inserting the next; the last draws a line. `top` inserts the first.
std::string block_chain(int blocks, const std::string& top = "0\nINSERT\n8\n0\n2\nC0\n10\n0\n20\n0\n") {
  std::string defs;
  for (int i = 0; i + 1 < blocks; ++i)
    defs += block("C" + std::to_string(i), 0, 0, "0\nINSERT\n8\n0\n2\nC" + std::to_string(i + 1) + "\n10\n1\n20\n0\n");
  defs += block("C" + std::to_string(blocks - 1), 0, 0, line(0, 0, 1, 1));
  return dxf(top, "", defs);
}

std::string detail_of(const std::string& text) {
  try {
    Dxf_File::parse(text, "blocks.dxf");
  } catch (const Dxf_Error& e) {
    EXPECT_GT(e.line(), 0u) << e.what();
    return e.detail();
  }
  return "accepted";
}

std::string detail_of_budget(const std::string& text, std::size_t budget) {
  try {
    Dxf_File::parse(text, "budget.dxf", budget);
  } catch (const Dxf_Error& e) {
    return e.detail();
  }
  return "accepted";
}

TEST(DxfLimits, BlocksNestMaxBlockDepthDeepAndNoDeeper) {
  const int depth = Dxf_File::max_block_depth;
  const Drawing d = Dxf_File::parse(block_chain(depth), "deep.dxf").drawing();
  EXPECT_EQ(d.polylines.size(), 1u);
  const std::string too_deep = "nests blocks more than " + std::to_string(depth) + " deep";
  EXPECT_NE(detail_of(block_chain(depth + 1)).find(too_deep), std::string::npos);
  EXPECT_NE(detail_of(block_chain(100'000)).find(too_deep), std::string::npos);  // the stack holds
  // The chain measured once from the top is measured again where a block reaches it one level lower.
  const std::string twice = "0\nINSERT\n8\n0\n2\nC0\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\nLOWER\n10\n0\n20\n0\n";
  std::string text = block_chain(depth, twice);
  text.insert(text.find("0\nENDSEC\n0\nSECTION\n2\nENTITIES"), block("LOWER", 0, 0, "0\nINSERT\n8\n0\n2\nC0\n10\n0\n20\n0\n"));
  EXPECT_NE(detail_of(text).find(too_deep), std::string::npos);
}

TEST(DxfLimits, ExpansionBeyondMaxInsertedIsRefusedWithItsCount) {
  const std::string one_line = block("L", 0, 0, line(0, 0, 1, 1));
  const auto array = [&](int cols, int rows) {
    return dxf("0\nINSERT\n8\n0\n2\nL\n10\n0\n20\n0\n70\n" + std::to_string(cols) + "\n71\n" +
                   std::to_string(rows) + "\n44\n2\n45\n2\n",
               "", one_line);
  };
  const std::string limit = "more than the " + std::to_string(Dxf_File::max_inserted) + " INSERTs may add to a drawing";
  EXPECT_NE(detail_of(array(32767, 32767)).find("INSERTs expand to 1073676289 primitives, " + limit), std::string::npos);
  EXPECT_NE(detail_of(array(10000, 5001)).find("expand to 50010000 primitives"), std::string::npos);
  // Thirteen levels of 2 x 2 arrays: 4^13 copies of one line.
  std::string blocks = one_line;
  for (int level = 1; level <= 13; ++level)
    blocks += block("A" + std::to_string(level), 0, 0,
                    "0\nINSERT\n8\n0\n2\n" + (level == 1 ? std::string("L") : "A" + std::to_string(level - 1)) +
                        "\n10\n0\n20\n0\n70\n2\n71\n2\n44\n1\n45\n1\n");
  EXPECT_NE(detail_of(dxf("0\nINSERT\n8\n0\n2\nA13\n10\n0\n20\n0\n", "", blocks)).find("expand to 67108864 primitives"),
            std::string::npos);
  const Dxf_File fine = Dxf_File::parse(array(100, 100), "fine.dxf");
  EXPECT_EQ(fine.drawing().polylines.size(), 10000u);
}

// A polyline of n vertices along the x axis.
std::string lwpolyline(int n) {
  std::string text = "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(n) + "\n70\n0\n";
  for (int i = 0; i < n; ++i) text += "10\n" + std::to_string(i) + "\n20\n0\n";
  return text;
}

// What INSERTs make is held to the points they yield as well, so that few copies of much or many
// copies of nothing cannot keep the reader busy for hours.
TEST(DxfLimits, ExpansionBeyondMaxInsertedPointsIsRefusedWithItsCount) {
  const std::string limit =
      " points, more than the " + std::to_string(Dxf_File::max_inserted_points) + " INSERTs may add to a drawing";
  // 5,000 copies of 20,001 vertices.
  const std::string polyline = dxf("0\nINSERT\n8\n0\n2\nP\n10\n0\n20\n0\n70\n100\n71\n50\n", "",
                                   block("P", 0, 0, lwpolyline(20'001)));
  EXPECT_NE(detail_of(polyline).find("INSERTs expand to 100005000" + limit), std::string::npos);
  // 120 million copies of an empty block, in 12,000 copies of 10,000.
  const std::string nothing = dxf("0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n70\n120\n71\n100\n", "",
                                  block("E", 0, 0, "") +
                                      block("A", 0, 0, "0\nINSERT\n8\n0\n2\nE\n10\n0\n20\n0\n70\n100\n71\n100\n"));
  EXPECT_NE(detail_of(nothing).find("INSERTs expand to 120000000" + limit), std::string::npos);
}

// Splines are flattened to measure the drawing: that is held to the limit on flattening too, before a
// single primitive is drawn. 5,625 INSERTs of a wide cubic, each flattened to about 4,000 points (the
// copies of an array are measured by its corners: its drawing meets the limit instead).
TEST(DxfLimits, SplinesMeasuredBeyondMaxPointsAreRefused) {
#ifdef KERVO_DXF_SKIP_LONG_FLATTENING
  GTEST_SKIP() << "over a minute under the sanitizers; the normal build runs it";
#endif
  const std::string spline =
      "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n8\n73\n4\n74\n0\n40\n0\n40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n40\n1\n"
      "10\n0\n20\n0\n10\n100000\n20\n100000\n10\n200000\n20\n-100000\n10\n300000\n20\n0\n";
  std::string inserts;
  for (int i = 0; i < 5625; ++i) inserts += "0\nINSERT\n8\n0\n2\nS\n10\n0\n20\n" + std::to_string(i) + "\n";
  const std::string text = dxf(inserts, "", block("S", 0, 0, spline));
  EXPECT_NE(detail_of(text).find("curves flatten to more than " + std::to_string(Dxf_File::max_points)),
            std::string::npos)
      << detail_of(text);
  const std::string array =
      dxf("0\nINSERT\n8\n0\n2\nS\n10\n0\n20\n0\n70\n75\n71\n75\n", "", block("S", 0, 0, spline));
  try {
    Dxf_File::parse(array, "array.dxf").drawing();
    ADD_FAILURE() << "an array whose drawing flattens past the limit was drawn";
  } catch (const Dxf_Error& e) {
    EXPECT_NE(e.detail().find("curves flatten to more than"), std::string::npos) << e.what();
  }
}

// ---- what a drawing asks the page for -----------------------------------------------------------------

// Device pixels in a millimetre at 360 dpi, for line weights.
constexpr double mm_360 = 360 / 25.4;

// A SOLID of 2,892 x 4,125 units: the printable area of A4 at 360 dpi, a pixel a unit.
const std::string page_fill =
    block("PAGE", 0, 0, "0\nSOLID\n8\n0\n10\n0\n20\n0\n11\n2892\n21\n0\n12\n0\n22\n4125\n13\n2892\n23\n4125\n");
// Its box, a pixel for each unit of the box's sides and of its outline, and one for each of its four sides.
constexpr double page_fill_pixels = 2892.0 * 4125 + 3 * (2892 + 4125) + 4;

// An INSERT of `name` in `cols` x `rows` copies, all in one place unless spaced, on `layer`.
std::string array_of(const std::string& name, int cols, int rows, const std::string& extra = "",
                     const std::string& layer = "0") {
  return "0\nINSERT\n8\n" + layer + "\n2\n" + name + "\n10\n0\n20\n0\n" + extra + "70\n" + std::to_string(cols) +
         "\n71\n" + std::to_string(rows) + "\n";
}

// The line of the first entity `text` begins with `start` on.
std::size_t line_of(const std::string& text, const std::string& start) {
  const std::size_t at = text.find("\n" + start);
  return at == std::string::npos ? 0 : std::size_t(std::count(text.begin(), text.begin() + at, '\n')) + 1;
}

struct Asked {
  double pixels = 0;    // the estimate, or the count a refusal names
  std::size_t line = 0;  // where a refusal says the limit was passed; 0 when accepted
  std::string detail;
};

Asked asked(const std::string& text, double pixels_per_unit, double pixels_per_mm = mm_360) {
  const Dxf_File file = Dxf_File::parse(text, "cost.dxf");
  try {
    return {file.pixels_to_draw(pixels_per_unit, pixels_per_mm), 0, ""};
  } catch (const Dxf_Error& e) {
    Asked a{0, e.line(), e.detail()};
    std::sscanf(e.detail().c_str(), "the drawing asks for %lf", &a.pixels);
    return a;
  }
}

const std::string refusal_end =
    " pixels of drawing on this page, more than the " + std::to_string(std::int64_t(Dxf_File::max_drawn_pixels)) +
    " a plot may draw";

struct Cost_Case {
  const char* name;
  std::string text;
  double pixels_per_unit;
  double pixels;      // what is asked for
  const char* where;  // the entity a refusal names, by how it begins; empty when accepted
};

class DxfCost : public ::testing::TestWithParam<Cost_Case> {};

// Counted per block, copies times a block's pixels, without expanding anything.
TEST_P(DxfCost, CountsWhatTheExpandedDrawingAsksAndRefusesPastTheLimit) {
  const Cost_Case& c = GetParam();
  const Asked a = asked(c.text, c.pixels_per_unit);
  EXPECT_NEAR(a.pixels, c.pixels, c.pixels * 1e-9) << a.detail;
  if (!*c.where) {
    EXPECT_EQ(a.line, 0u) << a.detail;
    EXPECT_LE(a.pixels, Dxf_File::max_drawn_pixels);
    return;
  }
  EXPECT_GT(a.pixels, Dxf_File::max_drawn_pixels);
  EXPECT_EQ(a.line, line_of(c.text, c.where)) << a.detail;
  EXPECT_EQ(a.detail.rfind("the drawing asks for ", 0), 0u) << a.detail;
  EXPECT_EQ(a.detail.substr(a.detail.find(" pixels")), refusal_end);
}

// Nested arrays: PAGE in 10 x 10, that in 10 x 10.
const std::string nested = page_fill + block("A1", 0, 0, array_of("PAGE", 10, 10)) + block("A2", 0, 0, array_of("A1", 10, 10));
// A line of 4,000 units 3,000 wide, and the same without its width (the default weight, 0.25 mm).
std::string polyline_block(bool wide) {
  return block("W", 0, 0,
               std::string("0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n") + (wide ? "43\n3000\n" : "") +
                   "10\n0\n20\n0\n10\n4000\n20\n0\n");
}
constexpr double weight_px = 0.25 * mm_360;
constexpr double thin_line = 4000 * weight_px + weight_px * weight_px;
// Its length and ends at the weight, and at its own width: (4,000 + 3,000) x 3,000 taken as 4,000 x 3,000
// and twice 3,000 squared.
constexpr double wide_line = thin_line + 4000.0 * 3000 + 2.0 * 3000 * 3000 + weight_px * weight_px;

// A solid HATCH of one closed polyline boundary.
std::string polygon_hatch(const std::vector<Point>& ring) {
  std::string text = "0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n" +
                     std::to_string(ring.size()) + "\n";
  for (Point p : ring) text += "10\n" + std::to_string(p.x) + "\n20\n" + std::to_string(p.y) + "\n";
  return text + "97\n0\n75\n1\n76\n1\n98\n0\n";
}

// A strip 1 unit wide and 500 high whose sides zigzag by half a unit: 1,002 edges.
const std::vector<Point> zigzag = [] {
  std::vector<Point> ring;
  for (int i = 0; i <= 500; ++i) ring.push_back({0.5 * (i % 2), double(i)});
  for (int i = 500; i >= 0; --i) ring.push_back({1 + 0.5 * (i % 2), double(i)});
  return ring;
}();
const double zigzag_outline = [] {
  double length = 0;
  for (std::size_t i = 0; i < zigzag.size(); ++i) length += distance(zigzag[i], zigzag[(i + 1) % zigzag.size()]);
  return length;
}();

INSTANTIATE_TEST_SUITE_P(
    Dxf, DxfCost,
    ::testing::Values(
        Cost_Case{"page_fill_10x10", dxf(array_of("PAGE", 10, 10), "", page_fill), 1, 100 * page_fill_pixels, ""},
        Cost_Case{"page_fill_200x100", dxf(line(0, 0, 1, 1) + array_of("PAGE", 200, 100), "", page_fill), 1,
                  2e4 * page_fill_pixels + std::sqrt(2.0) * weight_px + weight_px * weight_px, "INSERT"},
        // The same at a tenth of the scale: the boxes a hundredth, their sides a tenth.
        Cost_Case{"page_fill_200x100_small", dxf(array_of("PAGE", 200, 100), "", page_fill), 0.1,
                  2e4 * (2892.0 * 4125 / 100 + 3 * (2892 + 4125) / 10.0 + 4), ""},
        Cost_Case{"hidden_on_a_frozen_layer",
                  dxf(array_of("PAGE", 200, 100, "", "HIDE"), layer("HIDE", 7, 1), page_fill), 1, 0, ""},
        Cost_Case{"nested_10000", dxf(array_of("A2", 1, 1), "", nested), 1, 1e4 * page_fill_pixels, ""},
        Cost_Case{"nested_200000", dxf(array_of("A2", 1, 1) + array_of("A2", 19, 1), "", nested), 1,
                  2e5 * page_fill_pixels, "INSERT\n8\n0\n2\nA2\n10\n0\n20\n0\n70\n19"},
        // Scaled by a half and turned: boxes by the determinant, sides by the stretch.
        Cost_Case{"nested_scaled_turned",
                  dxf(array_of("S", 100, 100), "", page_fill + block("S", 0, 0, array_of("PAGE", 1, 1, "41\n0.5\n42\n0.5\n50\n30\n"))),
                  1, 1e4 * (2892.0 * 4125 / 4 + 3 * (2892 + 4125) / 2.0 + 4), ""},
        Cost_Case{"thin_polyline_100x100", dxf(array_of("W", 100, 100), "", polyline_block(false)), 1, 1e4 * thin_line,
                  ""},
        // A weight BYBLOCK is the drawing's heaviest, here 2.11 mm.
        Cost_Case{"weight_by_block_is_the_heaviest",
                  dxf(line(0, 0, 1, 0, "8\n0\n370\n211\n") + array_of("B", 100, 100), "",
                      block("B", 0, 0, line(0, 0, 4000, 0, "8\n0\n370\n-2\n"))),
                  1, (1e4 * 4000 + 1) * 2.11 * mm_360 + (1e4 + 1) * 2.11 * mm_360 * 2.11 * mm_360, ""},
        Cost_Case{"wide_polyline_100x100", dxf(array_of("W", 100, 100), "", polyline_block(true)), 1, 1e4 * wide_line,
                  "INSERT"},
        // A thin zigzag of a thousand edges: its rows, and the crossings and edges a scan works through.
        Cost_Case{"many_edged_thin_polygon", dxf(polygon_hatch(zigzag)), 1,
                  1.5 * 500 + 1.5 + 500 + zigzag_outline + 1002, ""},
        // A line stretched along itself a thousandfold and squeezed across: by its longer axis.
        Cost_Case{"insert_stretched_1000_squeezed_1000",
                  dxf(array_of("S", 1, 1, "41\n1000\n42\n0.001\n"), "", block("S", 0, 0, line(0, 0, 1, 0))), 1,
                  1000 * weight_px + weight_px * weight_px, ""},
        Cost_Case{"own_line_at_half_scale", dxf(line(0, 0, 4000, 0)), 0.5, 2000 * weight_px + weight_px * weight_px,
                  ""},
        // By their length, not their radius: a whole circle and a quarter of one, of radius 100.
        Cost_Case{"circle_and_arc_by_length",
                  dxf("0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n100\n0\nARC\n8\n0\n10\n0\n20\n0\n40\n100\n50\n0\n51\n90\n"),
                  1, 2.5 * std::numbers::pi * 100 * weight_px + 2 * weight_px * weight_px, ""},
        // Layer 0 with its weight BYLAYER in a block takes the INSERT's layer: the heaviest, 2.11 mm.
        Cost_Case{"layer_zero_inserted_on_a_heavy_layer",
                  dxf(array_of("B", 1, 1, "", "HEAVY"), layer("HEAVY", 7, 0, 211),
                      block("B", 0, 0, line(0, 0, 4000, 0))),
                  1, 4000 * 2.11 * mm_360 + 2.11 * mm_360 * 2.11 * mm_360, ""},
        Cost_Case{"dots_100x100", dxf(array_of("D", 100, 100), "", block("D", 0, 0, "0\nPOINT\n8\n0\n10\n0\n20\n0\n")),
                  1, 1e4 * weight_px * weight_px, ""},
        // Refused where the limit is passed, with what is asked up to there.
        Cost_Case{"refused_at_the_insert_not_after",
                  dxf(array_of("PAGE", 200, 100) + array_of("PAGE", 10, 10), "", page_fill), 1,
                  2e4 * page_fill_pixels, "INSERT"}),
    [](const auto& info) { return std::string(info.param.name); });

// The asks the limit is set between: 50 million short lines (the most INSERTs may add) fitted to the long
// side of A0 at 720 dpi, and 25 million page fills at A4 360 dpi, a file of a few hundred bytes either.
TEST(DxfCost, FiftyMillionShortLinesPassAndTwentyFiveMillionPageFillsDoNot) {
  const std::string lines = dxf(array_of("L", 7071, 7071, "44\n1\n45\n1\n"), "", block("L", 0, 0, line(0, 0, 1, 0)));
  const double a0_720 = 16768 * 2 / 7071.0, mm_720 = 720 / 25.4;
  const Asked short_lines = asked(lines, a0_720, mm_720);
  EXPECT_EQ(short_lines.line, 0u) << short_lines.detail;
  const double one_line = a0_720 * 0.25 * mm_720 + 0.25 * mm_720 * 0.25 * mm_720;
  EXPECT_NEAR(short_lines.pixels, 7071.0 * 7071 * one_line, short_lines.pixels * 1e-9);
  const std::string fills = dxf(array_of("PAGE", 5000, 5000), "", page_fill);
  const Asked page_fills = asked(fills, 1);
  EXPECT_EQ(page_fills.line, line_of(fills, "INSERT"));
  EXPECT_NEAR(page_fills.pixels, 25e6 * page_fill_pixels, page_fills.pixels * 1e-9);
}

// Sizes far beyond a page, or beyond the range of numbers where the blocks place them: counted where
// the answer is a number, refused at once where it is not, naming the line and no "inf" or "nan".
TEST(DxfCost, SizesNearTheRangeOfNumbersAreCountedOrRefusedByName) {
  const struct {
    const char* name;
    std::string text;
    double pixels_per_unit;
    double pixels;      // accepted: what is asked for; refused: 0 unless the count is a number
    const char* where;  // the entity a refusal names; empty when accepted
  } cases[] = {
      // A point stretched a googol times, then 25 million page fills.
      {"stretched_point_then_page_fills",
       dxf(array_of("P", 1, 1, "41\n1e100\n") + array_of("PAGE", 5000, 4999), "",
           block("P", 0, 0, "0\nPOINT\n8\n0\n10\n1\n20\n0\n") + page_fill),
       1, 5000.0 * 4999 * page_fill_pixels + weight_px * weight_px, "INSERT\n8\n0\n2\nPAGE"},
      // Fitted to the page: as long as the page is wide.
      {"line_to_the_end_of_the_numbers", dxf(line(0, 0, 1.1e299, 0)), 2892 / 1.1e299,
       2892 * weight_px + weight_px * weight_px, ""},
      {"circle_of_radius_1e200", dxf("0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n1e200\n"), 1e-200,
       2 * std::numbers::pi * weight_px + weight_px * weight_px, ""},
      {"fill_beyond_the_numbers",
       dxf(line(0, 0, 1, 0) +
           "0\nSOLID\n8\n0\n10\n-1e300\n20\n-1e300\n11\n1e300\n21\n-1e300\n12\n-1e300\n22\n1e300\n"
           "13\n1e300\n23\n1e300\n" +
           line(0, 0, 1, 0)),
       1, 0, "SOLID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Asked a = asked(c.text, c.pixels_per_unit);
    EXPECT_NEAR(a.pixels, c.pixels, c.pixels * 1e-9) << a.detail;
    EXPECT_EQ(a.line, *c.where ? line_of(c.text, c.where) : 0) << a.detail;
    EXPECT_EQ(a.detail.find("inf"), std::string::npos) << a.detail;
    EXPECT_EQ(a.detail.find("nan"), std::string::npos) << a.detail;
    if (*c.where) {
      EXPECT_NE(a.detail.find(refusal_end.substr(refusal_end.find(", more"))), std::string::npos) << a.detail;
    }
  }
}

// Given the page, only what can land on it counts; each of these asked for more than the limit when
// what lies beyond the page counted as if on it. A4 at 1:1, 720 dpi: the page 210 x 297 units.
TEST(DxfCost, OnlyWhatCanLandOnThePageCounts) {
  const double px = 720 / 25.4, weight = 0.25 * px, page_px = 210 * px * 297 * px;
  const Extents a4{{0, 0}, {210, 297}};
  std::string km_lines, corner_squares;
  for (int i = 0; i < 400; ++i) km_lines += line(-5e5, i * 0.5, 5e5, i * 0.5);
  const auto square = [](double x, double y) {
    return std::vector<Point>{{x, y}, {x + 5, y}, {x + 5, y + 5}, {x, y + 5}};
  };
  const std::vector<Point> big{{-8000, -8000}, {8000, -8000}, {8000, 8000}, {-8000, 8000}};
  for (int i = 0; i < 100; ++i) {
    std::string two = polygon_hatch(square(0, 0)), far = polygon_hatch(square(205, 292));
    two.replace(two.find("91\n1\n"), 5, "91\n2\n");
    two.insert(two.find("75\n1\n"), far.substr(far.find("92\n"), far.find("75\n1\n") - far.find("92\n")));
    corner_squares += two;
  }
  // A4 at 360 dpi, a pixel a unit, and page fills in 100 x 100 copies a little more than a page apart.
  const Extents a4_360{{0, 0}, {2892, 4125}};
  const std::string spaced = dxf(array_of("PAGE", 100, 100, "44\n3000\n45\n4200\n"), "", page_fill);
  const std::string stacked = dxf(array_of("PAGE", 5000, 4999), "", page_fill);
  const struct {
    const char* name;
    std::string text;
    double pixels_per_unit;
    Extents page;
    double low, high;  // what is drawn, and a bound the count stays within
    bool refused;
  } cases[] = {
      {"hatch_16_m_square", dxf(polygon_hatch(big)), px, a4, page_px, 1.2 * page_px, false},
      {"lines_1_km_long", dxf(km_lines), px, a4, 400 * 210 * px * weight, 3 * 400 * 210 * px * weight, false},
      {"squares_at_opposite_corners", dxf(corner_squares), px, a4, 200 * 25 * px * px, 4 * 200 * 25 * px * px, false},
      {"copies_partly_on_the_page", spaced, 1, a4_360, page_fill_pixels, 5 * page_fill_pixels, false},
      {"copies_beside_the_page_share_its_rows", stacked, 1, {{10000, 0}, {12892, 4125}}, 0, 0, true},
      {"copies_off_its_rows_and_columns", stacked, 1, {{10000, 10000}, {12892, 14125}}, 0, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Dxf_File file = Dxf_File::parse(c.text, "page.dxf");
    try {
      const double pixels = file.pixels_to_draw(c.pixels_per_unit, c.pixels_per_unit, {}, c.page);
      EXPECT_FALSE(c.refused) << pixels;
      EXPECT_GE(pixels, c.low);
      EXPECT_LE(pixels, c.high);
    } catch (const Dxf_Error& e) {
      EXPECT_TRUE(c.refused) << e.what();
      EXPECT_EQ(e.line(), line_of(c.text, "INSERT")) << e.what();
    }
  }
}

// Measuring a long spline tells the points it has made as it goes: a wild cubic of 61 spans, some
// 100,000 points.
TEST(DxfCost, ALongSplineIsToldAsItIsMeasured) {
  const auto dir = std::filesystem::path(KERVO_TEST_DIR) / "scratch" / "dxf_measuring";
  std::filesystem::create_directories(dir);
  std::string spline = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n68\n73\n64\n74\n0\n";
  for (int k = 0; k < 68; ++k) spline += "40\n" + std::to_string(std::clamp(k - 3, 0, 61)) + "\n";
  for (int i = 0; i < 64; ++i)
    spline += "10\n" + std::to_string(i * 1e6) + "\n20\n" + std::to_string(i * 7919 % 13 * 1e6) + "\n";
  std::ofstream(dir / "spline.dxf", std::ios::binary) << dxf(spline);
  struct Told : Load_Progress {
    std::vector<std::size_t> points;
    void reading(std::uintmax_t, std::uintmax_t) override {}
    void measuring(std::size_t) override {}
    void measuring_curve(std::size_t, std::size_t made) override { points.push_back(made); }
  } told;
  Dxf_File::load(dir / "spline.dxf", Dxf_File::memory_budget, &told);
  EXPECT_EQ(told.points, std::vector<std::size_t>{65536});
  std::filesystem::remove_all(dir);
}

// The limit on INSERTs is not one on size: a drawing of more plain entities than it, read from a file in
// pieces, is drawn whole; only what the entities take in memory is held to a budget.
TEST(DxfLimits, PlainEntitiesAreLimitedByMemoryOnly) {
  const auto dir = std::filesystem::path(KERVO_TEST_DIR) / "scratch" / "dxf_plain_entities";
  std::filesystem::create_directories(dir);
  const std::size_t count = 1'000'001;
  {
    std::ofstream out(dir / "lines.dxf", std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (std::size_t i = 0; i < count; ++i) out << "0\nLINE\n10\n" << i % 1000 << "\n20\n" << i / 1000 << "\n11\n0\n21\n0\n";
    out << "0\nENDSEC\n0\nEOF\n";
  }
  const Dxf_File f = Dxf_File::load(dir / "lines.dxf");
  EXPECT_EQ(f.extents().max.x, 999);
  EXPECT_EQ(f.extents().max.y, 1000);
  std::size_t lines = 0;
  Point last;
  struct Count : Drawing_Sink {
    std::size_t& lines;
    Point& last;
    Count(std::size_t& l, Point& p) : lines(l), last(p) {}
    void polygon(const Polygon&) override {}
    void polyline(const Polyline& l) override { ++lines, last = l.points.front(); }
    void dot(const Dot&) override {}
  } counting(lines, last);
  f.draw({}, counting);
  EXPECT_EQ(lines, count);
  EXPECT_EQ(last, (Point{0, 1000}));
  std::filesystem::remove_all(dir);
}

// A load tells the bytes of each piece read, then the entities measured with the INSERTs expanded (an
// array by its four corner copies).
TEST(DxfProgress, ALoadTellsThePiecesReadAndTheEntitiesMeasured) {
  const auto dir = std::filesystem::path(KERVO_TEST_DIR) / "scratch" / "dxf_progress";
  std::filesystem::create_directories(dir);
  std::string lines;
  for (int i = 0; i < 20'000; ++i) lines += line(i, 0, i, 1);
  const std::string array = "0\nINSERT\n8\n0\n2\nL\n10\n0\n20\n0\n70\n100\n71\n200\n44\n2\n45\n2\n";
  std::ofstream(dir / "told.dxf", std::ios::binary) << dxf(lines + array, "", block("L", 0, 0, line(0, 0, 1, 1)));
  const std::uintmax_t size = std::filesystem::file_size(dir / "told.dxf");
  struct Told : Load_Progress {
    std::vector<std::uintmax_t> read;
    std::vector<std::size_t> measured;
    std::uintmax_t size = 0;
    void reading(std::uintmax_t bytes, std::uintmax_t of) override { read.push_back(bytes), size = of; }
    void measuring(std::size_t entities) override { measured.push_back(entities); }
  } told;
  const Dxf_File f = Dxf_File::load(dir / "told.dxf", Dxf_File::memory_budget, &told);
  EXPECT_EQ(told.size, size);
  ASSERT_GT(told.read.size(), 2u);
  EXPECT_TRUE(std::is_sorted(told.read.begin(), told.read.end()));
  EXPECT_LT(told.read.front(), size);
  EXPECT_EQ(told.read.back(), size);
  EXPECT_EQ(told.measured, (std::vector<std::size_t>{16384, 20'004}));
  EXPECT_EQ(f.drawing().polylines.size(), 40'000u);
  std::filesystem::remove_all(dir);
}

// The flattening of one long curve is told as it goes: a spline of 20,000 spans makes 80,001 points.
TEST(DxfProgress, AFlatteningTellsThePointsOfALongCurve) {
  std::string spline = "0\nSPLINE\n8\n0\n70\n8\n71\n1\n72\n20003\n73\n20001\n74\n0\n40\n0\n";
  for (int i = 0; i <= 20'000; ++i) spline += "40\n" + std::to_string(i) + "\n";
  spline += "40\n20000\n";
  for (int i = 0; i <= 20'000; ++i) spline += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2) + "\n";
  struct Told : Flatten_Progress {
    std::vector<std::size_t> points;
    void flattening(std::size_t n) override { points.push_back(n); }
  } told;
  Flatten_Options options;
  options.progress = &told;
  const Polyline p = only_polyline(read(dxf(spline), options));
  EXPECT_EQ(p.points.size(), 80'001u);
  EXPECT_EQ(told.points, (std::vector<std::size_t>{65'536}));
}

const std::string over_budget = "the drawing's entities need more than the ";

// Refused at the LINE that passes the budget, without reading on: the broken end is never reached.
TEST(DxfLimits, EntitiesBeyondTheMemoryBudgetAreRefusedWhereTheyPassIt) {
  std::string lines;
  for (int i = 0; i < 30'000; ++i) lines += line(i, 0, i, 1, "");
  try {
    Dxf_File::parse(section("ENTITIES", lines) + "0\nLINE\n10\n", "big.dxf", 1 << 20);
    FAIL() << "no error";
  } catch (const Dxf_Error& e) {
    EXPECT_EQ(e.detail(), over_budget + "1.0 MB of memory a drawing may take; they pass it here");
    const std::size_t last_kept = 4 + 10 * ((1 << 20) / 40) + 1;  // were LINEs all that is kept
    EXPECT_EQ((e.line() - 5) % 10, 0u) << e.line();                 // the first line of a LINE
    EXPECT_LT(e.line(), last_kept);
    EXPECT_GT(e.line(), last_kept - 10 * 10);
  }
}

// What the LINEs share is kept once a combination, but a layer name of its own for each LINE is
// kept for each, in the list of combinations and in the map that finds them.
TEST(DxfLimits, TheLayersOfLinesCountAgainstTheMemoryBudget) {
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += line(i, 0, i, 1, "8\n" + std::to_string(i) + std::string(1000, 'L') + "\n");
  const std::string text = section("ENTITIES", lines) + "0\nEOF\n";
  EXPECT_EQ(Dxf_File::parse(text, "layers.dxf", 300'000).drawing().polylines.size(), 100u);
  EXPECT_NE(detail_of_budget(text, 100'000).find(over_budget), std::string::npos);
}

struct Large_Entity_Case {
  const char* name;
  std::string entity;    // begins at line 5
  std::size_t at_line;   // where it passes the budget; 0: anywhere after its first line
};

class DxfLargeEntity : public testing::TestWithParam<Large_Entity_Case> {};

// A large entity passes the budget at a group of its own, before the library or the reader takes
// what the group adds, not once it is complete.
TEST_P(DxfLargeEntity, IsRefusedAtTheGroupThatPassesTheBudget) {
  const Large_Entity_Case& c = GetParam();
  const std::string text = section("ENTITIES", c.entity) + "0\nEOF\n";
  try {
    Dxf_File::parse(text, "large.dxf", 100'000);
    FAIL() << "no error";
  } catch (const Dxf_Error& e) {
    EXPECT_NE(e.detail().find(over_budget), std::string::npos) << e.what();
    if (c.at_line) {
      EXPECT_EQ(e.line(), c.at_line);
    }
    EXPECT_GT(e.line(), 5u);
    EXPECT_LT(e.line(), 4 + std::size_t(std::count(c.entity.begin(), c.entity.end(), '\n')));
  }
}

std::string repeated(const std::string& text, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += text;
  return all;
}

std::string polyline_vertices(int n) {
  std::string text = "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
  for (int i = 0; i < n; ++i) text += "0\nVERTEX\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n";
  return text + "0\nSEQEND\n8\n0\n";
}

std::string spline_points(int n) {
  std::string text = "0\nSPLINE\n8\n0\n70\n8\n71\n1\n72\n" + std::to_string(n + 2) + "\n73\n" + std::to_string(n) + "\n74\n0\n";
  for (int i = 0; i < n + 2; ++i) text += "40\n" + std::to_string(i) + "\n";
  for (int i = 0; i < n; ++i) text += "10\n" + std::to_string(i) + "\n20\n0\n";
  return text;
}

std::string hatch_vertices(int n) {
  std::string text = "0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n" +
                     std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) text += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2) + "\n";
  return text + "97\n0\n75\n1\n76\n1\n98\n0\n";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DxfLargeEntity,
    testing::Values(Large_Entity_Case{"Lwpolyline", lwpolyline(5'000), 0},
                    Large_Entity_Case{"DeclaredVertices", "0\nLWPOLYLINE\n8\n0\n90\n1000000\n70\n0\n10\n0\n20\n0\n", 9},
                    Large_Entity_Case{"VerticesBeyondTheDeclared",
                                      "0\nLWPOLYLINE\n8\n0\n90\n1\n70\n0\n" + repeated("10\n0\n20\n0\n", 5'000), 0},
                    Large_Entity_Case{"Polyline", polyline_vertices(5'000), 0},
                    Large_Entity_Case{"Spline", spline_points(5'000), 0},
                    Large_Entity_Case{"DeclaredControlPoints", "0\nSPLINE\n8\n0\n71\n1\n73\n1000000\n10\n0\n20\n0\n", 11},
                    Large_Entity_Case{"Hatch", hatch_vertices(5'000), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfLimits, BlockContentCountsAgainstTheMemoryBudget) {
  std::string body;
  for (int i = 0; i < 200; ++i) body += line(i, 0, i, 1);
  const std::string text = dxf("0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n", "", block("B", 0, 0, body));
  EXPECT_EQ(Dxf_File::parse(text, "block.dxf").drawing().polylines.size(), 200u);
  EXPECT_NE(detail_of_budget(text, 20'000).find(over_budget + "0.0 MB"), std::string::npos);
}

// What grows with the groups of a file is counted as it grows, whatever the groups: the vertex of a
// hatch's polyline boundary takes every 20 given to it, and the scanner keeps every kind's name.
TEST(DxfLimits, WhatTheGroupsKeepCountsAgainstTheMemoryBudget) {
  const std::string hatch = "0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n3\n"
                            "10\n0\n" + repeated("20\n0\n", 20'000) +
                            "10\n1\n20\n0\n10\n0\n20\n1\n97\n0\n75\n1\n76\n1\n98\n0\n";
  std::string kinds;
  for (int i = 0; i < 100; ++i) kinds += "0\nKIND" + std::to_string(i) + std::string(2'000, 'K') + "\n";
  for (const std::string& entities : {hatch, kinds}) {
    EXPECT_EQ(detail_of_budget(dxf(entities), 1 << 20), "accepted");
    EXPECT_NE(detail_of_budget(dxf(entities), 100'000).find(over_budget), std::string::npos);
  }
}

// ---- layers, colours and line weights ---------------------------------------------------------------------

struct Style_Case {
  const char* name;
  std::string layers, blocks, entities;
  std::size_t drawn;
  Rgb color;
  double weight_mm;
};

class DxfStyle : public testing::TestWithParam<Style_Case> {};

TEST_P(DxfStyle, ResolvesVisibilityColourAndWeight) {
  const Style_Case& c = GetParam();
  const Drawing d = read(dxf(c.entities, c.layers, c.blocks), {0.01, 0.4});
  ASSERT_EQ(d.polylines.size(), c.drawn);
  if (c.drawn == 0) return;
  EXPECT_EQ(d.polylines[0].color, c.color);
  EXPECT_DOUBLE_EQ(d.polylines[0].weight_mm, c.weight_mm);
}

const Rgb black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
const std::string insert_b = "0\nINSERT\n8\nL\n2\nB\n10\n0\n20\n0\n62\n5\n370\n100\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfStyle,
    testing::Values(
        Style_Case{"ByLayerColour", layer("L", 3), "", line(0, 0, 1, 1, "8\nL\n"), 1, green, 0.4},
        Style_Case{"IndexColour", layer("L", 3), "", line(0, 0, 1, 1, "8\nL\n62\n1\n"), 1, red, 0.4},
        Style_Case{"ForegroundIsBlack", "", "", line(0, 0, 1, 1, "8\n0\n62\n7\n"), 1, black, 0.4},
        Style_Case{"GreyFromTheTable", "", "", line(0, 0, 1, 1, "8\n0\n62\n252\n"), 1, Rgb{132, 132, 132}, 0.4},
        Style_Case{"TrueColour", layer("L", 3), "", line(0, 0, 1, 1, "8\nL\n62\n1\n420\n1193046\n"), 1,
                   Rgb{0x12, 0x34, 0x56}, 0.4},
        Style_Case{"LayerTrueColour", "0\nLAYER\n2\nL\n70\n0\n62\n3\n420\n255\n", "", line(0, 0, 1, 1, "8\nL\n"), 1,
                   blue, 0.4},
        Style_Case{"OwnLineweight", layer("L", 3, 0, 35), "", line(0, 0, 1, 1, "8\nL\n370\n50\n"), 1, green, 0.5},
        Style_Case{"ByLayerLineweight", layer("L", 3, 0, 35), "", line(0, 0, 1, 1, "8\nL\n370\n-1\n"), 1, green,
                   0.35},
        Style_Case{"DefaultLineweight", layer("L", 3, 0, 35), "", line(0, 0, 1, 1, "8\nL\n370\n-3\n"), 1, green, 0.4},
        Style_Case{"ThicknessIsNotALineweight", layer("L", 3, 0, 35), "", line(0, 0, 1, 1, "8\nL\n39\n7\n"), 1,
                   green, 0.35},
        Style_Case{"ByBlock", layer("L", 3), block("B", 0, 0, line(0, 0, 1, 1, "8\n0\n62\n0\n370\n-2\n")), insert_b,
                   1, blue, 1.0},
        Style_Case{"LayerZeroInBlockTakesTheInsertLayer", layer("L", 1, 0, 70),
                   block("B", 0, 0, line(0, 0, 1, 1, "8\n0\n")), "0\nINSERT\n8\nL\n2\nB\n10\n0\n20\n0\n", 1, red, 0.7},
        Style_Case{"LayerOff", layer("L", -3), "", line(0, 0, 1, 1, "8\nL\n"), 0, {}, 0},
        Style_Case{"LayerFrozen", layer("L", 3, 1), "", line(0, 0, 1, 1, "8\nL\n"), 0, {}, 0},
        Style_Case{"InsertOnFrozenLayer", layer("L", 3, 1) + layer("M", 1), block("B", 0, 0, line(0, 0, 1, 1, "8\nM\n")),
                   insert_b, 0, {}, 0},
        Style_Case{"InsertOnOffLayerKeepsOwnLayers", layer("L", -3) + layer("M", 1),
                   block("B", 0, 0, line(0, 0, 1, 1, "8\nM\n") + line(0, 0, 2, 2, "8\n0\n")), insert_b, 1, red, 0.4},
        Style_Case{"PaperSpaceIsNotPlotted", "", "", line(0, 0, 1, 1, "8\n0\n67\n1\n"), 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfReport, UndrawableEntitiesAreCountedByKind) {
  const std::string text = "0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nA\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\nB\n"
                           "0\nMTEXT\n8\n0\n10\n0\n20\n0\n1\nC\n" + line(0, 0, 1, 1);
  const Dxf_File f = Dxf_File::parse(dxf(text), "t.dxf");
  EXPECT_EQ(f.skipped().at("TEXT"), 2);
  EXPECT_EQ(f.skipped().at("MTEXT"), 1);
  EXPECT_EQ(f.skipped_summary(), "not drawn: 1 MTEXT, 2 TEXT");
  EXPECT_EQ(f.drawing().polylines.size(), 1u);
  EXPECT_EQ(Dxf_File::parse(dxf(line(0, 0, 1, 1)), "t.dxf").skipped_summary(), "");
}

TEST(DxfReport, HeaderlessFileIsRelease12) {
  const Dxf_File f = Dxf_File::parse(section("ENTITIES", line(0, 0, 1, 1)) + "0\nEOF\n", "r12.dxf");
  EXPECT_EQ(f.version(), "AC1009");
  EXPECT_EQ(f.drawing().polylines.size(), 1u);
}

// An older writer of the library we read with ends the HEADER early and goes on with more variables,
// up to an ENDSEC of their own, the next section or the end; the library reads them as header
// variables, and the drawing is read whole.
TEST(DxfReport, HeaderEndedEarlyIsReadOn) {
  const std::string header = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\nFFFF\n0\nENDSEC\n"
                             "9\n$INSUNITS\n70\n4\n9\n$DIMASZ\n40\n2.5\n";
  const std::string entities = section("ENTITIES", line(0, 0, 1, 1));
  for (const std::string& text : {header + "0\nENDSEC\n" + entities + "0\nEOF\n", header + entities + "0\nEOF\n",
                                  entities + header + "0\nEOF\n"}) {
    const Dxf_File f = Dxf_File::parse(text, "old.dxf");
    EXPECT_EQ(f.version(), "AC1015");
    EXPECT_EQ(f.drawing().polylines.size(), 1u);
  }
}

// Integers at the ends of what the library reads them as, and 64-bit ones where the file has them.
TEST(DxfReport, IntegersAtTheEndsOfTheirRangeAreRead) {
  const Drawing d = read(dxf("0\nLINE\n8\n0\n62\n-2147483648\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nCIRCLE\n8\n0\n62\n2147483647\n160\n9223372036854775807\n10\n0\n20\n0\n40\n1\n"
                             "0\nPOINT\n8\n0\n62\n-2147483648\n10\n0\n20\n0\n",
                             "0\nLAYER\n2\nOFF\n70\n0\n62\n-2147483648\n"));
  ASSERT_EQ(d.polylines.size(), 2u);
  for (const Polyline& p : d.polylines) EXPECT_EQ(p.color, Rgb{});
}

// An integer beyond 32 bits is refused where the plot would take it (a colour, a count, a flag of
// what it draws) and read and left alone elsewhere.
struct Wide_Integer_Case {
  const char* name;
  std::string text;
  bool refused;
};

class DxfWideIntegers : public testing::TestWithParam<Wide_Integer_Case> {};

TEST_P(DxfWideIntegers, AreRefusedOnlyWhereThePlotTakesThem) {
  const Wide_Integer_Case& c = GetParam();
  if (c.refused) {
    try {
      Dxf_File::parse(c.text, "wide.dxf");
      FAIL() << "read";
    } catch (const Dxf_Error& e) {
      EXPECT_NE(e.detail().find("integer from -2147483648 to 2147483647 expected"), std::string::npos) << e.what();
    }
    return;
  }
  const Drawing d = read(c.text);
  EXPECT_EQ(d.polylines.size(), 1u);
}

// A drawing of one LINE with `objects` after its entities.
std::string with_objects(const std::string& entities, const std::string& objects) {
  std::string text = dxf(entities);
  return text.insert(text.rfind("0\nEOF\n"), section("OBJECTS", objects));
}

const std::string drawn_line = line(0, 0, 1, 1);

INSTANTIATE_TEST_SUITE_P(
    Groups, DxfWideIntegers,
    testing::Values(
        Wide_Integer_Case{"LineXdata", dxf(line(0, 0, 1, 1, "8\n0\n1001\nAPP\n1071\n4294967295\n")), false},
        Wide_Integer_Case{"Xrecord", with_objects(drawn_line, "0\nXRECORD\n5\n1F\n90\n4294967296\n1071\n-9000000000\n"), false},
        Wide_Integer_Case{"HeaderVariable",
                          section("HEADER", "9\n$ACADVER\n1\nAC1015\n9\n$WIDE\n90\n4294967296\n") +
                              section("ENTITIES", drawn_line) + "0\nEOF\n",
                          false},
        Wide_Integer_Case{"Mtext", dxf("0\nMTEXT\n8\n0\n10\n0\n20\n0\n90\n4294967296\n1\nhi\n" + drawn_line), false},
        Wide_Integer_Case{"GradientHatch",
                          dxf(solid_hatch("92\n1\n93\n4\n" + square_edges(0, 0) + "97\n0\n", 1) +
                              "450\n1\n451\n0\n452\n0\n453\n4294967298\n" + drawn_line),
                          false},
        Wide_Integer_Case{"Transparency", dxf(line(0, 0, 1, 1, "8\n0\n440\n2164260863\n")), false},
        Wide_Integer_Case{"LineColour", dxf(line(0, 0, 1, 1, "8\n0\n62\n4294967297\n")), true},
        Wide_Integer_Case{"LayerColour", dxf(drawn_line, "0\nLAYER\n2\nL\n70\n0\n62\n-2147483649\n"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxfReport, WindowsLineEndsAndPaddedCodes) {
  const Dxf_File f = Dxf_File::parse("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nPOINT\r\n  8\r\n0\r\n 10\r\n1.5\r\n"
                                     " 20\r\n2\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", "crlf.dxf");
  const Drawing d = f.drawing();
  ASSERT_EQ(d.dots.size(), 1u);
  expect_near(d.dots[0].at, {1.5, 2});
}

// ---- bad input ---------------------------------------------------------------------------------------

struct Bad_Case {
  const char* name;
  std::string text;
  std::size_t line;  // 0: none known
  const char* detail;
};

class DxfBadInput : public testing::TestWithParam<Bad_Case> {};

TEST_P(DxfBadInput, IsAClearErrorWithFileAndLine) {
  const Bad_Case& c = GetParam();
  try {
    Dxf_File::parse(c.text, "bad.dxf").drawing();
    FAIL() << "no error";
  } catch (const Dxf_Error& e) {
    EXPECT_EQ(e.file(), "bad.dxf");
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.detail().find(c.detail), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("bad.dxf"), std::string::npos);
  }
}

const std::string entities_start = "0\nSECTION\n2\nENTITIES\n";  // lines 1 to 4

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfBadInput,
    testing::Values(
        Bad_Case{"Empty", "", 0, "empty"},
        Bad_Case{"NotDxf", "Hello, this is a letter.\nRegards\n", 1, "not a DXF file"},
        Bad_Case{"Binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), 1, "binary"},
        Bad_Case{"UnknownVersion", section("HEADER", "9\n$ACADVER\n1\nAC9999\n") + "0\nEOF\n", 7, "unknown DXF version AC9999"},
        Bad_Case{"Truncated", entities_start + line(0, 0, 1, 1), 16, "without EOF"},
        Bad_Case{"EndsInsideAGroup", entities_start + "0\nLINE\n10", 7, "ends inside a group"},
        Bad_Case{"SectionNotClosed", entities_start + "0\nEOF\n", 5, "has no ENDSEC"},
        Bad_Case{"TextWhereANumberBelongs", entities_start + "0\nLINE\n10\nabc\n0\nENDSEC\n0\nEOF\n", 8, "number expected"},
        Bad_Case{"GroupCodeNotANumber", entities_start + "0\nLINE\nx\n1\n", 7, "group code expected"},
        Bad_Case{"GroupCodeOutOfRange", entities_start + "0\nLINE\n5000\n1\n", 7, "invalid group code"},
        Bad_Case{"ContentOutsideASection", "0\nLINE\n0\nEOF\n", 1, "SECTION expected"},
        Bad_Case{"VertexCountWrong", entities_start + "0\nLWPOLYLINE\n90\n3\n10\n0\n20\n0\n10\n1\n20\n1\n0\nENDSEC\n0\nEOF\n",
                 5, "declares 3 vertices but has 2"},
        Bad_Case{"BulgeBeforeFirstVertex", entities_start + "0\nLWPOLYLINE\n90\n1\n42\n1\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n",
                 9, "bulge before"},
        Bad_Case{"SplineCountWrong",
                 entities_start + "0\nSPLINE\n71\n1\n72\n4\n73\n3\n74\n0\n40\n0\n40\n0\n40\n1\n40\n1\n10\n0\n20\n0\n10\n1\n20\n1\n"
                                  "0\nENDSEC\n0\nEOF\n",
                 5, "declares 3 control points but has 2"},
        Bad_Case{"PolylineWithoutSeqend", entities_start + "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nLINE\n",
                 15, "POLYLINE without SEQEND"},
        Bad_Case{"EndblkWithoutBlock", "0\nSECTION\n2\nBLOCKS\n0\nENDBLK\n", 5, "ENDBLK without BLOCK"},
        Bad_Case{"NanCoordinate", entities_start + "0\nLINE\n10\nnan\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n", 8,
                 "finite number expected, found nan"},
        Bad_Case{"InfiniteRadius", entities_start + "0\nCIRCLE\n10\n0\n20\n0\n40\n-inf\n0\nENDSEC\n0\nEOF\n", 12,
                 "finite number expected"},
        Bad_Case{"NanArcAngle", entities_start + "0\nARC\n10\n0\n20\n0\n40\n1\n50\nNaN\n51\n0\n0\nENDSEC\n0\nEOF\n", 14,
                 "finite number expected"},
        Bad_Case{"NumberBeyondDouble", entities_start + "0\nLINE\n10\n1e400\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n", 8,
                 "number expected"},
        // The library reads a sign after '+' as 0 and cuts a long number short: neither is a number here.
        Bad_Case{"SignAfterPlusInALine", entities_start + "0\nLINE\n10\n+-5\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n", 8,
                 "number expected"},
        Bad_Case{"SignAfterPlusInACircle", entities_start + "0\nCIRCLE\n10\n+-5\n20\n0\n40\n1\n0\nENDSEC\n0\nEOF\n", 8,
                 "number expected"},
        Bad_Case{"SignAfterPlusInAnInteger",
                 entities_start + "0\nLWPOLYLINE\n90\n1\n70\n+-1\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n", 10,
                 "integer expected"},
        Bad_Case{"SignAfterPlusInAGroupCode", entities_start + "0\nLINE\n+-5\n1\n", 7, "group code expected"},
        Bad_Case{"NumberLongerThanTheLibraryReads",
                 entities_start + "0\nLINE\n10\n1." + std::string(1000, '0') + "e5\n20\n0\n11\n1\n21\n1\n0\nENDSEC\n0\nEOF\n", 8,
                 "a number of more than 1000 characters"},
        Bad_Case{"LineBeyondTheLimit", std::string(70'000, ' ') + "0\nSECTION\n", 1,
                 "a line of more than 65536 characters"},
        Bad_Case{"KindsBeyondTheLimit",
                 [] {
                   std::string kinds;
                   for (int i = 0; i <= 1000; ++i) kinds += "0\nKIND" + std::to_string(i) + "\n";
                   return entities_start + kinds;
                 }(),
                 5 + 2 * 1000, "more than 1000 kinds of entity that cannot be drawn"},
        Bad_Case{"ColourBeyondInt",
                 entities_start + "0\nCIRCLE\n62\n2147483648\n10\n0\n20\n0\n40\n1\n0\nENDSEC\n0\nEOF\n", 8,
                 "integer from -2147483648 to 2147483647 expected, found 2147483648"},
        Bad_Case{"CountBelowInt",
                 entities_start + "0\nLWPOLYLINE\n90\n-2147483649\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n", 8,
                 "integer from -2147483648 to 2147483647 expected"},
        Bad_Case{"SplineDegreeBeyondTheLimit",
                 entities_start + "0\nSPLINE\n8\n0\n71\n26\n72\n0\n73\n2\n74\n0\n10\n0\n20\n0\n10\n1\n20\n1\n"
                                  "0\nENDSEC\n0\nEOF\n",
                 5, "a SPLINE of degree 26, more than the 25 a spline may have"},
        Bad_Case{"HatchSplineEdgeDegreeBeyondTheLimit",
                 entities_start + "0\nHATCH\n8\n0\n10\n0\n20\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n"
                                  "72\n4\n94\n26\n73\n0\n74\n0\n95\n0\n96\n2\n10\n0\n20\n0\n10\n1\n20\n1\n97\n0\n"
                                  "75\n1\n76\n1\n98\n0\n0\nENDSEC\n0\nEOF\n",
                 5, "a hatch's spline edge of degree 26, more than the 25 a spline may have"},
        Bad_Case{"UndefinedBlock", dxf("0\nINSERT\n8\n0\n2\nNOPE\n10\n0\n20\n0\n"), 33, "undefined block NOPE"},
        Bad_Case{"BlockInsertsItself",
                 dxf("0\nINSERT\n8\n0\n2\nA\n10\n0\n20\n0\n", "",
                     block("A", 0, 0, "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n") +
                         block("B", 0, 0, "0\nINSERT\n8\n0\n2\nA\n10\n1\n20\n0\n")),
                 65, "block A inserts itself"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reading limits, at them and one beyond.
struct Limit_Case {
  const char* name;
  std::string entities;
  const char* refused;  // null: read
};

class DxfReadingLimits : public testing::TestWithParam<Limit_Case> {};

TEST_P(DxfReadingLimits, HoldAtTheLimitAndOneBeyond) {
  const Limit_Case& c = GetParam();
  const std::string detail = detail_of_budget(section("ENTITIES", c.entities) + "0\nEOF\n", Dxf_File::memory_budget);
  if (c.refused) {
    EXPECT_NE(detail.find(c.refused), std::string::npos) << detail;
  } else {
    EXPECT_EQ(detail, "accepted");
  }
}

std::string point_at(const std::string& x) { return "0\nPOINT\n8\n0\n10\n" + x + "\n20\n0\n"; }
std::string coloured_point(const std::string& color) { return "0\nPOINT\n8\n0\n62\n" + color + "\n10\n0\n20\n0\n"; }
std::string undrawable_kinds(int n) {
  std::string kinds;
  for (int i = 0; i < n; ++i) kinds += "0\nKIND" + std::to_string(i) + "\n";
  return kinds;
}
const char* const too_long = "a number of more than 1000 characters";
const char* const too_many_kinds = "more than 1000 kinds of entity that cannot be drawn";

INSTANTIATE_TEST_SUITE_P(
    Cases, DxfReadingLimits,
    testing::Values(Limit_Case{"RealOfTheLongestLength", point_at(std::string(997, '0') + "1.5"), nullptr},
                    Limit_Case{"RealOneLonger", point_at(std::string(998, '0') + "1.5"), too_long},
                    Limit_Case{"IntegerOfTheLongestLength", coloured_point(std::string(999, '0') + "1"), nullptr},
                    Limit_Case{"IntegerOneLonger", coloured_point(std::string(1000, '0') + "1"), too_long},
                    Limit_Case{"AllKindsThenOneOfThemAgain", undrawable_kinds(1000) + "0\nKIND0\n", nullptr},
                    Limit_Case{"OneKindMore", undrawable_kinds(1001), too_many_kinds}),
    [](const auto& info) { return std::string(info.param.name); });

// Read from a file, a long line is refused without reading it whole: what is read of it, and so held,
// stops short of its end.
TEST(DxfBadInput, LongLineInAFileIsRefusedWithItsNumber) {
  const auto dir = std::filesystem::path(KERVO_TEST_DIR) / "scratch" / "dxf_long_line";
  std::filesystem::create_directories(dir);
  const std::size_t long_line = 3 << 20;
  std::ofstream(dir / "long.dxf", std::ios::binary) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n"
                                                     << std::string(long_line, 'L') << "\n0\nENDSEC\n0\nEOF\n";
  struct Told : Load_Progress {
    std::uintmax_t read = 0;
    void reading(std::uintmax_t bytes, std::uintmax_t) override { read = bytes; }
    void measuring(std::size_t) override {}
  } told;
  try {
    Dxf_File::load(dir / "long.dxf", Dxf_File::memory_budget, &told);
    FAIL() << "no error";
  } catch (const Dxf_Error& e) {
    EXPECT_EQ(e.line(), 8u);
    EXPECT_EQ(e.detail(), "a line of more than 65536 characters");
    EXPECT_LT(told.read, long_line);
  }
  std::filesystem::remove_all(dir);
}

TEST(DxfBadInput, MissingFileAndFolderAreNamed) {
  const auto dir = std::filesystem::path(KERVO_TEST_DIR) / "scratch" / "dxf_bad_input";
  std::filesystem::create_directories(dir);
  for (const auto& path : {dir / "missing.dxf", dir}) {
    try {
      Dxf_File::load(path);
      FAIL() << "no error for " << path;
    } catch (const Dxf_Error& e) {
      EXPECT_EQ(e.file(), path.string());
      EXPECT_EQ(e.line(), 0u);
    }
  }
  std::ofstream(dir / "empty.dxf").close();
  EXPECT_THROW(Dxf_File::load(dir / "empty.dxf"), Dxf_Error);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kervo::dxf
