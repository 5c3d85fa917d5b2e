// The device's drawing actions: dots, filled triangle strips and image rows into the page raster.
#include "rasterdraw.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "driver_error.h"

using namespace raster_draw;

namespace {

// Common start of every action but clear and the image entries: false when the host reported a
// cancel, which releases the page raster so that the rest of the picture draws nothing.
inline bool begin_action(RASTER_Driver& d) {
  // The driver is made the active one before the cancel test, so this happens on the cancelled
  // path too.
  d.set_active_driver(&d);
  if (!d.cancel_reported()) return true;
  d.m_raster.release();
  return false;
}

// Has to hold before an action dereferences the context or the image. image_rect, for one, reads
// the image size without a test of its own. It fails once a cancel has released the raster.
bool has_page(const RASTER_Driver& d) { return d.m_raster.context && d.m_raster.image; }

// Both limits are inclusive, and the point is tested as given, before the raster origin is added.
bool in_range(const RASTER_Driver& d, const MX_DCI_Point& p) {
  return p.x >= 0 && p.x <= d.m_raster_max_x && p.y >= 0 && p.y <= d.m_raster_max_y;
}

// No clip region counts as inside. The extra reference keeps the clip set alive across the point
// test and is given back before returning.
bool inside_clip(const MX_Rendition& rendition, double x, double y, double z) {
  MX_Contour_Set_Data* clip = rendition.clip_region();
  if (!clip) return true;
  clip->add_reference();
  const bool inside = clip->point_inside({x, y, z});
  MX_Release(clip);
  return inside;
}

// A colour passed by the caller wins over the rendition's. Without one, a palette device takes the
// rendition's index and the other colour systems its RGB colour, which is the form encoded()
// expects for each.
uint32_t dot_color(const RASTER_Driver& d, const MX_Rendition& rendition, const uint32_t* color) {
  if (color) return *color;
  return d.m_color_system == MX_Palette_Color_System ? static_cast<uint32_t>(rendition.color_index())
                                                     : rendition.color();
}

// The pixel value of a colour in the page raster's encoding.
inline uint32_t encoded(const RASTER_Driver& d, uint32_t c, const char16_t* where) {
  switch (d.m_color_system) {
    case MX_Palette_Color_System:
      // An index is cut to its low eight bits, so 0x123 is written as 0x23.
      return c & 0xFFu;
    case MX_True_Color_System:
      return true_color_pixel(c);
    case MX_Bitonal_Color_System:
      return static_cast<uint32_t>(bitonal_bit(c, d.m_background_color));
  }
  // Reached when the colour system matches no case. The function does not return, which is why no
  // value follows the switch.
  throw_invalid_color_system(where);
}

// The last branch takes whatever is neither true colour nor palette. Callers obtain v from
// encoded() first, and that has already thrown for an unknown colour system.
__attribute__((always_inline)) inline void put_pixel(Pixa::ImageContext& out, int color_system, int x, int row,
                                                    uint32_t v) {
  if (color_system == MX_True_Color_System)
    out.put32(x, row, v);
  else if (color_system == MX_Palette_Color_System)
    out.put8(x, row, static_cast<int>(v));
  else
    out.put1(x, row, static_cast<int>(v));
}

// The square of page pixels that one dot covers above 400 dpi.
struct Dot_Block {
  // Left column and top row in page raster terms, where rows count downward, unlike the y of a
  // point.
  int x0;
  int r0;
  int size;
};

// Picks the square for a dot whose origin is already added, shifting it inward at the page edges
// so that its size stays constant. write_block compares sizes and positions and relies on that.
Dot_Block dot_block(const RASTER_Driver& d, int x, int y) {
  if (d.m_plot_resolution > 600) {
    // Covers columns x - 1 to x + 2 and, in y, y - 1 to y + 2. With a largest x of 100, a dot at x
    // = 50 starts at column 49, while one at x = 100 is pulled back to 97 and still ends on column
    // 100.
    const int x0 = std::min(std::max(x - 1, 0), d.m_raster_max_x - 3);
    const int r0 = std::min(std::max(d.m_raster_max_y - y - 2, 0), d.m_raster_max_y - 3);
    return {x0, r0, 4};
  }
  // Covers y and y + 1. On the topmost y there is no y + 1, so top stays at the limit and the
  // block takes rows 0 and 1, that is, the dot's own row and the one below it.
  const int top = std::min(y + 1, d.m_raster_max_y);
  return {std::min(x, d.m_raster_max_x - 1), d.m_raster_max_y - top, 2};
}

// Visits the block's pixels; the bounds are copied so that pixel writes cannot make them reload.
template <class Put>
inline void fill_block(const Dot_Block& b, Put put) {
  const int x0 = b.x0, r0 = b.r0, size = b.size;
  for (int r = r0; r < r0 + size; ++r)
    for (int cx = x0; cx < x0 + size; ++cx) put(cx, r);
}

// A neighbouring square in line with the present run lengthens it; any other square starts a
// run, the present one becoming the run before.
inline void extend_run(Raster_Buffer::Dot_Memo& memo, const Raster_Buffer::Dot_Memo::Rect& square) {
  auto& run = memo.run;
  // Equal rows or equal columns make the union of run and square a full rectangle without holes,
  // because the caller passes a square one step from the last one. A gap here would mark unwritten
  // pixels as written.
  if ((run.r0 == square.r0 && run.r1 == square.r1) || (run.x0 == square.x0 && run.x1 == square.x1)) {
    run = {std::min(run.x0, square.x0), std::min(run.r0, square.r0), std::max(run.x1, square.x1),
           std::max(run.r1, square.r1)};
    return;
  }
  memo.before = run;
  run = square;
}

// Writes a dot's block of one value, leaving out what the dots before it, with no other action
// between, wrote with the same value: of a neighbour's square, all but one row or column; of
// that run's neighbours in the run before, most of the rest.
template <class Put>
inline void write_block(RASTER_Driver& d, const Dot_Block& b, uint32_t v, Put put) {
  using Rect = Raster_Buffer::Dot_Memo::Rect;
  // The memo sits with the page raster and outlives the call. It describes what the preceding dot
  // left on the page: its square, value and action number, plus the two latest runs.
  Raster_Buffer::Dot_Memo& memo = d.m_raster.last_dot;
  const int dx = b.x0 - memo.x0, dr = b.r0 - memo.r0, size = b.size;
  const Rect square{b.x0, b.r0, b.x0 + size, b.r0 + size};
  // The memo holds good if the last remembered dot was the action directly before this one, with
  // the same size and value. Otherwise something else may have changed the pixels, so the whole
  // block is written and both runs start afresh.
  if (memo.size != size || memo.value != v || memo.action + 1 != d.m_action_count) {
    fill_block(b, put);
    memo.run = square;
    memo.before = {};
  } else if (dr == 0 && (dx == 1 || dx == -1)) {
    // After a step sideways only the leading column is new. A block of 4 moving from column 10 to
    // 11 covers 11 to 14, of which 11 to 13 are already there, so column 14 is written; moving
    // left, it is the first column.
    const int cx = dx > 0 ? square.x1 - 1 : b.x0;
    for (int r = b.r0; r < square.r1; ++r)
      if (!memo.before.holds(cx, r)) put(cx, r);
    extend_run(memo, square);
  } else if (dx == 0 && (dr == 1 || dr == -1)) {
    // The same for a step up or down: one leading row is new, the last when moving down the raster
    // and the first when moving up.
    const int r = dr > 0 ? square.r1 - 1 : b.r0;
    for (int cx = b.x0; cx < square.x1; ++cx)
      if (!memo.before.holds(cx, r)) put(cx, r);
    extend_run(memo, square);
  } else if (dx != 0 || dr != 0) {
    // A diagonal step or a jump. The old run becomes the run before ahead of the fill, so any
    // overlap with it is skipped. A repeat of the same square enters no branch and writes nothing.
    memo.before = memo.run;
    memo.run = square;
    fill_block(b, [&](int cx, int r) {
      if (!memo.before.holds(cx, r)) put(cx, r);
    });
  }
  // Updated on every path, even when no pixel was written, since the next dot tests its action
  // number against this one.
  memo.x0 = b.x0;
  memo.r0 = b.r0;
  memo.size = size;
  memo.value = v;
  memo.action = d.m_action_count;
}

// Returns uninitialised memory owned by the caller. The allocation yields null on failure instead
// of throwing, so that the failure is reported as a driver error.
std::unique_ptr<uint8_t[]> row_buffer(long long bytes, const char16_t* where) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<std::size_t>(bytes)]);
  if (!buffer) throw_mx_severe_error(102, where, resource_text(100).c_str(), revision_rasterdraw);
  return buffer;
}

