// Deferred images: the strip protocol with the host, the five modes, the clip polygon and the
// record layout of each interface series.
#include <climits>
#include <cstring>
#include <functional>

#include "draw_fixture.h"

namespace kervo::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// A host that hands out strips of bytes in the form each request names. Source rows are numbered
// from y0 upward; a strip lists its rows from the top.
class Test_Host {
 public:
  // Both bounds are inclusive, so a width of 100 gives columns 7 to 106. The non-zero x0 and y0
  // reveal code that confuses source coordinates with offsets. The record holds the address of
  // this object, so a host must not be copied or moved once it is built.
  Test_Host(int width, int height, int y0 = 100) {
    record.x0 = 7;
    record.x1 = 7 + width - 1;
    record.y0 = y0;
    record.y1 = y0 + height - 1;
    record.fetch = fetch_routine;
    record.release = release_routine;
    record.user = reinterpret_cast<uint64_t>(this);
    record.user2 = 0x5EC0DD;
  }

  // Bytes of source pixel j of source row r (counted from y0) in the request's form.
  std::function<void(const Strip_Request&, int r, int j, uint8_t* out)> pixel = [](const Strip_Request& q, int r, int j,
                                                                                  uint8_t* out) {
    if (q.bits_per_pixel == 32) {
      // The bytes read back as one little-endian value, so source pixel (r, j) is expected on the
      // page as 0xFF800000 | j << 8 | r, with r reduced to its low 8 bits.
      const uint8_t v[4] = {uint8_t(r), uint8_t(j), 0x80, 0xFF};
      std::memcpy(out, v, 4);
    } else {
      // Values run from 1 to 200, so the default pattern never produces 0 or the transparent index
      // 254. In a one-bit request each pixel counts as set.
      out[0] = static_cast<uint8_t>(1 + (r + j) % 200);
    }
  };
  std::function<void(int fetch)> on_fetch;  // called at each fetch, numbered from 1
  int row_padding = 0;
  // null_at and status_at name the fetch, counted from 1, that returns no strip or a strip with a
  // status. 0 matches no fetch and turns them off.
  int null_at = 0;
  int status_at = 0;
  uint16_t status[2] = {0, 0};

  // The request is copied when the fetch arrives, but the palette and clip pointers in it are
  // copied only as pointers. A test that wants their contents has to read them in on_fetch, while
  // the fetch is still running.
  struct Call {
    Strip_Request request;
    uint8_t busy;
  };
  std::vector<Call> fetches;
  int releases = 0;
  int misuse = 0;  // a fetch while a strip is out, a release of no strip, a wrong second user value
  Deferred_Image record{};

 private:
  static Image_Strip* fetch_routine(Strip_Request* q, uint64_t user, uint64_t* user2) {
    auto* self = reinterpret_cast<Test_Host*>(user);
    // The second user value comes to the fetch as an address, which must be that of the field in
    // the record itself. The release gets the same value by copy.
    if (user2 != &self->record.user2) ++self->misuse;
    return self->fetch(*q);
  }
  static void release_routine(Image_Strip* strip, uint64_t user, uint64_t user2) {
    auto* self = reinterpret_cast<Test_Host*>(user);
    if (strip != &self->strip || !self->out || user2 != 0x5EC0DD) ++self->misuse;
    self->out = false;
    ++self->releases;
  }

  // Rows are padded to a multiple of 4 bytes. At one bit per pixel 40 pixels take 8 bytes and 100
  // take 16; a 5-pixel row of bytes takes 8. Two-bit requests fall under the default case because
  // they too use a whole byte for each pixel.
  static long long row_bytes(const Strip_Request& q, long long w) {
    switch (q.bits_per_pixel) {
      case 32: return 4 * w;
      case 1: return ((w + 31) >> 3) & ~3LL;
      default: return (w + 3) & ~3LL;
    }
  }

