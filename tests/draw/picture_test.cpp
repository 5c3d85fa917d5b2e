// A picture with every kind of primitive drawn by the renderer through the device's actions, in
// each colour system; the page is read back as colours.
#include <cstring>

#include "draw_fixture.h"
#include "mx_renderer.h"

namespace kervo::test {
namespace {

constexpr uint32_t black = 0x000000, white = 0xFFFFFF, red = 0xFF0000, blue = 0x0000FF, pink = 0xFFCCCC;

class Picture_Test : public Draw_Test, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // This takes the place of the base SetUp, so only one device is built, with a page of 200 x
    // 120.
    Page_Setup s;
    s.color_system = GetParam();
    s.max_x = 199;
    s.max_y = 119;
    make_device(s);
    if (s.color_system == MX_Palette_Color_System) {
      d().m_palette.set_entry(0, 0xFFFFFFFFu);  // the background colour, as spd_initialize_palette writes it
      // The options must be given the palette a second time, because make_device did so before
      // entry 0 was changed. With entry 0 white, printed() reads an untouched pixel of 0 as the
      // background.
      d().get_renderer_options().set_palette(d().m_palette);
    }
  }

  int palette_index(uint32_t rgb) const {
    // The search starts at 1 because 0 is the background index, and it takes the lowest match. The
    // top byte of the entries is ignored.
    for (int i = 1; i < 256; ++i)
      if ((device->m_palette.entry(i) & 0xFFFFFFu) == rgb) return i;
    ADD_FAILURE() << "no palette entry for " << rgb;
    return 0;
  }

  // A colour as the renderer hands it in this colour system.
  uint32_t value(uint32_t rgb) const {
    return GetParam() == MX_Palette_Color_System ? static_cast<uint32_t>(palette_index(rgb)) : rgb | 0xFF000000u;
  }
  MX_Rendition rendition(uint32_t rgb) const {
    MX_Rendition r;
    // The index matters only on the palette page; in the other colour systems the 32-bit colour is
    // used and the index stays 0.
    r.set_color(rgb | 0xFF000000u, GetParam() == MX_Palette_Color_System ? palette_index(rgb) : 0);
    return r;
  }

  // What the page prints at device point (x, y), as 0xRRGGBB; the bitonal page knows only black and white.
  uint32_t printed(int x, int y) const {
    const uint32_t v = pixel(x, device->m_raster_max_y - y);
    switch (GetParam()) {
      case MX_Palette_Color_System:
        return device->m_palette.entry(static_cast<int>(v)) & 0xFFFFFFu;
      case MX_True_Color_System: {
        // Undoes what the dot action did when it stored the pixel. A stored 0x000000FF is left
        // alone by the exchange and becomes 0xFF0000, red; a stored 0 is exchanged to white first.
        const uint32_t rgb = raster_draw::exchange_black_white(v) & 0xFFFFFFu;
        return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16;
      }
      default:
        return v ? black : white;
    }
  }
  // The colour expected on the page for a colour drawn.
  uint32_t expected(uint32_t rgb) const { return GetParam() == MX_Bitonal_Color_System && rgb != black ? white : rgb; }
};

