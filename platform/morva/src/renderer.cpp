/*
 * Records primitives in a picture and plays them back, in order, through the device's action
 * records. draw refreshes the current options, then draw_part passes each primitive to the
 * overload that shifts it by the window origin and calls the routine for its kind. Lines have no
 * routine of their own: thin ones become dots and wide ones a filled outline. A kind whose record
 * is empty is skipped.
 */
#include "mx_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scan.h"

void MX_Picture::add_dot(const MX_Rendition& r, const MX_DCI_Point& at, std::optional<uint32_t> color) {
  m_primitives.push_back({r, MX_Dot_Primitive{at, color}});
}
void MX_Picture::add_line(const MX_Rendition& r, const MX_DCI_Point& from, const MX_DCI_Point& to) {
  m_primitives.push_back({r, MX_Line_Primitive{from, to}});
}
void MX_Picture::add_polyline(const MX_Rendition& r, const std::vector<MX_DCI_Point>& points) {
  // Starting at 1 makes an empty list or a single point add nothing; n points add n - 1 separate
  // lines.
  for (std::size_t i = 1; i < points.size(); ++i) add_line(r, points[i - 1], points[i]);
}
void MX_Picture::add_triangle_strip(const MX_Rendition& r, std::vector<MX_DCI_Point> points) {
  m_primitives.push_back({r, MX_Strip_Primitive{std::move(points)}});
}
void MX_Picture::add_image(const MX_Rendition& r, const MX_Shared_Image& image, const MX_DCI_Point& at) {
  m_primitives.push_back({r, MX_Image_Primitive{image, at}});
}
void MX_Picture::add_image(const MX_Rendition& r, const MX_Shared_Image& image, const MX_DC_Point& at) {
  m_primitives.push_back({r, MX_Float_Image_Primitive{image, at}});
}
void MX_Picture::add_deferred_image(const MX_Rendition& r, std::shared_ptr<MX_Deferred_Source> source,
                                    const MX_DC_Point& at, bool float_position) {
  // The shared pointer keeps the source alive as long as the picture, because drawing hands out a
  // pointer to the source's own record.
  m_primitives.push_back({r, MX_Deferred_Primitive{std::move(source), at, float_position}});
}
void MX_Picture::add_clear() { m_primitives.push_back({MX_Rendition(), MX_Clear_Primitive{}}); }

void MX_Renderer::draw(const MX_Picture& picture) {
  prepare();
  draw_part(picture);
}

void MX_Renderer::prepare() { m_device.optimize_current_options(); }

// Does not refresh the options, so a caller drawing parts directly must call prepare first.
void MX_Renderer::draw_part(const MX_Picture& part) {
  m_largest_part = std::max(m_largest_part, part.primitives().size());
  ++m_parts;
  for (const MX_Primitive& p : part.primitives()) draw(p);
}

MX_DCI_Point MX_Renderer::device_point(const MX_DCI_Point& p) const {
  // After the subtraction the window starts at 0, 0, which is what the clipping in this file
  // counts on.
  const MX_Int_XY& o = m_device.current_options().window_origin();
  return {p.x - o.x, p.y - o.y, p.z};
}

namespace {
template <class Record, class... Args>
void call(const Record& record, Args&&... args) {
  if (record.routine) record.routine(record.renderer_data, std::forward<Args>(args)...);
}
}  // namespace

void MX_Renderer::draw(const MX_Primitive& primitive) {
  const MX_Action_Records& actions = m_device.action_records();
  const MX_Rendition& r = primitive.rendition;
  const MX_Int_XY& o = m_device.current_options().window_origin();
  std::visit(
      [&](const auto& shape) {
        using T = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<T, MX_Dot_Primitive>) {
          MX_DCI_Point p = device_point(shape.at);
          // A single dot is tested here, before its routine is called; strips and images go to
          // their routines without a window test.
          if (!kervo::morva::window_of(m_device).contains(p.x, p.y)) return;
          call(actions.dot, r, p, shape.color ? &*shape.color : nullptr);
        } else if constexpr (std::is_same_v<T, MX_Line_Primitive>) {
          draw_line(r, shape);
        } else if constexpr (std::is_same_v<T, MX_Strip_Primitive>) {
          // The shifted points live in a local copy: the picture stays as recorded and can be
          // drawn again, and the routine may use the pointer only during the call.
          std::vector<MX_DCI_Point> points;
          points.reserve(shape.points.size());
          for (const MX_DCI_Point& p : shape.points) points.push_back(device_point(p));
          call(actions.polytriangle, r, static_cast<int>(points.size()), points.data());
        } else if constexpr (std::is_same_v<T, MX_Image_Primitive>) {
          call(actions.dci_image, r, device_point(shape.at), shape.image);
        } else if constexpr (std::is_same_v<T, MX_Float_Image_Primitive>) {
          // The fraction of the position is kept; it is up to the routine how to round it.
          call(actions.dc_image, r, MX_DC_Point{shape.at.x - o.x, shape.at.y - o.y, shape.at.z}, shape.image);
        } else if constexpr (std::is_same_v<T, MX_Deferred_Primitive>) {
          MX_Deferred_Source& source = *shape.source;
          MX_DC_Point at{shape.at.x - o.x, shape.at.y - o.y, shape.at.z};
          // The position names the top row, while the source wants its bottom corner: y = 50 with
          // a height of 10 gives 41. This must come before the call, because the fetches made
          // during it test the clip region from that corner.
          source.place(static_cast<int>(at.x), static_cast<int>(at.y) - source.height() + 1);
          MX_Shared_Image image = MX_Shared_Image::deferred(&source.record());
          if (shape.float_position)
            call(actions.dc_image, r, at, image);
          else
            call(actions.dci_image, r, MX_DCI_Point{static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(at.z)},
                 image);
        } else {
          call(actions.clear);
        }
      },
      primitive.shape);
}

