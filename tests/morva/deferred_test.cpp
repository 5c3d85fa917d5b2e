// The renderer as the host of deferred images: the record, strips in each requested form,
// transparency, clip polygon, test switches and the fetch/release protocol.
#include <gtest/gtest.h>

#include <cstring>

#include "test_device.h"

namespace {
using kervo::test::Test_Device;

// 3 x 4 pixels, top row first; pixel (j, t) has red 10 * t + j, green 100, blue 200, alpha 255.
std::shared_ptr<MX_Deferred_Source> make_source() {
  std::vector<uint8_t> rgba;
  for (int t = 0; t < 4; ++t)
    for (int j = 0; j < 3; ++j) rgba.insert(rgba.end(), {static_cast<uint8_t>(10 * t + j), 100, 200, 255});
  return std::make_shared<MX_Deferred_Source>(3, 4, std::move(rgba));
}

Strip_Request request(int kind, int bits, int first, int last) {
  Strip_Request q{};
  q.x0 = 0;
  q.x1 = 2;
  q.first_row = first;
  q.last_row = last;
  q.storage_kind = kind;
  q.bits_per_pixel = static_cast<uint16_t>(bits);
  q.transparent[0] = 0x2A;
  q.transparent[1] = 0x4E;
  q.transparent[2] = 0x57;
  return q;
}

Image_Strip* fetch(MX_Deferred_Source& s, Strip_Request& q) {
  Deferred_Image& r = s.record();
  return r.fetch(&q, r.user, &r.user2);
}
void release(MX_Deferred_Source& s, Image_Strip* strip) { s.record().release(strip, s.record().user, s.record().user2); }

TEST(MorvaDeferred, RecordDescribesTheSource) {
  auto s = make_source();
  const Deferred_Image& r = s->record();
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 2);
  EXPECT_EQ(r.y1, 3);
  EXPECT_NE(r.fetch, nullptr);
  EXPECT_NE(r.release, nullptr);
  EXPECT_EQ(r.transparent, 0);
  EXPECT_EQ(r.busy, 0);
  // the record's fields lie where the series' platform has them
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r.x0) - reinterpret_cast<const uint8_t*>(&r),
            0x10 + kervo::series::deferred_field_shift);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r.busy) - reinterpret_cast<const uint8_t*>(&r),
            0xbc + kervo::series::deferred_field_shift);
  MX_Shared_Image image = MX_Shared_Image::deferred(&s->record());
  EXPECT_EQ(image.kind(), MX_Image_Deferred);
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.height(), 4);
}

TEST(MorvaDeferred, StripsListTheirHighestRowFirst) {
  auto s = make_source();
  Strip_Request q = request(3, 32, 1, 2);  // source rows 1 and 2 from the bottom: top-first rows 2 and 1
  s->record().busy = 1;
  Image_Strip* strip = fetch(*s, q);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->row_distance, 12);
  EXPECT_EQ(strip->status[0], 0);
  EXPECT_EQ(strip->rows[0], 10);                     // row 2 from the bottom is top-first row 1
  EXPECT_EQ(strip->rows[strip->row_distance], 20);  // then top-first row 2
  EXPECT_EQ(strip->rows[4 + 1], 100);
  EXPECT_EQ(strip->rows[4 + 3], 255);
  release(*s, strip);
  ASSERT_EQ(s->fetches().size(), 1u);
  EXPECT_EQ(s->fetches()[0].busy, 1);
  EXPECT_EQ(s->fetches()[0].request.first_row, 1);
  EXPECT_EQ(s->releases(), 1);
  EXPECT_EQ(s->protocol_errors(), 0);
}

