#include "drawing_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <utility>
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

// The points of a curve as it is written, before flattening: a path's vertices, a spline's control
// points, an arc's centre.
double own_points(const Curve& c) {
  if (const auto* p = std::get_if<Path>(&c)) return double(p->v.size());
  if (const auto* n = std::get_if<Nurbs>(&c)) return double(n->control.size());
  return 1;
}

// What expanding the INSERTs would add, worked out per block before anything is expanded, so that
// a file of a few hundred bytes cannot ask for billions of copies, billions of points or a chain
// deeper than the stack. The drawing's own entities are not counted: what they take is held to the
// reading budget.
class Size_Check {
 public:
  explicit Size_Check(const Dxf_Content& c) : c_(c) {}

  void run() {
    Size total;
    std::size_t line = 0;
    bool points = false;  // the points passed their limit, not the primitives
    for (const Entity& e : c_.entities) {
      if (!std::holds_alternative<Insert>(e.shape)) continue;
      const Size size = size_of(e, 0);
      total.primitives += size.primitives;
      total.points += size.points;
      if (!line && (total.primitives > Dxf_File::max_inserted || total.points > Dxf_File::max_inserted_points)) {
        line = e.line;
        points = total.primitives <= Dxf_File::max_inserted;
      }
    }
    if (!line) return;
    const std::string what =
        points ? count_text(total.points) + " points, more than the " + count_text(Dxf_File::max_inserted_points)
               : count_text(total.primitives) + " primitives, more than the " + count_text(Dxf_File::max_inserted);
    throw Dxf_Error(c_.name, line, "the drawing's INSERTs expand to " + what + " INSERTs may add to a drawing");
  }

 private:
  struct Size {
    double primitives = 0;
    double points = 0;  // a copy of an empty block counts as one, for the work of placing it
    int height = 0;     // levels of block content, this block's own included
  };

