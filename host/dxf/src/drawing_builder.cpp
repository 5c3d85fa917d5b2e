#include "drawing_builder.h"

#include <cmath>
#include <cstdio>
#include <map>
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

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A count that may be far beyond any integer type, as a reader wants to see it.
std::string count_text(double n) {
  char text[32];
  std::snprintf(text, sizeof text, n < 1e15 ? "%.0f" : "%.3g", n);
  return text;
}

// What expanding the INSERTs would cost, worked out per block before anything is expanded, so that
// a file of a few hundred bytes cannot ask for billions of copies or a chain deeper than the stack.
class Size_Check {
 public:
  explicit Size_Check(const Dxf_Content& c) : c_(c) {}

  void run() {
    double total = 0;
    std::size_t line = 0;
    for (const Entity& e : c_.entities) {
      total += size_of(e, 0);
      if (!line && total > Dxf_File::max_primitives) line = e.line;
    }
    if (line)
      throw Dxf_Error(c_.name, line,
                      "the drawing expands to " + count_text(total) + " primitives through its INSERTs, more than the " +
                          count_text(Dxf_File::max_primitives) + " a drawing may have");
  }

 private:
  struct Size {
    double primitives = 0;
    int height = 0;  // levels of block content, this block's own included
  };

  double size_of(const Entity& e, int depth) {
    const auto* ins = std::get_if<Insert>(&e.shape);
    if (!ins) return 1;
    return double(ins->rows) * ins->cols * block_size(*ins, e.line, depth + 1).primitives;
  }

  // `depth`: the nesting level the block's own entities are at.
  Size block_size(const Insert& ins, std::size_t line, int depth) {
    if (depth > Dxf_File::max_block_depth) too_deep(ins, line);
    const auto block = c_.blocks.find(ins.block);
    if (block == c_.blocks.end()) return {};  // reported when it is drawn
    const auto [it, first] = sizes_.try_emplace(ins.block);
    if (!first) {
      if (it->second.height == 0) return {};  // inserts itself: reported when it is drawn
      if (depth + it->second.height - 1 > Dxf_File::max_block_depth) too_deep(ins, line);
      return it->second;
    }
    Size size{0, 1};
    for (const Entity& e : block->second.entities) {
      size.primitives += size_of(e, depth);
      if (const auto* inner = std::get_if<Insert>(&e.shape); inner && sizes_.count(inner->block))
        size.height = std::max(size.height, 1 + sizes_[inner->block].height);
    }
    sizes_[ins.block] = size;
    return size;
  }

  [[noreturn]] void too_deep(const Insert& ins, std::size_t line) const {
    throw Dxf_Error(c_.name, line,
                    "INSERT of " + ins.block + " nests blocks more than " + std::to_string(Dxf_File::max_block_depth) +
                        " deep");
  }

  const Dxf_Content& c_;
  std::map<std::string, Size> sizes_;
};

struct Context {
  Affine t;
  Rgb color;
  double weight_mm = -1;
  std::string layer = "0";
  int depth = 0;
};

class Expander {
 public:
  explicit Expander(const Dxf_Content& c) : c_(c) {}

  std::vector<Placed> run() {
    emit(c_.entities, Context{});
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
    const auto* ins = std::get_if<Insert>(&e.shape);
    if (layer && (layer->frozen || (layer->off && !ins))) return;
    const Context here{ctx.t * e.ocs, color(e.attr, layer, ctx), weight(e.attr, layer, ctx), layer_name, ctx.depth};
    if (ins)
      insert(*ins, e, here);
    else
      out_.push_back({&e, here.t, here.color, here.weight_mm});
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
    return w < 0 ? -1 : w / 100.0;
  }

  void insert(const Insert& ins, const Entity& e, const Context& ctx) {
    const auto block = c_.blocks.find(ins.block);
    if (block == c_.blocks.end()) throw Dxf_Error(c_.name, e.line, "INSERT of undefined block " + ins.block);
    for (const auto* open : stack_)
      if (*open == ins.block) throw Dxf_Error(c_.name, e.line, "block " + ins.block + " inserts itself");
    if (ctx.depth >= Dxf_File::max_block_depth)
      throw Dxf_Error(c_.name, e.line, "INSERT of " + ins.block + " nests blocks too deep");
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

  const Dxf_Content& c_;
  std::vector<Placed> out_;
  std::vector<const std::string*> stack_;
};

bool closed(const Curve& c) {
  if (const auto* p = std::get_if<Path>(&c)) return p->closed;
  if (const auto* a = std::get_if<Arc_Shape>(&c)) return a->closed;
  return false;
}

bool has_width(const Path& p) {
  for (const auto& v : p.v)
    if (v.w0 != 0 || v.w1 != 0) return true;
  return false;
}

bool bulged(const Vertex& from, Point to) { return from.bulge != 0 && !(from.p == to); }

// The exact box of a curve where `t` puts it; splines measured by their chords.
void add_extents(const Curve& curve, const Affine& t, double tolerance, Extents& e) {
  if (const auto* path = std::get_if<Path>(&curve)) {
    const std::size_t n = path->v.size();
    for (std::size_t i = 0; i < n; ++i) {
      e.add(t.apply(path->v[i].p));
      if (i + 1 < n || (path->closed && n > 1)) {
        const Vertex& from = path->v[i];
        const Point to = path->v[(i + 1) % n].p;
        if (bulged(from, to)) add_arc_extents(transformed(bulge_arc(from.p, to, from.bulge), t), e);
      }
    }
  } else if (const auto* arc = std::get_if<Arc_Shape>(&curve)) {
    add_arc_extents(transformed(arc->arc, t), e);
  } else {
    Nurbs n = std::get<Nurbs>(curve);
    for (Point& p : n.control) p = t.apply(p);
    for (Point p : flatten_nurbs(n, tolerance)) e.add(p);
  }
}

class Flattener {
 public:
  Flattener(const Dxf_Content& c, const Flatten_Options& o) : c_(c), o_(o) {}