TEST(MorvaDeferred, EachRequestedForm) {
  auto s = make_source();
  uint8_t palette[256][3] = {};
  palette[1][0] = 255, palette[1][1] = 255, palette[1][2] = 255;  // white
  palette[7][0] = 10, palette[7][1] = 100, palette[7][2] = 200;   // the colour of top-first row 1, column 0
  const struct {
    int kind, bits;
    int row_bytes;
    uint8_t first;
  } forms[] = {{1, 8, 4, 7}, {1, 2, 4, 0}, {0, 1, 4, 0x00}};
  for (const auto& f : forms) {
    Strip_Request q = request(f.kind, f.bits, 2, 2);
    q.palette = palette;
    q.background[0] = 1;  // white
    q.foreground[0] = 0;  // black
    Image_Strip* strip = fetch(*s, q);
    ASSERT_NE(strip, nullptr) << f.bits;
    EXPECT_EQ(strip->row_distance, f.row_bytes) << f.bits;
    // column 0 is dark: the palette entry of its colour, else the foreground value 0
    EXPECT_EQ(f.bits == 1 ? strip->rows[0] & 0x80 : strip->rows[0], f.first) << f.bits;
    release(*s, strip);
  }
}

TEST(MorvaDeferred, TransparentPixelsAndTheClipPolygon) {
  std::vector<uint8_t> rgba(4 * 4, 0);
  for (int i = 0; i < 4; ++i) rgba[4 * i + 3] = static_cast<uint8_t>(i == 1 ? 0 : 255);  // 4 x 1, pixel 1 transparent
  MX_Deferred_Source s(4, 1, rgba);
  EXPECT_EQ(s.record().transparent, 1);
  s.place(100, 50);
  const int32_t points[] = {99, 40, 102, 40, 102, 60, 99, 60};  // columns 99..102 on the page
  const int32_t sizes[] = {4};
  Strip_Request q = request(3, 32, 0, 0);
  q.x1 = 3;
  q.clip_points = points;
  q.clip_sizes = sizes;
  q.clip_contours = 1;
  Image_Strip* strip = fetch(s, q);
  ASSERT_NE(strip, nullptr);
  const uint8_t* p = strip->rows;
  EXPECT_EQ(p[3], 255);                                         // pixel 0 inside
  EXPECT_EQ(std::vector<uint8_t>(p + 4, p + 8), (std::vector<uint8_t>{0x2A, 0x4E, 0x57, 0}));  // alpha 0
  EXPECT_EQ(p[8 + 3], 255);                                     // column 102: on the edge
  EXPECT_EQ(std::vector<uint8_t>(p + 12, p + 16), (std::vector<uint8_t>{0x2A, 0x4E, 0x57, 0}));  // outside
  release(s, strip);
}

TEST(MorvaDeferred, TestSwitchesAndProtocolErrors) {
  auto s = make_source();
  s->fail_fetch(1);
  s->status_at_fetch(2, 0, 1);
  Strip_Request q = request(3, 32, 0, 3);
  EXPECT_EQ(fetch(*s, q), nullptr);
  Image_Strip* strip = fetch(*s, q);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->status[1], 1);
  Image_Strip* again = fetch(*s, q);  // the second strip was never handed back
  EXPECT_EQ(s->protocol_errors(), 1);
  release(*s, again);
  release(*s, again);
  EXPECT_EQ(s->protocol_errors(), 2);
  EXPECT_EQ(s->releases(), 1);

  Strip_Request bad = request(3, 32, 2, 9);  // beyond the source
  EXPECT_EQ(fetch(*s, bad), nullptr);
  Strip_Request unknown = request(2, 16, 0, 0);
  EXPECT_EQ(fetch(*s, unknown), nullptr);
}

TEST(MorvaDeferred, RendererHandsTheRecordToTheImageAction) {
  for (bool float_position : {false, true}) {
    Test_Device d(MX_True_Color_System, {100, 100});
    d.current_options().set_window_origin({2, 0});
    auto s = make_source();
    MX_Picture p;
    p.add_deferred_image(MX_Rendition(), s, {12.9f, 20.5f, 0}, float_position);
    MX_Renderer(d).draw(p);
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0].kind, MX_Image_Deferred);
    EXPECT_EQ(d.images[0].record, &s->record());
    EXPECT_EQ(d.images[0].float_position, float_position);
    EXPECT_EQ(d.images[0].at.x, float_position ? 10.9f : 10.0f);
    EXPECT_TRUE(d.rows.empty());  // the standard routine leaves kind 8 to the device
  }
}

}  // namespace