// The page rectangle between two image corners; the first source row lands on its top row and
// the first source column on its left column. Rows and columns are cut to the page raster.
struct Image_Rect {
  // These three stay uncut. The difference between col0 and left, or between row0 and top, tells
  // how many source pixels or rows the cut removed.
  long long left, top, width;
  long long col0, col1;  // page columns [col0, col1)
  long long row0, row1;  // page rows [row0, row1)
  bool empty() const { return col0 >= col1 || row0 >= row1; }
};

// Turns two corners in any order into raster rows and columns, in 64 bits so that extreme corners
// cannot overflow. With a largest y of 100 and no origin offset, corners at y = 20 and y = 11 give
// rows 80 to 89. Corners at x = 5 and x = -2 give left = -2, width 8 and col0 = 0, so two source
// pixels are skipped.
Image_Rect image_rect(const RASTER_Driver& d, const MX_DCI_Point& start, const MX_DCI_Point& end) {
  long long ca = static_cast<long long>(d.m_raster_origin.x) + start.x;
  long long cb = static_cast<long long>(d.m_raster_origin.x) + end.x;
  long long ra = static_cast<long long>(d.m_raster_max_y) - d.m_raster_origin.y - start.y;
  long long rb = static_cast<long long>(d.m_raster_max_y) - d.m_raster_origin.y - end.y;
  if (ca > cb) std::swap(ca, cb);
  if (ra > rb) std::swap(ra, rb);
  const Pixa::ImageSize page = d.m_raster.image->size();
  return {ca,
          ra,
          cb - ca + 1,
          std::max(ca, 0LL),
          std::min<long long>(cb + 1, page.width),
          std::max(ra, 0LL),
          std::min<long long>(rb + 1, page.height)};
}

