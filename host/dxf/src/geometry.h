// Plane geometry for reading drawings: affine transforms, curves and their flattening into chords.
#pragma once
#include <optional>
#include <utility>
#include <vector>

#include "kervo_dxf/drawing.h"

namespace kervo::dxf {

class Flatten_Progress;

// x' = a x + b y + e, y' = c x + d y + f
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point apply(Point p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
  Point apply_vector(Point v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
  double area_scale() const;  // the factor a length grows by on average, for widths
  static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine rotation(double degrees);
  static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};
Affine operator*(const Affine& outer, const Affine& inner);  // inner first

// c + u cos t + v sin t for t from t0 to t1 (t1 < t0 runs clockwise); circles, arcs and ellipses alike.
struct Elliptic_Arc {
  Point c, u, v;
  double t0 = 0, t1 = 0;
};
Elliptic_Arc transformed(const Elliptic_Arc& arc, const Affine& t);
// Appends the arc's points after its start point.
void flatten_arc(const Elliptic_Arc& arc, double tolerance, std::vector<Point>& out);
// Grows `extents` by the arc's exact bounding box.
void add_arc_extents(const Elliptic_Arc& arc, Extents& extents);
// The circular arc from p0 to p1 whose bulge is the tangent of a quarter of its sweep (positive: counter-clockwise).
Elliptic_Arc bulge_arc(Point p0, Point p1, double bulge);

struct Nurbs {
  int degree = 3;
  std::vector<Point> control;
  std::vector<double> weights;  // empty or one per control point
  std::vector<double> knots;    // empty or control.size() + degree + 1; clamped uniform when absent
};
// The first and last points of the curve as flatten_nurbs makes them; none without control points.
std::optional<std::pair<Point, Point>> nurbs_ends(const Nurbs& curve);
// The whole curve, start point included; `progress`, when given, is told every so many points.
std::vector<Point> flatten_nurbs(const Nurbs& curve, double tolerance, Flatten_Progress* progress = nullptr);
// Grows `extents` by the points flatten_nurbs makes, none of them kept, and answers how many it made;
// it stops once they are more than `most`.
std::size_t add_nurbs_extents(const Nurbs& curve, double tolerance, Extents& extents, std::size_t most,
                              Flatten_Progress* progress = nullptr);

}  // namespace kervo::dxf
