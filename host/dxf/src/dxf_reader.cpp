#include "dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;
constexpr int max_array_count = 32767;  // rows and columns of an INSERT are 16-bit in the file

// What the library does not hand over for an entity, gathered from its groups as they pass.
struct Raw {
  std::string kind;
  std::size_t line = 0;
  bool has_weight = false;
  std::optional<double> w40, w41;
  double const_width = 0;
  int flags = 0;
  std::vector<std::pair<std::optional<double>, std::optional<double>>> vertex_widths;
  std::size_t n10 = 0, n11 = 0, n40 = 0;
  bool has_loop = false;    // of a hatch
  bool polyline_boundary = false;  // the hatch boundary being read is a polyline
  int edge_type = 0;               // of the hatch edge being read; 0 outside edge boundaries
  // The place of the finest digit the hatch's edges are written to, of their points and radii and of
  // their angles (degrees); 0: none.
  double length_digits = 0, angle_digits = 0;
  std::size_t counted = 0;  // vertices of an LWPOLYLINE counted against the budget
  std::optional<double> z;  // the first group 30: a 2D POLYLINE's elevation, a HATCH's
};

// Angles in the file may be any number of turns; reduced first, so that no sum loses them.
double radians(double degrees) { return std::fmod(degrees, 360.0) * std::numbers::pi / 180; }
double one_turn(double radians) { return std::fmod(radians, two_pi); }

// A sweep this close to a whole turn is a whole turn: files write a full ellipse's end as 2 pi to
// 10 or 11 decimals (6.28318530718 is 4e-13 over) and a full arc as 360.0000000001 degrees (2e-12
// radians over), and reducing the turns loses about as much again; an arc that is meant, 1e-6
// radians or 0.001 degrees, sweeps a hundred times more than this.
constexpr double turn_tolerance = 1e-9 * two_pi;

// The end of the counter-clockwise sweep from t0 (reduced) to t1: after t0, at most a turn on.
// Reduced, an end a hair past a whole turn and one a hair past the start are alike, so `written`,
// the end less the start as the file gives them (radians), tells them apart: a whole turn on is a
// whole turn, a hair on (or a hair less than a turn back) the sliver it describes. Ends that
// reduce to the start itself are a whole turn, as they always were.
double positive_sweep_end(double t0, double t1, double written) {
  double sweep = std::fmod(one_turn(t1) - t0, two_pi);
  if (sweep < 0) sweep += two_pi;
  if (sweep == 0 || sweep > two_pi - turn_tolerance ||
      (sweep < turn_tolerance && std::abs(written - two_pi) <= turn_tolerance))
    sweep = two_pi;
  return t0 + sweep;
}

// Hatch arcs drawn clockwise keep their angles measured clockwise.
Elliptic_Arc edge_arc(Point c, Point u, Point v, double a1, double a2, bool ccw) {
  const double written = a2 - a1;
  a1 = one_turn(a1);
  if (ccw) return {c, u, v, a1, positive_sweep_end(a1, a2, written)};
  return {c, u, v, -a1, -positive_sweep_end(a1, a2, written)};
}

// The scanner has checked that real groups hold finite numbers.
double real(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

// What the library makes of an integer value.
int library_int(const std::string& value) { return static_cast<int>(std::strtol(value.c_str(), nullptr, 10)); }

// Colour numbers are 16-bit in the file; kept within that, so that every one has a magnitude (no
// index beyond 256 is a colour: all of them draw alike).
int color_number(int color) { return std::clamp(color, -32767, 32767); }

// The place of the last digit written after the decimal point of a number: 0.0001 for "2.5000",
// 1e-9 for "1.5e-8"; 0 for one written without a point.
double last_digit_place(std::string_view s) {
  const auto point = s.find('.');
  if (point == std::string_view::npos) return 0;
  std::size_t end = point + 1;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  int exponent = 0;
  if (end + 1 < s.size() && (s[end] == 'e' || s[end] == 'E')) {
    const std::size_t from = end + 1 + (s[end + 1] == '+');
    std::from_chars(s.data() + from, s.data() + s.size(), exponent);
  }
  return std::pow(10.0, double(exponent) - double(end - point - 1));
}

// The first and last points of a hatch edge; none for one that draws nothing.
std::optional<std::pair<Point, Point>> curve_ends(const Curve& c) {
  if (const auto* p = std::get_if<Path>(&c)) {
    if (p->v.empty()) return std::nullopt;
    return std::pair{p->v.front().p, p->v.back().p};
  }
  if (const auto* a = std::get_if<Arc_Shape>(&c)) {
    const Elliptic_Arc& e = a->arc;
    auto at = [&](double t) {
      return Point{e.c.x + e.u.x * std::cos(t) + e.v.x * std::sin(t),
                   e.c.y + e.u.y * std::cos(t) + e.v.y * std::sin(t)};
    };
    return std::pair{at(e.t0), at(e.t1)};
  }
  return nurbs_ends(std::get<Nurbs>(c));
}

// The same edge run from its end to its start. Edges of a hatch boundary are plain lines, arcs or splines.
void reverse(Curve& c) {
  if (auto* p = std::get_if<Path>(&c)) {
    std::reverse(p->v.begin(), p->v.end());
  } else if (auto* a = std::get_if<Arc_Shape>(&c)) {
    std::swap(a->arc.t0, a->arc.t1);
  } else {
    Nurbs& n = std::get<Nurbs>(c);
    std::reverse(n.control.begin(), n.control.end());
    std::reverse(n.weights.begin(), n.weights.end());
    if (!n.knots.empty()) {
      const double sum = n.knots.front() + n.knots.back();
      std::reverse(n.knots.begin(), n.knots.end());
      for (double& k : n.knots) k = sum - k;
    }
  }
}

// What an edge of a hatch boundary measures: a line its length, an arc its larger semi-axis, a
// spline the larger side of the box of its control points; and that semi-axis, for the digits of its angles.
struct Edge_Size {
  double size = 0, radius = 0;
};
Edge_Size edge_size(const Curve& c) {
  if (const auto* p = std::get_if<Path>(&c)) {
    double length = 0;
    for (std::size_t i = 1; i < p->v.size(); ++i)
      length += std::hypot(p->v[i].p.x - p->v[i - 1].p.x, p->v[i].p.y - p->v[i - 1].p.y);
    return {length, 0};
  }
  if (const auto* a = std::get_if<Arc_Shape>(&c)) {
    const double r = std::max(std::hypot(a->arc.u.x, a->arc.u.y), std::hypot(a->arc.v.x, a->arc.v.y));
    return {r, r};
  }
  Extents box;
  for (Point q : std::get<Nurbs>(c).control) box.add(q);
  return {std::max(box.width(), box.height()), 0};
}

std::string megabytes(std::size_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / double(1 << 20));
  return text;
}

