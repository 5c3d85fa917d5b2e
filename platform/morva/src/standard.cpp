// The standard drawing routines: scan conversion and image conversion through the device's records.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "mx_device.h"
#include "scan.h"

namespace {

// The last calls in a ring, so that logging one costs the same however many came before; put in
// order only when asked for.
struct Fill_Log {
  // Grows up to fill_log_capacity, after which new calls overwrite old ones in place.
  std::vector<kervo::morva::Fill_Call> ring;
  // Stays 0 while the ring grows; once it is full, this is the slot to overwrite next.
  std::size_t oldest = 0;
  // Backs the reference that fill_calls returns, so it has to outlive that call.
  std::vector<kervo::morva::Fill_Call> in_order;
};

Fill_Log& fill_log() {
  static Fill_Log log;
  return log;
}
long long fill_count = 0;

// The top byte is ignored, so 0xFF000000 and 0 are both black.
bool is_black(uint32_t color) { return (color & 0xFFFFFFu) == 0; }

// Hands the covered runs of a polygon to the device's row action of the current colour system,
// one single-row image per run, so that a wide line or a fill costs one call per row instead of
// one per pixel. A clip region splits the runs at the pixels it leaves out.
class Span_Painter {
 public:
  // Only references to the device data and the rendition are kept, so both must outlive the
  // painter. The colour system and bitonal format are read once here and hold for all its runs.
  Span_Painter(MX_Renderer_Data& data, const MX_Rendition& rendition, int z)
      : m_data(data), m_rendition(rendition), m_z(z) {
    const MX_Renderer_Options& options = data.current_options();
    const MX_Action_Records& actions = data.action_records();
    m_system = options.color_system();
    switch (m_system) {
      case MX_True_Color_System:
        m_ready = actions.rgb32_image.routine != nullptr;
        break;
      case MX_Palette_Color_System:
        m_ready = actions.index8_image.routine != nullptr;
        break;
      case MX_Bitonal_Color_System:
        m_format = options.bitonal_format();
        m_ready = actions.bitonal_image.routine != nullptr;
        break;
    }
  }
  // False when the device has no row action for its colour system; dots stand in then.
  bool ready() const { return m_ready; }

  void operator()(int y, int x0, int x1) {
    MX_Contour_Set_Data* clip = m_rendition.clip_region();
    if (!clip) {
      run(y, x0, x1);
      return;
    }
    long long start = -1;
    // Counted in 64 bits, so that the loop still ends when x1 is INT32_MAX.
    for (long long x = x0; x <= x1; ++x) {
      const bool inside = clip->point_inside({static_cast<double>(x), static_cast<double>(y), static_cast<double>(m_z)});
      if (inside && start < 0) start = x;
      if (!inside && start >= 0) {
        run(y, static_cast<int>(start), static_cast<int>(x - 1));
        start = -1;
      }
    }
    // A run that reaches x1 meets no outside pixel to end it, so it is handed over here.
    if (start >= 0) run(y, static_cast<int>(start), x1);
  }

 private:
  // One row of the run's pixels, all of the rendition's colour; grown as longer runs come.
  const uint8_t* pixels(long long count) {
    // Ten pixels take 40 bytes in true colour, 10 as palette indexes and (10 + 7) / 8 = 2 as bits.
    const std::size_t bytes = static_cast<std::size_t>(m_system == MX_True_Color_System     ? 4 * count
                                                       : m_system == MX_Palette_Color_System ? count
                                                                                              : (count + 7) / 8);
    if (m_row.size() < bytes) {
      // Only the added tail needs filling: the painter serves one rendition, so the bytes from
      // shorter runs already hold the right colour.
      const std::size_t had = m_row.size();
      m_row.resize(bytes);
      if (m_system == MX_True_Color_System) {
        const uint32_t color = m_rendition.color();
        // Every true colour size is a multiple of 4, so the tail starts on a whole pixel.
        for (std::size_t i = had; i < bytes; i += 4) std::memcpy(m_row.data() + i, &color, 4);
      } else {
        const bool set_is_black = (m_format & MX_Bitonal_Set_Is_Black) != 0;
        // For bits, black where set means black gives 0xFF, and white there gives 0x00. All bits
        // of the byte are alike, so the bit order of the format plays no part.
        const uint8_t value = m_system == MX_Palette_Color_System
                                  ? static_cast<uint8_t>(m_rendition.color_index())
                                  : (is_black(m_rendition.color()) == set_is_black ? 0xFF : 0x00);
        std::fill(m_row.begin() + static_cast<std::ptrdiff_t>(had), m_row.end(), value);
      }
    }
    return m_row.data();
  }