namespace {

// Outline points are in 1/256 pixels.
constexpr int outline_shift = 8;
constexpr double outline_scale = 1 << outline_shift;

struct Segment {
  double ax, ay, bx, by;
};

// The part of the segment inside the rectangle (Liang-Barsky); false when none is.
bool clip_segment(Segment& s, double x0, double y0, double x1, double y1) {
  // t0 and t1 bound the part of the segment still inside, as fractions of its length from a to b.
  double t0 = 0, t1 = 1;
  const double dx = s.bx - s.ax, dy = s.by - s.ay;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {s.ax - x0, x1 - s.ax, s.ay - y0, y1 - s.ay};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so it is wholly inside or outside it, and dividing
    // by p would fail.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this side, otherwise it leaves. From x = -10 to
    // 30 against 0 to 20, it enters at 10/40 = 0.25 and leaves at 30/40 = 0.75.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  if (t0 > t1) return false;
  s = {s.ax + t0 * dx, s.ay + t0 * dy, s.ax + t1 * dx, s.ay + t1 * dy};
  return true;
}

// The outline of a line as wide as the rendition's weight, its ends as the rendition asks, in
// 1/256 pixels. A line reaching far beyond the window is first cut to the window widened by the
// weight, which leaves what lands in the window as it was and keeps the outline's points small;
// an end so cut lies outside the window, whatever its shape.
std::vector<MX_DCI_Point> wide_line_outline(const MX_Rendition& r, const MX_DCI_Point& a, const MX_DCI_Point& b,
                                            const kervo::morva::Window& window) {
  // The cap, together with the limit below, keeps the scaled points within an int however large
  // the weight is.
  const double half = std::min(static_cast<double>(r.line_weight()) / 2.0, 1e6);
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double length = std::hypot(dx, dy);
  // A line of no length has no direction, so it is taken to point right; it still gives a square
  // or a disc.
  const double ux = length > 0 ? dx / length : 1.0, uy = length > 0 ? dy / length : 0.0;
  Segment s{static_cast<double>(a.x), static_cast<double>(a.y), static_cast<double>(b.x), static_cast<double>(b.y)};
  const bool square = r.line_end() == MX_Line_End_Square;
  const double margin = half + 2;
  const double limit = 4e6;  // well inside what 1/256 pixels hold in an int
  const double x_lo = window.bounded ? -margin : -limit, y_lo = window.bounded ? -margin : -limit;
  const double x_hi = window.bounded ? window.max_x + margin : limit;
  const double y_hi = window.bounded ? window.max_y + margin : limit;
  const bool whole = s.ax >= x_lo && s.ax <= x_hi && s.ay >= y_lo && s.ay <= y_hi && s.bx >= x_lo && s.bx <= x_hi &&
                     s.by >= y_lo && s.by <= y_hi;
  // A line that misses the widened window gives an outline without points.
  if (!whole && !clip_segment(s, x_lo, y_lo, x_hi, y_hi)) return {};
  std::vector<MX_DCI_Point> outline;
  auto add = [&](double x, double y) {
    outline.push_back({static_cast<int>(std::llround(x * outline_scale)),
                       static_cast<int>(std::llround(y * outline_scale)), a.z});
  };
  if (square) {
    const double ex = ux * half, ey = uy * half;  // along the line
    const double nx = -ey, ny = ex;                // across it
    // The corners go round in order. A line from 0, 0 to 10, 0 of weight 4 gives (12, 2), (12,
    // -2), (-2, -2), (-2, 2): both ends reach out by half the weight.
    add(s.bx + ex + nx, s.by + ey + ny);
    add(s.bx + ex - nx, s.by + ey - ny);
    add(s.ax - ex - nx, s.ay - ey - ny);
    add(s.ax - ex + nx, s.ay - ey + ny);
    return outline;
  }
  // Half discs of as many steps as keep the chords within a tenth of a pixel of the circle.
  const double pi = std::acos(-1.0);
  // A chord over the angle t strays half * (1 - cos(t / 2)) from the circle, solved here for 0.1.
  // For half = 5 that allows about 0.4 radians, so 8 steps. The clamp bounds the number of points
  // for very wide lines.
  const double step_limit = half > 0.1 ? 2 * std::acos(1 - 0.1 / half) : pi;
  const int steps = std::clamp(static_cast<int>(std::ceil(pi / step_limit)), 2, 256);
  const double towards = std::atan2(uy, ux);
  outline.reserve(2 * static_cast<std::size_t>(steps) + 2);
  for (int end = 0; end < 2; ++end) {
    const double cx = end == 0 ? s.bx : s.ax, cy = end == 0 ? s.by : s.ay;
    // The arc at b starts a quarter turn to the left of the line's direction and turns clockwise
    // through it; the arc at a starts half a turn further on. The straight sides of the outline
    // are the joins between the two arcs.
    const double first = towards + pi / 2 + end * pi;
    for (int k = 0; k <= steps; ++k) {
      const double angle = first - pi * k / steps;
      add(cx + half * std::cos(angle), cy + half * std::sin(angle));
    }
  }
  return outline;
}

}  // namespace

