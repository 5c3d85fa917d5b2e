#include "kervo_dxf/dxf_file.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <sstream>
#include <variant>

#include "aci_colors.h"
#include "geometry.h"
#include "groups.h"

namespace kervo::dxf {

Dxf_Error::Dxf_Error(std::string file, std::size_t line, const std::string& detail)
    : std::runtime_error(file + (line ? ":" + std::to_string(line) : std::string()) + ": " + detail),
      file_(std::move(file)),
      line_(line),
      detail_(detail) {}

void Extents::add(Point p) {
  if (empty()) {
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

namespace {

constexpr double two_pi = 2 * std::numbers::pi;
constexpr int max_array_count = 32767;  // rows and columns of an INSERT are 16-bit in the file

struct Attr {
  std::string layer = "0";
  int color = 256;    // 0 BYBLOCK, 256 BYLAYER
  int color24 = -1;   // 0xRRGGBB, -1 when not given
  int weight = -1;    // hundredths of a mm; -1 BYLAYER, -2 BYBLOCK, -3 default
};

struct Vertex {
  Point p;
  double bulge = 0;
  double w0 = 0, w1 = 0;
};
struct Path {
  std::vector<Vertex> v;
  bool closed = false;
};
struct Arc_Shape {
  Elliptic_Arc arc;
  bool closed = false;
};
using Curve = std::variant<Path, Arc_Shape, Nurbs>;
struct Fill {
  std::vector<std::vector<Curve>> rings;
};
struct Dot_Shape {
  Point p;
};
struct Insert {
  std::string block;
  Point at;
  double sx = 1, sy = 1, angle = 0;
  int cols = 1, rows = 1;
  double col_spacing = 0, row_spacing = 0;
};
using Shape = std::variant<Curve, Fill, Dot_Shape, Insert>;

struct Entity {
  Attr attr;
  Affine ocs;
  Shape shape;
  std::size_t line = 0;
};

struct Layer {
  int color = 7;
  int color24 = -1;
  int weight = -3;
  bool frozen = false;
  bool off = false;
};

struct Block {
  Point base;
  std::vector<Entity> entities;
};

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

Rgb rgb24(int c) {
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

// 7 is the foreground colour, which is black on paper.
Rgb index_color(int index) { return index <= 0 || index == 7 || index > 255 ? Rgb{} : aci_color(index); }

double positive_sweep_end(double t0, double t1) {
  while (t1 <= t0) t1 += two_pi;
  return t1;
}

// Hatch arcs drawn clockwise keep their angles measured clockwise.
Elliptic_Arc edge_arc(Point c, Point u, Point v, double a1, double a2, bool ccw) {
  if (ccw) return {c, u, v, a1, positive_sweep_end(a1, a2)};
  double t1 = -a2;
  while (t1 >= -a1) t1 -= two_pi;
  return {c, u, v, -a1, t1};
}

}  // namespace

struct Dxf_Content {
  std::string name, version;
  std::map<std::string, int> skipped;
  std::map<std::string, Layer> layers;
  std::map<std::string, Block> blocks;
  std::vector<Entity> entities;
};

namespace {

class Reader : public DL_CreationAdapter {
 public:
  explicit Reader(Dxf_Content& content) : c_(content) {}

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
      if (g.code == 40 && !r.vertex_widths.empty()) r.vertex_widths.back().first = std::stod(g.value);
      if (g.code == 41 && !r.vertex_widths.empty()) r.vertex_widths.back().second = std::stod(g.value);
      if (g.code == 43) r.const_width = std::stod(g.value);
      return;
    }
    if (g.code == 40) ++r.n40, r.w40 = std::stod(g.value);
    if (g.code == 41) r.w41 = std::stod(g.value);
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
    add(Curve{Path{{{{d.x1, d.y1}}, {{d.x2, d.y2}}}, false}}, false);
  }
  void addArc(const DL_ArcData& d) override {
    const double r = d.radius, a1 = d.angle1 * std::numbers::pi / 180, a2 = d.angle2 * std::numbers::pi / 180;
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {r, 0}, {0, r}, a1, positive_sweep_end(a1, a2)}, false}}, true);
  }
  void addCircle(const DL_CircleData& d) override {
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {d.radius, 0}, {0, d.radius}, 0, two_pi}, true}}, true);
  }
  void addEllipse(const DL_EllipseData& d) override {
    const double t1 = positive_sweep_end(d.angle1, d.angle2);
    const bool closed = std::abs(t1 - d.angle1 - two_pi) < 1e-9;
    add(Curve{Arc_Shape{{{d.cx, d.cy}, {d.mx, d.my}, {-d.my * d.ratio, d.mx * d.ratio}, d.angle1, t1}, closed}},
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

  void store(Entity e) {
    if (attributes.isInPaperSpace()) {
      ++c_.skipped["paper space"];
      return;
    }
    (block_ ? block_->entities : c_.entities).push_back(std::move(e));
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
        return Curve{Arc_Shape{edge_arc({e.cx, e.cy}, {e.radius, 0}, {0, e.radius}, e.angle1, e.angle2, e.ccw)}};
      case 3:
        return Curve{Arc_Shape{
            edge_arc({e.cx, e.cy}, {e.mx, e.my}, {-e.my * e.ratio, e.mx * e.ratio}, e.angle1, e.angle2, e.ccw)}};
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
  Raw current_, finished_;
  std::optional<Raw> poly_;
  Raw spline_;
  std::vector<Point> spline_fit_;
  bool spline_closed_ = false;
  bool ring_has_polyline_ = false;
  Block* block_ = nullptr;
  std::optional<Entity> open_;
};

// The library reads lines of limited length; only texts, which are not drawn, come near it.
std::string normalised(const std::vector<Group>& groups) {
  constexpr std::size_t max_value = DL_DXF_MAXLINE - 24;
  std::string text;
  for (const auto& g : groups) {
    text += std::to_string(g.code);
    text += '\n';
    text.append(g.value, 0, max_value);
    text += '\n';
  }
  return text;
}

struct Context {
  Affine t;
  Rgb color;
  double weight_mm = 0;
  std::string layer = "0";
  int depth = 0;
};

class Builder {
 public:
  Builder(const Dxf_Content& c, const Flatten_Options& o) : c_(c), o_(o) {}

  Drawing run() {
    emit(c_.entities, Context{{}, Rgb{}, o_.default_weight_mm});
    return std::move(out_);
  }

 private:
  void emit(const std::vector<Entity>& list, const Context& ctx) {
    for (const auto& e : list) emit(e, ctx);
  }

  void emit(const Entity& e, const Context& ctx) {
    const std::string& layer_name = ctx.depth > 0 && e.attr.layer == "0" ? ctx.layer : e.attr.layer;
    const auto it = c_.layers.find(layer_name);
    const Layer* layer = it == c_.layers.end() ? nullptr : &it->second;
    const bool is_insert = std::holds_alternative<Insert>(e.shape);
    if (layer && (layer->frozen || (layer->off && !is_insert))) return;
    const Context here{ctx.t * e.ocs, color(e.attr, layer, ctx), weight(e.attr, layer, ctx), layer_name, ctx.depth};
    std::visit([&](const auto& shape) { draw(shape, e, here); }, e.shape);
  }

  Rgb color(const Attr& a, const Layer* layer, const Context& ctx) const {
    if (a.color24 >= 0) return rgb24(a.color24);
    const int index = std::abs(a.color);
    if (index == 0) return ctx.color;
    if (index != 256) return index_color(index);
    if (!layer) return Rgb{};
    return layer->color24 >= 0 ? rgb24(layer->color24) : index_color(layer->color);
  }

  double weight(const Attr& a, const Layer* layer, const Context& ctx) const {
    int w = a.weight;
    if (w == -1) w = layer && layer->weight >= 0 ? layer->weight : -3;
    if (w == -2) return ctx.weight_mm;
    return w < 0 ? o_.default_weight_mm : w / 100.0;
  }

  void draw(const Curve& curve, const Entity&, const Context& ctx) {
    if (const auto* path = std::get_if<Path>(&curve); path && has_width(*path)) {
      draw_wide(*path, ctx);
      return;
    }
    Polyline line{points(curve, ctx.t), closed(curve), ctx.color, ctx.weight_mm, 0};
    if (!line.points.empty()) out_.polylines.push_back(std::move(line));
  }

  void draw(const Fill& fill, const Entity&, const Context& ctx) {
    Polygon polygon{{}, ctx.color};
    for (const auto& ring : fill.rings) {
      std::vector<Point> pts;
      for (const auto& piece : ring) append(pts, points(piece, ctx.t));
      if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
      if (pts.size() >= 3) polygon.rings.push_back(std::move(pts));
    }
    if (!polygon.rings.empty()) out_.polygons.push_back(std::move(polygon));
  }

  void draw(const Dot_Shape& dot, const Entity&, const Context& ctx) {
    out_.dots.push_back({ctx.t.apply(dot.p), ctx.color, ctx.weight_mm});
  }

  void draw(const Insert& ins, const Entity& e, const Context& ctx) {
    const auto block = c_.blocks.find(ins.block);
    if (block == c_.blocks.end()) throw Dxf_Error(c_.name, e.line, "INSERT of undefined block " + ins.block);
    for (const auto* open : stack_)
      if (*open == ins.block) throw Dxf_Error(c_.name, e.line, "block " + ins.block + " inserts itself");
    stack_.push_back(&ins.block);
    const Affine base = Affine::scaling(ins.sx, ins.sy) * Affine::translation(-block->second.base.x, -block->second.base.y);
    for (int r = 0; r < ins.rows; ++r) {
      for (int col = 0; col < ins.cols; ++col) {
        const Affine place = Affine::translation(ins.at.x, ins.at.y) * Affine::rotation(ins.angle) *
                             Affine::translation(col * ins.col_spacing, r * ins.row_spacing) * base;
        emit(block->second.entities, Context{ctx.t * place, ctx.color, ctx.weight_mm, ctx.layer, ctx.depth + 1});
      }
    }
    stack_.pop_back();
  }

  static bool closed(const Curve& c) {
    if (const auto* p = std::get_if<Path>(&c)) return p->closed;
    if (const auto* a = std::get_if<Arc_Shape>(&c)) return a->closed;
    return false;
  }

  static bool has_width(const Path& p) {
    for (const auto& v : p.v)
      if (v.w0 != 0 || v.w1 != 0) return true;
    return false;
  }

  static void append(std::vector<Point>& to, const std::vector<Point>& more) {
    for (Point p : more)
      if (to.empty() || !(to.back() == p)) to.push_back(p);
  }

  void segment(const Vertex& from, Point to, const Affine& t, std::vector<Point>& out) const {
    if (from.bulge != 0 && !(from.p == to)) {
      flatten_arc(transformed(bulge_arc(from.p, to, from.bulge), t), o_.chord_tolerance, out);
      out.back() = t.apply(to);
    } else {
      out.push_back(t.apply(to));
    }
  }

  std::vector<Point> points(const Curve& curve, const Affine& t) const {
    std::vector<Point> out;
    if (const auto* path = std::get_if<Path>(&curve)) {
      if (path->v.empty()) return out;
      out.push_back(t.apply(path->v.front().p));
      for (std::size_t i = 1; i < path->v.size(); ++i) segment(path->v[i - 1], path->v[i].p, t, out);
      if (path->closed && path->v.size() > 1) {
        segment(path->v.back(), path->v.front().p, t, out);
        out.pop_back();
      }
    } else if (const auto* arc = std::get_if<Arc_Shape>(&curve)) {
      const Elliptic_Arc a = transformed(arc->arc, t);
      out.push_back({a.c.x + a.u.x * std::cos(a.t0) + a.v.x * std::sin(a.t0),
                     a.c.y + a.u.y * std::cos(a.t0) + a.v.y * std::sin(a.t0)});
      flatten_arc(a, o_.chord_tolerance, out);
      if (arc->closed) out.pop_back();
    } else {
      Nurbs n = std::get<Nurbs>(curve);
      for (Point& p : n.control) p = t.apply(p);
      out = flatten_nurbs(n, o_.chord_tolerance);
    }
    return out;
  }

  // A polyline whose width is constant becomes one wide line; one whose width changes becomes a wide line
  // per segment at the segment's mean width.
  void draw_wide(const Path& path, const Context& ctx) {
    const double scale = ctx.t.area_scale();
    const std::size_t n = path.v.size();
    bool constant = true;
    for (std::size_t i = 0; i < n; ++i)
      constant = constant && path.v[i].w0 == path.v[0].w0 && path.v[i].w1 == path.v[0].w0;
    if (constant) {
      Polyline line{points(Curve{path}, ctx.t), path.closed, ctx.color, ctx.weight_mm, path.v[0].w0 * scale};
      if (!line.points.empty()) out_.polylines.push_back(std::move(line));
      return;
    }
    const std::size_t segments = path.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Vertex& v = path.v[i];
      Path one{{v, {path.v[(i + 1) % n].p}}, false};
      out_.polylines.push_back(
          {points(Curve{one}, ctx.t), false, ctx.color, ctx.weight_mm, (v.w0 + v.w1) / 2 * scale});
    }
  }

  const Dxf_Content& c_;
  const Flatten_Options& o_;
  Drawing out_;
  std::vector<const std::string*> stack_;
};

}  // namespace

