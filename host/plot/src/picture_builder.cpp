#include "picture_builder.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace kervo::plot {

namespace {

constexpr uint32_t opaque = 0xFF000000u;

uint32_t platform_color(const dxf::Rgb& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

struct Placed {
  const dxf::Placement& placement;
  const Device_Area& area;
  dxf::Point map(const dxf::Point& p) const {
    dxf::Point q = placement.map(p);
    return {q.x, q.y + area.min_y};
  }
  MX_DCI_Point pixel(const dxf::Point& p) const {
    dxf::Point q = map(p);
    return {static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y)), 0};
  }
};

float weight_px(double weight_mm, double width_units, const dxf::Placement& placement) {
  return static_cast<float>(std::max(weight_mm * placement.pixels_per_mm(), width_units * placement.scale()));
}

// `added` is called after each segment, as for the runs of a polygon.
template <class Added>
void add_polyline(MX_Picture& picture, const MX_Rendition& r, const dxf::Polyline& line, const Placed& placed,
                  Added added) {
  std::vector<MX_DCI_Point> points;
  points.reserve(line.points.size() + 1);
  for (const dxf::Point& p : line.points) points.push_back(placed.pixel(p));
  if (line.closed && points.size() > 2) points.push_back(points.front());
  if (points.size() == 1) picture.add_dot(r, points.front());
  for (std::size_t i = 1; i < points.size(); ++i) {
    picture.add_line(r, points[i - 1], points[i]);
    added();
  }
}

bool convex(const std::vector<MX_DCI_Point>& ring) {
  int sign = 0;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    const MX_DCI_Point &a = ring[i], &b = ring[(i + 1) % n], &c = ring[(i + 2) % n];
    const long long cross =
        static_cast<long long>(b.x - a.x) * (c.y - b.y) - static_cast<long long>(b.y - a.y) * (c.x - b.x);
    if (cross == 0) continue;
    if (sign == 0) sign = cross > 0 ? 1 : -1;
    if ((cross > 0 ? 1 : -1) != sign) return false;
  }
  return true;
}

// A convex ring as a triangle strip: 0, 1, n-1, 2, n-2, ...
std::vector<MX_DCI_Point> zigzag(const std::vector<MX_DCI_Point>& ring) {
  std::vector<MX_DCI_Point> strip;
  size_t lo = 1, hi = ring.size() - 1;
  strip.push_back(ring[0]);
  while (lo <= hi) {
    strip.push_back(ring[lo++]);
    if (lo <= hi) strip.push_back(ring[hi--]);
  }
  return strip;
}

// Even-odd scan conversion at pixel centres; each covered run of a row becomes a one-pixel line.
// `added` is called after each, so that the picture can be drawn a part at a time: a polygon of
// many teeth has millions of runs. A row looks only at the edges that span it, so that a thin polygon
// of many edges costs about its edges and its rows, not their product.
template <class Added>
void add_spans(MX_Picture& picture, const MX_Rendition& r, const dxf::Polygon& polygon, const Placed& placed,
               Added added) {
  struct Edge {
    dxf::Point a, b;  // as the ring runs, so that a crossing is worked out as from the ring itself
    double low, high;
  };
  std::vector<Edge> edges;
  double low = 1e300, high = -1e300;
  for (const auto& ring : polygon.rings) {
    std::vector<dxf::Point> mapped;
    for (const dxf::Point& p : ring) {
      mapped.push_back(placed.map(p));
      low = std::min(low, mapped.back().y);
      high = std::max(high, mapped.back().y);
    }
    if (mapped.size() <= 2) continue;
    for (size_t i = 0; i < mapped.size(); ++i) {
      const dxf::Point &a = mapped[i], &b = mapped[(i + 1) % mapped.size()];
      if (a.y != b.y) edges.push_back({a, b, std::min(a.y, b.y), std::max(a.y, b.y)});
    }
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.low < q.low; });
  const int first = std::max(static_cast<int>(std::ceil(low)), placed.area.min_y);
  const int last = std::min(static_cast<int>(std::floor(high)), placed.area.max_y);
  std::vector<const Edge*> active;
  std::size_t next = 0;
  std::vector<double> crossings;
  for (int y = first; y <= last; ++y) {
    for (; next < edges.size() && edges[next].low <= y; ++next) active.push_back(&edges[next]);
    active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->high <= y; }),
                 active.end());
    crossings.clear();
    for (const Edge* e : active) {
      const dxf::Point &a = e->a, &b = e->b;
      crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const int from = std::max(static_cast<int>(std::ceil(crossings[i] - 0.5)), 0);
      const int to = std::min(static_cast<int>(std::floor(crossings[i + 1] - 0.5)), placed.area.max_x);
      if (from <= to) {
        picture.add_line(r, {from, y, 0}, {to, y, 0});
        added();
      }
    }
  }
}

template <class Added>
void add_polygon(MX_Picture& picture, const MX_Rendition& r, const dxf::Polygon& polygon, const Placed& placed,
                 Added added) {
  if (polygon.rings.size() == 1 && polygon.rings.front().size() >= 3) {
    std::vector<MX_DCI_Point> ring;
    for (const dxf::Point& p : polygon.rings.front()) ring.push_back(placed.pixel(p));
    if (convex(ring)) {
      picture.add_triangle_strip(r, zigzag(ring));
      return;
    }
  }
  add_spans(picture, r, polygon, placed, added);
}

