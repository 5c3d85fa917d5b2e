#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {

namespace {

// A tolerance far below the curve's size must not turn one circle into millions of points.
constexpr int max_arc_segments = 65536;
constexpr int max_nurbs_depth = 12;

double length(Point v) { return std::hypot(v.x, v.y); }

double distance_to_chord(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::abs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// The largest semi-axis of the ellipse spanned by two conjugate semi-diameters.
double semi_major(Point u, Point v) {
  const double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, uv = u.x * v.x + u.y * v.y;
  return std::sqrt((uu + vv + std::sqrt((uu - vv) * (uu - vv) + 4 * uv * uv)) / 2);
}

std::vector<double> clamped_uniform_knots(std::size_t count, int degree) {
  std::vector<double> knots;
  const std::size_t inner = count - degree;
  for (int i = 0; i <= degree; ++i) knots.push_back(0);
  for (std::size_t i = 1; i < inner; ++i) knots.push_back(static_cast<double>(i) / inner);
  for (int i = 0; i <= degree; ++i) knots.push_back(1);
  return knots;
}

// Evaluates the curve within a knot span already known, in a buffer reused from point to point, so
// that a spline of many control points costs what its points cost.
class Nurbs_Evaluator {
 public:
  Nurbs_Evaluator(const Nurbs& curve, const std::vector<double>& knots)
      : curve_(curve), knots_(knots), d_(curve.degree + 1) {}

  // The last span from `k` on that starts at or before t: the span a search from the first would
  // find, since the knots are sorted and t is at or after knots[k].
  int span_from(int k, double t) const {
    const int n = static_cast<int>(curve_.control.size());
    while (k < n - 1 && t >= knots_[k + 1]) ++k;
    return k;
  }

  // The point at t, a parameter of span k (its ends included).
  Point at(double t, int k) {
    const int p = curve_.degree;
    for (int j = 0; j <= p; ++j) {
      const Point& c = curve_.control[k - p + j];
      const double w = curve_.weights.empty() ? 1.0 : curve_.weights[k - p + j];
      d_[j] = {c.x * w, c.y * w, w};
    }
    for (int r = 1; r <= p; ++r) {
      for (int j = p; j >= r; --j) {
        const double lo = knots_[j + k - p], hi = knots_[j + 1 + k - r];
        const double alpha = hi == lo ? 0 : (t - lo) / (hi - lo);
        d_[j] = {(1 - alpha) * d_[j - 1].x + alpha * d_[j].x, (1 - alpha) * d_[j - 1].y + alpha * d_[j].y,
                 (1 - alpha) * d_[j - 1].w + alpha * d_[j].w};
      }
    }
    const double w = d_[p].w == 0 ? 1 : d_[p].w;
    return {d_[p].x / w, d_[p].y / w};
  }

  // The part of span k from t0 to t1, its points after p0 handed to `take` until it answers false.
  template <class Take>
  bool refine(double t0, Point p0, double t1, Point p1, int k, double tolerance, int depth, Take& take) {
    const double tm = (t0 + t1) / 2;
    const Point pm = at(tm, k);
    if (depth < max_nurbs_depth && (depth < 2 || distance_to_chord(pm, p0, p1) > tolerance))
      return refine(t0, p0, tm, pm, k, tolerance, depth + 1, take) &&
             refine(tm, pm, t1, p1, k, tolerance, depth + 1, take);
    return take(p1);
  }

 private:
  struct Homogeneous {
    double x, y, w;
  };

  const Nurbs& curve_;
  const std::vector<double>& knots_;
  std::vector<Homogeneous> d_;
};

}  // namespace

double Affine::area_scale() const { return std::sqrt(std::abs(a * d - b * c)); }

Affine Affine::rotation(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  const double cs = std::cos(r), sn = std::sin(r);
  return {cs, -sn, sn, cs, 0, 0};
}

Affine operator*(const Affine& o, const Affine& i) {
  return {o.a * i.a + o.b * i.c, o.a * i.b + o.b * i.d, o.c * i.a + o.d * i.c,
          o.c * i.b + o.d * i.d, o.a * i.e + o.b * i.f + o.e, o.c * i.e + o.d * i.f + o.f};
}

Elliptic_Arc transformed(const Elliptic_Arc& arc, const Affine& t) {
  return {t.apply(arc.c), t.apply_vector(arc.u), t.apply_vector(arc.v), arc.t0, arc.t1};
}

void flatten_arc(const Elliptic_Arc& arc, double tolerance, std::vector<Point>& out) {
  const double sweep = arc.t1 - arc.t0;
  const double radius = semi_major(arc.u, arc.v);
  double step = 2 * std::numbers::pi;
  if (tolerance > 0 && tolerance < radius) step = 2 * std::acos(1 - tolerance / radius);
  // Counted in double: a tolerance below the radius's precision gives a step of 0 (NaN counts as too many).
  const double full = std::abs(sweep) / (2 * std::numbers::pi);
  const double wanted = std::max(std::ceil(std::abs(sweep) / step), std::ceil(8 * full));
  const int n = wanted < max_arc_segments ? std::max(1, static_cast<int>(wanted)) : max_arc_segments;
  for (int k = 1; k <= n; ++k) {
    const double t = arc.t0 + sweep * k / n;
    out.push_back({arc.c.x + arc.u.x * std::cos(t) + arc.v.x * std::sin(t),
                   arc.c.y + arc.u.y * std::cos(t) + arc.v.y * std::sin(t)});
  }
}

void add_arc_extents(const Elliptic_Arc& arc, Extents& extents) {
  auto at = [&](double t) {
    return Point{arc.c.x + arc.u.x * std::cos(t) + arc.v.x * std::sin(t),
                 arc.c.y + arc.u.y * std::cos(t) + arc.v.y * std::sin(t)};
  };
  extents.add(at(arc.t0));
  extents.add(at(arc.t1));
  const double lo = std::min(arc.t0, arc.t1), hi = std::max(arc.t0, arc.t1);
  constexpr double pi = std::numbers::pi;
  // x and y are extreme where their derivative vanishes, twice a turn each.
  for (double critical : {std::atan2(arc.v.x, arc.u.x), std::atan2(arc.v.y, arc.u.y)}) {
    double t = critical + std::ceil((lo - critical) / pi) * pi;
    for (int k = 0; k < 4 && t <= hi; ++k, t += pi) extents.add(at(t));
  }
}

Elliptic_Arc bulge_arc(Point p0, Point p1, double bulge) {
  const Point chord{p1.x - p0.x, p1.y - p0.y};
  const double len = length(chord);
  const Point left{-chord.y / len, chord.x / len};
  const double off = len / 2 * (1 - bulge * bulge) / (2 * bulge);
  const Point c{(p0.x + p1.x) / 2 + left.x * off, (p0.y + p1.y) / 2 + left.y * off};
  const double r = std::hypot(p0.x - c.x, p0.y - c.y);
  const double t0 = std::atan2(p0.y - c.y, p0.x - c.x);
  return {c, {r, 0}, {0, r}, t0, t0 + 4 * std::atan(bulge)};
}

namespace {

// A curve drawn as its control polygon: without a degree, or too few points for its degree.
bool control_polygon(const Nurbs& curve) {
  return curve.degree < 1 || curve.control.size() <= static_cast<std::size_t>(curve.degree);
}

std::vector<double> knots_of(const Nurbs& curve) {
  const std::size_t n = curve.control.size();
  const bool usable = curve.knots.size() == n + curve.degree + 1 &&
                      std::is_sorted(curve.knots.begin(), curve.knots.end()) &&
                      curve.knots[n] > curve.knots[curve.degree];
  return usable ? curve.knots : clamped_uniform_knots(n, curve.degree);
}

}  // namespace

std::optional<std::pair<Point, Point>> nurbs_ends(const Nurbs& curve) {
  const std::size_t n = curve.control.size();
  if (n == 0) return std::nullopt;
  if (control_polygon(curve)) return std::pair{curve.control.front(), curve.control.back()};
  const std::vector<double> knots = knots_of(curve);
  Nurbs_Evaluator eval(curve, knots);
  const int p = curve.degree, last = static_cast<int>(n) - 1;
  return std::pair{eval.at(knots[p], eval.span_from(p, knots[p])), eval.at(knots[n], last)};
}

namespace {

constexpr std::size_t progress_points = 1 << 16;

// The curve's points, start point included, handed to `take` until it answers false.
template <class Take>
bool each_point(const Nurbs& curve, double tolerance, Take& take) {
  const std::size_t n = curve.control.size();
  if (control_polygon(curve)) {
    for (Point p : curve.control)
      if (!take(p)) return false;
    return true;
  }
  const std::vector<double> knots = knots_of(curve);
  Nurbs_Evaluator eval(curve, knots);
  Point last = eval.at(knots[curve.degree], eval.span_from(curve.degree, knots[curve.degree]));
  if (!take(last)) return false;
  for (int k = curve.degree; k < static_cast<int>(n); ++k) {
    if (knots[k + 1] <= knots[k]) continue;
    const Point end = eval.at(knots[k + 1], eval.span_from(k, knots[k + 1]));
    auto take_last = [&](Point p) { return take(last = p); };
    if (!eval.refine(knots[k], last, knots[k + 1], end, k, tolerance, 0, take_last)) return false;
  }
  return true;
}

}  // namespace

std::vector<Point> flatten_nurbs(const Nurbs& curve, double tolerance, Flatten_Progress* progress) {
  std::vector<Point> out;
  auto take = [&](Point p) {
    out.push_back(p);
    if (progress && out.size() % progress_points == 0) progress->flattening(out.size());
    return true;
  };
  each_point(curve, tolerance, take);
  return out;
}

std::size_t add_nurbs_extents(const Nurbs& curve, double tolerance, Extents& extents, std::size_t most,
                              Flatten_Progress* progress) {
  std::size_t count = 0;
  auto take = [&](Point p) {
    extents.add(p);
    if (++count % progress_points == 0 && progress) progress->flattening(count);
    return count <= most;
  };
  each_point(curve, tolerance, take);
  return count;
}

}  // namespace kervo::dxf
