// Images whose rows the host hands out on demand: asked for strip by strip in the page raster's
// form and written into the page raster.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "driver_error.h"
#include "rasterdraw.h"

using namespace raster_draw;

namespace {

constexpr char16_t where_ism[] = u"raster_plotter_draw_dci_ism_image";
constexpr long long strip_bytes = 524288;  // most pixel-row bytes one strip may hold
// Sent to the host as the marker for pixels to leave alone, and compared with the first three
// bytes of the pixels that come back.
constexpr uint8_t transparent_rgb[3] = {0x2A, 0x4E, 0x57};
// The driver's grey ramp gives entries 254 and 255 the same white, so white stays available at 255
// when 254 serves as the marker.
constexpr uint8_t transparent_index = 254;

// The mode ties the form requested from the host to the way its rows are written. Despite its
// name, two_bit rows hold one byte per pixel, with values 0 to 3.
enum class Mode { opaque32, transparent32, opaque8, transparent8, two_bit, one_bit };

using Request_Palette = uint8_t[256][3];

// The 16-bit values of the request overwrite the first two bytes of their 4-byte fields.
void put16(uint8_t* field, unsigned value) {
  // Low byte first; the third byte keeps its earlier content. Writing 254 over 2A 4E 57 leaves FE
  // 00 57.
  field[0] = static_cast<uint8_t>(value);
  field[1] = static_cast<uint8_t>(value >> 8);
}

// The row range stands in the request twice and both copies must agree. Both ends are inclusive.
void set_rows(Strip_Request& q, long long first, long long last) {
  q.first_row = q.rect2[1] = static_cast<int32_t>(first);
  q.last_row = q.rect2[3] = static_cast<int32_t>(last);
}

// The request for the 32-bit form, before the colour system completes it.
void fill_request(Strip_Request& q, const Deferred_Image& image, RASTER_Driver& d, Request_Palette& palette) {
  q.x0 = q.rect2[0] = image.x0;
  q.x1 = q.rect2[2] = image.x1;
  set_rows(q, image.y0, image.y1);
  q.request_tag = image.request_tag;
  q.request_format = static_cast<uint16_t>(image.request_format);
  q.scale = 1.0;
  std::memcpy(q.request_extra, image.request_extra, sizeof q.request_extra);
  advance_strip_stamp(d.m_strip_stamp);
  q.stamp = d.m_strip_stamp;
  // The request points at the caller's array, so colours filled in later are seen through it, and
  // the array must outlive the last fetch.
  q.palette = palette;
  std::memcpy(q.transparent, transparent_rgb, 3);
  for (int i = 0; i < 3; ++i) {
    // The low byte comes first: a background of 0x00332211 gives 11, 22, 33.
    q.background[i] = static_cast<uint8_t>(d.m_background_color >> (8 * i));
    q.foreground[i] = static_cast<uint8_t>(image.color[i]);
  }
  q.storage_kind = 3;
  q.bits_per_pixel = 32;
}

void set_palette_entry(Request_Palette& palette, int i, uint8_t r, uint8_t g, uint8_t b) {
  palette[i][0] = r;
  palette[i][1] = g;
  palette[i][2] = b;
}

// Completes the request for the device's colour system; answers the mode and the row bytes.
Mode complete_request(Strip_Request& q, Request_Palette& palette, RASTER_Driver& d, const Deferred_Image& image,
                      const MX_Rendition& rendition, long long width, long long& row_bytes) {
  // A clip region selects a skipping mode even for an opaque image, so that pixels the host marks
  // transparent keep what the page already shows.
  const bool see_through = image.transparent == 1 || rendition.clip_region();
  // Everything but pure black counts as light, even 0x000001.
  const bool light_background = (d.m_background_color & 0xFFFFFFu) != 0;
  switch (d.m_color_system) {
    case MX_True_Color_System:
      row_bytes = 4 * width;
      return see_through ? Mode::transparent32 : Mode::opaque32;
    case MX_Palette_Color_System:
      for (int i = 0; i < 256; ++i) {
        const uint32_t e = d.m_palette.entry(i);
        set_palette_entry(palette, i, static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8),
                          static_cast<uint8_t>(e));
      }
      q.storage_kind = 1;
      q.bits_per_pixel = 8;
      // The stamp advances a second time here and in the two-bit case; the 32-bit and one-bit
      // requests keep the one from fill_request.
      advance_strip_stamp(d.m_strip_stamp);
      q.stamp = d.m_strip_stamp;
      put16(q.transparent, transparent_index);
      put16(q.background, 0);
      put16(q.foreground, static_cast<uint8_t>(rendition.color_index()));
      // Rows are rounded up to 4 bytes, so width 5 counts as 8. This figure decides how many rows
      // fit a strip; reading the strip uses the host's own row distance.
      row_bytes = (width + 3) & ~3LL;
      return see_through ? Mode::transparent8 : Mode::opaque8;
    case MX_Bitonal_Color_System:
      put16(q.transparent, 0);
      set_palette_entry(palette, 0, 255, 255, 255);
      set_palette_entry(palette, 1, 0, 0, 0);
      if (light_background && image.transparent == 0 && rendition.clip_region()) {
        q.storage_kind = 0;
        q.bits_per_pixel = 1;
        put16(q.background, 0);  // the 32-bit 1 at +0x32 reaches into the background field
        put16(q.foreground, 1);
        // One bit per pixel, rounded up to 4 bytes: width 32 needs 4 bytes and width 33 needs 8.
        row_bytes = ((width + 31) >> 3) & ~3LL;
        return Mode::one_bit;
      }
      set_palette_entry(palette, 2, 255, 255, 255);
      set_palette_entry(palette, 3, 255, 255, 255);
      q.storage_kind = 1;
      q.bits_per_pixel = 2;
      advance_strip_stamp(d.m_strip_stamp);
      q.stamp = d.m_strip_stamp;
      // Index 1 is black and 2 is white, so a dark background swaps the pair and the foreground
      // stays visible.
      put16(q.background, light_background ? 2 : 1);
      put16(q.foreground, light_background ? 1 : 2);
      row_bytes = (width + 3) & ~3LL;
      return Mode::two_bit;
  }
  throw_invalid_color_system(where_ism);
}