// What a string takes beyond its own size, held in place when short.
std::size_t heap_bytes(const std::string& s) { return s.size() > 15 ? s.capacity() + 1 : 0; }

// A node of a map or set beyond its value: its links and colour.
constexpr std::size_t node_bytes = 32;

// The plan of an entity's own coordinates (OCS): the arbitrary axis rule makes its axes from the
// extrusion, the elevation lies along the extrusion, and the plan takes X and Y of the world. Straight
// up is the plan itself and straight down its mirror, exactly.
Affine plan_of_ocs(const double* extrusion, double elevation) {
  if (extrusion[0] == 0 && extrusion[1] == 0) return extrusion[2] < 0 ? Affine::scaling(-1, 1) : Affine{};
  const double length = std::hypot(extrusion[0], extrusion[1], extrusion[2]);
  const double nx = extrusion[0] / length, ny = extrusion[1] / length, nz = extrusion[2] / length;
  // X: the world's Y axis, or near the poles its Z axis, times the extrusion.
  double xx = -ny, xy = nx, xz = 0;
  if (std::abs(nx) < 1.0 / 64 && std::abs(ny) < 1.0 / 64) xx = nz, xy = 0, xz = -nx;
  const double x_length = std::hypot(xx, xy, xz);
  xx /= x_length, xy /= x_length, xz /= x_length;
  // Y: the extrusion times X.
  const double yx = ny * xz - nz * xy, yy = nz * xx - nx * xz;
  return {xx, yx, xy, yy, nx * elevation, ny * elevation};
}

bool identity(const Affine& t) { return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.e == 0 && t.f == 0; }

// A path that flattens to its two end points and nothing else.
bool plain_line(const Entity& e) {
  const auto* curve = std::get_if<Curve>(&e.shape);
  const auto* path = curve ? std::get_if<Path>(curve) : nullptr;
  if (!path || path->closed || path->v.size() != 2 || !identity(e.ocs)) return false;
  for (const Vertex& v : path->v)
    if (v.bulge != 0 || v.w0 != 0 || v.w1 != 0) return false;
  return true;
}

class Reader : public DL_CreationAdapter {
 public:
  Reader(Dxf_Content& content, std::size_t budget) : c_(content), budget_(budget) {}