// The row number is multiplied in 64 bits. A negative distance walks backward through memory from
// the first row.
const uint8_t* source_row(const uint8_t* rows, long long i, long long distance) { return rows + i * distance; }

// Index substitution as one table: Draw2Black sends every index but 0 to the black index,
// otherwise the first matching compare index gives its swap index.
class Index_Conversion {
 public:
  // Starts from the identity, so an index that no rule names passes through unchanged. Draw2Black
  // returns early and thereby overrides the substitutions.
  explicit Index_Conversion(const RASTER_Driver& d) {
    for (int v = 0; v < 256; ++v) m_map[v] = static_cast<uint8_t>(v);
    if (d.m_settings.draw_to_black) {
      for (int v = 1; v < 256; ++v) m_map[v] = static_cast<uint8_t>(d.m_black_index);
      return;
    }
    // Compare indices outside 0 to 255 are skipped, as they would write outside the table. With
    // compare indices 5, 5, 7 and swap indices 1, 2, 3, index 5 ends as 1 and index 7 as 3.
    // Results are not substituted again.
    for (int k = 2; k >= 0; --k)  // backwards, so the first substitution wins
      if (d.m_compare_index[k] >= 0 && d.m_compare_index[k] < 256)
        m_map[d.m_compare_index[k]] = static_cast<uint8_t>(d.m_swap_index[k]);
  }
  void apply(const uint8_t* in, long long count, uint8_t* out) const {
    for (long long i = 0; i < count; ++i) out[i] = m_map[in[i]];
  }

 private:
  uint8_t m_map[256];
};

