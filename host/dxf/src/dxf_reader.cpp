#include "dxf_reader.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <limits>
#include <optional>
#include <sstream>
#include <variant>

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
};

// Angles in the file may be any number of turns; reduced first, so that no sum loses them.
double radians(double degrees) { return std::fmod(degrees, 360.0) * std::numbers::pi / 180; }
double one_turn(double radians) { return std::fmod(radians, two_pi); }

// The end of the counter-clockwise sweep from t0 (reduced) to t1: after t0, at most a turn on.
double positive_sweep_end(double t0, double t1) {
  double sweep = std::fmod(one_turn(t1) - t0, two_pi);
  if (sweep <= 0) sweep += two_pi;
  return t0 + sweep;
}

// Hatch arcs drawn clockwise keep their angles measured clockwise.
Elliptic_Arc edge_arc(Point c, Point u, Point v, double a1, double a2, bool ccw) {
  a1 = one_turn(a1);
  if (ccw) return {c, u, v, a1, positive_sweep_end(a1, a2)};
  return {c, u, v, -a1, -positive_sweep_end(a1, a2)};
}

// The scanner has checked that real groups hold finite numbers.
double real(const std::string& text) {
  std::string_view s = text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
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

  std::size_t first_not_kept() const { return first_not_kept_; }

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
    if (g.code == 70) r.flags = static_cast<int>(std::stoll(g.value));
    if (r.kind == "LWPOLYLINE") {
      if (g.code == 10) r.vertex_widths.emplace_back();
      if (g.code == 40 && !r.vertex_widths.empty()) r.vertex_widths.back().first = real(g.value);
      if (g.code == 41 && !r.vertex_widths.empty()) r.vertex_widths.back().second = real(g.value);
      if (g.code == 43) r.const_width = real(g.value);
      return;
    }
    if (g.code == 40) ++r.n40, r.w40 = real(g.value);
    if (g.code == 41) r.w41 = real(g.value);
  }

  void finish() { close_open(); }

  void addLayer(const DL_LayerData& d) override {
    Layer l;
    const int color = attributes.getColor();
    l.off = color < 0 || d.off;
    l.color = std::abs(color) == 256 ? 7 : std::abs(color);
    l.color24 = attributes.getColor24();
    l.weight = finished_.has_weight ? attributes.getWidth() : -3;
    l.frozen = (d.flags & 1) != 0;
    c_.layers[d.name] = l;
  }

  void addBlock(const DL_BlockData& d) override {
    close_open();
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
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {r, 0}, {0, r}, a1, positive_sweep_end(a1, a2)}, false}}, true);
  }
  void addCircle(const DL_CircleData& d) override {
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {d.radius, 0}, {0, d.radius}, 0, two_pi}, true}}, true);
  }
  void addEllipse(const DL_EllipseData& d) override {
    const double t0 = one_turn(d.angle1), t1 = positive_sweep_end(t0, d.angle2);
    const bool closed = std::abs(t1 - t0 - two_pi) < 1e-9;
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {d.mx, d.my}, {-d.my * d.ratio, d.mx * d.ratio}, t0, t1}, closed}},
        false);
  }

  void addPolyline(const DL_PolylineData& d) override {
    close_open();
    if (d.flags & (16 | 64)) {
      ++c_.skipped["POLYLINE mesh"];
      return;
    }
    poly_ = finished_;
    open_ = make(Curve{Path{{}, (d.flags & 1) != 0}}, (d.flags & 8) == 0);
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
    }
    path->v.push_back(v);
  }

  void addSpline(const DL_SplineData& d) override {
    close_open();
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
    open_ = make(Fill{}, true);
  }
  void addHatchLoop(const DL_HatchLoopData&) override {
    if (Fill* f = open_fill()) f->rings.emplace_back();
    ring_has_polyline_ = false;
  }
  void addHatchEdge(const DL_HatchEdgeData& e) override {
    Fill* f = open_fill();
    if (!f || f->rings.empty() || ring_has_polyline_) return;
    if (auto curve = edge_curve(e)) f->rings.back().push_back(std::move(*curve));
  }

  void addInsert(const DL_InsertData& d) override {
    Insert i{d.name, {d.ipx, d.ipy}, d.sx, d.sy, d.angle, std::clamp(d.cols, 1, max_array_count),
             std::clamp(d.rows, 1, max_array_count), d.colSp, d.rowSp};
    add(std::move(i), true);
  }

  void endEntity() override { close_open(); }
  void endSequence() override { close_open(); }

 private:
  Entity make(Shape shape, bool uses_ocs) {
    Entity e;
    e.attr = {attributes.getLayer(), attributes.getColor(), attributes.getColor24(),
              finished_.has_weight ? attributes.getWidth() : -1};
    if (uses_ocs && getExtrusion()->getDirection()[2] < 0) e.ocs = Affine::scaling(-1, 1);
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
    const bool line = !block_ && plain_line(e);
    c_.bytes += line ? sizeof(Line_Entity) : entity_bytes(e);
    if (c_.bytes > budget_) {
      if (!first_not_kept_) first_not_kept_ = e.line;
      return;
    }
    if (block_) {
      block_->entities.push_back(std::move(e));
      return;
    }
    if (line) {
      const auto& v = std::get<Path>(std::get<Curve>(e.shape)).v;
      add_to_run(true);
      c_.lines.push_back({v[0].p, v[1].p, attr_id(e.attr), line_number(e.line)});
      return;
    }
    add_to_run(false);
    c_.entities.push_back(std::move(e));
  }

  void keep_line(const Attr& attr, Point from, Point to, std::size_t line) {
    c_.bytes += sizeof(Line_Entity);
    if (c_.bytes > budget_) {
      if (!first_not_kept_) first_not_kept_ = line;
      return;
    }
    add_to_run(true);
    c_.lines.push_back({from, to, attr_id(attr), line_number(line)});
  }

  void add_to_run(bool line) {
    if (c_.runs.empty() || c_.runs.back().lines != line) c_.runs.push_back({line, 0});
    ++c_.runs.back().count;
  }

  static std::uint32_t line_number(std::size_t line) {
    constexpr std::size_t last = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(line, last));
  }

  std::uint32_t attr_id(const Attr& a) {
    if (last_attr_ < c_.line_attrs.size() && c_.line_attrs[last_attr_] == a) return last_attr_;
    const auto [it, added] = attr_ids_.try_emplace(a, static_cast<std::uint32_t>(c_.line_attrs.size()));
    if (added) c_.line_attrs.push_back(a);
    return last_attr_ = it->second;
  }

  void add(Shape shape, bool uses_ocs) {
    close_open();
    store(make(std::move(shape), uses_ocs));
  }

  void add_quad(const DL_TraceData& d) {
    Path p{{}, true};
    for (int k : {0, 1, 3, 2}) p.v.push_back({{d.x[k], d.y[k]}});
    add(Fill{{{Curve{std::move(p)}}}}, true);
  }

  void close_open() {
    if (!open_) return;
    Entity e = std::move(*open_);
    open_.reset();
    if (auto* curve = std::get_if<Curve>(&e.shape); curve && std::holds_alternative<Nurbs>(*curve) &&
                                                     std::get<Nurbs>(*curve).control.empty()) {
      Path fit{{}, spline_closed_};
      for (Point p : spline_fit_) fit.v.push_back({p});
      *curve = std::move(fit);
    }
    store(std::move(e));
  }

  Nurbs* open_nurbs() {
    auto* curve = open_ ? std::get_if<Curve>(&open_->shape) : nullptr;
    return curve ? std::get_if<Nurbs>(curve) : nullptr;
  }
  Fill* open_fill() { return open_ ? std::get_if<Fill>(&open_->shape) : nullptr; }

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
  std::size_t first_not_kept_ = 0;
  std::map<Attr, std::uint32_t> attr_ids_;
  std::uint32_t last_attr_ = std::numeric_limits<std::uint32_t>::max();
  Raw current_, finished_;
  std::optional<Raw> poly_;
  Raw spline_;
  std::vector<Point> spline_fit_;
  bool spline_closed_ = false;
  bool ring_has_polyline_ = false;
  Block* block_ = nullptr;
  std::optional<Entity> open_;
  std::optional<Read_Line> read_line_;
};

