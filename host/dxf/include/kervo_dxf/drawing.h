// The neutral drawing model: what a DXF drawing becomes once blocks are expanded and curves flattened.
#pragma once
#include <cstdint>
#include <vector>

namespace kervo::dxf {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Polyline {
  std::vector<Point> points;
  bool closed = false;
  Rgb color;
  double weight_mm = 0;  // line weight on paper
  double width = 0;      // constant width in drawing units; 0 when the line has none
};

// Rings are filled with the even-odd rule.
struct Polygon {
  std::vector<std::vector<Point>> rings;
  Rgb color;
};

struct Dot {
  Point at;
  Rgb color;
  double weight_mm = 0;
};

struct Extents {
  Point min{1, 1};
  Point max{0, 0};  // min > max while empty
  bool empty() const { return min.x > max.x; }
  double width() const { return empty() ? 0 : max.x - min.x; }
  double height() const { return empty() ? 0 : max.y - min.y; }
  void add(Point p);
};

struct Drawing {
  std::vector<Polyline> polylines;
  std::vector<Polygon> polygons;
  std::vector<Dot> dots;
  Extents extents() const;
};

// Takes a drawing one primitive at a time, so that the whole of it need not be held: every polygon,
// then every polyline, then every dot, each kind in the order of the file. What is handed over is
// valid during the call only.
class Drawing_Sink {
 public:
  virtual void polygon(const Polygon& polygon) = 0;
  virtual void polyline(const Polyline& line) = 0;
  virtual void dot(const Dot& dot) = 0;

 protected:
  ~Drawing_Sink() = default;
};

}  // namespace kervo::dxf