// Red goes in the low byte, the order of a page pixel.
uint32_t rgb_value(const RGB_Bytes& c) { return c.red | c.green << 8 | c.blue << 16; }

// Source pixels (platform layout, blue first in memory) to page pixels with the colour conversion.
class True_Color_Conversion {
 public:
  explicit True_Color_Conversion(const RASTER_Driver& d) {
    const Custom_Settings& s = d.m_settings;
    // With the conversion switched off the object holds no rules, but pixels still get their black
    // and white exchanged on the way to the page.
    if (!s.change_color) return;
    m_to_black = s.draw_to_black != 0;
    for (int k = 0; k < 3; ++k) {
      if (!s.convert[k]) continue;
      const uint32_t swap = rgb_value(s.swap[k]);
      // The compare colour is stored in page encoding because it is matched after the exchange: a
      // compare colour of black is kept as 0xFFFFFF. Active rules are packed in order, so the
      // first match wins.
      m_subs[m_count++] = {exchange_black_white(rgb_value(s.compare[k])), swap ? swap : 0xFFFFFFu};
    }
  }
  uint32_t operator()(const uint8_t* s) const {
    // Source bytes 0x10, 0x20, 0x30, 0x00 become 0x00102030, with red 0x30 in the low byte. Four
    // zero bytes, which are black, become 0x00FFFFFF.
    uint32_t v = exchange_black_white(s[2] | s[1] << 8 | s[0] << 16 | static_cast<uint32_t>(s[3]) << 24);
    if (m_to_black) return v | 0xFFFFFFu;
    for (int k = 0; k < m_count; ++k)
      if ((v & 0xFFFFFFu) == m_subs[k].compare) return (v & 0xFF000000u) | m_subs[k].swap;
    return v;
  }

 private:
  struct Substitution {
    uint32_t compare, swap;
  };
  bool m_to_black = false;
  int m_count = 0;
  Substitution m_subs[3] = {};
};

int to_int(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// Converting a float outside the int range is undefined, so the limits are handled first. The
// negated comparison also catches NaN, which gives 0. INT_MAX has no exact float, hence the test
// against 2147483648.
int truncated(float v) {
  if (!(v > -2147483648.0f)) return std::isnan(v) ? 0 : INT_MIN;
  return v >= 2147483648.0f ? INT_MAX : static_cast<int>(v);
}

}  // namespace

namespace raster_draw {

// Scratch is untouched when skip is a multiple of 8, so it may be null then.
void put_bits(Pixa::ImageContext& out, int row, int x, long long skip, long long count, const uint8_t* bits,
              uint8_t* scratch) {
  const uint8_t* from = bits + skip / 8;
  const int shift = static_cast<int>(skip % 8);
  if (shift == 0) {
    out.putRow(row, x, static_cast<int>(count), from);
    return;
  }
  // Index of the last source byte that holds a wanted pixel. For skip 3 and count 10 it is 1: the
  // first output byte joins the low five bits of byte 0 with the top three of byte 1, and the
  // second takes byte 1 shifted left with zeros behind it, without reading byte 2.
  const long long last = (shift + count - 1) / 8;
  for (long long k = 0; k < (count + 7) / 8; ++k) {
    const uint8_t next = k + 1 <= last ? from[k + 1] : 0;
    scratch[k] = static_cast<uint8_t>(from[k] << shift | next >> (8 - shift));
  }
  out.putRow(row, x, static_cast<int>(count), scratch);
}

void advance_strip_stamp(int32_t& stamp) {
  // Added as unsigned, since signed overflow is undefined. The stamp runs from the largest int to
  // the smallest and then up to -1, whose successor 0 is replaced by 1.
  stamp = static_cast<int32_t>(static_cast<uint32_t>(stamp) + 1u);
  if (stamp == 0) stamp = 1;
}

void throw_invalid_color_system(const char16_t* where) {
  throw_mx_severe_error(102, where, resource_text(116).c_str(), revision_rasterdraw);
}

}  // namespace raster_draw