  Image_Strip* fetch(const Strip_Request& q) {
    // Stored before on_fetch is called, so a hook finds the current request in fetches.back().
    fetches.push_back({q, record.busy});
    const int n = static_cast<int>(fetches.size());
    if (out) ++misuse;
    if (on_fetch) on_fetch(n);
    // Returns before out is set, so no release is expected for a refused strip, and one made
    // anyway counts as misuse.
    if (n == null_at) return nullptr;
    // Widened before the subtraction, so the width and the byte counts derived from it are
    // computed in 64 bits.
    const long long w = static_cast<long long>(q.x1) - q.x0 + 1;
    const long long distance = row_bytes(q, w) + row_padding;
    const int rows = q.last_row - q.first_row + 1;
    // The filler 0xEE remains in the padding between rows, where it would show on the page if a
    // row were read too far. The buffer is reused, so a strip's bytes last only until the next
    // fetch.
    bytes.assign(static_cast<std::size_t>(distance * rows), 0xEE);
    for (int i = 0; i < rows; ++i) {
      uint8_t* row = bytes.data() + i * distance;
      // The first row in memory is the highest source row. For a request of rows 1790 to 3099 with
      // y0 at 100, i = 0 gives r = 2999.
      const int r = q.last_row - i - record.y0;
      if (q.bits_per_pixel == 1) {
        // The bits below are only ever switched on, so the filler has to be cleared first.
        std::memset(row, 0, static_cast<std::size_t>(row_bytes(q, w)));
        for (int j = 0; j < w; ++j) {
          uint8_t bit;
          pixel(q, r, j, &bit);
          // The leftmost pixel is the highest bit of its byte: j = 10 sets 0x20 in byte 1.
          if (bit) row[j >> 3] |= static_cast<uint8_t>(0x80 >> (j & 7));
        }
        continue;
      }
      const int size = q.bits_per_pixel == 32 ? 4 : 1;
      for (int j = 0; j < w; ++j) pixel(q, r, j, row + size * j);
    }
    strip = {};
    strip.rows = bytes.data();
    strip.row_distance = static_cast<int32_t>(distance);
    if (n == status_at) std::memcpy(strip.status, status, sizeof status);
    out = true;
    return &strip;
  }

  std::vector<uint8_t> bytes;
  Image_Strip strip{};
  bool out = false;
};

// Draws through a Test_Host and reads the result back from the page. The tests count source rows
// from the bottom of the image and page rows from the top, and page_row converts between the two.
class Deferred_Test : public Draw_Test {
 protected:
  void draw(Test_Host& host, MX_DCI_Point corner, const MX_Rendition& r = MX_Rendition()) {
    raster_plotter_draw_dci_ism_image(data(), r, corner, &host.record);
    // Checked after each image, so every test that draws this way also checks the pairing of
    // fetches and releases.
    EXPECT_EQ(host.misuse, 0);
  }
  // The page row of source row r of an image whose bottom-left pixel is at device row y.
  int page_row(int y, int r) const { return device->m_raster_max_y - device->m_raster_origin.y - y - r; }
};

TEST_F(Deferred_Test, ATallTrueColourImageComesInThreeStripsFromTheTop) {
  Page_Setup s;
  s.max_x = 119;
  s.max_y = 3099;
  make_device(s);
  Test_Host host(100, 3000);
  draw(host, {10, 20, 0});
  ASSERT_EQ(host.fetches.size(), 3u);
  // A row takes 400 bytes. 1,310 rows make 524,000 bytes, and one more would pass 524,288, the
  // size that also fits the other forms tested below. Going down from row 2999 the strips hold
  // 1,310, 1,310 and 380 rows.
  const int rows[3][2] = {{1690, 2999}, {380, 1689}, {0, 379}};
  for (int k = 0; k < 3; ++k) {
    const Strip_Request& q = host.fetches[k].request;
    EXPECT_EQ(q.first_row, 100 + rows[k][0]);
    EXPECT_EQ(q.last_row, 100 + rows[k][1]);
    EXPECT_EQ(q.rect2[1], q.first_row);
    EXPECT_EQ(q.rect2[3], q.last_row);
    EXPECT_EQ(q.x0, 7);
    EXPECT_EQ(q.x1, 106);
    EXPECT_EQ(q.strip_count, 3);
    EXPECT_EQ(q.strip_number, k + 1);
    EXPECT_EQ(host.fetches[k].busy, 1);
  }
  EXPECT_EQ(host.releases, 3);
  EXPECT_EQ(host.record.busy, 0);
  for (int r = 0; r < 3000; r += 7)
    for (int j = 0; j < 100; j += 3)
      ASSERT_EQ(pixel(10 + j, page_row(20, r)), (0xFF800000u | uint32_t(j) << 8 | uint8_t(r))) << r << "," << j;
  // The loop above samples only some pixels. The total of 100 x 3,000 shows that no row is lost
  // where two strips meet and that nothing is drawn outside the image.
  EXPECT_EQ(inked().size(), 300000u);
}