int32_t rounded(double v) {
  const float f = static_cast<float>(v);
  const float r = f >= 0 ? std::trunc(f + 0.5f) : std::trunc(f - 0.49999899f);
  // Values outside the 32-bit range are clamped and NaN becomes 0, as converting them directly
  // would be undefined.
  if (!(r > -2147483648.0f)) return std::isnan(r) ? 0 : INT32_MIN;
  return r >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(r);
}

// The clip region's points for the host, x and y rounded; freed when the image is done.
std::unique_ptr<int32_t[]> clip_polygon(Strip_Request& q, const MX_Contour_Set_Data& region) {
  const std::size_t count = static_cast<std::size_t>(region.point_count());
  std::unique_ptr<int32_t[]> xy(new (std::nothrow) int32_t[2 * count]);
  if (!xy) throw_mx_error(100, where_ism, resource_text(100).c_str(), revision_rasterdraw);
  for (std::size_t i = 0; i < count; ++i) {
    xy[2 * i] = rounded(region.points()[i].x);
    xy[2 * i + 1] = rounded(region.points()[i].y);
  }
  // The request borrows this array and the region's contour sizes; the caller must hold the
  // returned pointer until the last fetch.
  q.clip_points = xy.get();
  q.clip_contours = region.contour_count();
  q.clip_sizes = region.contour_sizes();
  return xy;
}

// The strip belongs to the host again after this call, so its rows must have been read before.
void hand_back(Deferred_Image& image, Image_Strip* strip) {
  image.busy = 0;
  if (image.release) image.release(strip, image.user, image.user2);
}

// A strip composed off the page and pasted onto it whole (interface 9, opaque modes).
struct Strip_Image {
  std::unique_ptr<Pixa::DataModel> model;
  std::unique_ptr<Pixa::Image> image;
  std::unique_ptr<Pixa::ImageContext> context;
  int rows = 0;
};

// Writes the strips of one image into the page raster.
class Strip_Writer {
 public:
  Strip_Writer(RASTER_Driver& d, Mode mode, long long width, long long xb, long long yb)
      : m_d(d), m_mode(mode), m_width(width), m_xb(xb), m_yb(yb) {
    const Pixa::ImageSize page = d.m_raster.image->size();
    m_page_width = page.width;
    m_page_height = page.height;
    // Cuts the columns to the page, the end being exclusive: with xb = -5, width 200 and a page
    // 100 wide, columns 5 to 104 remain.
    m_col0 = std::max(0LL, -xb);
    m_col1 = std::min<long long>(width, page.width - xb);
  }

  // The row buffer of the 32-bit modes and the scratch row of one-bit strips that start inside a byte.
  void make_buffers() {
    if (m_mode == Mode::opaque32 || m_mode == Mode::transparent32) m_row = buffer(4 * m_width + 4);
    // Needed when the first visible column is not a multiple of 8, such as column 5; otherwise
    // put_bits gets a null scratch pointer.
    if (m_mode == Mode::one_bit && m_col0 % 8 && m_col1 > m_col0) m_scratch = buffer((m_col1 - m_col0 + 7) / 8);
  }