void raster_plotter_draw_dci_dot(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DCI_Point& point,
                                 const uint32_t* color) {
  RASTER_Driver& d = driver_of(data);
  // The range and page tests come ahead of the colour, so a dot that is dropped here or by the
  // clip does not raise the colour system error.
  if (!begin_action(d) || !in_range(d, point) || !has_page(d)) return;
  if (!inside_clip(rendition, point.x, point.y, point.z)) return;
  const uint32_t v = encoded(d, dot_color(d, rendition, color), u"raster_plotter_draw_dci_dot");
  // Raster rows count from the top while y counts upward, so with no origin offset y = 0 lands on
  // row m_raster_max_y.
  put_pixel(*d.m_raster.context, d.m_color_system, d.m_raster_origin.x + point.x,
            d.m_raster_max_y - d.m_raster_origin.y - point.y, v);
}

void raster_plotter_draw_over400dpi_dci_dot(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                            const MX_DCI_Point& point, const uint32_t* color) {
  RASTER_Driver& d = driver_of(data);
  if (!begin_action(d)) return;
  // Encoded before the page test, so an invalid colour system raises its error even when there is
  // no page.
  const uint32_t v = encoded(d, dot_color(d, rendition, color), u"raster_plotter_draw_over400dpi_dci_dot");
  if (!has_page(d)) return;
  const int x = d.m_raster_origin.x + point.x;
  const int y = d.m_raster_origin.y + point.y;
  // The block is pulled inside the page; a point outside it would smear onto the edge.
  if (x < 0 || x > d.m_raster_max_x || y < 0 || y > d.m_raster_max_y) return;
  const Dot_Block b = dot_block(d, x, y);
  Pixa::ImageContext& out = *d.m_raster.context;
  if (rendition.clip_region()) {
    // Under a clip the block is tested pixel by pixel, with the raster row turned back into a y.
    // This path leaves the dot memo alone: the clip may drop pixels, and the memo would count them
    // as written.
    const int max_y = d.m_raster_max_y, color_system = d.m_color_system;
    fill_block(b, [&](int cx, int r) {
      if (inside_clip(rendition, cx, max_y - r, point.z)) put_pixel(out, color_system, cx, r, v);
    });
  } else if (d.m_color_system == MX_True_Color_System) {
    // The colour system is chosen once per dot, outside the pixel loops.
    write_block(d, b, v, [&](int cx, int r) { out.put32(cx, r, v); });
  } else if (d.m_color_system == MX_Palette_Color_System) {
    write_block(d, b, v, [&](int cx, int r) { out.put8(cx, r, static_cast<int>(v)); });
  } else {
    write_block(d, b, v, [&](int cx, int r) { out.put1(cx, r, static_cast<int>(v)); });
  }
}

void raster_plotter_draw_dci_polytriangle(MX_Renderer_Data* data, const MX_Rendition& rendition, int count,
                                          const MX_DCI_Point* points) {
  RASTER_Driver& d = driver_of(data);
  if (!begin_action(d)) return;
  // A clip region or this drawing mode goes to the library's standard routine, which gets the
  // strip unchanged.
  if (rendition.clip_region() || rendition.drawing_mode() == 64) {
    MV_Standard_Draw_DCI_Polytriangle(data, rendition, count, points);
    return;
  }
  if (!points) return;
  const float weight = rendition.line_weight() > 0 ? rendition.line_weight() : 1.0f;
  // A weight of zero or less has been replaced by 1. At 720 dpi and weight 1 this gives 72, and a
  // tiny product is raised to 1.
  const int s = std::max(1, truncated(static_cast<float>(d.m_plot_resolution) * 0.1f * weight));
  // Three consecutive points form a triangle, so 5 points give 3 triangles and fewer than 3 points
  // draw nothing.
  for (int i = 0; i + 2 < count; ++i) {
    const MX_DCI_Point* t = points + i;
    // The list form of minmax returns copies, so the bounds do not refer to the temporary list.
    const auto [x_lo, x_hi] = std::minmax({t[0].x, t[1].x, t[2].x});
    const auto [y_lo, y_hi] = std::minmax({t[0].y, t[1].y, t[2].y});
    // Widened before subtracting, because the distance between two ints can overflow an int. Equal
    // extents count as not wide.
    const bool wide = static_cast<long long>(x_hi) - x_lo > static_cast<long long>(y_hi) - y_lo;
    MV_Fill_2DI_Polygon(data, rendition, 3, t, 1, s, wide, false);
  }
}