  Drawing run() {
    for (const Placed& p : c_.placed) {
      line_ = p.entity->line;
      const Context ctx{p.t, p.color, p.weight_mm < 0 ? o_.default_weight_mm : p.weight_mm, "", 0};
      std::visit(
          [&](const auto& shape) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(shape)>, Insert>) draw(shape, ctx);
          },
          p.entity->shape);
    }
    return std::move(out_);
  }

 private:
  void draw(const Curve& curve, const Context& ctx) {
    if (const auto* path = std::get_if<Path>(&curve); path && has_width(*path)) {
      draw_wide(*path, ctx);
      return;
    }
    Polyline line{points(curve, ctx.t), closed(curve), ctx.color, ctx.weight_mm, 0};
    if (!line.points.empty()) out_.polylines.push_back(std::move(line));
  }

  void draw(const Fill& fill, const Context& ctx) {
    Polygon polygon{{}, ctx.color};
    for (const auto& ring : fill.rings) {
      std::vector<Point> pts;
      for (const auto& piece : ring) append(pts, points(piece, ctx.t));
      if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
      if (pts.size() >= 3) polygon.rings.push_back(std::move(pts));
    }
    if (!polygon.rings.empty()) out_.polygons.push_back(std::move(polygon));
  }

  void draw(const Dot_Shape& dot, const Context& ctx) {
    const Point at = ctx.t.apply(dot.p);
    if (!finite(at)) overflow();
    out_.dots.push_back({at, ctx.color, ctx.weight_mm});
  }

  static void append(std::vector<Point>& to, const std::vector<Point>& more) {
    for (Point p : more)
      if (to.empty() || !(to.back() == p)) to.push_back(p);
  }

  void segment(const Vertex& from, Point to, const Affine& t, std::vector<Point>& out) const {
    if (bulged(from, to)) {
      flatten_arc(transformed(bulge_arc(from.p, to, from.bulge), t), o_.chord_tolerance, out);
      out.back() = t.apply(to);
    } else {
      out.push_back(t.apply(to));
    }
  }

  std::vector<Point> points(const Curve& curve, const Affine& t) {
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
    for (Point p : out)
      if (!finite(p)) overflow();
    points_ += out.size();
    if (points_ > Dxf_File::max_points)
      throw Dxf_Error(c_.name, line_,
                      "the drawing's curves flatten to more than " + std::to_string(Dxf_File::max_points) + " points");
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

  [[noreturn]] void overflow() const {
    throw Dxf_Error(c_.name, line_, "coordinates beyond the range of numbers where the blocks place them");
  }

  const Dxf_Content& c_;
  const Flatten_Options& o_;
  Drawing out_;
  std::size_t line_ = 0;
  std::size_t points_ = 0;
};

}  // namespace

void expand_blocks(Dxf_Content& content) {
  Size_Check(content).run();
  content.placed = Expander(content).run();
  const double tolerance = Flatten_Options{}.chord_tolerance;
  Extents extents;
  for (const Placed& p : content.placed) {
    Extents one;
    if (const auto* curve = std::get_if<Curve>(&p.entity->shape)) add_extents(*curve, p.t, tolerance, one);
    if (const auto* fill = std::get_if<Fill>(&p.entity->shape))
      for (const auto& ring : fill->rings)
        for (const auto& piece : ring) add_extents(piece, p.t, tolerance, one);
    if (const auto* dot = std::get_if<Dot_Shape>(&p.entity->shape)) one.add(p.t.apply(dot->p));
    if (one.empty()) continue;
    if (!finite(one.min) || !finite(one.max))
      throw Dxf_Error(content.name, p.entity->line, "coordinates beyond the range of numbers where the blocks place them");
    extents.add(one.min);
    extents.add(one.max);
  }
  content.extents = extents;
}

Drawing build_drawing(const Dxf_Content& content, const Flatten_Options& options) {
  return Flattener(content, options).run();
}

}  // namespace kervo::dxf
