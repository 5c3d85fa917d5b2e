// Scan conversion shared by the standard routines and the renderer.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "mx_device.h"

namespace kervo::morva {

// The device area that may receive dots: 0..max_x by 0..max_y; unbounded while no window is set.
struct Window {
  bool bounded = false;
  int max_x = 0;
  int max_y = 0;
  bool contains(int x, int y) const {
    return !bounded || (x >= 0 && y >= 0 && x <= max_x && y <= max_y);
  }
};

inline Window window_of(const MX_Renderer_Data& data) {
  const MX_Int_XY& size = data.current_options().window_size();
  return size.x > 0 && size.y > 0 ? Window{true, size.x, size.y} : Window{};
}

inline __int128 floor_div(__int128 num, long long den) {
  __int128 q = num / den;
  return (num % den != 0 && (num < 0)) ? q - 1 : q;
}

// An edge's crossing with the rows, stepped from row to row: x is the ceiling of num / dy, that
// value being x * dy - behind with 0 <= behind < dy; a row on, num grows by step * dy + step_rest.
struct Edge_Crossing {
  long long x, behind;
  long long step, step_rest;  // 0 <= step_rest < dy
  long long dy, y1;
  void next_row() {
    x += step;
    behind -= step_rest;
    if (behind < 0) {
      ++x;
      behind += dy;
    }
  }
};

inline long long ceil_div(long long num, long long den) {
  return static_cast<long long>(-floor_div(-static_cast<__int128>(num), den));
}

// Calls span(y, x0, x1) for every run of covered pixels: (x, y) is covered when the point lies
// inside by the even-odd rule, left and lower edges inclusive, right and upper edges exclusive.
// The points may be given in 1/2^shift pixels (shift at most 16), pixel (x, y) being the point
// (x << shift, y << shift).
template <class Span>
void scan_polygon(const MX_DCI_Point* points, int count, const Window& window, Span span, int shift = 0) {
  const long long scale = 1LL << shift;
  struct Edge {
    long long x0, y0, dx, dy;  // from the lower end; dy > 0
    long long y1;
    // Its crossing with the row at Y, once; wide products, as the coordinates may span the whole
    // int range. A row further on is scale units on, so the numerator grows by dx * scale.
    Edge_Crossing at_row(long long Y, long long scale) const {
      const __int128 den = static_cast<__int128>(dy) * scale;
      const __int128 num = static_cast<__int128>(x0) * dy + static_cast<__int128>(Y - y0) * dx;
      const long long x = static_cast<long long>(floor_div(num + den - 1, static_cast<long long>(den)));
      const long long step = static_cast<long long>(floor_div(dx, dy));
      return {x, static_cast<long long>(static_cast<__int128>(x) * den - num), step, (dx - step * dy) * scale,
              static_cast<long long>(den), y1};
    }
  };
  std::vector<Edge> edges;
  edges.reserve(static_cast<std::size_t>(count));
  long long ymin = 0, ymax = -1;
  for (int i = 0; i < count; ++i) {
    MX_DCI_Point a = points[i], b = points[(i + 1) % count];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    edges.push_back({a.x, a.y, static_cast<long long>(b.x) - a.x, static_cast<long long>(b.y) - a.y, b.y});
    if (ymax < ymin) {
      ymin = a.y;
      ymax = b.y;
    } else {
      ymin = std::min<long long>(ymin, a.y);
      ymax = std::max<long long>(ymax, b.y);
    }
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.y0 < q.y0; });
  long long y_first = ceil_div(ymin, scale), y_last = ceil_div(ymax, scale) - 1;
  long long x_lo = INT32_MIN, x_hi = INT32_MAX;
  if (window.bounded) {
    y_first = std::max<long long>(y_first, 0);
    y_last = std::min<long long>(y_last, window.max_y);
    x_lo = 0;
    x_hi = window.max_x;
  }
  std::vector<Edge_Crossing> active;
  active.reserve(edges.size());
  std::vector<long long> xs;
  xs.reserve(edges.size());
  std::size_t next = 0;
  for (long long y = y_first; y <= y_last; ++y) {
    const long long Y = y * scale;
    for (; next < edges.size() && edges[next].y0 <= Y; ++next)
      if (edges[next].y1 > Y) active.push_back(edges[next].at_row(Y, scale));
    active.erase(std::remove_if(active.begin(), active.end(), [Y](const Edge_Crossing& e) { return e.y1 <= Y; }),
                 active.end());
    xs.clear();
    for (const Edge_Crossing& e : active) xs.push_back(e.x);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      long long x0 = std::max(xs[i], x_lo), x1 = std::min(xs[i + 1] - 1, x_hi);
      if (x0 <= x1) span(static_cast<int>(y), static_cast<int>(x0), static_cast<int>(x1));
    }
    for (Edge_Crossing& e : active) e.next_row();
  }
}

// Fills the polygon, its points in 1/2^shift pixels, as MV_Fill_2DI_Polygon does.
void fill_polygon(MX_Renderer_Data* data, const MX_Rendition& rendition, int count, const MX_DCI_Point* points,
                  int shift);

}  // namespace kervo::morva