void raster_plotter_draw_dci_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                   const MX_DCI_Point& position, const MX_Shared_Image& image) {
  RASTER_Driver& d = driver_of(data);
  // Does not go through begin_action, so no cancel is tested here; a raster released earlier is
  // still caught by the page test.
  d.set_active_driver(&d);
  if (!has_page(d)) return;
  if (image.kind() != MX_Image_Deferred) {
    MV_Standard_Draw_DCI_Image(data, rendition, position, image);
    return;
  }
  if (!image.deferred_record()) return;
  // The given position is the image's top row, while the deferred routine receives the lowest one:
  // y = 100 and a height of 10 give 91. The sum is made in 64 bits and then clamped.
  const MX_DCI_Point corner{position.x, to_int(static_cast<long long>(position.y) - image.height() + 1), position.z};
  raster_plotter_draw_dci_ism_image(data, rendition, corner, image.deferred_record());
}

// Coordinates are cut toward zero, not rounded: 2.9 becomes 2 and -0.5 becomes 0.
void raster_plotter_draw_dc_image(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DC_Point& position,
                                  const MX_Shared_Image& image) {
  raster_plotter_draw_dci_image(data, rendition,
                                {truncated(position.x), truncated(position.y), truncated(position.z)}, image);
}

void dci_image_action(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DCI_Point& position,
                      const MX_Shared_Image& image) {
  raster_plotter_draw_dci_image(data, rendition, position, image);
}

void dc_image_action(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DC_Point& position,
                     const MX_Shared_Image& image) {
  raster_plotter_draw_dc_image(data, rendition, position, image);
}

void raster_plotter_clear_drawing_buffer(MX_Renderer_Data* data) {
  RASTER_Driver& d = driver_of(data);
  d.set_active_driver(&d);
  // The range test relies on the palette value being the lowest and the bitonal value the highest
  // of the accepted colour systems. It runs even if there is no image to clear.
  if (d.m_color_system < MX_Palette_Color_System || d.m_color_system > MX_Bitonal_Color_System)
    throw_invalid_color_system(u"raster_plotter_clear_drawing_buffer");
  if (d.m_raster.image) d.m_raster.image->clear();
}

void raster_plotter_draw_index8_image(MX_Renderer_Data* data, const MX_Rendition&, const MX_DCI_Point& start,
                                      const MX_DCI_Point& end, int row_stride, const uint8_t* rows) {
  RASTER_Driver& d = driver_of(data);
  // The start corner has to lie on the page or the whole image is dropped; the end corner may lie
  // outside, and image_rect cuts it.
  if (!begin_action(d) || !in_range(d, start) || !has_page(d) || !rows) return;
  const Image_Rect rect = image_rect(d, start, end);
  if (rect.empty()) return;
  const long long count = rect.col1 - rect.col0;
  std::unique_ptr<uint8_t[]> buffer;
  // The buffer doubles as the switch in the loop below: without a colour change it stays null and
  // rows go to the page straight from the caller's memory.
  if (d.m_settings.change_color) buffer = row_buffer(count, u"raster_plotter_draw_index8_image");
  const Index_Conversion conversion(d);
  for (long long row = rect.row0; row < rect.row1; ++row) {
    const uint8_t* src = source_row(rows, row - rect.top, row_stride) + (rect.col0 - rect.left);
    if (buffer) {
      conversion.apply(src, count, buffer.get());
      src = buffer.get();
    }
    d.m_raster.put_row8(static_cast<int>(rect.col0), static_cast<int>(row), static_cast<int>(count), src);
  }
}