// About how many device pixels drawing the primitive writes or visits, the box of a fill cut to
// the device area, a strip's triangles by their number too: what a part of the picture costs to draw.
double work_of(const MX_Primitive& primitive, const Device_Area& area) {
  return std::visit(
      [&](const auto& shape) -> double {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, MX_Line_Primitive>) {
          const double dx = std::abs(double(shape.to.x) - shape.from.x), dy = std::abs(double(shape.to.y) - shape.from.y);
          const double weight = std::max(1.0, double(primitive.rendition.line_weight()));
          return (std::max(dx, dy) + weight) * weight;
        } else if constexpr (std::is_same_v<T, MX_Strip_Primitive>) {
          if (shape.points.empty()) return 1;
          double x0 = shape.points[0].x, x1 = x0, y0 = shape.points[0].y, y1 = y0;
          for (const MX_DCI_Point& p : shape.points) {
            x0 = std::min(x0, double(p.x));
            x1 = std::max(x1, double(p.x));
            y0 = std::min(y0, double(p.y));
            y1 = std::max(y1, double(p.y));
          }
          const double w = std::min(x1, double(area.max_x)) - std::max(x0, 0.0) + 1;
          const double h = std::min(y1, double(area.max_y)) - std::max(y0, double(area.min_y)) + 1;
          // Each point adds a triangle, scanned on its own however small: a thin strip of many
          // points holds the renderer (and the part's memory) by its points rather than its pixels.
          return 1 + std::max(w, 0.0) * std::max(h, 0.0) + 8.0 * double(shape.points.size());
        } else {
          return 1;
        }
      },
      primitive.shape);
}

}  // namespace

int Color_Mapper::nearest_index(uint32_t rgb) {
  if (auto it = m_cache.find(rgb); it != m_cache.end()) return it->second;
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 256; ++i) {
    const uint32_t e = m_palette.entry(i);
    const long dr = long(e >> 16 & 0xFF) - long(rgb >> 16 & 0xFF), dg = long(e >> 8 & 0xFF) - long(rgb >> 8 & 0xFF),
               db = long(e & 0xFF) - long(rgb & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return m_cache[rgb] = best;
}

void Color_Mapper::apply(const dxf::Rgb& color, MX_Rendition& rendition) {
  uint32_t rgb = platform_color(color);
  if (m_system == MX_Bitonal_Color_System && rgb != 0xFFFFFF) rgb = 0;
  rendition.set_color(opaque | rgb, m_system == MX_Palette_Color_System ? nearest_index(rgb) : 0);
}

namespace {

class Picture_Writer : public dxf::Drawing_Sink, public dxf::Flatten_Progress {
 public:
  Picture_Writer(const Placed& placed, Color_Mapper& colors, MX_Renderer& renderer, Progress_Line& progress)
      : placed_(placed), colors_(colors), renderer_(renderer), progress_(progress) {}

  void polygon(const dxf::Polygon& polygon) override {
    MX_Rendition r;
    colors_.apply(polygon.color, r);
    add_polygon(part_, r, polygon, placed_, [this] { flush_when_full(); });
    flush_when_full();
  }
  void polyline(const dxf::Polyline& line) override {
    MX_Rendition r;
    colors_.apply(line.color, r);
    r.set_line_weight(weight_px(line.weight_mm, line.width, placed_.placement));
    add_polyline(part_, r, line, placed_, [this] { flush_when_full(); });
    flush_when_full();
  }
  void dot(const dxf::Dot& dot) override {
    MX_Rendition r;
    colors_.apply(dot.color, r);
    part_.add_dot(r, placed_.pixel(dot.at));
    flush_when_full();
  }

  void flattening(std::size_t points) override {
    if (progress_.on())
      progress_.show("drawing",
                     std::to_string(drawn_) + " primitives, a curve of " + std::to_string(points) + " points");
  }


  void flush() {
    drawn_ += part_.primitives().size();
    renderer_.draw_part(part_);
    part_.clear();
    weighed_ = 0;
    work_ = 0;
    if (progress_.on()) progress_.show("drawing", std::to_string(drawn_) + " primitives");
  }

 private:
  // A part is drawn once it holds 4,096 primitives or about 16 million pixels of work, whichever
  // comes first, so that the progress line moves within a second or so even when every primitive
  // fills a page.
  static constexpr std::size_t part_primitives = 4096;
  static constexpr double part_work = 16.0 * 1024 * 1024;

  void flush_when_full() {
    const std::vector<MX_Primitive>& added = part_.primitives();
    for (; weighed_ < added.size(); ++weighed_) work_ += work_of(added[weighed_], placed_.area);
    if (added.size() >= part_primitives || work_ >= part_work) flush();
  }

  const Placed& placed_;
  Color_Mapper& colors_;
  MX_Renderer& renderer_;
  Progress_Line& progress_;
  MX_Picture part_;
  std::size_t weighed_ = 0;  // primitives of the part whose work is counted
  double work_ = 0;
  std::size_t drawn_ = 0;
};

}  // namespace

void draw_drawing(const dxf::Dxf_File& file, const dxf::Flatten_Options& flatten, const dxf::Placement& placement,
                  const Device_Area& area, Color_Mapper& colors, MX_Renderer& renderer, Progress_Line& progress) {
  const Placed placed{placement, area};
  Picture_Writer writer(placed, colors, renderer, progress);
  renderer.prepare();
  dxf::Flatten_Options told = flatten;
  told.progress = &writer;
  file.draw(told, writer);
  writer.flush();
  progress.end();
}

}  // namespace kervo::plot