  // Notes what the library does not hand over, and counts what `g` makes the library and the entity
  // being read keep, before they keep it.
  void see(const Group& g) {
    if (g.code == 0) {
      finished_ = std::move(current_);
      current_ = Raw();
      current_.kind = g.value;
      current_.line = g.line;
      return;
    }
    Raw& r = current_;
    if (g.code == 370) r.has_weight = true;
    if (g.code == 10) ++r.n10;
    if (g.code == 11) ++r.n11;
    if (g.code == 70) r.flags = library_int(g.value);
    if (g.code == 30 && !r.z) r.z = real(g.value);
    if (r.kind == "HATCH") see_hatch(g);
    if (r.kind == "SPLINE") {
      if (g.code == 72) library_array(g, sizeof(double));
      if (g.code == 73) library_array(g, 4 * sizeof(double));
      if (g.code == 74) library_array(g, 3 * sizeof(double));
      // The lists of the entity double as they grow.
      if (g.code == 10) open_charge(2 * (sizeof(Point) + sizeof(double)), g.line);
      if (g.code == 11) open_charge(2 * sizeof(Point), g.line);
      if (g.code == 40) open_charge(2 * sizeof(double), g.line);
    }
    if (r.kind == "LEADER" && g.code == 76) library_array(g, 3 * sizeof(double));
    if (r.kind == "LWPOLYLINE") {
      // The widths here and the vertex when the library hands it over, in lists that double as they
      // grow: the vertices declared are counted at once, any beyond them as they come.
      constexpr std::size_t vertex = 2 * (sizeof(r.vertex_widths[0]) + sizeof(Vertex));
      if (g.code == 90) {
        library_array(g, 4 * sizeof(double));
        const std::size_t declared = std::max(library_int(g.value), 0);
        if (declared > r.counted) open_charge((declared - r.counted) * vertex, g.line), r.counted = declared;
      }
      if (g.code == 10) {
        if (r.vertex_widths.size() >= r.counted) open_charge(vertex, g.line), ++r.counted;
        r.vertex_widths.emplace_back();
      }
      if (g.code == 40 && !r.vertex_widths.empty()) r.vertex_widths.back().first = real(g.value);
      if (g.code == 41 && !r.vertex_widths.empty()) r.vertex_widths.back().second = real(g.value);
      if (g.code == 43) r.const_width = real(g.value);
      return;
    }
    if (g.code == 40) ++r.n40, r.w40 = real(g.value);
    if (g.code == 41) r.w41 = real(g.value);
  }

  void finish() { close_open(); }

  // What is kept beside the entities, counted with them.
  void kept(std::size_t bytes, std::size_t line) { charge(bytes, line); }

  void addLayer(const DL_LayerData& d) override {
    if (!c_.layers.contains(d.name))
      charge(sizeof(std::pair<const std::string, Layer>) + node_bytes + heap_bytes(d.name), finished_.line);
    Layer l;
    const int color = color_number(attributes.getColor());
    l.off = color < 0 || d.off;
    l.color = std::abs(color) == 256 ? 7 : std::abs(color);
    l.color24 = attributes.getColor24();
    l.weight = finished_.has_weight ? attributes.getWidth() : -3;
    l.frozen = (d.flags & 1) != 0;
    c_.layers[d.name] = l;
  }

  void addBlock(const DL_BlockData& d) override {
    close_open();
    if (!c_.blocks.contains(d.name))
      charge(sizeof(std::pair<const std::string, Block>) + node_bytes + heap_bytes(d.name), finished_.line);
    block_ = &c_.blocks[d.name];
    *block_ = Block{{d.bpx, d.bpy}, {}};
  }
  void endBlock() override {
    close_open();
    block_ = nullptr;
  }

  void addPoint(const DL_PointData& d) override { add(Dot_Shape{{d.x, d.y}}, false); }
  void addLine(const DL_LineData& d) override {
    if (read_line_)
      take_line();
    else
      add(Curve{Path{{{{d.x1, d.y1}}, {{d.x2, d.y2}}}, false}}, false);
  }

  bool line_pending() const { return read_line_.has_value(); }
  void take_line() {
    close_open();
    const Read_Line line = std::move(*read_line_);
    read_line_.reset();
    if (line.paper_space) {
      ++c_.skipped["paper space"];
    } else if (block_) {
      Entity e;
      e.attr = line.attr;
      e.shape = Curve{Path{{{line.from}, {line.to}}, false}};
      e.line = line.line;
      store(std::move(e), false);
    } else {
      keep_line(line.attr, line.from, line.to, line.line);
    }
  }

  // A LINE whose groups were read here rather than by the library; the library's call for it
  // takes this one instead.
  struct Read_Line {
    Attr attr;
    Point from, to;
    std::size_t line = 0;
    bool paper_space = false;
  };
  void line_read(Read_Line line) { read_line_ = std::move(line); }