Dxf_File Dxf_File::parse(std::string_view text, const std::string& name) {
  Scanned_File scanned = scan_groups(text, name);
  auto content = std::make_shared<Dxf_Content>();
  content->name = name;
  content->version = scanned.version;
  content->skipped = std::move(scanned.skipped);

  DL_Dxf dxf;
  Reader reader(*content);
  std::istringstream nothing;
  dxf.in(nothing, &reader);  // resets the library's reading state
  std::istringstream stream(normalised(scanned.groups));
  for (const auto& g : scanned.groups) {
    reader.see(g);
    dxf.readDxfGroups(stream, &reader);
  }
  reader.finish();
  return Dxf_File(std::move(content));
}

Dxf_File Dxf_File::load(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) throw Dxf_Error(file.string(), 0, "no such file");
  if (std::filesystem::is_directory(file, ec)) throw Dxf_Error(file.string(), 0, "is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in && !in.eof()) throw Dxf_Error(file.string(), 0, "cannot be read");
  return parse(text, file.string());
}

Drawing Dxf_File::drawing(const Flatten_Options& options) const { return Builder(*content_, options).run(); }

const std::string& Dxf_File::name() const { return content_->name; }
const std::string& Dxf_File::version() const { return content_->version; }
const std::map<std::string, int>& Dxf_File::skipped() const { return content_->skipped; }

std::string Dxf_File::skipped_summary() const {
  std::string text;
  for (const auto& [kind, count] : content_->skipped)
    text += (text.empty() ? "not drawn: " : ", ") + std::to_string(count) + " " + kind;
  return text;
}

}  // namespace kervo::dxf