// A line wider than a pixel is filled as its outline; a thin line is a run of dots, one per step
// along its major axis, the minor coordinate following in 32.32 fixed point.
void MX_Renderer::draw_line(const MX_Rendition& r, const MX_Line_Primitive& line) {
  MX_DCI_Point a = device_point(line.from), b = device_point(line.to);
  const kervo::morva::Window window = kervo::morva::window_of(m_device);
  // A weight of exactly 1 still takes the thin path.
  if (r.line_weight() > 1) {
    const std::vector<MX_DCI_Point> outline = wide_line_outline(r, a, b, window);
    kervo::morva::fill_polygon(&m_device, r, static_cast<int>(outline.size()), outline.data(), outline_shift);
    return;
  }
  const auto& dot = m_device.action_records().dot;
  if (!dot.routine) return;
  long long dx = static_cast<long long>(b.x) - a.x, dy = static_cast<long long>(b.y) - a.y;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  // Makes the major axis run upwards, so a line gives the same dots whichever end comes first. The
  // swap also decides which end supplies z.
  if (x_major ? dx < 0 : dy < 0) {
    std::swap(a, b);
    dx = -dx;
    dy = -dy;
  }
  const long long length = x_major ? dx : dy;
  const long long m0 = x_major ? a.x : a.y;
  const long long n0 = x_major ? a.y : a.x;
  const long long minor_delta = x_major ? dy : dx;

  long long m_first = m0, m_last = m0 + length;
  // Without a bounded window the minor coordinate need only fit the int it is cast to.
  long long n_lo = INT32_MIN, n_hi = INT32_MAX;
  if (window.bounded) {
    // Cutting the major range first saves stepping through dots outside the window. The start
    // value below allows for the skipped steps, so the remaining dots stay where the whole line
    // would put them.
    m_first = std::max(m_first, 0LL);
    m_last = std::min<long long>(m_last, x_major ? window.max_x : window.max_y);
    n_hi = x_major ? window.max_y : window.max_x;
    n_lo = 0;
  }
  // Needed because the loop ends only on meeting m_last exactly.
  if (m_first > m_last) return;
  // The shifted difference may exceed 64 bits, hence the 128-bit type. A line from 0, 0 to 4, 2
  // has slope 0.5 and, with the half added for rounding, takes the values 0.5, 1, 1.5, 2, 2.5, so
  // its minor coordinates are 0, 1, 1, 2, 2. A line of no length has slope 0 and draws one dot.
  const __int128 slope = length ? (static_cast<__int128>(minor_delta) << 32) / length : 0;
  // The minor coordinate at m is the integer part of this 32.32 value; stepping it by whole and
  // fractional parts gives the very same values without a wide product per step.
  const __int128 start = (static_cast<__int128>(n0) << 32) + (m_first - m0) * slope + (static_cast<__int128>(1) << 31);
  // The shift rounds down, so the fraction is never negative: -0.5 splits into -1 and a half. The
  // slope is split the same way, which lets falling lines use the same carry.
  long long n = static_cast<long long>(start >> 32);
  uint32_t fraction = static_cast<uint32_t>(start);
  const long long slope_whole = static_cast<long long>(slope >> 32);
  const uint32_t slope_fraction = static_cast<uint32_t>(slope);
  const auto routine = dot.routine;
  MX_Renderer_Data* const target = dot.renderer_data;
  const int z = a.z;
  for (long long m = m_first;; ++m) {
    // A dot outside the minor range is passed over without ending the loop, since the line may
    // enter the window further on.
    if (n >= n_lo && n <= n_hi) {
      if (x_major)
        routine(target, r, {static_cast<int>(m), static_cast<int>(n), z}, nullptr);
      else
        routine(target, r, {static_cast<int>(n), static_cast<int>(m), z}, nullptr);
    }
    // Tested after the dot and before the step, so the last dot is drawn too.
    if (m == m_last) break;
    const uint32_t before = fraction;
    fraction += slope_fraction;
    // The 32-bit sum wraps when the fractions add up to a whole; the result is then smaller than
    // before, and the comparison adds the carry of 1.
    n += slope_whole + (fraction < before);
  }
}