// What the library makes of an integer value.
int library_int(const std::string& value) { return static_cast<int>(std::strtol(value.c_str(), nullptr, 10)); }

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
  // large drawing, slow to read; their groups are read here, and handed to the library after all
  // when one holds anything else than the plain fields of a line.
  void end_line() {
    Reader::Read_Line line;
    line.line = line_start;
    Attr& a = line.attr;
    double xy[4] = {0, 0, 0, 0};
    bool has_weight = false;
    bool plain = true;
    constexpr std::size_t max_value = DL_DXF_MAXLINE - 24;
    for (std::size_t i = 0; i < line_groups_used; ++i) {
      const Group& g = line_groups[i];
      // A real the library would read cut short is left to it.
      const bool whole = g.value.size() <= max_value;
      if (g.code >= 10 && g.code <= 21) {
        if (g.code % 10 > 1 || !whole) plain = false;
        else xy[(g.code % 10) * 2 + g.code / 10 - 1] = g.real;  // 10, 20, 11, 21
        continue;
      }
      library_value(g.value, value);
      switch (g.code) {
        case 8: a.layer = value; break;
        case 62: a.color = library_int(value); break;
        case 420: a.color24 = library_int(value); break;
        case 370: a.weight = library_int(value), has_weight = true; break;
        case 67: line.paper_space = library_int(value) != 0; break;
        case 5: case 6: case 30: case 31: case 39: case 48: case 100: case 210: case 220: case 230: case 330: break;
        default: plain = false;
      }
    }
    if (!has_weight) a.weight = -1;
    if (plain) {
      line.from = {xy[0], xy[1]};
      line.to = {xy[2], xy[3]};
      reader.line_read(std::move(line));
    } else {
      for (std::size_t i = 0; i < line_groups_used; ++i) pass(line_groups[i]);
    }
    line_groups_used = 0;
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
  std::vector<Group> line_groups;  // of the LINE being read, reused
  std::string value;
  std::size_t line_groups_used = 0;
};

Entity_Reader::Entity_Reader(Dxf_Content& content, std::size_t budget)
    : state_(std::make_unique<State>(content, budget)) {}
Entity_Reader::~Entity_Reader() = default;

void Entity_Reader::group(const Group& g) {
  State& s = *state_;
  if (s.in_line && g.code != 0) {
    if (s.line_groups_used == s.line_groups.size()) s.line_groups.emplace_back();
    s.line_groups[s.line_groups_used++] = g;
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

void Entity_Reader::finish() { state_->reader.finish(); }
std::size_t Entity_Reader::first_not_kept() const { return state_->reader.first_not_kept(); }

std::size_t entity_bytes(const Entity& e) {
  std::size_t bytes = sizeof(Entity) + (e.attr.layer.size() > 15 ? e.attr.layer.capacity() + 1 : 0);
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