TEST_F(Deferred_Test, TheRequestCarriesTheRecordAndTheFixedValues) {
  d().m_background_color = 0xFF332211u;
  Test_Host host(4, 2);
  host.record.request_tag = 0x0102030405060708ull;
  // Only the low 16 bits reach the request, so 0xABCD1234 arrives as 0x1234.
  host.record.request_format = 0xABCD1234u;
  for (int i = 0; i < 72; ++i) host.record.request_extra[i] = static_cast<uint8_t>(200 - i);
  // Each colour component is cut to its low byte: 0x1A1 arrives as 0xA1. The values exceed 8 bits
  // to make the cut visible.
  host.record.color[0] = 0x1A1;
  host.record.color[1] = 0x1B2;
  host.record.color[2] = 0x1C3;
  d().m_strip_stamp = 41;
  draw(host, {0, 0, 0});
  ASSERT_EQ(host.fetches.size(), 1u);
  const Strip_Request& q = host.fetches[0].request;
  EXPECT_EQ(q.request_tag, 0x0102030405060708ull);
  EXPECT_EQ(q.request_format, 0x1234);
  EXPECT_EQ(std::memcmp(q.request_extra, host.record.request_extra, 72), 0);
  EXPECT_EQ(q.storage_kind, 3);
  EXPECT_EQ(q.bits_per_pixel, 32);
  EXPECT_EQ(q.zero_2c, 0);
  EXPECT_EQ(q.zero_50, 0);
  EXPECT_EQ(q.scale, 1.0);
  EXPECT_EQ(q.zero_a8, 0);
  // Joining the fields with a bitwise or gives 0 only if each of them is 0.
  EXPECT_EQ(q.zero_b0 | q.zero_b8 | q.zero_d8, 0u);
  EXPECT_EQ(q.zero_e0, 0);
  EXPECT_EQ(q.stamp, 42);
  EXPECT_EQ(d().m_strip_stamp, 42);
  // A palette is supplied even for 32-bit strips, which carry their own colours.
  EXPECT_NE(q.palette, nullptr);
  EXPECT_EQ(q.clip_points, nullptr);
  EXPECT_EQ(q.clip_contours, 0);
  EXPECT_EQ(q.clip_sizes, nullptr);
  // The background 0xFF332211 is split from its low byte upward, giving 0x11, 0x22, 0x33.
  const uint8_t background[3] = {0x11, 0x22, 0x33}, transparent[3] = {0x2A, 0x4E, 0x57}, foreground[3] = {0xA1, 0xB2, 0xC3};
  EXPECT_EQ(std::memcmp(q.background, background, 3), 0);
  EXPECT_EQ(std::memcmp(q.transparent, transparent, 3), 0);
  EXPECT_EQ(std::memcmp(q.foreground, foreground, 3), 0);
}