  void run(int y, int x0, int x1) {
    // Both ends belong to the run, hence the 1: x0 = 5 and x1 = 7 make 3 pixels. Widened first, as
    // the difference may pass the int range.
    const long long count = static_cast<long long>(x1) - x0 + 1;
    const MX_DCI_Point start{x0, y, m_z}, end{x1, y, m_z};
    const MX_Action_Records& actions = m_data.action_records();
    const uint8_t* row = pixels(count);
    switch (m_system) {
      case MX_True_Color_System:
        // From 536,870,912 pixels on, 4 * count no longer fits an int, so the size is capped
        // before the cast.
        actions.rgb32_image.routine(actions.rgb32_image.renderer_data, m_rendition, start, end,
                                    static_cast<int>(std::min<long long>(4 * count, INT32_MAX)), row);
        break;
      case MX_Palette_Color_System:
        actions.index8_image.routine(actions.index8_image.renderer_data, m_rendition, start, end,
                                     static_cast<int>(count), row);
        break;
      case MX_Bitonal_Color_System:
        actions.bitonal_image.routine(actions.bitonal_image.renderer_data, m_rendition, start, end,
                                      static_cast<int>((count + 7) / 8), row, m_format);
        break;
    }
  }

  MX_Renderer_Data& m_data;
  const MX_Rendition& m_rendition;
  int m_z;
  MX_Color_System m_system = MX_True_Color_System;
  MX_Bitonal_Format m_format = MX_Bitonal_Msb_Black;
  bool m_ready = false;
  std::vector<uint8_t> m_row;
};

// A bit of a 1-bit row in the given format.
bool bit_at(const uint8_t* row, int x, MX_Bitonal_Format format) {
  // Pixel 10 lies in byte 1: at shift 7 - 2 = 5 with the most significant bit first, else at shift
  // 2.
  int shift = (format & MX_Bitonal_Msb_First) ? 7 - (x & 7) : (x & 7);
  return (row[x >> 3] >> shift) & 1;
}

// Only ever turns bits on, so the row must start out as zeros.
void set_bit(uint8_t* row, int x, MX_Bitonal_Format format) {
  int shift = (format & MX_Bitonal_Msb_First) ? 7 - (x & 7) : (x & 7);
  row[x >> 3] |= static_cast<uint8_t>(1u << shift);
}

// The colour of an image pixel in the platform's layout.
uint32_t color_at(const MX_Shared_Image& image, int x, int y, const MX_Palette& palette) {
  const uint8_t* row = image.rows() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.row_stride());
  switch (image.kind()) {
    case MX_Image_Index8:
      return palette.entry(row[x]);
    case MX_Image_RGB32: {
      uint32_t v;
      // Copied bytewise, since neither the row's address nor its stride is known to suit a 32-bit
      // load.
      std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), 4);
      return v;
    }
    case MX_Image_Bitonal: {
      // The pixel is black when its bit agrees with the format's meaning of a set bit: a clear bit
      // is white where set means black, and black where it does not.
      bool black = bit_at(row, x, image.bitonal_format()) == ((image.bitonal_format() & MX_Bitonal_Set_Is_Black) != 0);
      return black ? 0xFF000000u : 0xFFFFFFFFu;
    }
    default:
      return 0;
  }
}

// Nearest palette entry by the distance of red, green and blue.
class Nearest_Index {
 public:
  // Keeps a reference to the palette and remembers answers, so the palette must outlive this
  // object and stay unchanged meanwhile.
  explicit Nearest_Index(const MX_Palette& palette) : m_palette(palette) {}
  uint8_t operator()(uint32_t color) {
    // With the top byte dropped, colours that differ only there share one cache entry.
    color &= 0xFFFFFFu;
    auto found = m_cache.find(color);
    if (found != m_cache.end()) return found->second;
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 256; ++i) {
      uint32_t e = m_palette.entry(i);
      long d = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        long c = static_cast<long>((color >> shift) & 0xFF) - static_cast<long>((e >> shift) & 0xFF);
        d += c * c;
      }
      // Strictly less, so the lowest index wins a tie: for colour 0x000001, entries 0x000000 and
      // 0x000002 are both at distance 1 and the earlier one is taken.
      if (best_distance < 0 || d < best_distance) {
        best = i;
        best_distance = d;
      }
    }
    return m_cache[color] = static_cast<uint8_t>(best);
  }

 private:
  const MX_Palette& m_palette;
  std::unordered_map<uint32_t, uint8_t> m_cache;
};