  Size size_of(const Entity& e, int depth) {
    if (const auto* ins = std::get_if<Insert>(&e.shape)) {
      const double copies = double(ins->rows) * ins->cols;
      const Size block = block_size(*ins, e.line, depth + 1);
      return {copies * block.primitives, copies * std::max(block.points, 1.0)};
    }
    double points = 1;
    if (const auto* curve = std::get_if<Curve>(&e.shape)) points = own_points(*curve);
    if (const auto* fill = std::get_if<Fill>(&e.shape)) {
      points = 0;
      for (const auto& ring : fill->rings)
        for (const Curve& c : ring) points += own_points(c);
    }
    return {1, points};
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
    Size size{0, 0, 1};
    for (const Entity& e : block->second.entities) {
      const Size one = size_of(e, depth);
      size.primitives += one.primitives;
      size.points += one.points;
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

const std::string layer_zero = "0";

// Where an INSERT puts copy (col, row) of its block, in the INSERT's own coordinates.
Affine copy_place(const Insert& ins, const Block& block, int col, int row) {
  const Affine base = Affine::scaling(ins.sx, ins.sy) * Affine::translation(-block.base.x, -block.base.y);
  return Affine::translation(ins.at.x, ins.at.y) * Affine::rotation(ins.angle) *
         Affine::translation(col * ins.col_spacing, row * ins.row_spacing) * base;
}

struct Context {
  Affine t;
  Rgb color;
  double weight_mm = -1;  // negative: the default weight of the flattening
  const std::string* layer = &layer_zero;
  int depth = 0;
};

// The drawing's entities in file order with their INSERTs expanded where they stand, handed to
// `visitor` one at a time: `entity(entity, context)`, or `line(line, colour, weight)` for a kept
// LINE, which is never in a block. Nothing of the expansion is kept, so it costs no memory.
template <class Visitor>
class Walker {
 public:
  Walker(const Dxf_Content& c, Visitor& visitor) : c_(c), v_(visitor) {}

  void run() {
    struct Style {
      bool hidden;
      Rgb color;
      double weight_mm;
    };
    std::vector<Style> styles;
    for (const Attr& a : c_.line_attrs) {
      const Layer* layer = find_layer(a.layer);
      styles.push_back({layer && (layer->frozen || layer->off), color(a, layer, top_), weight(a, layer, top_)});
    }
    std::size_t line = 0;
    auto entity = c_.entities.begin();
    for (const Run& run : c_.runs) {
      for (std::size_t i = 0; i < run.count; ++i) {
        if (!run.lines) {
          emit(*entity++, top_);
          continue;
        }
        const Line_Entity& l = c_.lines[line++];
        const Style& s = styles[l.attr];
        if (!s.hidden) v_.line(l, s.color, s.weight_mm);
      }
    }
  }

 private:
  const Layer* find_layer(const std::string& name) const {
    const auto it = c_.layers.find(name);
    return it == c_.layers.end() ? nullptr : &it->second;
  }

  void emit(const Entity& e, const Context& ctx) {
    const std::string& layer_name = ctx.depth > 0 && e.attr.layer == "0" ? *ctx.layer : e.attr.layer;
    const Layer* layer = find_layer(layer_name);
    const auto* ins = std::get_if<Insert>(&e.shape);
    if (layer && (layer->frozen || (layer->off && !ins))) return;
    const Context here{ctx.t * e.ocs, color(e.attr, layer, ctx), weight(e.attr, layer, ctx), &layer_name, ctx.depth};
    if (ins)
      insert(*ins, e, here);
    else
      v_.entity(e, here);
  }

  static Rgb color(const Attr& a, const Layer* layer, const Context& ctx) {
    if (a.color24 >= 0) return rgb24(a.color24);
    const int index = std::abs(a.color);
    if (index == 0) return ctx.color;
    if (index != 256) return index_color(index);
    if (!layer) return Rgb{};
    return layer->color24 >= 0 ? rgb24(layer->color24) : index_color(layer->color);
  }

  static double weight(const Attr& a, const Layer* layer, const Context& ctx) {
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
    // The copies of an array differ by a shift that grows evenly along its rows and columns, so a
    // visitor that wants only the extremes of what is drawn takes its corner copies alone.
    const auto next = [](int i, int count) { return Visitor::corners_only && i + 1 < count - 1 ? count - 1 : i + 1; };
    for (int r = 0; r < ins.rows; r = next(r, ins.rows)) {
      for (int col = 0; col < ins.cols; col = next(col, ins.cols)) {
        const Context inner{ctx.t * copy_place(ins, block->second, col, r), ctx.color, ctx.weight_mm, ctx.layer,
                            ctx.depth + 1};
        for (const Entity& child : block->second.entities) emit(child, inner);
      }
    }
    stack_.pop_back();
  }

  const Dxf_Content& c_;
  Visitor& v_;
  const Context top_{};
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

// The most a length grows by under `t`, the largest singular value, in a form that overflows only
// where the answer does.
double stretch_of(const Affine& t) { return (std::hypot(t.a + t.d, t.c - t.b) + std::hypot(t.a - t.d, t.c + t.b)) / 2; }

// |det t|, scaled so that large entries do not overflow what they cancel to.
double area_factor(const Affine& t) {
  const double s = std::max({std::abs(t.a), std::abs(t.b), std::abs(t.c), std::abs(t.d)});
  if (s == 0 || !std::isfinite(s)) return s == 0 ? 0 : std::abs(t.a * t.d - t.b * t.c);
  return std::abs((t.a / s) * (t.d / s) - (t.b / s) * (t.c / s)) * s * s;
}

// x times f, nothing where x is nothing, however large f.
double times(double x, double f) { return x == 0 ? 0 : x * f; }

Extents everywhere() { return {{-HUGE_VAL, -HUGE_VAL}, {HUGE_VAL, HUGE_VAL}}; }

bool bounded(const Extents& e) { return !e.empty() && finite(e.min) && finite(e.max); }

// The box of `box` where `t` puts it.
Extents transformed(const Extents& box, const Affine& t) {
  Extents out;
  if (box.empty()) return out;
  for (Point p : {box.min, box.max, Point{box.min.x, box.max.y}, Point{box.max.x, box.min.y}}) {
    const Point q = t.apply(p);
    if (!finite(q)) return everywhere();
    out.add(q);
  }
  return out;
}

Extents grown(Extents box, double by) {
  if (box.empty()) return box;
  box.min = {box.min.x - by, box.min.y - by};
  box.max = {box.max.x + by, box.max.y + by};
  return box;
}

Extents common(const Extents& a, const Extents& b) {
  if (a.empty() || b.empty()) return {};
  const Extents c{{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)},
                  {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
  return c.min.x <= c.max.x && c.min.y <= c.max.y ? c : Extents{};
}

// The pixels drawing the expanded drawing writes on the page, estimated from above and worked out
// per block before anything is drawn, so that a few copies of a page-sized fill or a few billion
// copies of a line cannot keep a plot busy for weeks. Fills count the smaller of their box and the
// sum of their rings' boxes (in their own coordinates, times the determinant of what places them:
// never less than their area), a pixel for each unit of the box's sides (the rows even a thin one
// walks) and of their rings' length, and one for each piece (the crossings and edges a scan works
// through); strokes their length times their width, and a square of their width for the ends of each
// piece as it is written (a curve's flattened chords and a spline's excess over its control polygon
// are not counted); dots a square of their width. Widths are the line's weight, at least a pixel, or
// its own width where that is wider; a weight that comes from the INSERT (BYBLOCK, or BYLAYER on
// layer 0 in a block) is taken as the drawing's heaviest. Hidden entities do not count where their
// layer is their own. Given the page, only what can land on it counts: the drawing's own entities by
// what of them lies on it (a straight piece by its length there, a curved one by at most the
// perimeter of its box there, a fill by its rings' boxes there) and an INSERT by its copies whose box
// meets it, each such copy whole. Counted in pixels from the first and refused at once where it
// passes the limit or the range of numbers.
class Cost_Check {
 public:
  Cost_Check(const Dxf_Content& c, double pixels_per_unit, double pixels_per_mm, double default_weight_mm,
             const Extents& page)
      : c_(c), scale_(pixels_per_unit), pixels_per_mm_(pixels_per_mm), default_weight_mm_(default_weight_mm) {
    heaviest_mm_ = default_weight_mm;
    auto heavier = [&](int weight) { heaviest_mm_ = std::max(heaviest_mm_, weight / 100.0); };
    for (const auto& [name, layer] : c_.layers) heavier(layer.weight);
    for (const Attr& a : c_.line_attrs) heavier(a.weight);
    for (const Entity& e : c_.entities) heavier(e.attr.weight);
    for (const auto& [name, block] : c_.blocks)
      for (const Entity& e : block.entities) heavier(e.attr.weight);
    // A stroke reaches half its weight beyond its line and a pixel rounds: what lies that near counts.
    if (bounded(page) && scale_ > 0) page_ = grown(page, (heaviest_px() + 2) / scale_);
  }

  double run() {
    double total = 0;
    auto add = [&](double pixels, std::size_t at) {
      total += pixels;
      if (!(total <= Dxf_File::max_drawn_pixels)) refuse(total, at);
    };
    std::vector<double> line_px;  // a kept LINE's width by its attributes, 0 where it is hidden
    for (const Attr& a : c_.line_attrs) line_px.push_back(hidden_by(a.layer, false) ? 0 : width_px(a, false));
    const bool on_page = bounded(page_);
    std::size_t kept = 0;
    auto entity = c_.entities.begin();
    for (const Run& run : c_.runs) {
      for (std::size_t i = 0; i < run.count; ++i) {
        if (run.lines) {
          const Line_Entity& l = c_.lines[kept++];
          const double px = line_px[l.attr];
          if (px == 0) continue;
          if (!on_page) {
            add(times(std::hypot(l.to.x - l.from.x, l.to.y - l.from.y) * scale_, px) + px * px, l.line);
            continue;
          }
          Extents box{l.from, l.from};
          box.add(l.to);
          const double steps = steps_on_page(box), length = length_on_page(l.from, l.to, 0);
          if (steps >= 0) add(steps * scale_ + (length < 0 ? 0 : times(length * scale_, px) + px * px), l.line);
          continue;
        }
        const Entity& e = *entity++;
        add(work_of(e, false, on_page).pixels(), e.line);
      }
    }
    return total;
  }

 private:
  // The parts of the estimate in pixels at the drawing's scale, each growing its own way with the
  // transform that places it; `box` what is drawn, in the same coordinates.
  struct Work {
    double area = 0;    // by the determinant
    double square = 0;  // by the square of the stretch (the most a length grows by)
    double length = 0;  // by the stretch
    double fixed = 0;
    Extents box;
    void add(const Work& w) {
      area += w.area;
      square += w.square;
      length += w.length;
      fixed += w.fixed;
      if (!w.box.empty()) {
        box.add(w.box.min);
        box.add(w.box.max);
      }
    }
    Work placed(const Affine& t, double copies) const {
      const double stretch = stretch_of(t);
      return {times(copies, times(area, area_factor(t))), times(copies, times(times(square, stretch), stretch)),
              times(copies, times(length, stretch)), times(copies, fixed), {}};
    }
    double pixels() const { return area + square + length + fixed; }
  };

  [[noreturn]] void refuse(double total, std::size_t line) const {
    const std::string asked = std::isfinite(total)
                                  ? count_text(total) + " pixels of drawing on this page"
                                  : std::string("more pixels of drawing on this page than numbers hold (sizes beyond "
                                                "the range of numbers where the blocks place them)");
    throw Dxf_Error(c_.name, line,
                    "the drawing asks for " + asked + ", more than the " + count_text(Dxf_File::max_drawn_pixels) +
                        " a plot may draw");
  }

  bool hidden_by(const std::string& layer_name, bool insert) const {
    const auto it = c_.layers.find(layer_name);
    return it != c_.layers.end() && (it->second.frozen || (it->second.off && !insert));
  }

  // As the flattening resolves it; what a block's entity takes from its INSERT is the heaviest.
  double width_px(const Attr& a, bool in_block) const {
    int w = a.weight;
    if (w == -1) {
      if (in_block && a.layer == "0") return heaviest_px();
      const auto it = c_.layers.find(a.layer);
      w = it != c_.layers.end() && it->second.weight >= 0 ? it->second.weight : -3;
    }
    if (w == -2 && in_block) return heaviest_px();
    return px_of(w < 0 ? default_weight_mm_ : w / 100.0);
  }
  double heaviest_px() const { return px_of(heaviest_mm_); }
  double px_of(double weight_mm) const { return std::max(weight_mm * pixels_per_mm_, 1.0); }

  // The length of the segment from a to b within the page grown by `by`; negative where it misses.
  double length_on_page(Point a, Point b, double by) const {
    const Extents page = grown(page_, by);
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0, t1 = 1;
    // Where p t <= q holds along the segment.
    auto keep = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
      return t0 <= t1;
    };
    if (!(keep(-dx, a.x - page.min.x) && keep(dx, page.max.x - a.x) && keep(-dy, a.y - page.min.y) &&
          keep(dy, page.max.y - a.y)))
      return -1;
    return times(t1 - t0, std::hypot(dx, dy));
  }

  // How far `box` reaches within the page along its rows and along its columns: the steps a scan,
  // or a thin line's run of dots, walks through there though it lies beside the page; negative where
  // it lies in neither.
  double steps_on_page(const Extents& box) const {
    const double x0 = std::max(box.min.x, page_.min.x), x1 = std::min(box.max.x, page_.max.x);
    const double y0 = std::max(box.min.y, page_.min.y), y1 = std::min(box.max.y, page_.max.y);
    if (box.empty() || (!(x0 <= x1) && !(y0 <= y1))) return -1;
    return (x0 <= x1 ? x1 - x0 : 0) + (y0 <= y1 ? y1 - y0 : 0);
  }

  // The entity where `e.ocs` places it in its block (or the drawing); `in_block`: its layer 0 stands
  // for its INSERT's; `on_page`: only what lies on the page counts (the drawing's own entities).
  Work work_of(const Entity& e, bool in_block, bool on_page) {
    const bool inherits = in_block && e.attr.layer == "0";
    if (const auto* ins = std::get_if<Insert>(&e.shape)) {
      if (!inherits && hidden_by(e.attr.layer, true)) return {};
      return insert_work(*ins, e.ocs, on_page);
    }
    if (!inherits && hidden_by(e.attr.layer, false)) return {};
    const double px = width_px(e.attr, in_block);
    if (const auto* curve = std::get_if<Curve>(&e.shape)) return stroke(*curve, px, e.ocs, on_page);
    if (const auto* fill = std::get_if<Fill>(&e.shape)) return fill_work(*fill, e.ocs, on_page);
    Work w;
    if (const auto* dot = std::get_if<Dot_Shape>(&e.shape)) {
      const Point at = e.ocs.apply(dot->p);
      if (on_page && steps_on_page(Extents{at, at}) < 0) return {};
      w.fixed = px * px;
      w.box = finite(at) ? Extents{at, at} : everywhere();
    }
    return w;
  }

  Work insert_work(const Insert& ins, const Affine& ocs, bool on_page) {
    const auto found = c_.blocks.find(ins.block);
    if (found == c_.blocks.end()) return {};  // reported when it is drawn
    const Block& block = found->second;
    const Work inner = block_work(block);
    const Affine place = ocs * Affine::rotation(ins.angle) * Affine::scaling(ins.sx, ins.sy);
    const double copies = double(ins.rows) * ins.cols;
    if (on_page) {
      // A copy beside the page walks the rows or columns it shares with it: its lengths and pieces.
      const auto [on, beside] = copies_on_page(ins, ocs, block, inner.box);
      Work w = inner.placed(place, on), steps = inner.placed(place, beside);
      w.length += steps.length;
      w.fixed += steps.fixed;
      return w;
    }
    Work w = inner.placed(place, copies);
    // The copies of an array differ by an even shift: its corner copies bound it.
    for (int row : {0, ins.rows - 1})
      for (int col : {0, ins.cols - 1}) {
        const Extents one = transformed(inner.box, ocs * copy_place(ins, block, col, row));
        if (!one.empty()) {
          w.box.add(one.min);
          w.box.add(one.max);
        }
      }
    return w;
  }

  // The copies of an INSERT whose box meets the page, and those beside it that share its rows or
  // columns, a row (or column) of the array at a time: along it the copies meet either in one run. A
  // copy at the edge of a run may be counted when rounding leaves it in doubt.
  std::pair<double, double> copies_on_page(const Insert& ins, const Affine& ocs, const Block& block,
                                           const Extents& box) const {
    const double all = double(ins.rows) * ins.cols;
    const Extents first = transformed(box, ocs * copy_place(ins, block, 0, 0));
    if (box.empty()) return {0, 0};  // nothing drawn
    if (!bounded(first)) return {all, 0};
    const Affine turn = ocs * Affine::rotation(ins.angle);
    const Point col = turn.apply_vector({ins.col_spacing, 0}), row = turn.apply_vector({0, ins.row_spacing});
    if (!finite(col) || !finite(row)) return {all, 0};
    const bool by_rows = ins.rows <= ins.cols;
    const int outer = by_rows ? ins.rows : ins.cols, inner = by_rows ? ins.cols : ins.rows;
    const Point step = by_rows ? col : row, across = by_rows ? row : col;
    // The copies j of the run, from <= j v <= to, widened by one each way, as a count and its ends.
    auto run = [&](double v, double from, double to) -> std::pair<double, double> {
      double lo = 0, hi = inner - 1.0;
      if (v == 0 && !(from <= 0 && 0 <= to)) return {1, 0};
      if (v != 0) {
        lo = std::max(lo, std::ceil((v > 0 ? from : to) / v) - 1);
        hi = std::min(hi, std::floor((v > 0 ? to : from) / v) + 1);
      }
      return {lo, hi};
    };
    double on = 0, beside = 0;
    for (int i = 0; i < outer; ++i) {
      const Point shift{i * across.x, i * across.y};
      const auto [x0, x1] = run(step.x, page_.min.x - (first.max.x + shift.x), page_.max.x - (first.min.x + shift.x));
      const auto [y0, y1] = run(step.y, page_.min.y - (first.max.y + shift.y), page_.max.y - (first.min.y + shift.y));
      if (std::isnan(x0 + x1 + y0 + y1)) return {all, 0};
      const double in_x = std::max(x1 - x0 + 1, 0.0), in_y = std::max(y1 - y0 + 1, 0.0);
      const double both = std::max(std::min(x1, y1) - std::max(x0, y0) + 1, 0.0);
      on += both;
      beside += in_x + in_y - 2 * both;
    }
    return {on, beside};
  }

  Work block_work(const Block& block) {
    const auto [it, first] = works_.try_emplace(&block);
    if (!first) return it->second.done ? it->second.work : Work{};  // one inserting itself is reported when drawn
    Work work;
    for (const Entity& e : block.entities) work.add(work_of(e, true, false));
    works_[&block] = {work, true};
    return work;
  }

  // A piece of a curve as it is written: its length and box in its own coordinates.
  struct Piece {
    double length = 0;
    Extents box;
    bool straight = false;  // from `a` to `b`
    Point a, b;
    bool convex = false;  // an arc: what of it lies in a box is no longer than the box's perimeter
    bool anywhere = false;  // a spline that may leave its control points' box
    double ends = 1;  // pieces of it whose ends are drawn
  };

  template <class Each>
  static void pieces(const Curve& curve, Each each) {
    if (const auto* path = std::get_if<Path>(&curve)) {
      const std::size_t n = path->v.size();
      const std::size_t count = path->closed && n > 1 ? n : n - (n > 0);
      for (std::size_t i = 0; i < count; ++i) {
        const Vertex& from = path->v[i];
        const Point to = path->v[(i + 1) % n].p;
        Piece piece;
        if (bulged(from, to)) {
          const double half_sweep = 2 * std::atan(std::abs(from.bulge));
          piece.length = std::hypot(to.x - from.p.x, to.y - from.p.y) * half_sweep / std::sin(half_sweep);
          add_arc_extents(bulge_arc(from.p, to, from.bulge), piece.box);
          piece.convex = true;
        } else {
          piece.length = std::hypot(to.x - from.p.x, to.y - from.p.y);
          piece.straight = true;
          piece.a = from.p;
          piece.b = to;
        }
        piece.box.add(from.p);
        piece.box.add(to);
        each(piece, &from);
      }
      if (count == 0 && n > 0) {
        Piece dot;
        dot.straight = true;
        dot.a = dot.b = path->v[0].p;
        dot.box.add(dot.a);
        each(dot, nullptr);
      }
      return;
    }
    Piece piece;
    if (const auto* arc = std::get_if<Arc_Shape>(&curve)) {
      const Elliptic_Arc& a = arc->arc;
      const double radius = stretch_of({a.u.x, a.v.x, a.u.y, a.v.y, 0, 0});
      piece.length = times(std::min(std::abs(a.t1 - a.t0), 2 * std::numbers::pi), radius);
      add_arc_extents(a, piece.box);
      piece.convex = true;
    } else {
      const Nurbs& n = std::get<Nurbs>(curve);
      for (std::size_t i = 0; i < n.control.size(); ++i) {
        if (i > 0) piece.length += std::hypot(n.control[i].x - n.control[i - 1].x, n.control[i].y - n.control[i - 1].y);
        piece.box.add(n.control[i]);
      }
      for (double w : n.weights) piece.anywhere = piece.anywhere || !(w > 0);
      piece.ends = double(std::max<std::size_t>(n.control.size(), 2) - 1);
    }
    each(piece, nullptr);
  }

  // What of `piece`, grown by `by`, lies on the page where `t` puts it, in drawing units; negative
  // where none does.
  double length_on_page(const Piece& piece, const Affine& t, double stretch, double by) const {
    if (piece.straight) return length_on_page(t.apply(piece.a), t.apply(piece.b), by);
    const double length = times(piece.length, stretch);
    if (piece.anywhere) return length;
    const Extents there = common(transformed(piece.box, t), grown(page_, by));
    if (there.empty()) return -1;
    return piece.convex ? std::min(length, 2 * (there.width() + there.height())) : length;
  }

  Work stroke(const Curve& curve, double px, const Affine& t, bool on_page) const {
    const Path* path = std::get_if<Path>(&curve);
    const bool wide = path && has_width(*path);
    bool constant = true;
    if (path)
      for (const Vertex& v : path->v) constant = constant && v.w0 == path->v[0].w0 && v.w1 == path->v[0].w0;
    const double stretch = stretch_of(t);
    Work w;
    pieces(curve, [&](const Piece& piece, const Vertex* from) {
      // (length + width) x width, the width at most the weight and the own width together.
      const bool widened = wide && from;  // a polyline of one vertex is a dot of the weight
      const double own = widened ? std::abs(constant ? path->v[0].w0 : (from->w0 + from->w1) / 2) : 0;
      double length = piece.length, width = own;
      if (on_page) {
        width = times(own, stretch);
        const double steps = steps_on_page(grown(piece.anywhere ? everywhere() : transformed(piece.box, t), width));
        if (steps < 0) return;
        w.fixed += steps * scale_;
        length = length_on_page(piece, t, stretch, width);
        if (length < 0) return;
      }
      w.length += times(length * scale_, px);
      w.fixed += piece.ends * px * px;
      if (widened) {
        w.square += times(length * scale_, width * scale_) + 2 * (width * scale_) * (width * scale_);
        w.fixed += px * px;
      }
      const Extents box = piece.anywhere ? everywhere() : grown(piece.box, own);
      if (!box.empty()) {
        w.box.add(box.min);
        w.box.add(box.max);
      }
    });
    if (on_page) return w;
    Work placed = w.placed(t, 1);
    placed.box = transformed(w.box, t);
    return placed;
  }

  Work fill_work(const Fill& fill, const Affine& t, bool on_page) const {
    Extents all;
    double rings = 0, perimeter = 0, edges = 0, rings_on_page = 0;
    bool anywhere = false;
    for (const auto& ring : fill.rings) {
      Extents box;
      for (const Curve& piece : ring)
        pieces(piece, [&](const Piece& p, const Vertex*) {
          if (!p.box.empty()) {
            box.add(p.box.min);
            box.add(p.box.max);
          }
          perimeter += p.length;
          edges += p.ends;
          anywhere = anywhere || p.anywhere;
        });
      if (box.empty()) continue;
      rings += times(box.width() * scale_, box.height() * scale_);
      if (on_page) {
        const Extents there = common(transformed(box, t), page_);
        rings_on_page += times(there.width() * scale_, there.height() * scale_);
      }
      all.add(box.min);
      all.add(box.max);
    }
    Work w;
    w.area = std::min(times(all.width() * scale_, all.height() * scale_), rings);
    w.length = (all.width() + all.height() + perimeter) * scale_;
    w.fixed = edges;
    if (!on_page || anywhere) {
      Work placed = w.placed(t, 1);
      placed.box = anywhere ? everywhere() : transformed(all, t);
      return placed;
    }
    // Beside the page a scan still walks the rows (or columns) it shares with the page.
    const double steps = steps_on_page(transformed(all, t));
    if (steps < 0) return {};
    Work placed = w.placed(t, 1);
    placed.area = std::min(placed.area, rings_on_page);
    placed.length = std::min(placed.length, steps * scale_ + times(perimeter * scale_, stretch_of(t)));
    return placed;
  }

  struct Memo {
    Work work;
    bool done = false;
  };

  const Dxf_Content& c_;
  double scale_, pixels_per_mm_, default_weight_mm_, heaviest_mm_;
  Extents page_;  // grown by a stroke's reach; empty: everything counts
  std::map<const Block*, Memo> works_;
};

// The exact box of a curve where `t` puts it; splines measured by their chords, none of them kept, and
// stopped once they make more than `most` points. Answers the points a spline's flattening made beyond
// its control points.
std::size_t add_extents(const Curve& curve, const Affine& t, double tolerance, Extents& e, std::size_t most,
                        Flatten_Progress* progress) {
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
    const std::size_t points = add_nurbs_extents(n, tolerance, e, n.control.size() + most, progress);
    return points > n.control.size() ? points - n.control.size() : 0;
  }
  return 0;
}

[[noreturn]] void too_many_points(const Dxf_Content& c, std::size_t line) {
  throw Dxf_Error(c.name, line,
                  "the drawing's curves flatten to more than " + std::to_string(Dxf_File::max_points) +
                      " points beyond their own");
}

class Flattener {
 public:
  static constexpr bool corners_only = false;
  enum class Kind { polygons, polylines, dots };

  Flattener(const Dxf_Content& c, const Flatten_Options& o, Drawing_Sink& sink) : c_(c), o_(o), sink_(sink) {}

  // Every polygon, then every polyline, then every dot: the order a device draws them in.
  void run() {
    for (Kind kind : {Kind::polygons, Kind::polylines, Kind::dots}) {
      kind_ = kind;
      Walker<Flattener>(c_, *this).run();
    }
  }

  void entity(const Entity& e, const Context& placed) {
    line_ = e.line;
    const Context ctx{placed.t, placed.color, placed.weight_mm < 0 ? o_.default_weight_mm : placed.weight_mm};
    if (const auto* curve = std::get_if<Curve>(&e.shape); curve && kind_ == Kind::polylines) draw(*curve, ctx);
    if (const auto* fill = std::get_if<Fill>(&e.shape); fill && kind_ == Kind::polygons) draw(*fill, ctx);
    if (const auto* dot = std::get_if<Dot_Shape>(&e.shape); dot && kind_ == Kind::dots) draw(*dot, ctx);
  }

  void line(const Line_Entity& l, Rgb color, double weight_mm) {
    if (kind_ != Kind::polylines) return;
    line_ = l.line;
    const Affine t;
    polyline_.points.assign({t.apply(l.from), t.apply(l.to)});
    if (!finite(polyline_.points[0]) || !finite(polyline_.points[1])) overflow();
    polyline_.closed = false;
    polyline_.color = color;
    polyline_.weight_mm = weight_mm < 0 ? o_.default_weight_mm : weight_mm;
    polyline_.width = 0;
    sink_.polyline(polyline_);
  }

 private:
  void draw(const Curve& curve, const Context& ctx) {
    if (const auto* path = std::get_if<Path>(&curve); path && has_width(*path)) {
      draw_wide(*path, ctx);
      return;
    }
    Polyline line{points(curve, ctx.t), closed(curve), ctx.color, ctx.weight_mm, 0};
    if (!line.points.empty()) sink_.polyline(line);
  }

  void draw(const Fill& fill, const Context& ctx) {
    Polygon polygon{{}, ctx.color};
    for (const auto& ring : fill.rings) {
      std::vector<Point> pts;
      for (const auto& piece : ring) append(pts, points(piece, ctx.t));
      if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
      if (pts.size() >= 3) polygon.rings.push_back(std::move(pts));
    }
    if (!polygon.rings.empty()) sink_.polygon(polygon);
  }

  void draw(const Dot_Shape& dot, const Context& ctx) {
    const Point at = ctx.t.apply(dot.p);
    if (!finite(at)) overflow();
    sink_.dot({at, ctx.color, ctx.weight_mm});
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
      out = flatten_nurbs(n, o_.chord_tolerance, o_.progress);
    }
    for (Point p : out)
      if (!finite(p)) overflow();
    const std::size_t own = std::get_if<Path>(&curve) ? std::get<Path>(curve).v.size() : 0;
    points_ += out.size() > own ? out.size() - own : 0;
    if (points_ > Dxf_File::max_points) too_many_points(c_, line_);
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
      if (!line.points.empty()) sink_.polyline(line);
      return;
    }
    const std::size_t segments = path.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Vertex& v = path.v[i];
      Path one{{v, {path.v[(i + 1) % n].p}}, false};
      sink_.polyline({points(Curve{one}, ctx.t), false, ctx.color, ctx.weight_mm, (v.w0 + v.w1) / 2 * scale});
    }
  }