  // False when the strip could not be written and no further strip should be asked for.
  bool write(const Image_Strip& strip, long long rows, long long remaining) {
    // Page rows count downwards while y counts upwards. With m_raster_max_y 99, yb 10 and 20 rows
    // remaining, the strip starts at row 70, which is y 29, the image's top row.
    const long long top = static_cast<long long>(m_d.m_raster_max_y) - remaining - m_yb + 1;
    // The skipping modes go straight to the page, because their untouched pixels must keep the
    // page's content.
    if (kervo::series::deferred_strip_paste && m_mode != Mode::transparent32 && m_mode != Mode::transparent8 &&
        m_mode != Mode::two_bit)
      return paste(strip, rows, top);
    // An image beside the page still counts as written, so the remaining strips are requested as
    // usual.
    if (m_col0 >= m_col1) return true;
    for (long long i = 0; i < rows; ++i) {
      const long long row = top + i;
      if (row >= 0 && row < m_page_height) write_row(*m_d.m_raster.context, row_of(strip, i), row, m_xb, m_col0, m_col1);
    }
    return true;
  }

 private:
  static std::unique_ptr<uint8_t[]> buffer(long long bytes) {
    std::unique_ptr<uint8_t[]> b(new (std::nothrow) uint8_t[static_cast<std::size_t>(bytes)]);
    if (!b) throw_mx_severe_error(102, where_ism, resource_text(100).c_str(), revision_rasterdraw);
    return b;
  }

  static const uint8_t* row_of(const Image_Strip& strip, long long i) {
    // Widened before multiplying, so a large strip cannot overflow the offset.
    return strip.rows + i * static_cast<long long>(strip.row_distance);
  }

  // Source pixels [j0, j1) of one strip row to page row `row`, source pixel j at column x + j.
  void write_row(Pixa::ImageContext& out, const uint8_t* src, long long row, long long x, long long j0, long long j1) {
    const int r = static_cast<int>(row);
    switch (m_mode) {
      case Mode::opaque32:
      case Mode::transparent32: {
        // Copies the full width, even when few columns are visible, so a source row must hold 4 *
        // m_width readable bytes.
        std::memcpy(m_row.get(), src, static_cast<std::size_t>(4 * m_width));
        const bool skip_transparent = m_mode == Mode::transparent32;
        for (long long j = j0; j < j1; ++j) {
          const uint8_t* p = m_row.get() + 4 * j;
          // Either sign of transparency is enough: a zero fourth byte or the marker colour.
          if (skip_transparent && (p[3] == 0 || std::memcmp(p, transparent_rgb, 3) == 0)) continue;
          uint32_t v;
          std::memcpy(&v, p, 4);
          out.put32(static_cast<int>(x + j), r, exchange_black_white(v));
        }
        return;
      }
      case Mode::opaque8:
      case Mode::transparent8:
        for (long long j = j0; j < j1; ++j)
          if (m_mode == Mode::opaque8 || src[j] != transparent_index) out.put8(static_cast<int>(x + j), r, src[j]);
        return;
      case Mode::two_bit:
        // 1 sets the page bit, 2 and 3 clear it, and other values leave the page as it is.
        for (long long j = j0; j < j1; ++j)
          if (src[j] >= 1 && src[j] <= 3) out.put1(static_cast<int>(x + j), r, src[j] == 1);
        return;
      case Mode::one_bit:
        put_bits(out, r, static_cast<int>(x + j0), j0, j1 - j0, src, m_scratch.get());
        return;
    }
  }