std::vector<uint8_t> to_index8(const MX_Shared_Image& image, const MX_Palette& palette) {
  const int w = image.width(), h = image.height();
  std::vector<uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  Nearest_Index nearest(palette);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Indexes pass through unmatched, which keeps them as they are even where the palette holds
      // the same colour twice; other kinds go through the nearest entry.
      uint8_t v = image.kind() == MX_Image_Index8 ? image.rows()[static_cast<std::size_t>(y) * image.row_stride() + x]
                                                  : nearest(color_at(image, x, y, palette));
      out[static_cast<std::size_t>(y) * w + x] = v;
    }
  return out;
}

std::vector<uint8_t> to_rgb32(const MX_Shared_Image& image, const MX_Palette& palette) {
  const int w = image.width(), h = image.height();
  // Rows are packed at 4 * w bytes whatever the source's stride, matching the stride that the
  // image routine passes on.
  std::vector<uint8_t> out(4 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = color_at(image, x, y, palette);
      std::memcpy(out.data() + 4 * (static_cast<std::size_t>(y) * w + x), &v, 4);
    }
  return out;
}

std::vector<uint8_t> to_bitonal(const MX_Shared_Image& image, const MX_Palette& palette, MX_Bitonal_Format format) {
  const int w = image.width(), h = image.height(), stride = (w + 7) / 8;
  // Starts as zeros, which set_bit relies on; the unused bits at the end of each row stay 0.
  std::vector<uint8_t> out(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
  const bool set_is_black = (format & MX_Bitonal_Set_Is_Black) != 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (is_black(color_at(image, x, y, palette)) == set_is_black)
        set_bit(out.data() + static_cast<std::size_t>(y) * stride, x, format);
  return out;
}

// Swaps halves, then pairs, then single bits: 0x16 becomes 0x61, then 0x94, then 0x68, which is
// 00010110 read backwards.
uint8_t reversed(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

}  // namespace

void kervo::morva::fill_polygon(MX_Renderer_Data* data, const MX_Rendition& rendition, int count,
                                const MX_DCI_Point* points, int shift) {
  if (!data || !points || count < 3) return;
  // The first point's z is used for the whole polygon; the z of the others is not looked at.
  const int z = points[0].z;
  const Window window = window_of(*data);
  Span_Painter spans(*data, rendition, z);
  if (spans.ready()) {
    // The painter is passed by value, so the scan works on a copy whose row buffer lasts for this
    // one polygon.
    scan_polygon(points, count, window, spans, shift);
    return;
  }
  const auto& dot = data->action_records().dot;
  if (!dot.routine) return;
  // No clip test is made on this path; each dot call gets the rendition, and with it the clip
  // region.
  scan_polygon(
      points, count, window,
      [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x) dot.routine(dot.renderer_data, rendition, MX_DCI_Point{x, y, z}, nullptr);
      },
      shift);
}

// With room for 4, calls 1 to 6 leave the ring as 5, 6, 3, 4 and oldest at 2; copying from there
// to the end and then the front gives 3, 4, 5, 6. The returned list is rewritten by the next call.
const std::vector<kervo::morva::Fill_Call>& kervo::morva::fill_calls() {
  Fill_Log& log = fill_log();
  const auto oldest = log.ring.begin() + static_cast<std::ptrdiff_t>(log.oldest);
  log.in_order.assign(oldest, log.ring.end());
  log.in_order.insert(log.in_order.end(), log.ring.begin(), oldest);
  return log.in_order;
}
long long kervo::morva::fill_call_count() { return fill_count; }
void kervo::morva::clear_fill_calls() {
  // The ring and its oldest index must be reset together, since fill_calls forms an iterator from
  // that index.
  fill_log().ring.clear();
  fill_log().oldest = 0;
  fill_count = 0;
}

// Logs the call before fill_polygon checks the arguments, so calls that draw nothing are counted
// too. The values a, b, c and d are logged but do not affect the fill.
void MV_Fill_2DI_Polygon(MX_Renderer_Data* data, const MX_Rendition& rendition, int count, const MX_DCI_Point* points,
                         int a, int b, bool c, bool d) {
  Fill_Log& log = fill_log();
  const kervo::morva::Fill_Call call{count, a, b, c, d};
  if (log.ring.size() < kervo::morva::fill_log_capacity) {
    log.ring.push_back(call);
  } else {
    log.ring[log.oldest] = call;
    log.oldest = (log.oldest + 1) % kervo::morva::fill_log_capacity;
  }
  // Counts on after the ring is full, so it can exceed the number of calls kept.
  ++fill_count;
  kervo::morva::fill_polygon(data, rendition, count, points, 0);
}

