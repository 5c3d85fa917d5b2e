// The renderer as the host of a deferred image: it serves strips in the form each request names.
#include <cstring>
#include <unordered_map>

#include "mx_renderer.h"

namespace {
// Row bytes of a strip in the request's form; 0 for a form the host does not know.
long long row_bytes(const Strip_Request& q, long long width) {
  // Only this form stores four bytes a pixel, so its rows need no padding to end on a multiple of
  // 4.
  if (q.storage_kind == 3 && q.bits_per_pixel == 32) return 4 * width;
  // Both depths take one byte a pixel, rounded up to a multiple of 4: a width of 5 gives 8 bytes.
  if (q.storage_kind == 1 && (q.bits_per_pixel == 8 || q.bits_per_pixel == 2)) return (width + 3) & ~3LL;
  // Bits are rounded up to whole 4-byte groups: a width of 33 gives 64 >> 3 = 8 bytes.
  if (q.storage_kind == 0 && q.bits_per_pixel == 1) return ((width + 31) >> 3) & ~3LL;
  return 0;
}

// Squared distance over the three colour bytes; alpha is left out. Squares are enough because the
// results are only compared with each other.
long distance(const uint8_t* rgba, const uint8_t* entry) {
  long d = 0;
  for (int c = 0; c < 3; ++c) d += (static_cast<long>(rgba[c]) - entry[c]) * (static_cast<long>(rgba[c]) - entry[c]);
  return d;
}

// The clip polygon of a request as a contour set, for point_inside.
MX_Contour_Set_Data clip_of(const Strip_Request& q) {
  MX_Contour_Set_Data set;
  // An empty set stands for no clipping: fetch tests points only when the set has a contour.
  if (!q.clip_points || !q.clip_sizes || q.clip_contours <= 0) return set;
  // The coordinates of all contours lie in one run of x, y pairs, so this pointer is never reset
  // between contours; each contour starts where the sizes before it end.
  const int32_t* xy = q.clip_points;
  for (int c = 0; c < q.clip_contours; ++c) {
    std::vector<MX_Point> points;
    for (int i = 0; i < q.clip_sizes[c]; ++i, xy += 2) points.push_back({static_cast<double>(xy[0]), static_cast<double>(xy[1]), 0});
    set.add_contour(points.data(), static_cast<int>(points.size()));
  }
  return set;
}
}  // namespace