  [[noreturn]] void overflow() const {
    throw Dxf_Error(c_.name, line_, "coordinates beyond the range of numbers where the blocks place them");
  }

  const Dxf_Content& c_;
  const Flatten_Options& o_;
  Drawing_Sink& sink_;
  Kind kind_ = Kind::polygons;
  Polyline polyline_;  // a kept LINE's, its points reused
  std::size_t line_ = 0;
  std::size_t points_ = 0;
};

// Measures what is drawn, each entity exactly where the expansion puts it; of an array, the corner
// copies hold the extremes, so a few hundred bytes of INSERT cost no more to measure than its block.
class Measure : Flatten_Progress {
 public:
  static constexpr bool corners_only = true;
  Measure(const Dxf_Content& c, Load_Progress* progress) : c_(c), progress_(progress) {}

  void entity(const Entity& e, const Context& ctx) {
    const double tolerance = Flatten_Options{}.chord_tolerance;
    Extents one;
    // Splines are flattened to be measured: held to the limit the drawing's flattening is held to, as
    // their points are made.
    auto measure = [&](const Curve& curve) {
      points_ += add_extents(curve, ctx.t, tolerance, one, Dxf_File::max_points - points_, progress_ ? this : nullptr);
      if (points_ > Dxf_File::max_points) too_many_points(c_, e.line);
    };
    if (const auto* curve = std::get_if<Curve>(&e.shape)) measure(*curve);
    if (const auto* fill = std::get_if<Fill>(&e.shape))
      for (const auto& ring : fill->rings)
        for (const auto& piece : ring) measure(piece);
    if (const auto* dot = std::get_if<Dot_Shape>(&e.shape)) one.add(ctx.t.apply(dot->p));
    add(one, e.line);
  }