TEST_F(Deferred_Test, ANarrowPaletteImageComesInOneStripWithTheDevicePalette) {
  Page_Setup s;
  s.color_system = MX_Palette_Color_System;
  make_device(s);
  MX_Rendition r;
  // The colour is used as a palette index and keeps only its low byte, so the request's foreground
  // becomes 0x34.
  r.set_color(0, 0x1234);
  d().m_strip_stamp = 5;
  Test_Host host(5, 40);
  uint8_t palette[256][3];
  // The palette is copied during the fetch, because the request holds only a pointer to it and
  // nothing here promises that it stays valid afterwards.
  host.on_fetch = [&](int) { std::memcpy(palette, host.fetches.back().request.palette, sizeof palette); };
  draw(host, {3, 4, 0}, r);
  ASSERT_EQ(host.fetches.size(), 1u);
  const Strip_Request& q = host.fetches[0].request;
  EXPECT_EQ(q.first_row, 100);
  EXPECT_EQ(q.last_row, 139);
  EXPECT_EQ(q.strip_count, 1);
  EXPECT_EQ(q.storage_kind, 1);
  EXPECT_EQ(q.bits_per_pixel, 8);
  // The stamp goes from 5 to 7, because a form with one byte per pixel advances it twice for each
  // image.
  EXPECT_EQ(q.stamp, 7);
  EXPECT_EQ(q.transparent[0], 254);
  EXPECT_EQ(q.transparent[1], 0);
  EXPECT_EQ(q.background[0] | q.background[1], 0);
  EXPECT_EQ(q.foreground[0], 0x34);
  EXPECT_EQ(q.foreground[1], 0);
  for (int i : {0, 1, 100, 216, 230, 255}) {
    const uint32_t e = d().m_palette.entry(i);
    EXPECT_EQ(palette[i][0], uint8_t(e >> 16)) << i;
    EXPECT_EQ(palette[i][1], uint8_t(e >> 8)) << i;
    EXPECT_EQ(palette[i][2], uint8_t(e)) << i;
  }
  // The host's bytes land on the page unchanged, as palette indexes; no colour conversion takes
  // place.
  for (int row = 0; row < 40; ++row)
    for (int j = 0; j < 5; ++j) ASSERT_EQ(pixel(3 + j, page_row(4, row)), uint32_t(1 + (row + j) % 200));
}