MX_Deferred_Source::MX_Deferred_Source(int width, int height, std::vector<uint8_t> rgba)
    : m_width(width > 0 ? width : 0), m_height(height > 0 ? height : 0), m_rgba(std::move(rgba)) {
  // Makes the buffer exactly four bytes per pixel, so fetch can index it without checks. Pixels
  // missing from short input become zero, and with alpha 0 they count as transparent below.
  m_rgba.resize(4 * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
  m_record.x0 = 0;
  m_record.y0 = 0;
  // The corners are inclusive, which is why MX_Shared_Image::deferred adds 1 to get the size back.
  m_record.x1 = m_width - 1;
  m_record.y1 = m_height - 1;
  m_record.fetch = fetch_routine;
  m_record.release = release_routine;
  m_record.request_tag = 0x4B4552564F000001ull;
  m_record.request_format = 0x20;
  for (std::size_t i = 0; i < sizeof m_record.request_extra; ++i) m_record.request_extra[i] = static_cast<uint8_t>(i + 1);
  // Starts at byte 3, the alpha of the first pixel; one pixel with alpha 0 is enough to mark the
  // whole image.
  for (std::size_t i = 3; i < m_rgba.size(); i += 4)
    if (m_rgba[i] == 0) m_record.transparent = 1;
  // The static routines turn this value back into the object, so the object must stay at this
  // address while the record is in use.
  m_record.user = reinterpret_cast<uint64_t>(this);
}

Image_Strip* MX_Deferred_Source::fetch_routine(Strip_Request* request, uint64_t user, uint64_t*) {
  auto* self = reinterpret_cast<MX_Deferred_Source*>(user);
  return self && request ? self->fetch(*request) : nullptr;
}

void MX_Deferred_Source::release_routine(Image_Strip* strip, uint64_t user, uint64_t) {
  if (auto* self = reinterpret_cast<MX_Deferred_Source*>(user)) self->release(strip);
}

Image_Strip* MX_Deferred_Source::fetch(const Strip_Request& q) {
  // Logged before any check, so refused requests count too and n numbers the fetches from 1.
  m_fetches.push_back({q, m_record.busy});
  const int n = static_cast<int>(m_fetches.size());
  // There is one strip and one buffer. A fetch before the last strip is released is counted as an
  // error but still goes on, and overwrites that strip.
  if (m_strip_out) ++m_errors;
  if (n == m_fail_fetch) return nullptr;
  const long long width = static_cast<long long>(q.x1) - q.x0 + 1;
  const long long bytes = row_bytes(q, width);
  // Both ends of the columns and rows are inclusive. A null answer hands out no strip, so it calls
  // for no release.
  if (q.x0 < 0 || q.x1 >= m_width || q.first_row < 0 || q.last_row >= m_height || width <= 0 ||
      q.first_row > q.last_row || bytes == 0)
    return nullptr;
  const MX_Contour_Set_Data clip = clip_of(q);
  const bool clipped = clip.contour_count() > 0;
  const int rows = q.last_row - q.first_row + 1;
  // The zero fill clears the padding, and the 1-bit form relies on it because it only ever sets
  // bits.
  m_strip_rows.assign(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(rows), 0);
  // Remembers the palette search per colour. It lasts for one fetch only, since the next request
  // may bring another palette.
  std::unordered_map<uint32_t, uint8_t> nearest;
  for (int i = 0; i < rows; ++i) {
    const int r = q.last_row - i;  // strips list their rows from the top
    // Rows r count from the bottom while the pixels are stored from the top: with a height of 10,
    // r = 9 reads stored row 0.
    const uint8_t* src = m_rgba.data() + 4 * static_cast<std::size_t>(m_height - 1 - r) * m_width;
    uint8_t* out = m_strip_rows.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(bytes);
    for (int j = 0; j < width; ++j) {
      const int c = q.x0 + j;
      const uint8_t* p = src + 4 * static_cast<std::size_t>(c);
      // The clip contours are tested at the pixel's place in the window, so the corner must have
      // been set by place before the fetch.
      const bool hidden = p[3] == 0 || (clipped && !clip.point_inside({static_cast<double>(m_corner_x + c),
                                                                         static_cast<double>(m_corner_y + r), 0}));
      if (q.bits_per_pixel == 32) {
        std::memcpy(out + 4 * j, hidden ? q.transparent : p, 3);
        out[4 * j + 3] = hidden ? 0 : p[3];
        continue;
      }
      if (q.bits_per_pixel == 8) {
        uint32_t key = p[0] | p[1] << 8 | p[2] << 16;
        auto found = nearest.find(key);
        // A hidden pixel skips the search and may leave found at the end, so the output line must
        // not read it in that case.
        if (!hidden && found == nearest.end()) {
          int best = 0;
          // The strict comparison keeps the lowest index on a tie; without a palette the index
          // stays 0.
          for (int e = 1; e < 256 && q.palette; ++e)
            if (distance(p, q.palette[e]) < distance(p, q.palette[best])) best = e;
          found = nearest.emplace(key, static_cast<uint8_t>(best)).first;
        }
        out[j] = hidden ? q.transparent[0] : found->second;
        continue;
      }
      // Two values to choose from: the request's background and foreground.
      const uint8_t bg = q.background[0], fg = q.foreground[0];
      uint8_t v = bg;
      // The background and foreground values are used as palette indices. A tie, a hidden pixel or
      // a missing palette gives the background.
      if (!hidden && q.palette && distance(p, q.palette[fg]) < distance(p, q.palette[bg])) v = fg;
      if (q.bits_per_pixel == 2)
        out[j] = hidden ? q.transparent[0] : v;
      else if (v)
        out[j >> 3] |= static_cast<uint8_t>(0x80u >> (j & 7));
    }
  }
  // Clears the status left by an earlier fetch before the new one is filled in.
  m_strip = {};
  m_strip.rows = m_strip_rows.data();
  m_strip.row_distance = static_cast<int32_t>(bytes);
  if (n == m_status_fetch) {
    m_strip.status[0] = m_status.first;
    m_strip.status[1] = m_status.second;
  }
  m_strip_out = true;
  return &m_strip;
}

void MX_Deferred_Source::release(Image_Strip* strip) {
  // A foreign strip or a second release is only counted; the state of the strip that is out stays
  // as it was.
  if (strip != &m_strip || !m_strip_out) {
    ++m_errors;
    return;
  }
  m_strip_out = false;
  ++m_releases;
}