  void line(const Line_Entity& l, Rgb, double) {
    const Affine t;
    Extents one;
    one.add(t.apply(l.from));
    one.add(t.apply(l.to));
    add(one, l.line);
  }

  Extents extents;
  std::size_t count = 0;

 private:
  void flattening(std::size_t points) override { progress_->measuring_curve(count, points); }

  void add(const Extents& one, std::size_t line) {
    if (++count % 16384 == 0 && progress_) progress_->measuring(count);
    if (one.empty()) return;
    if (!finite(one.min) || !finite(one.max))
      throw Dxf_Error(c_.name, line, "coordinates beyond the range of numbers where the blocks place them");
    extents.add(one.min);
    extents.add(one.max);
  }

  const Dxf_Content& c_;
  Load_Progress* progress_;
  std::size_t points_ = 0;
};

}  // namespace

void expand_blocks(Dxf_Content& content, Load_Progress* progress) {
  Size_Check(content).run();
  Measure measure(content, progress);
  Walker<Measure>(content, measure).run();
  if (progress) progress->measuring(measure.count);
  content.extents = measure.extents;
}

double pixels_to_draw(const Dxf_Content& content, double pixels_per_unit, double pixels_per_mm,
                      double default_weight_mm, const Extents& page) {
  return Cost_Check(content, pixels_per_unit, pixels_per_mm, default_weight_mm, page).run();
}

void flatten(const Dxf_Content& content, const Flatten_Options& options, Drawing_Sink& sink) {
  Flattener(content, options, sink).run();
}

}  // namespace kervo::dxf