  void addArc(const DL_ArcData& d) override {
    const double r = d.radius, a1 = radians(d.angle1), a2 = radians(d.angle2);
    const double written = (d.angle2 - d.angle1) * std::numbers::pi / 180;
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {r, 0}, {0, r}, a1, positive_sweep_end(a1, a2, written)}, false}}, true,
        d.cz);
  }
  void addCircle(const DL_CircleData& d) override {
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {d.radius, 0}, {0, d.radius}, 0, two_pi}, true}}, true, d.cz);
  }
  void addEllipse(const DL_EllipseData& d) override {
    const double t0 = one_turn(d.angle1), t1 = positive_sweep_end(t0, d.angle2, d.angle2 - d.angle1);
    const bool closed = std::abs(t1 - t0 - two_pi) < 1e-9;
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {d.mx, d.my}, minor_axis(d), t0, t1}, closed}}, false);
  }

  // An ELLIPSE is in world coordinates, its minor axis the extrusion times its major axis.
  Point minor_axis(const DL_EllipseData& d) {
    const double* n = getExtrusion()->getDirection();
    if (n[0] == 0 && n[1] == 0 && !(n[2] < 0)) return {-d.my * d.ratio, d.mx * d.ratio};
    const double length = std::hypot(n[0], n[1], n[2]);
    const double x = n[0] / length, y = n[1] / length, z = n[2] / length;
    return {(y * d.mz - z * d.my) * d.ratio, (z * d.mx - x * d.mz) * d.ratio};
  }

  void addPolyline(const DL_PolylineData& d) override {
    close_open();
    if (d.flags & (16 | 64)) {
      ++c_.skipped["POLYLINE mesh"];
      return;
    }
    // An LWPOLYLINE's elevation is its group 38, which the library hands over; a POLYLINE's its point's Z.
    const double elevation = finished_.kind == "LWPOLYLINE" ? d.elevation : finished_.z.value_or(0);
    open_ = make(Curve{Path{{}, (d.flags & 1) != 0}}, (d.flags & 8) == 0, elevation);
    poly_ = std::move(finished_);
  }
  void addVertex(const DL_VertexData& d) override {
    if (!open_ || !poly_) return;
    auto* path = std::get_if<Path>(std::get_if<Curve>(&open_->shape));
    if (!path) return;
    Vertex v{{d.x, d.y}, d.bulge};
    if (poly_->kind == "LWPOLYLINE") {
      const auto i = path->v.size();
      const auto& w = i < poly_->vertex_widths.size() ? poly_->vertex_widths[i] : decltype(poly_->vertex_widths)::value_type{};
      v.w0 = w.first.value_or(poly_->const_width);
      v.w1 = w.second.value_or(poly_->const_width);
    } else {
      if (finished_.flags & 16) return;  // a spline frame point, not on the curve
      v.w0 = finished_.w40.value_or(poly_->w40.value_or(0));
      v.w1 = finished_.w41.value_or(poly_->w41.value_or(0));
      open_charge(2 * sizeof(Vertex), finished_.line);
    }
    path->v.push_back(v);
  }

  void addSpline(const DL_SplineData& d) override {
    close_open();
    check_degree(static_cast<int>(d.degree), "SPLINE", finished_.line);
    spline_ = finished_;
    spline_fit_.clear();
    spline_closed_ = (d.flags & 1) != 0;
    open_ = make(Curve{Nurbs{static_cast<int>(d.degree), {}, {}, {}}}, false);
  }
  void addControlPoint(const DL_ControlPointData& d) override {
    if (Nurbs* n = open_nurbs(); n && n->control.size() < spline_.n10) {
      n->control.push_back({d.x, d.y});
      n->weights.push_back(d.w);
    }
  }
  void addFitPoint(const DL_FitPointData& d) override {
    if (open_nurbs() && spline_fit_.size() < spline_.n11) spline_fit_.push_back({d.x, d.y});
  }
  void addKnot(const DL_KnotData& d) override {
    if (Nurbs* n = open_nurbs(); n && n->knots.size() < spline_.n40) n->knots.push_back(d.k);
  }

  void addSolid(const DL_SolidData& d) override { add_quad(d); }
  void addTrace(const DL_TraceData& d) override { add_quad(d); }

  void addHatch(const DL_HatchData& d) override {
    close_open();
    if (!d.solid) {
      ++c_.skipped["HATCH (pattern)"];
      return;
    }
    open_ = make(Fill{}, true, finished_.z.value_or(0));
    length_digits_ = finished_.length_digits;
    angle_digits_ = finished_.angle_digits;
  }
  void addHatchLoop(const DL_HatchLoopData&) override {
    chain_edges();
    if (Fill* f = open_fill()) f->rings.emplace_back();
    ring_has_polyline_ = false;
  }
  // The edges of a boundary are chained into rings once the boundary is read.
  void addHatchEdge(const DL_HatchEdgeData& e) override {
    Fill* f = open_fill();
    if (!f || f->rings.empty() || ring_has_polyline_) return;
    if (e.type == 4) check_degree(static_cast<int>(e.degree), "hatch's spline edge", open_->line);
    auto curve = edge_curve(e);
    if (!curve) return;
    if (e.type == 0) chain_edges();
    f->rings.back().push_back(std::move(*curve));
  }

  void addInsert(const DL_InsertData& d) override {
    Insert i{d.name, {d.ipx, d.ipy}, d.sx, d.sy, d.angle, std::clamp(d.cols, 1, max_array_count),
             std::clamp(d.rows, 1, max_array_count), d.colSp, d.rowSp};
    add(std::move(i), true, d.ipz);
  }

  void endEntity() override { close_open(); }
  void endSequence() override { close_open(); }

 private:
  void check_degree(int degree, const char* what, std::size_t line) const {
    if (degree > Dxf_File::max_spline_degree)
      throw Dxf_Error(c_.name, line,
                      std::string("a ") + what + " of degree " + std::to_string(degree) + ", more than the " +
                          std::to_string(Dxf_File::max_spline_degree) + " a spline may have");
  }

  // `elevation`: the Z of an entity in its own coordinates (OCS), which lie where its extrusion puts them.
  Entity make(Shape shape, bool uses_ocs, double elevation = 0) {
    Entity e;
    e.attr = {attributes.getLayer(), color_number(attributes.getColor()), attributes.getColor24(),
              finished_.has_weight ? attributes.getWidth() : -1};
    if (uses_ocs) e.ocs = plan_of_ocs(getExtrusion()->getDirection(), elevation);
    e.shape = std::move(shape);
    e.line = finished_.line;
    return e;
  }

  void store(Entity e) { store(std::move(e), attributes.isInPaperSpace()); }

  void store(Entity e, bool paper_space) {
    if (paper_space) {
      ++c_.skipped["paper space"];
      return;
    }
    if (!block_ && plain_line(e)) {
      const auto& v = std::get<Path>(std::get<Curve>(e.shape)).v;
      keep_line(e.attr, v[0].p, v[1].p, e.line);
      return;
    }
    charge(entity_bytes(e), e.line);
    if (block_) {
      block_->entities.push_back(std::move(e));
      return;
    }
    add_to_run(false, e.line);
    c_.entities.push_back(std::move(e));
  }

  void keep_line(const Attr& attr, Point from, Point to, std::size_t line) {
    const std::uint32_t id = attr_id(attr, line);
    charge(sizeof(Line_Entity), line);
    add_to_run(true, line);
    c_.lines.push_back({from, to, id, line_number(line)});
  }

  void add_to_run(bool lines, std::size_t line) {
    if (c_.runs.empty() || c_.runs.back().lines != lines) {
      charge(2 * sizeof(Run), line);
      c_.runs.push_back({lines, 0});
    }
    ++c_.runs.back().count;
  }

  // Adds to what the drawing's content takes; past the budget the drawing is refused at `line`,
  // before what passes it is taken.
  void charge(std::size_t bytes, std::size_t line) {
    c_.bytes += bytes;
    if (c_.bytes > budget_) over_budget(line);
  }

  [[noreturn, gnu::cold, gnu::noinline]] void over_budget(std::size_t line) const {
    throw Dxf_Error(c_.name, line,
                    "the drawing's entities need more than the " + megabytes(budget_) +
                        " of memory a drawing may take; they pass it here");
  }

  // What the lists of the entity being read take until it is kept, and then what it takes.
  void open_charge(std::size_t bytes, std::size_t line) {
    open_bytes_ += bytes;
    charge(bytes, line);
  }

  // The library makes an array of the count `g` declares and keeps it until the next count of that code.
  void library_array(const Group& g, std::size_t bytes_each) {
    const int count = library_int(g.value);
    if (count <= 0) return;
    std::size_t& kept = library_arrays_[g.code];
    c_.bytes -= kept;
    kept = 0;
    charge(static_cast<std::size_t>(count) * bytes_each, g.line);
    kept = static_cast<std::size_t>(count) * bytes_each;
  }

  // The library keeps a hatch's loops and edges until the next hatch's first loop; the lists of
  // both double as they grow.
  void see_hatch(const Group& g) {
    std::size_t library = 0, own = 0;
    if (g.code == 92 || g.code == 93) {
      if (!current_.has_loop) {
        c_.bytes -= hatch_bytes_;
        hatch_bytes_ = 0;
        current_.has_loop = true;
      }
      library = 2 * sizeof(std::vector<DL_HatchEdgeData>);
      own = 2 * sizeof(std::vector<Curve>);
    } else if (g.code == 72 || g.code == 78 || g.code == 98) {
      library = 2 * sizeof(DL_HatchEdgeData);
      own = 2 * sizeof(Curve);
    } else if (g.code == 10 || g.code == 11 || g.code == 40 || g.code == 42) {
      library = 2 * sizeof(std::vector<double>) + 4 * sizeof(double) + 16;
      own = 2 * sizeof(Vertex);
    } else if (g.code == 20) {
      library = 2 * sizeof(double);  // a polyline boundary's vertex takes each one it is given
    }
    see_hatch_digits(g);
    hatch_bytes_ += library;
    charge(library, g.line);
    open_charge(own, g.line);
  }

  // The finest digit the edges of the hatch's boundaries are written to: where their ends may meet
  // only as nearly as the file's rounding allows. Of the numbers that place an edge's ends only.
  void see_hatch_digits(const Group& g) {
    Raw& r = current_;
    if (g.code == 92) r.polyline_boundary = (library_int(g.value) & 2) != 0, r.edge_type = 0;
    if (g.code == 72 && r.has_loop && !r.polyline_boundary) r.edge_type = library_int(g.value);
    if (g.code == 75 || g.code == 76 || g.code == 98) r.edge_type = 0;  // the boundaries are over
    const int type = r.edge_type;
    const bool length = ((g.code == 10 || g.code == 20 || g.code == 11 || g.code == 21) && type >= 1 && type <= 4) ||
                        (g.code == 40 && type == 2);
    const bool angle = (g.code == 50 || g.code == 51) && (type == 2 || type == 3);
    if (!length && !angle) return;
    double& digits = length ? r.length_digits : r.angle_digits;
    const double place = last_digit_place(g.value);
    if (place > 0 && (digits == 0 || place < digits)) digits = place;
  }

  static std::uint32_t line_number(std::size_t line) {
    constexpr std::size_t last = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(line, last));
  }

  std::uint32_t attr_id(const Attr& a, std::size_t line) {
    if (last_attr_ < c_.line_attrs.size() && c_.line_attrs[last_attr_] == a) return last_attr_;
    auto it = attr_ids_.find(a);
    if (it == attr_ids_.end()) {
      // Kept twice, in the list (which may have as much room again) and as the map's key.
      charge(3 * sizeof(Attr) + sizeof(std::uint32_t) + node_bytes + 2 * heap_bytes(a.layer), line);
      it = attr_ids_.emplace(a, static_cast<std::uint32_t>(c_.line_attrs.size())).first;
      c_.line_attrs.push_back(a);
    }
    return last_attr_ = it->second;
  }

  void add(Shape shape, bool uses_ocs, double elevation = 0) {
    close_open();
    store(make(std::move(shape), uses_ocs, elevation));
  }

  void add_quad(const DL_TraceData& d) {
    Path p{{}, true};
    for (int k : {0, 1, 3, 2}) p.v.push_back({{d.x[k], d.y[k]}});
    add(Fill{{{Curve{std::move(p)}}}}, true, d.z[0]);
  }

  void close_open() {
    chain_edges();
    c_.bytes -= open_bytes_;
    open_bytes_ = 0;
    if (!open_) return;
    Entity e = std::move(*open_);
    open_.reset();
    poly_.reset();
    if (auto* curve = std::get_if<Curve>(&e.shape); curve && std::holds_alternative<Nurbs>(*curve) &&
                                                     std::get<Nurbs>(*curve).control.empty()) {
      Path fit{{}, spline_closed_};
      for (Point p : spline_fit_) fit.v.push_back({p});
      *curve = std::move(fit);
    }
    spline_fit_ = {};
    store(std::move(e));
  }

  Nurbs* open_nurbs() {
    auto* curve = open_ ? std::get_if<Curve>(&open_->shape) : nullptr;
    return curve ? std::get_if<Nurbs>(curve) : nullptr;
  }
  Fill* open_fill() { return open_ ? std::get_if<Fill>(&open_->shape) : nullptr; }

  // An edge boundary may hold its edges in any order, some run backwards, and several closed loops
  // one after another. Each ring goes on with the next edge that starts where it ends or, taken
  // backwards, ends there; once it is closed, an edge that meets none begins a ring of its own.
  void chain_edges() {
    Fill* f = open_fill();
    if (!f || f->rings.empty() || ring_has_polyline_ || f->rings.back().size() < 2) return;
    std::vector<Curve> curves = std::move(f->rings.back());
    f->rings.pop_back();
    struct Edge {
      Point ends[2];
      Edge_Size size;
      bool taken = false;
    };
    std::vector<Edge> edges;
    std::vector<std::size_t> own;  // the curve of each edge
    for (std::size_t i = 0; i < curves.size(); ++i)
      if (const auto ends = curve_ends(curves[i])) {
        edges.push_back({{ends->first, ends->second}, edge_size(curves[i])});
        own.push_back(i);
      }
    Edge_Size largest;
    for (const Edge& e : edges)
      largest = {std::max(largest.size, e.size.size), std::max(largest.radius, e.size.radius)};
    // Ends meet where they differ by no more than the file's digits allow (a point read from two
    // numbers, an arc's end from its centre's, its radius's and its angle's) and the arithmetic of
    // arcs, a thousandth of the edges themselves: so the ends of a loop written to four decimals,
    // and a loop's own, meet whatever the size of the drawing's coordinates.
    const auto tolerance = [&](const Edge_Size& a, const Edge_Size& b) {
      return 4 * length_digits_ + (a.radius + b.radius) * angle_digits_ * std::numbers::pi / 180 +
             1e-3 * std::max(a.size, b.size);
    };
    const auto meet = [](Point a, Point b, double within) {
      return std::abs(a.x - b.x) <= within && std::abs(a.y - b.y) <= within;
    };
    // The ends by x, made when an edge is first looked for out of order; of the ends about a point
    // no more than a few are looked at, so that no boundary costs the square of its edges.
    std::vector<std::pair<double, std::size_t>> by_x;  // x, edge * 2 + which end; an end beyond numbers never meets
    bool indexed = false;
    constexpr std::size_t looked_at = 64;
    std::size_t first = 0;  // the first edge not taken
    std::size_t last = 0;   // the edge the ring ends with
    std::size_t opening = 0;  // the edge the ring starts with, as written
    Point end;
    bool ring = false;
    for (std::size_t left = edges.size(); left > 0; --left) {
      std::size_t next = edges.size();
      bool backwards = false;
      if (ring) {
        const double within = tolerance(edges[last].size, edges[first].size);
        if (meet(end, edges[first].ends[0], within)) {
          next = first;
        } else if (meet(end, edges[first].ends[1], within)) {
          next = first, backwards = true;
        } else {
          if (!indexed) {
            indexed = true;
            charge(edges.size() * 2 * sizeof(by_x[0]), open_->line);
            for (std::size_t i = 0; i < edges.size(); ++i)
              for (std::size_t k = 0; k < 2; ++k)
                if (std::isfinite(edges[i].ends[k].x)) by_x.push_back({edges[i].ends[k].x, 2 * i + k});
            std::sort(by_x.begin(), by_x.end());
          }
          const double reach = tolerance(edges[last].size, largest);
          auto it = std::lower_bound(by_x.begin(), by_x.end(), std::pair{end.x - reach, std::size_t{0}});
          for (std::size_t seen = 0; it != by_x.end() && it->first <= end.x + reach && seen < looked_at; ++it, ++seen) {
            const std::size_t i = it->second / 2;
            if (edges[i].taken || i >= next) continue;
            if (meet(end, edges[i].ends[it->second % 2], tolerance(edges[last].size, edges[i].size)))
              next = i, backwards = it->second % 2 == 1;
          }
        }
      }
      if (next == edges.size()) {
        // A ring that has not come back to its start goes on with the next edge as written, whatever
        // the gap: a loop whose ends miss each other is still one loop, as it was before any split.
        const bool closed =
            ring && meet(end, edges[opening].ends[0], tolerance(edges[last].size, edges[opening].size));
        next = first;
        backwards = false;
        if (!ring || closed) {
          if (ring) open_charge(2 * sizeof(std::vector<Curve>), open_->line);
          f->rings.emplace_back();
          ring = true;
          opening = next;
        }
      }
      Edge& e = edges[next];
      e.taken = true;
      while (first < edges.size() && edges[first].taken) ++first;
      Curve& c = curves[own[next]];
      if (backwards) reverse(c);
      end = e.ends[backwards ? 0 : 1];
      last = next;
      f->rings.back().push_back(std::move(c));
    }
    if (indexed) c_.bytes -= edges.size() * 2 * sizeof(by_x[0]);
    if (!ring) f->rings.emplace_back();
  }

  // The library leaves an edge's direction flag unset when the file omits group 73, so its byte is
  // read rather than the bool; counterclockwise unless it is 0.
  static bool ccw_of(const DL_HatchEdgeData& e) {
    unsigned char flag = 1;
    std::memcpy(&flag, &e.ccw, sizeof flag);
    return flag != 0;
  }

  std::optional<Curve> edge_curve(const DL_HatchEdgeData& e) {
    switch (e.type) {
      case 0: {
        // Seed points after the boundary reach the library as another polyline edge of the last loop.
        ring_has_polyline_ = true;
        Path p{{}, true};
        for (const auto& v : e.vertices)
          if (v.size() >= 2) p.v.push_back({{v[0], v[1]}, v.size() >= 3 ? v[2] : 0});
        return Curve{std::move(p)};
      }
      case 1:
        return Curve{Path{{{{e.x1, e.y1}}, {{e.x2, e.y2}}}, false}};
      case 2:
        return Curve{Arc_Shape{edge_arc({e.cx, e.cy}, {e.radius, 0}, {0, e.radius}, e.angle1, e.angle2, ccw_of(e))}};
      case 3:
        return Curve{Arc_Shape{
            edge_arc({e.cx, e.cy}, {e.mx, e.my}, {-e.my * e.ratio, e.mx * e.ratio}, e.angle1, e.angle2, ccw_of(e))}};
      case 4: {
        Nurbs n{static_cast<int>(e.degree), {}, e.rational ? e.weights : std::vector<double>{}, e.knots};
        for (const auto& p : e.controlPoints)
          if (p.size() >= 2) n.control.push_back({p[0], p[1]});
        if (n.weights.size() != n.control.size()) n.weights.clear();
        return Curve{std::move(n)};
      }
      default:
        return std::nullopt;
    }
  }

  Dxf_Content& c_;
  std::size_t budget_;
  std::size_t open_bytes_ = 0;
  std::map<int, std::size_t> library_arrays_;  // by the code that declares the count
  std::size_t hatch_bytes_ = 0;
  std::map<Attr, std::uint32_t> attr_ids_;
  std::uint32_t last_attr_ = std::numeric_limits<std::uint32_t>::max();
  Raw current_, finished_;
  std::optional<Raw> poly_;
  Raw spline_;
  std::vector<Point> spline_fit_;
  bool spline_closed_ = false;
  bool ring_has_polyline_ = false;
  double length_digits_ = 0, angle_digits_ = 0;  // of the open hatch
  Block* block_ = nullptr;
  std::optional<Entity> open_;
  std::optional<Read_Line> read_line_;
};

}  // namespace