void raster_plotter_draw_rgb32_image(MX_Renderer_Data* data, const MX_Rendition&, const MX_DCI_Point& start,
                                     const MX_DCI_Point& end, int row_stride, const uint8_t* rows) {
  RASTER_Driver& d = driver_of(data);
  if (!begin_action(d) || !in_range(d, start) || !has_page(d) || !rows) return;
  const Image_Rect rect = image_rect(d, start, end);
  // A stride narrower than the rectangle gives fewer pixels; a wider one never more.
  const long long pixels = row_stride > 0 ? std::min<long long>(rect.width, row_stride / 4) : rect.width;
  // A stride of 0 means packed rows of four bytes per pixel. A negative stride is used as it is,
  // and the pixel count is then not limited by it.
  const long long distance = row_stride != 0 ? row_stride : 4 * rect.width;
  // For a rectangle 100 wide at left = 0, a stride of 320 bytes supplies 80 pixels, so columns
  // from 80 on stay untouched.
  const long long col1 = std::min(rect.col1, rect.left + pixels);
  if (rect.empty() || col1 <= rect.col0) return;
  const long long count = col1 - rect.col0;
  // Most calls are the short runs across a line; those are converted on the stack. A fill's rows
  // are all of one colour: converted once, and written from a row of that value kept for them.
  uint32_t short_row[256];
  std::unique_ptr<uint8_t[]> buffer;
  const True_Color_Conversion conversion(d);
  for (long long row = rect.row0; row < rect.row1; ++row) {
    const uint8_t* src = source_row(rows, row - rect.top, distance) + 4 * (rect.col0 - rect.left);
    const uint32_t* converted = nullptr;
    // Comparing the row with itself shifted by one pixel is equal exactly when each pixel matches
    // its neighbour, that is, when the row has one colour. The length of count - 1 pixels keeps
    // the read inside the row.
    if (count > 1 && std::memcmp(src, src + 4, static_cast<std::size_t>(4 * (count - 1))) == 0)
      converted = d.m_raster.same_row32(count, conversion(src));
    // Also taken when same_row32 gives no row, so a single-coloured row can still be converted
    // pixel by pixel.
    if (!converted) {
      // 256 is the capacity of short_row. The buffer is allocated for the first row that needs it
      // and reused for the following ones.
      if (count > 256 && !buffer) buffer = row_buffer(4 * count, u"raster_plotter_draw_rgb32_image");
      uint32_t* to = buffer ? reinterpret_cast<uint32_t*>(buffer.get()) : short_row;
      for (long long j = 0; j < count; ++j) to[j] = conversion(src + 4 * j);
      converted = to;
    }
    d.m_raster.put_row32(static_cast<int>(rect.col0), static_cast<int>(row), static_cast<int>(count), converted);
  }
}

void raster_plotter_draw_dci_bitonal_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                           const MX_DCI_Point& start, const MX_DCI_Point& end, int row_stride,
                                           const uint8_t* rows, MX_Bitonal_Format format) {
  RASTER_Driver& d = driver_of(data);
  if (!begin_action(d)) return;
  // Rows whose bit meaning differs from the renderer's current format go to the standard routine,
  // ahead of the range and page tests. The code below copies bits without converting them.
  if (format != d.current_renderer_options().bitonal_format()) {
    MV_Standard_Draw_DCI_Bitonal_Image(data, rendition, start, end, row_stride, rows, format);
    return;
  }
  if (!in_range(d, start) || !has_page(d) || !rows) return;
  const Image_Rect rect = image_rect(d, start, end);
  if (rect.empty()) return;
  const long long count = rect.col1 - rect.col0;
  std::unique_ptr<uint8_t[]> scratch;
  // The cut on the left is the same for all rows, so one test settles whether put_bits has to
  // shift. A rectangle starting at column -3 skips 3 bits and needs scratch; one starting at -8
  // skips a whole byte and does not.
  if ((rect.col0 - rect.left) % 8) scratch = row_buffer((count + 7) / 8, u"raster_plotter_draw_dci_bitonal_image");
  for (long long row = rect.row0; row < rect.row1; ++row)
    put_bits(*d.m_raster.context, static_cast<int>(row), static_cast<int>(rect.col0), rect.col0 - rect.left, count,
             source_row(rows, row - rect.top, row_stride), scratch.get());
}