  bool make_strip_image(long long rows) {
    // Strips of equal height share one image. For 300 rows cut into 131, 131 and 38, it is built
    // for the first strip and again for the last.
    if (m_strip.image && m_strip.rows == rows) return true;
    m_strip = {};
    if (m_width > INT_MAX || rows > INT_MAX) return false;
    if (m_mode == Mode::opaque8) {
      Pixa::RgbColor colors[256];
      for (int i = 0; i < 256; ++i) {
        const uint32_t e = m_d.m_palette.entry(i);
        colors[i] = {static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e),
                     static_cast<uint8_t>(i == transparent_index ? 0 : 255)};
      }
      m_strip.model.reset(new (std::nothrow) Pixa::RgbPaletteModel(256, colors));
    } else {
      const bool bits = m_mode == Mode::one_bit;
      m_strip.model.reset(new (std::nothrow) Pixa::DataModel(m_d.m_pixel_data_type, bits ? 0 : 3, bits ? 1 : 32));
    }
    // Running out of memory here ends the image quietly through a false result, unlike the row
    // buffers, which throw.
    if (!m_strip.model) return false;
    Pixa::ImagePixel zero(m_strip.model->pixelType());
    zero.setToZero();
    m_strip.image.reset(new (std::nothrow) Pixa::Image({static_cast<int>(m_width), static_cast<int>(rows)},
                                                        *m_strip.model, zero, 5));
    if (!m_strip.image || !m_strip.image->isValid()) return false;
    m_strip.context.reset(m_strip.image->createContext(1, 4));
    m_strip.rows = static_cast<int>(rows);
    return m_strip.context != nullptr;
  }

  bool paste(const Image_Strip& strip, long long rows, long long top) {
    if (!make_strip_image(rows)) return false;
    // Columns are not cut to the page here; the strip image takes the full width and lands on the
    // page in one paste.
    for (long long i = 0; i < rows; ++i) write_row(*m_strip.context, row_of(strip, i), i, 0, 0, m_width);
    // A strip that misses the page entirely is a success without a paste, so the loop goes on to
    // the next one.
    const bool on_page = m_xb < m_page_width && m_xb + m_width > 0 && top < m_page_height && top + rows > 0;
    if (on_page)
      m_d.m_raster.image->paste(*m_strip.image, static_cast<int>(m_xb), static_cast<int>(top), m_mode == Mode::opaque8);
    return true;
  }

  RASTER_Driver& m_d;
  Mode m_mode;
  long long m_width;
  long long m_xb, m_yb;
  long long m_page_width = 0, m_page_height = 0;
  long long m_col0 = 0, m_col1 = 0;  // source columns that land on the page
  std::unique_ptr<uint8_t[]> m_row;
  std::unique_ptr<uint8_t[]> m_scratch;
  Strip_Image m_strip;
};

}  // namespace

// Fetches the image from its top strip downwards, writes each strip to the page and returns it to
// the host before requesting the next. A cancel, a missing strip, an error status or a failed
// write ends the image early, leaving the strips already written on the page.
void raster_plotter_draw_dci_ism_image(MX_Renderer_Data* data, const MX_Rendition& rendition,
                                       const MX_DCI_Point& corner, Deferred_Image* image) {
  RASTER_Driver& d = driver_of(data);
  d.set_active_driver(&d);
  if (!image || !d.m_raster.image || !d.m_raster.context) return;
  Deferred_Image& record = *image;
  // Both corners are inclusive, so x0 = 0 and x1 = 99 give 100. The 64-bit arithmetic keeps
  // extreme coordinates from overflowing.
  const long long width = static_cast<long long>(record.x1) - record.x0 + 1;
  const long long height = static_cast<long long>(record.y1) - record.y0 + 1;
  if (width <= 0 || height <= 0) return;

  Strip_Request q{};
  Request_Palette palette{};
  fill_request(q, record, d, palette);
  long long row_bytes = 0;
  const Mode mode = complete_request(q, palette, d, record, rendition, width, row_bytes);
  // At 1000 pixels of 4 bytes a strip holds 524288 / 4000 = 131 rows. A row longer than the limit
  // still gets a strip of its own.
  const long long strip_rows = std::max(1LL, strip_bytes / row_bytes);
  const long long first_rows = std::min(strip_rows, height);
  // Rounds up: 300 rows in strips of 131 make 430 / 131 = 3 strips.
  const uint16_t strip_count = static_cast<uint16_t>((height + first_rows - 1) / first_rows);

  std::unique_ptr<int32_t[]> clip;
  if (const MX_Contour_Set_Data* region = rendition.clip_region()) clip = clip_polygon(q, *region);
  Strip_Writer writer(d, mode, width, static_cast<long long>(d.m_raster_origin.x) + corner.x,
                      static_cast<long long>(d.m_raster_origin.y) + corner.y);
  // Allocated before the loop, so a failure throws while no strip of the host is outstanding.
  writer.make_buffers();

  uint16_t number = 1;
  for (long long remaining = height; remaining > 0;) {
    q.zero_d8 = 0;
    q.zero_e0 = 0;
    q.strip_count = strip_count;
    q.strip_number = number;
    const long long rows = std::min(strip_rows, remaining);
    // With y0 = 0 and 300 rows, the strips cover 169 to 299, then 38 to 168, then 0 to 37.
    set_rows(q, record.y0 + remaining - rows, record.y0 + remaining - 1);
    // Checked before the fetch, so a cancel leaves no strip to hand back.
    if (d.cancel_reported()) break;
    record.busy = 1;
    // The host gets the address of user2 and may change it; release later receives the value it
    // holds then.
    Image_Strip* strip = record.fetch ? record.fetch(&q, record.user, &record.user2) : nullptr;
    ++number;
    if (!strip) break;
    // A strip with an error status is not written but still has to be handed back.
    if (strip->status[0] || strip->status[1]) {
      hand_back(record, strip);
      break;
    }
    const bool written = writer.write(*strip, rows, remaining);
    hand_back(record, strip);
    if (!written) break;
    remaining -= rows;
  }
}