// The library reads a group from a stream, keeping what it read for the handlers to look at, so
// each group is handed over as its own two lines.
class Group_Text : public std::streambuf {
 public:
  void set(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

struct Entity_Reader::State {
  State(Dxf_Content& content, std::size_t budget) : reader(content, budget) {
    std::istringstream nothing;
    dxf.in(nothing, &reader);  // resets the library's reading state
  }

  void pass(const Group& g) {
    constexpr std::size_t max_value = DL_DXF_MAXLINE - 24;
    static_assert(max_number_length <= max_value, "the scanner refuses a number the library would cut");
    reader.see(g);
    text = std::to_string(g.code);
    text += '\n';
    text.append(g.value, 0, max_value);
    text += '\n';
    buffer.set(text);
    stream.clear();
    dxf.readDxfGroups(stream, &reader);
  }

  // The library reads a number through a string stream of its own, which makes LINEs, the bulk of a
  // large drawing, slow to read; their groups are read here. Only the last group of each code a
  // plain line has is kept, as the library keeps them; a group of any other code hands the LINE to
  // the library after all.
  static int line_slot(int code) {
    switch (code) {
      case 5: return 0;    case 6: return 1;    case 8: return 2;    case 10: return 3;   case 20: return 4;
      case 11: return 5;   case 21: return 6;   case 30: return 7;   case 31: return 8;   case 39: return 9;
      case 48: return 10;  case 62: return 11;  case 67: return 12;  case 100: return 13; case 210: return 14;
      case 220: return 15; case 230: return 16; case 330: return 17; case 370: return 18; case 420: return 19;
      default: return -1;
    }
  }

  // False when the LINE is now the library's.
  bool keep_line_group(const Group& g) {
    const int slot = line_slot(g.code);
    if (slot < 0) {
      for (std::uint32_t left = line_present; left; left &= left - 1) pass(line_kept[std::countr_zero(left)]);
      line_present = 0;
      in_line = false;
      return false;
    }
    line_kept[slot] = g;
    line_present |= 1u << slot;
    return true;
  }

  void end_line() {
    Reader::Read_Line line;
    line.line = line_start;
    Attr& a = line.attr;
    double xy[4] = {0, 0, 0, 0};
    for (std::uint32_t left = line_present; left; left &= left - 1) {
      const Group& g = line_kept[std::countr_zero(left)];
      switch (g.code) {
        case 10: case 20: case 11: case 21: xy[(g.code % 10) * 2 + g.code / 10 - 1] = g.real; break;
        case 8: library_value(g.value, a.layer); break;
        case 62: a.color = color_number(library_int(g.value)); break;
        case 420: a.color24 = library_int(g.value); break;
        case 370: a.weight = library_int(g.value); break;
        case 67: line.paper_space = library_int(g.value) != 0; break;
        default: break;
      }
    }
    line.from = {xy[0], xy[1]};
    line.to = {xy[2], xy[3]};
    reader.line_read(std::move(line));
    line_present = 0;
  }

  // What the library keeps of a value: up to its first NUL, without line ends after that.
  static void library_value(const std::string& value, std::string& kept) {
    constexpr std::size_t max_value = DL_DXF_MAXLINE - 24;
    kept.assign(value, 0, std::min(max_value, value.find('\0')));
    while (!kept.empty() && (kept.back() == '\r' || kept.back() == '\n')) kept.pop_back();
  }

  DL_Dxf dxf;
  Reader reader;
  std::string text;
  Group_Text buffer;
  std::istream stream{&buffer};
  bool in_line = false;
  std::size_t line_start = 0;
  std::array<Group, 20> line_kept;  // by line_slot, reused
  std::uint32_t line_present = 0;
};

Entity_Reader::Entity_Reader(Dxf_Content& content, std::size_t budget)
    : state_(std::make_unique<State>(content, budget)) {}
Entity_Reader::~Entity_Reader() = default;

void Entity_Reader::group(const Group& g) {
  State& s = *state_;
  if (s.in_line && g.code != 0) {
    if (!s.keep_line_group(g)) s.pass(g);
    return;
  }
  if (s.in_line) {
    s.end_line();
    s.in_line = false;
    // The library would end the LINE read here and start the next one, its state as before.
    if (g.value == "LINE" && s.reader.line_pending()) {
      s.reader.see(g);
      s.reader.take_line();
      s.in_line = true;
      s.line_start = g.line;
      return;
    }
  }
  s.pass(g);
  if (g.code == 0 && g.value == "LINE") {
    s.in_line = true;
    s.line_start = g.line;
  }
}

void Entity_Reader::kept(std::size_t bytes, std::size_t line) { state_->reader.kept(bytes, line); }

void Entity_Reader::finish() { state_->reader.finish(); }

std::size_t entity_bytes(const Entity& e) {
  // Entities are kept in deques: each takes its share of a node (512 bytes' worth of entities, and
  // the allocator's header) and of the list of nodes, which doubles as it grows.
  constexpr std::size_t per_node = sizeof(Entity) < 512 ? 512 / sizeof(Entity) : 1;
  constexpr std::size_t in_deque = (per_node * sizeof(Entity) + 16 + 2 * sizeof(void*)) / per_node + 1;
  std::size_t bytes = in_deque + (e.attr.layer.size() > 15 ? e.attr.layer.capacity() + 1 : 0);
  const auto curve_bytes = [](const Curve& c) {
    if (const auto* p = std::get_if<Path>(&c)) return p->v.capacity() * sizeof(Vertex);
    if (const auto* n = std::get_if<Nurbs>(&c))
      return n->control.capacity() * sizeof(Point) + (n->weights.capacity() + n->knots.capacity()) * sizeof(double);
    return std::size_t{0};
  };
  if (const auto* c = std::get_if<Curve>(&e.shape)) bytes += curve_bytes(*c);
  if (const auto* f = std::get_if<Fill>(&e.shape))
    for (const auto& ring : f->rings) {
      bytes += sizeof ring + ring.capacity() * sizeof(Curve);
      for (const Curve& c : ring) bytes += curve_bytes(c);
    }
  if (const auto* i = std::get_if<Insert>(&e.shape)) bytes += i->block.size() > 15 ? i->block.capacity() + 1 : 0;
  return bytes;
}

}  // namespace kervo::dxf
