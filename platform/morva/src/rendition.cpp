/*
 * Keeps clip regions as sets of contours and the drawing attributes that refer to them. Contours
 * lie end to end in one point array beside a list of their sizes, and the inside test walks both
 * in step. Renditions share a region by reference count: copying adds a reference, and the release
 * that reaches zero deletes the region.
 */
#include "mx_rendition.h"

#include <algorithm>

MX_Contour_Set_Data::~MX_Contour_Set_Data() = default;

void MX_Contour_Set_Data::add_contour(const MX_Point* points, int count) {
  if (!points || count < 3) return;
  m_points.insert(m_points.end(), points, points + count);
  m_sizes.push_back(count);
}

namespace {
bool on_segment(const MX_Point& p, const MX_Point& a, const MX_Point& b) {
  double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  if (cross != 0) return false;
  return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
         p.y <= std::max(a.y, b.y);
}
}  // namespace

// Even-odd over all contours together, so a contour within another cuts a hole; a point exactly on
// an edge is inside.
bool MX_Contour_Set_Data::point_inside(const MX_Point& p) const {
  bool inside = false;
  std::size_t first = 0;
  for (int size : m_sizes) {
    const MX_Point* c = m_points.data() + first;
    for (int i = 0, j = size - 1; i < size; j = i++) {
      const MX_Point& a = c[i];
      const MX_Point& b = c[j];
      if (on_segment(p, a, b)) return true;
      // The test on y lets no horizontal edge through, so the divisor is never zero.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    first += static_cast<std::size_t>(size);
  }
  return inside;
}

void MX_Release(MX_Contour_Set_Data* region) {
  if (region && region->release_reference() == 0) delete region;
}

MX_Rendition::MX_Rendition(const MX_Rendition& other)
    : MX_Object(other),
      m_clip(other.m_clip),
      m_color(other.m_color),
      m_color_index(other.m_color_index),
      m_line_weight(other.m_line_weight),
      m_mode(other.m_mode),
      m_line_end(other.m_line_end) {
  if (m_clip) m_clip->add_reference();
}

MX_Rendition& MX_Rendition::operator=(const MX_Rendition& other) {
  set_clip_region(other.m_clip);
  m_color = other.m_color;
  m_color_index = other.m_color_index;
  m_line_weight = other.m_line_weight;
  m_mode = other.m_mode;
  m_line_end = other.m_line_end;
  return *this;
}

MX_Rendition::~MX_Rendition() { MX_Release(m_clip); }

void MX_Rendition::set_clip_region(MX_Contour_Set_Data* region) {
  // Added before the release, or setting the region already held could delete it first.
  if (region) region->add_reference();
  MX_Release(m_clip);
  m_clip = region;
}
