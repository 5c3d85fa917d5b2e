#include "mx_renderer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "scan.h"

void MX_Picture::add_dot(const MX_Rendition& r, const MX_DCI_Point& at, std::optional<uint32_t> color) {
  m_primitives.push_back({r, MX_Dot_Primitive{at, color}});
}
void MX_Picture::add_line(const MX_Rendition& r, const MX_DCI_Point& from, const MX_DCI_Point& to) {
  m_primitives.push_back({r, MX_Line_Primitive{from, to}});
}
void MX_Picture::add_polyline(const MX_Rendition& r, const std::vector<MX_DCI_Point>& points) {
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
  m_primitives.push_back({r, MX_Deferred_Primitive{std::move(source), at, float_position}});
}
void MX_Picture::add_clear() { m_primitives.push_back({MX_Rendition(), MX_Clear_Primitive{}}); }

void MX_Renderer::draw(const MX_Picture& picture) {
  m_device.optimize_current_options();
  for (const MX_Primitive& p : picture.primitives()) draw(p);
}

MX_DCI_Point MX_Renderer::device_point(const MX_DCI_Point& p) const {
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
          if (!kervo::morva::window_of(m_device).contains(p.x, p.y)) return;
          call(actions.dot, r, p, shape.color ? &*shape.color : nullptr);
        } else if constexpr (std::is_same_v<T, MX_Line_Primitive>) {
          draw_line(r, shape);
        } else if constexpr (std::is_same_v<T, MX_Strip_Primitive>) {
          std::vector<MX_DCI_Point> points;
          points.reserve(shape.points.size());
          for (const MX_DCI_Point& p : shape.points) points.push_back(device_point(p));
          call(actions.polytriangle, r, static_cast<int>(points.size()), points.data());
        } else if constexpr (std::is_same_v<T, MX_Image_Primitive>) {
          call(actions.dci_image, r, device_point(shape.at), shape.image);
        } else if constexpr (std::is_same_v<T, MX_Float_Image_Primitive>) {
          call(actions.dc_image, r, MX_DC_Point{shape.at.x - o.x, shape.at.y - o.y, shape.at.z}, shape.image);
        } else if constexpr (std::is_same_v<T, MX_Deferred_Primitive>) {
          MX_Deferred_Source& source = *shape.source;
          MX_DC_Point at{shape.at.x - o.x, shape.at.y - o.y, shape.at.z};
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

// A line as runs of dots across its major axis, one run per step along it, each run as long as
// the weight measured across the line; the minor coordinate follows in 32.32 fixed point.
void MX_Renderer::draw_line(const MX_Rendition& r, const MX_Line_Primitive& line) {
  const auto& dot = m_device.action_records().dot;
  if (!dot.routine) return;
  const kervo::morva::Window window = kervo::morva::window_of(m_device);
  MX_DCI_Point a = device_point(line.from), b = device_point(line.to);
  long long dx = static_cast<long long>(b.x) - a.x, dy = static_cast<long long>(b.y) - a.y;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  if (x_major ? dx < 0 : dy < 0) {
    std::swap(a, b);
    dx = -dx;
    dy = -dy;
  }
  const long long length = x_major ? dx : dy;
  const long long m0 = x_major ? a.x : a.y;
  const long long n0 = x_major ? a.y : a.x;
  const long long minor_delta = x_major ? dy : dx;

  long long run = 1;
  if (r.line_weight() > 1) {
    double across = length ? std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / length : 1.0;
    run = std::max(1LL, std::llround(std::min(static_cast<double>(r.line_weight()) * across, 1e9)));
  }
  const long long lead = -(run - 1) / 2;

  long long m_first = m0, m_last = m0 + length;
  long long n_lo = INT32_MIN, n_hi = INT32_MAX;
  if (window.bounded) {
    m_first = std::max(m_first, 0LL);
    m_last = std::min<long long>(m_last, x_major ? window.max_x : window.max_y);
    n_hi = x_major ? window.max_y : window.max_x;
    n_lo = 0;
  }
  if (m_first > m_last) return;
  const __int128 slope = length ? (static_cast<__int128>(minor_delta) << 32) / length : 0;
  // The minor coordinate at m is the integer part of this 32.32 value; stepping it by whole and
  // fractional parts gives the very same values without a wide product per step.
  const __int128 start = (static_cast<__int128>(n0) << 32) + (m_first - m0) * slope + (static_cast<__int128>(1) << 31);
  long long n = static_cast<long long>(start >> 32);
  uint32_t fraction = static_cast<uint32_t>(start);
  const long long slope_whole = static_cast<long long>(slope >> 32);
  const uint32_t slope_fraction = static_cast<uint32_t>(slope);
  const auto routine = dot.routine;
  MX_Renderer_Data* const target = dot.renderer_data;
  const int z = a.z;
  for (long long m = m_first;; ++m) {
    const long long from = std::max(n + lead, n_lo), to = std::min(n + lead + run - 1, n_hi);
    if (x_major)
      for (long long k = from; k <= to; ++k) routine(target, r, {static_cast<int>(m), static_cast<int>(k), z}, nullptr);
    else
      for (long long k = from; k <= to; ++k) routine(target, r, {static_cast<int>(k), static_cast<int>(m), z}, nullptr);
    if (m == m_last) break;
    const uint32_t before = fraction;
    fraction += slope_fraction;
    n += slope_whole + (fraction < before);
  }
}