TEST_F(Deferred_Test, StripHeightsFollowTheRowSizeOfEachForm) {
  struct Case {
    const char* name;
    int color_system;
    uint32_t background;
    bool clipped;
    int width, height;
    int bits;
    std::vector<int> first_rows;  // counted from y0
  };
  // The heights follow from 524,288 bytes a strip. One-bit rows of 16 bytes allow 32,768 rows,
  // leaving 7,232 of 40,000. Two-bit rows of 100 bytes allow 5,242, leaving 58. Palette rows of 8
  // bytes allow 65,536, leaving 4,464. A 131,073-pixel true-colour row takes 524,292 bytes, 4 too
  // many, and still gets a strip of its own.
  const Case cases[] = {
      {"one-bit", MX_Bitonal_Color_System, 0xFFFFFFFFu, true, 100, 40000, 1, {7232, 0}},
      {"two-bit", MX_Bitonal_Color_System, 0xFFFFFFFFu, false, 100, 5300, 2, {58, 0}},
      {"palette", MX_Palette_Color_System, 0xFFFFFFFFu, false, 5, 70000, 8, {4464, 0}},
      // Rows larger than a strip: one row per strip, and the loop still ends.
      {"wide", MX_True_Color_System, 0xFFFFFFFFu, false, 131073, 3, 32, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page_Setup s;
    s.color_system = c.color_system;
    s.background = c.background;
    make_device(s);
    MX_Rendition r;
    // On a bitonal page the clip region decides the form: with one the host is asked for one bit
    // per pixel, without one for two-bit values stored in bytes.
    if (c.clipped) clip_to(r, {{-1e6, -1e6, 0}, {1e6, -1e6, 0}, {1e6, 1e6, 0}});
    Test_Host host(c.width, c.height);
    draw(host, {0, 0, 0}, r);
    ASSERT_EQ(host.fetches.size(), c.first_rows.size());
    for (std::size_t k = 0; k < c.first_rows.size(); ++k) {
      EXPECT_EQ(host.fetches[k].request.first_row, 100 + c.first_rows[k]);
      EXPECT_EQ(host.fetches[k].request.bits_per_pixel, c.bits);
      EXPECT_EQ(host.fetches[k].request.strip_count, c.first_rows.size());
    }
  }
}

TEST_F(Deferred_Test, TheStripStampStepsOncePerImageAndOnceMoreForByteForms) {
  struct Case {
    int color_system;
    bool clipped;
    int32_t before, after;
  };
  // The stamp never stops at 0. From -1 a single step gives 1, and two steps from -2 pass -1 and
  // end at 1. An unclipped bitonal image starting at -1 goes to 1 and then 2. From INT_MAX the
  // step wraps to INT_MIN.
  const Case cases[] = {
      {MX_True_Color_System, false, 1, 2},          {MX_True_Color_System, false, -1, 1},
      {MX_True_Color_System, false, INT_MAX, INT_MIN}, {MX_Palette_Color_System, false, 1, 3},
      {MX_Palette_Color_System, false, -2, 1},      {MX_Bitonal_Color_System, true, 1, 2},
      {MX_Bitonal_Color_System, false, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.color_system << " from " << c.before);
    Page_Setup s;
    s.color_system = c.color_system;
    make_device(s);
    MX_Rendition r;
    if (c.clipped) clip_to(r, {{0, 0, 0}, {50, 0, 0}, {50, 50, 0}});
    d().m_strip_stamp = c.before;
    Test_Host host(3, 3);
    draw(host, {0, 0, 0}, r);
    EXPECT_EQ(d().m_strip_stamp, c.after);
    ASSERT_EQ(host.fetches.size(), 1u);
    // The host sees the stamp after all its steps, equal to the value left in the device.
    EXPECT_EQ(host.fetches[0].request.stamp, c.after);
  }
}

TEST_F(Deferred_Test, TransparentTrueColourPixelsAreLeftOut) {
  // In order: the transparent colour itself, black, a colour with alpha 0, white, and a colour
  // with partial alpha.
  const uint8_t source[5][4] = {
      {0x2A, 0x4E, 0x57, 0xFF}, {0, 0, 0, 0xFF}, {10, 20, 30, 0}, {255, 255, 255, 0xFF}, {10, 20, 30, 0x40}};
  for (bool transparent : {true, false}) {
    SCOPED_TRACE(transparent);
    new_page();
    // The row is filled first, so a pixel that was left out can be told from one that was written.
    // Row 79 is the bottom of the 80-row page, where source row 0 lands.
    for (int j = 0; j < 5; ++j) d().m_raster.context->put32(j, 79, 0x11111111u);
    Test_Host host(5, 1);
    host.record.transparent = transparent ? 1 : 0;
    host.pixel = [&](const Strip_Request&, int, int j, uint8_t* out) { std::memcpy(out, source[j], 4); };
    draw(host, {0, 0, 0});
    // Pure black and pure white change places on the way to the page; other colours and their
    // alpha byte are kept. Without transparency even the pixel with alpha 0 is written as it
    // stands.
    const uint32_t opaque[5] = {0xFF574E2Au, 0xFFFFFFFFu, 0x001E140Au, 0xFF000000u, 0x401E140Au};
    for (int j = 0; j < 5; ++j) {
      const bool skipped = transparent && (j == 0 || j == 2);
      EXPECT_EQ(pixel(j, 79), skipped ? 0x11111111u : opaque[j]) << j;
    }
  }
}

TEST_F(Deferred_Test, TransparentIndexBytesAreLeftOut) {
  Page_Setup s;
  s.color_system = MX_Palette_Color_System;
  make_device(s);
  for (bool transparent : {true, false}) {
    SCOPED_TRACE(transparent);
    new_page();
    // Index 9 is not among the bytes the host delivers, so finding it afterwards means that the
    // pixel was not written.
    for (int j = 0; j < 3; ++j) d().m_raster.context->put8(j, 79, 9);
    Test_Host host(3, 1);
    host.record.transparent = transparent ? 1 : 0;
    host.pixel = [](const Strip_Request&, int, int j, uint8_t* out) { *out = j == 1 ? 254 : 3; };
    draw(host, {0, 0, 0});
    EXPECT_EQ(pixel(0, 79), 3u);
    EXPECT_EQ(pixel(2, 79), 3u);
    // Interface 9 pastes opaque strips through a palette whose entry 254 is see-through.
    const bool kept = transparent || kervo::series::deferred_strip_paste;
    EXPECT_EQ(pixel(1, 79), kept ? 9u : 254u);
  }
}

TEST_F(Deferred_Test, TwoBitBytesWriteInkPaperOrNothing) {
  struct Case {
    uint32_t background;
    uint8_t expected_background, expected_foreground;
  };
  // A black background swaps the values reported for background and foreground, 2 and 1 becoming 1
  // and 2. What each byte does on the page stays the same, as the common expectation at the end
  // shows.
  for (const Case& c : {Case{0xFFFFFFFFu, 2, 1}, Case{0xFF000000u, 1, 2}}) {
    SCOPED_TRACE(c.background);
    Page_Setup s;
    s.color_system = MX_Bitonal_Color_System;
    s.background = c.background;
    make_device(s);
    // Pixels 0, 2 and 4 start with ink, to separate writing paper from writing nothing. Byte 0
    // leaves pixel 0 inked, byte 2 clears pixel 2, and byte 4 leaves pixel 4 alone. Byte 1 inks
    // the empty pixel 1, and byte 3 leaves pixel 3 without ink.
    d().m_raster.context->put1(0, 79, 1);
    d().m_raster.context->put1(2, 79, 1);
    d().m_raster.context->put1(4, 79, 1);
    Test_Host host(5, 1);
    const uint8_t bytes[5] = {0, 1, 2, 3, 4};
    host.pixel = [&](const Strip_Request&, int, int j, uint8_t* out) { *out = bytes[j]; };
    // Only four entries are copied, as many as two bits can address.
    uint8_t palette[4][3];
    host.on_fetch = [&](int) { std::memcpy(palette, host.fetches.back().request.palette, sizeof palette); };
    draw(host, {0, 0, 0});
    const Strip_Request& q = host.fetches.at(0).request;
    EXPECT_EQ(q.storage_kind, 1);
    EXPECT_EQ(q.bits_per_pixel, 2);
    EXPECT_EQ(q.background[0], c.expected_background);
    EXPECT_EQ(q.foreground[0], c.expected_foreground);
    EXPECT_EQ(q.transparent[0] | q.transparent[1], 0);
    const uint8_t two_bit[4][3] = {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {255, 255, 255}};
    EXPECT_EQ(std::memcmp(palette, two_bit, sizeof palette), 0);
    EXPECT_EQ(inked(), (Pixels{{0, 79}, {1, 79}, {4, 79}}));
  }
}

TEST_F(Deferred_Test, OneBitStripsAreWrittenAsRowsAndCutAtThePageEdge) {
  Page_Setup s;
  s.color_system = MX_Bitonal_Color_System;
  make_device(s);
  MX_Rendition r;
  clip_to(r, {{-100, -100, 0}, {200, -100, 0}, {200, 200, 0}, {-100, 200, 0}});
  Test_Host host(40, 2);
  // The comparison works as an exclusive or: row 0 has ink in every fifth column and row 1 in all
  // the others, so each column has ink in exactly one of the two rows.
  host.pixel = [](const Strip_Request&, int row, int j, uint8_t* out) { *out = (j % 5 == 0) != (row == 1); };
  draw(host, {-3, 0, 0}, r);
  const Strip_Request& q = host.fetches.at(0).request;
  EXPECT_EQ(q.storage_kind, 0);
  EXPECT_EQ(q.bits_per_pixel, 1);
  EXPECT_EQ(q.background[0] | q.background[1], 0);
  EXPECT_EQ(q.foreground[0], 1);
  Pixels expected;
  // The image starts at column -3, so source column 3 is the first on the page and column j lands
  // at j - 3. The shift is not a whole number of bytes, so the bits cannot simply be copied
  // across.
  for (int j = 3; j < 40; ++j) {
    if (j % 5 == 0) expected.insert({j - 3, 79});  // row 0 at the bottom
    else expected.insert({j - 3, 78});             // row 1 above it
  }
  EXPECT_EQ(inked(), expected);
}

TEST_F(Deferred_Test, AnImagePartlyOffThePageIsCutPerPixel) {
  Test_Host host(10, 10);
  host.row_padding = 64;  // rows further apart than the row buffer holds
  draw(host, {95, 75, 0});
  // Five columns and five rows remain. Device rows 75 to 79 are page rows 4 to 0, so page row 4
  // holds source row 0.
  EXPECT_EQ(inked(), rect(95, 0, 99, 4));
  for (int j = 0; j < 5; ++j) EXPECT_EQ(pixel(95 + j, 4), 0xFF800000u | uint32_t(j) << 8) << j;

  new_page();
  Test_Host left(10, 10);
  draw(left, {-4, -6, 0});
  EXPECT_EQ(inked(), rect(0, 76, 5, 79));
  // Four columns and six rows are cut off at the left and the bottom, so the corner pixel shows
  // source column 4 of source row 6.
  EXPECT_EQ(pixel(0, 79), 0xFF800000u | 4u << 8 | 6u);
}

TEST_F(Deferred_Test, TheHostEndsTheImageWithANullStripOrAStatus) {
  // 37,500 rows of 16 bytes make 600,000 bytes, more than one strip holds. A single fetch
  // therefore shows that the image was given up and not merely finished.
  Test_Host refused(4, 600000 / 16);
  refused.null_at = 1;
  draw(refused, {0, 0, 0});
  EXPECT_EQ(refused.fetches.size(), 1u);
  EXPECT_EQ(refused.releases, 0);
  // After a refused strip the record stays marked as busy, whereas a strip that comes with a
  // status is released and the mark is cleared.
  EXPECT_EQ(refused.record.busy, 1);
  EXPECT_TRUE(inked().empty());

  // Either of the two status words is enough to end the image.
  for (int which : {0, 1}) {
    Test_Host failing(200, 3000);
    failing.status_at = 1;
    failing.status[which] = 1;
    draw(failing, {0, 0, 0});
    EXPECT_EQ(failing.fetches.size(), 1u);
    EXPECT_EQ(failing.releases, 1);
    EXPECT_EQ(failing.record.busy, 0);
    EXPECT_TRUE(inked().empty());
  }
}

TEST_F(Deferred_Test, ACancelBeforeTheSecondStripKeepsTheFirst) {
  Test_Host host(100, 3000);
  host.on_fetch = [&](int n) {
    // The cancel comes during the first fetch, yet that strip is still used and released. It is
    // noticed only before the next fetch.
    if (n == 1) progress.cancel();
  };
  draw(host, {0, 0, 0});
  EXPECT_EQ(host.fetches.size(), 1u);
  EXPECT_EQ(host.releases, 1);
  // The first strip is the top of the image: source rows 1690 to 2999, above this 80-row page.
  EXPECT_TRUE(inked().empty());
  EXPECT_FALSE(d().m_raster.empty());

  // The fixture's progress object is already cancelled, so the second image needs a new one to get
  // as far as its first strip.
  MX_Progress fresh;
  d().m_progress = &fresh;
  Test_Host low(100, 3000, 0);
  low.on_fetch = [&](int n) {
    if (n == 1) fresh.cancel();
  };
  draw(low, {0, -2990, 0});  // the top 10 rows of the image on the page
  EXPECT_EQ(low.fetches.size(), 1u);
  EXPECT_EQ(inked(), rect(0, 70, 99, 79));
}

TEST_F(Deferred_Test, AClipRegionReachesTheHostAsRoundedPoints) {
  MX_Rendition r;
  // Halves are rounded upward, as floor(x + 0.5) does: -1.5 becomes -1, 2.5 becomes 3, -0.5
  // becomes 0 and 20.5 becomes 21, while -0.6 becomes -1. The third coordinate is dropped.
  clip_to(r, {{-1.5, 0.4, 9}, {2.5, -0.5, 9}, {10.49, 20.5, 9}, {-0.6, 7.0, 9}, {3, 3, 9}});
  Test_Host host(3, 3);
  std::vector<int32_t> seen;
  std::vector<int> sizes;
  host.on_fetch = [&](int) {
    const Strip_Request& q = host.fetches.back().request;
    // Five points of two integers each. They are read during the fetch because the request holds
    // only pointers to them.
    seen.assign(q.clip_points, q.clip_points + 10);
    sizes.assign(q.clip_sizes, q.clip_sizes + q.clip_contours);
  };
  draw(host, {0, 0, 0}, r);
  EXPECT_EQ(seen, (std::vector<int32_t>{-1, 0, 3, 0, 10, 21, -1, 7, 3, 3}));
  EXPECT_EQ(sizes, std::vector<int>{5});
  EXPECT_EQ(host.fetches.at(0).request.clip_contours, 1);
}

TEST_F(Deferred_Test, EmptyImagesAndUnknownColourSystemsFetchNothing) {
  Test_Host empty(1, 1);
  empty.record.x1 = empty.record.x0 - 1;
  draw(empty, {0, 0, 0});
  Test_Host flat(3, 1);
  // The height comes out as -4. Together with the zero width above this covers both an empty and a
  // negative extent.
  flat.record.y1 = flat.record.y0 - 5;
  draw(flat, {0, 0, 0});
  EXPECT_TRUE(empty.fetches.empty());
  EXPECT_TRUE(flat.fetches.empty());

  d().m_color_system = 7;
  Test_Host host(3, 3);
  // Called directly and not through draw, so that the helper can wrap the call and check the error
  // with the routine's name.
  expect_invalid_color_system([&] { raster_plotter_draw_dci_ism_image(data(), MX_Rendition(), {0, 0, 0}, &host.record); },
                              u"raster_plotter_draw_dci_ism_image");
  EXPECT_TRUE(host.fetches.empty());
}

TEST_F(Deferred_Test, RecordFieldsLieWhereTheSeriesPutsThem) {
  // For interface versions up to 12 the fields tested here lie 8 bytes further into the record.
  const std::size_t shift = kervo::series::interface_version <= 12 ? 8 : 0;
  Test_Host host(2, 2);
  Deferred_Image& rec = host.record;
  auto* raw = reinterpret_cast<uint8_t*>(&rec);
  // In the order x0, y0, x1, y1. The values are written as raw bytes over those the constructor
  // set, so they reach the request only if the structure has its fields at these offsets.
  const int32_t rect_values[4] = {1, 2, 4, 3};
  std::memcpy(raw + 0x10 + shift, rect_values, sizeof rect_values);
  raw[0x9c + shift] = 1;
  draw(host, {0, 0, 0});
  ASSERT_EQ(host.fetches.size(), 1u);
  const Strip_Request& q = host.fetches[0].request;
  EXPECT_EQ(q.x0, 1);
  EXPECT_EQ(q.first_row, 2);
  EXPECT_EQ(q.x1, 4);
  EXPECT_EQ(q.last_row, 3);
  EXPECT_EQ(host.fetches[0].busy, 1);
  EXPECT_EQ(raw[0xbc + shift], 0);  // handed back
  void* fetch;
  std::memcpy(&fetch, raw + 0x20 + shift, sizeof fetch);
  EXPECT_EQ(fetch, reinterpret_cast<void*>(rec.fetch));
}

TEST_F(Deferred_Test, KindEightImagesReachTheDeferredRoutineWithTheirBottomLeftCorner) {
  Test_Host host(2, 3, 0);
  MX_Shared_Image image = MX_Shared_Image::deferred(&host.record);
  // The position is that of the top-left pixel. With 3 rows the bottom-left corner passed on lies
  // at device row 20 - 2 = 18, which gives page rows 59 to 61.
  dci_image_action(data(), MX_Rendition(), {10, 20, 0}, image);
  // Top row (source row 2) on device row 20.
  EXPECT_EQ(inked(), rect(10, 59, 11, 61));
  EXPECT_EQ(pixel(10, 59), 0xFF800000u | 2u);

  new_page();
  // The fractions are cut toward zero, so 2.9 becomes 2 and -0.7 becomes 0; rounding would give 3
  // and -1.
  dc_image_action(data(), MX_Rendition(), {2.9f, -0.7f, 0}, image);
  // From (2, 0): the top row on device row 0, the rest below the page.
  EXPECT_EQ(inked(), rect(2, 79, 3, 79));
}

}  // namespace
}  // namespace kervo::test
