#include "drawing_builder.h"

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "aci_colors.h"

namespace kervo::dxf {

namespace {

Rgb rgb24(int c) {
  return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
}

// 7 is the foreground colour, which is black on paper.
Rgb index_color(int index) { return index <= 0 || index == 7 || index > 255 ? Rgb{} : aci_color(index); }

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

Drawing build_drawing(const Dxf_Content& content, const Flatten_Options& options) {
  return Builder(content, options).run();
}

}  // namespace kervo::dxf