void MV_Standard_Draw_DCI_Polytriangle(MX_Renderer_Data* data, const MX_Rendition& rendition, int count,
                                       const MX_DCI_Point* points) {
  if (!data || !points) return;
  // Each point from the third on forms a triangle with the two before it, so 5 points give 3
  // triangles and fewer than 3 give none. The scan's inclusive and exclusive edges keep neighbours
  // from both painting their common edge.
  for (int i = 0; i + 2 < count; ++i) kervo::morva::fill_polygon(data, rendition, 3, points + i, 0);
}

void MV_Standard_Draw_DCI_Image(MX_Renderer_Data* data, const MX_Rendition& rendition, const MX_DCI_Point& point,
                                const MX_Shared_Image& image) {
  const int w = image.width(), h = image.height();
  if (!data || image.kind() == MX_Image_Deferred || w <= 0 || h <= 0 || !image.rows()) return;
  const MX_Renderer_Options& options = data->current_options();
  const MX_Palette& palette = options.palette();
  // The last pixel, inclusive, with y falling as rows go down: a 4 x 3 image at (10, 20) ends at
  // (13, 18).
  const MX_DCI_Point end{point.x + w - 1, point.y - h + 1, point.z};
  const MX_Action_Records& actions = data->action_records();
  switch (options.color_system()) {
    case MX_Palette_Color_System:
      // The converted pixels are a temporary that lasts until the routine returns, so the routine
      // must not hold on to the pointer.
      if (actions.index8_image.routine)
        actions.index8_image.routine(actions.index8_image.renderer_data, rendition, point, end, w,
                                     to_index8(image, palette).data());
      break;
    case MX_True_Color_System:
      if (actions.rgb32_image.routine)
        actions.rgb32_image.routine(actions.rgb32_image.renderer_data, rendition, point, end, 4 * w,
                                    to_rgb32(image, palette).data());
      break;
    case MX_Bitonal_Color_System:
      if (!actions.bitonal_image.routine) break;
      // A 1-bit image goes out unconverted with its own stride and format; other kinds are first
      // turned into the device's format.
      if (image.kind() == MX_Image_Bitonal)
        actions.bitonal_image.routine(actions.bitonal_image.renderer_data, rendition, point, end, image.row_stride(),
                                      image.rows(), image.bitonal_format());
      else
        actions.bitonal_image.routine(actions.bitonal_image.renderer_data, rendition, point, end, (w + 7) / 8,
                                      to_bitonal(image, palette, options.bitonal_format()).data(),
                                      options.bitonal_format());
      break;
  }
}

void MV_Standard_Draw_DCI_Bitonal_Image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                        const MX_DCI_Point& start, const MX_DCI_Point& end, int row_stride,
                                        const uint8_t* rows, MX_Bitonal_Format format) {
  if (!data || !rows) return;
  const auto& action = data->action_records().bitonal_image;
  // If the device's record is this very routine, passing the image on would call it again without
  // end.
  if (!action.routine || action.routine == MV_Standard_Draw_DCI_Bitonal_Image) return;
  const MX_Bitonal_Format target = data->current_options().bitonal_format();
  // The corners are inclusive and may come in either order: x from 13 to 10 is 4 pixels. Widened
  // first so the subtraction cannot overflow.
  const long long w = std::llabs(static_cast<long long>(end.x) - start.x) + 1;
  const long long h = std::llabs(static_cast<long long>(end.y) - start.y) + 1;
  const long long bytes = (w + 7) / 8;
  // A stride of 0 stands for packed rows; a negative one steps backwards through memory from rows.
  const std::ptrdiff_t stride = row_stride ? row_stride : static_cast<std::ptrdiff_t>(bytes);
  // The exclusive or leaves a flag set just where the two formats differ, so equal formats give a
  // plain copy.
  const bool reverse = ((format ^ target) & MX_Bitonal_Msb_First) != 0;
  const uint8_t invert = ((format ^ target) & MX_Bitonal_Set_Is_Black) ? 0xFF : 0x00;
  std::vector<uint8_t> out(static_cast<std::size_t>(bytes * h));
  for (long long r = 0; r < h; ++r) {
    const uint8_t* src = rows + r * stride;
    uint8_t* dst = out.data() + r * bytes;
    // Both bit orders keep pixel x in byte x >> 3, so each byte converts by itself: 0x16 reversed
    // is 0x68, and inverted as well 0x97.
    for (long long i = 0; i < bytes; ++i) dst[i] = static_cast<uint8_t>((reverse ? reversed(src[i]) : src[i]) ^ invert);
  }
  // The output is packed, so its own row size is passed in place of the caller's stride.
  action.routine(action.renderer_data, rendition, start, end, static_cast<int>(bytes), out.data(), target);
}