TEST_P(Picture_Test, EveryPrimitiveKindLandsOnThePage) {
  MX_Picture picture;
  picture.add_clear();
  picture.add_dot(MX_Rendition(), {5, 5, 0}, value(red));
  picture.add_dot(rendition(black), {6, 5, 0});
  MX_Rendition thick = rendition(blue);
  thick.set_line_weight(3);
  picture.add_line(thick, {10, 10, 0}, {60, 10, 0});
  MX_Rendition clipped = rendition(black);
  // The right edge at 30.5 lies between two pixel columns, so it is clear which side a pixel
  // belongs to: x = 25 is drawn and x = 40 is not.
  clip_to(clipped, {{0, 0, 0}, {30.5, 0, 0}, {30.5, 119, 0}, {0, 119, 0}});
  picture.add_polyline(clipped, {{10, 20, 0}, {60, 20, 0}});
  picture.add_triangle_strip(rendition(black), {{70, 10, 0}, {100, 10, 0}, {70, 40, 0}, {100, 40, 0}});

  const MX_Palette& palette = MX_Palette::default_palette();
  int red_index = 0, blue_index = 0;
  // Images carry indices into the default palette in all three colour systems, so the indices are
  // looked up there and not through palette_index, which reads the device's palette.
  for (int i = 1; i < 256; ++i) {
    if ((palette.entry(i) & 0xFFFFFFu) == red) red_index = i;
    if ((palette.entry(i) & 0xFFFFFFu) == blue) blue_index = i;
  }
  const uint8_t indices[8] = {uint8_t(red_index), uint8_t(blue_index), uint8_t(red_index), uint8_t(blue_index),
                              uint8_t(blue_index), uint8_t(blue_index), uint8_t(red_index), uint8_t(red_index)};
  picture.add_image(MX_Rendition(), MX_Shared_Image::index8(4, 2, 4, indices), MX_DCI_Point{110, 40, 0});
  const uint32_t colors[4] = {0xFFFF0000u, 0xFF000000u, 0xFF0000FFu, 0xFFFF0000u};
  picture.add_image(MX_Rendition(), MX_Shared_Image::rgb32(2, 2, 8, colors), MX_DC_Point{120.7f, 60.2f, 0});
  // The rows read 101 and 010 from the left, with a set bit black. The second row is the reverse
  // of the first, so swapped rows would show.
  const uint8_t bits[2] = {0b10100000, 0b01000000};
  picture.add_image(MX_Rendition(), MX_Shared_Image::bitonal(3, 2, 1, bits, MX_Bitonal_Msb_Black),
                    MX_DCI_Point{140, 60, 0});
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 16; ++i) {
    // Even pixels are pink and odd ones black. The image is 4 wide, an even number, so this gives
    // upright stripes that are the same in each row.
    const uint8_t px[4] = {uint8_t(i % 2 ? 0 : 255), uint8_t(i % 2 ? 0 : 204), uint8_t(i % 2 ? 0 : 204), 255};
    rgba.insert(rgba.end(), px, px + 4);
  }
  auto deferred = std::make_shared<MX_Deferred_Source>(4, 4, rgba);
  picture.add_deferred_image(MX_Rendition(), deferred, {160, 80, 0}, false);
  picture.add_deferred_image(MX_Rendition(), deferred, {170.6f, 80.2f, 0}, true);

  MX_Renderer(d()).draw(picture);

  EXPECT_EQ(printed(5, 5), expected(red));
  EXPECT_EQ(printed(6, 5), black);
  for (int x : {10, 35, 60})
    for (int y : {9, 10, 11}) EXPECT_EQ(printed(x, y), expected(blue)) << x << "," << y;
  // Three pixels above the centre of a line of weight 3, which covers only y 9 to 11.
  EXPECT_EQ(printed(35, 13), white);
  EXPECT_EQ(printed(25, 20), black);
  EXPECT_EQ(printed(40, 20), white);
  // The point lies on x + y = 110, the edge shared by the strip's two triangles, so a gap between
  // them would show here.
  EXPECT_EQ(printed(85, 25), black);
  EXPECT_EQ(printed(105, 25), white);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(printed(110 + j, 40), expected(j % 2 ? blue : red)) << j;
    EXPECT_EQ(printed(110 + j, 39), expected(j < 2 ? blue : red)) << j;
  }
  // The image was placed at (120.7, 60.2), and its first pixel is expected at the truncated point
  // (120, 60).
  EXPECT_EQ(printed(120, 60), expected(red));
  EXPECT_EQ(printed(121, 60), black);
  EXPECT_EQ(printed(120, 59), expected(blue));
  EXPECT_EQ(printed(140, 60), black);
  EXPECT_EQ(printed(141, 60), white);
  EXPECT_EQ(printed(142, 60), black);
  EXPECT_EQ(printed(141, 59), black);
  // The second copy was placed at x 170.6 and starts in column 170. Both start at y 80 and go down
  // to 77.
  for (int x0 : {160, 170})
    for (int y = 77; y <= 80; ++y)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(printed(x0 + j, y), j % 2 ? black : expected(pink)) << x0 + j << "," << y;
  EXPECT_EQ(deferred->protocol_errors(), 0);
  // The same source serves both images, and as many releases as fetches must be counted over the
  // two together.
  EXPECT_EQ(deferred->releases(), static_cast<int>(deferred->fetches().size()));
}

std::string color_system_name(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"Palette", "TrueColor", "Bitonal"};
  // The parameter's numeric value is the array index, so the order of the names has to follow the
  // values of the colour system constants, which must be 0, 1 and 2.
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(ColorSystems, Picture_Test,
                         ::testing::Values(MX_Palette_Color_System, MX_True_Color_System, MX_Bitonal_Color_System),
                         color_system_name);

}  // namespace
}  // namespace kervo::test
