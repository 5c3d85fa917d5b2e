// Renditions: how a primitive is drawn (colour, line weight, mode, clip region).
#pragma once
#include <cstdint>
#include <vector>

#include "mx_object.h"
#include "mx_types.h"

// A clip region: one or more closed polygons (contours) of device points. A point is inside when
// it lies on a contour or inside an odd number of them.
class MORVA_API MX_Contour_Set_Data : public MX_Counted {
 public:
  MX_Contour_Set_Data() = default;
  ~MX_Contour_Set_Data() override;
  // Adds a closed contour of `count` points; contours of fewer than 3 points are ignored.
  void add_contour(const MX_Point* points, int count);
  bool point_inside(const MX_Point& point) const;

  int point_count() const { return static_cast<int>(m_points.size()); }
  const MX_Point* points() const { return m_points.data(); }
  int contour_count() const { return static_cast<int>(m_sizes.size()); }
  // Points per contour, one int each, in order.
  const int* contour_sizes() const { return m_sizes.data(); }

 private:
  std::vector<MX_Point> m_points;
  std::vector<int> m_sizes;
};

// Drops one holder of a clip region and deletes it with the last one.
MORVA_API void MX_Release(MX_Contour_Set_Data* region);

// How a wide line ends: a half disc, or a square half as long as the line is wide.
enum MX_Line_End { MX_Line_End_Round = 0, MX_Line_End_Square = 1 };

class MORVA_API MX_Rendition : public MX_Object {
 public:
  MX_Rendition() = default;
  MX_Rendition(const MX_Rendition& other);
  MX_Rendition& operator=(const MX_Rendition& other);
  ~MX_Rendition() override;

  // Null when the primitive is not clipped. The rendition holds a reference of its own.
  MX_Contour_Set_Data* clip_region() const { return m_clip; }
  void set_clip_region(MX_Contour_Set_Data* region);
  // The current colour as a 32-bit value (blue bits 0-7, green 8-15, red 16-23, alpha 24-31).
  uint32_t color() const { return m_color; }
  int color_index() const { return m_color_index; }
  void set_color(uint32_t value, int index) {
    m_color = value;
    m_color_index = index;
  }
  // Line weight in device pixels; 0 draws the thinnest line.
  float line_weight() const { return m_line_weight; }
  void set_line_weight(float weight) { m_line_weight = weight; }
  MX_Line_End line_end() const { return m_line_end; }
  void set_line_end(MX_Line_End end) { m_line_end = end; }
  int drawing_mode() const { return m_mode; }
  void set_drawing_mode(int mode) { m_mode = mode; }

 private:
  MX_Contour_Set_Data* m_clip = nullptr;
  uint32_t m_color = 0xFF000000u;
  int m_color_index = 0;
  float m_line_weight = 0;
  int m_mode = 0;
  MX_Line_End m_line_end = MX_Line_End_Round;
};
