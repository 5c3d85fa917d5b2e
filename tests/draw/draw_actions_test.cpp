// The drawing actions called directly: encodings, positions, blocks, triangles, image rows,
// colour conversion, cancel and failures.
#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include "draw_fixture.h"

namespace kervo::test {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// ---- dots

TEST_F(Draw_Test, DotsLandOnTheirPagePositionAndOutOfRangeDotsAreIgnored) {
  struct Case {
    MX_Int_XY origin;
    MX_DCI_Point at;
    bool drawn;
    int col, row;
  };
  // Page row is 79 minus the dot's y and the origin's y, since device y grows upward and rows
  // count down from the top. Dot (0, 0) with origin (3, 2) lands in column 3, row 79 - 2 = 77. The
  // rejected dots lie exactly one step outside each edge: -1, 100 and 80.
  const Case cases[] = {
      {{0, 0}, {0, 0, 0}, true, 0, 79},   {{0, 0}, {99, 79, 0}, true, 99, 0}, {{0, 0}, {10, 20, 0}, true, 10, 59},
      {{3, 2}, {0, 0, 0}, true, 3, 77},   {{0, 0}, {100, 0, 0}, false, 0, 0}, {{0, 0}, {0, 80, 0}, false, 0, 0},
      {{0, 0}, {-1, 5, 0}, false, 0, 0},  {{0, 0}, {5, -1, 0}, false, 0, 0},
  };
  const uint32_t red = 0x00FF0000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y << " origin " << c.origin.x << "," << c.origin.y);
    Page_Setup s;
    s.origin = c.origin;
    make_device(s);
    // The colour must be one whose stored form is not 0, because inked() sees nonzero pixels only.
    // Red is stored as 0x000000FF and shows up.
    raster_plotter_draw_dci_dot(data(), MX_Rendition(), c.at, &red);
    EXPECT_EQ(inked(), (c.drawn ? Pixels{{c.col, c.row}} : Pixels{}));
    EXPECT_EQ(Active_Driver, device.get());
  }
}

TEST_F(Draw_Test, TrueColorDotsSwapRedAndBlueAndExchangeBlackAndWhite) {
  // The top byte passes through unchanged, and the black and white exchange looks at the lower 24
  // bits alone: 0xFF000000 becomes 0xFFFFFFFF, while 0x00123456 just has its outer bytes swapped
  // to 0x00563412. Because of the exchange, a page pixel of 0 stands for white.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x00000000u, 0x00FFFFFFu}, {0x00FFFFFFu, 0x00000000u}, {0x00FF0000u, 0x000000FFu},
      {0xFF000000u, 0xFFFFFFFFu}, {0x00123456u, 0x00563412u}, {0x7F0000FFu, 0x7FFF0000u},
  };
  for (auto [color, stored] : cases) {
    SCOPED_TRACE(color);
    // All cases hit the same pixel without a new page. White, stored as 0, comes right after
    // black, stored as 0x00FFFFFF, so the second case passes only if the 0 is really written over
    // the old value.
    raster_plotter_draw_dci_dot(data(), MX_Rendition(), {5, 5, 0}, &color);
    EXPECT_EQ(pixel(5, 74), stored);
  }
  MX_Rendition r;
  r.set_color(0x000000FFu, 7);  // blue; no explicit colour takes the rendition's 32-bit value
  raster_plotter_draw_dci_dot(data(), r, {6, 5, 0}, nullptr);
  EXPECT_EQ(pixel(6, 74), 0x00FF0000u);
}

TEST_F(Draw_Test, BitonalDotsFollowTheBackgroundColour) {
  struct Case {
    uint32_t background, color;
    uint32_t bit;
  };
  // A set bit means ink against the background. On a background other than black only a black dot
  // sets it, even when that background is blue; on a black background any colour but black does,
  // down to 0x00000100. The top byte plays no part in the choice, as 0x00000000 and 0xFF000000
  // give the same bit.
  const Case cases[] = {
      {0xFFFFFFFFu, 0x00000000u, 1}, {0xFFFFFFFFu, 0xFF000000u, 1}, {0xFFFFFFFFu, 0x00FFFFFFu, 0},
      {0xFFFFFFFFu, 0x00FF0000u, 0}, {0xFF000000u, 0x00FFFFFFu, 1}, {0xFF000000u, 0x00000000u, 0},
      {0xFF000000u, 0x00000100u, 1}, {0xFF0000FFu, 0x00000000u, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.background << " " << c.color);
    Page_Setup s;
    s.color_system = MX_Bitonal_Color_System;
    s.background = c.background;
    make_device(s);
    const uint32_t color = c.color;
    raster_plotter_draw_dci_dot(data(), MX_Rendition(), {1, 1, 0}, &color);
    EXPECT_EQ(pixel(1, 78), c.bit);
  }
}

TEST_F(Draw_Test, PaletteDotsWriteTheLowByteOrTheRenditionIndex) {
  Page_Setup s;
  s.color_system = MX_Palette_Color_System;
  make_device(s);
  // An explicit colour is cut to its low byte, 0x12345678 to 0x78, and is not looked up as a
  // colour. With a null colour pointer the rendition's index 42 is written and its 32-bit colour
  // ignored.
  const uint32_t color = 0x12345678u;
  raster_plotter_draw_dci_dot(data(), MX_Rendition(), {0, 0, 0}, &color);
  MX_Rendition r;
  r.set_color(0x00FFFFFFu, 42);
  raster_plotter_draw_dci_dot(data(), r, {1, 0, 0}, nullptr);
  EXPECT_EQ(pixel(0, 79), 0x78u);
  EXPECT_EQ(pixel(1, 79), 42u);
}

TEST_F(Draw_Test, ClippedDotsOutsideTheRegionAreNotWritten) {
  MX_Rendition r;
  clip_to(r, {{10, 10, 0}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}});
  const uint32_t black = 0;
  raster_plotter_draw_dci_dot(data(), r, {15, 15, 0}, &black);
  raster_plotter_draw_dci_dot(data(), r, {25, 15, 0}, &black);
  EXPECT_EQ(inked(), (Pixels{{15, 64}}));
  // Drawing must give back whatever reference it takes on the clip region. After two dots, one
  // inside and one outside, the rendition's own reference is the one left.
  EXPECT_EQ(r.clip_region()->reference_count(), 1);
}

TEST_F(Draw_Test, DotsAbove400DpiFillBlocksInsideThePage) {
  struct Case {
    int resolution;
    MX_DCI_Point at;
    Pixels expected;
  };
  // At 720 dpi a block is 4 x 4 and covers columns x - 1 to x + 2 and rows row - 2 to row + 1; at
  // 500 dpi it is 2 x 2, columns x to x + 1 and rows row - 1 to row. A block that would cross an
  // edge is moved inward at full size: (99, 79) at 720 dpi would take columns 98 to 101 and takes
  // 96 to 99 instead. A dot whose own position is off the page draws nothing, even if a moved
  // block would fit.
  const Case cases[] = {
      {720, {0, 0, 0}, rect(0, 76, 3, 79)},      {720, {99, 79, 0}, rect(96, 0, 99, 3)},
      {720, {50, 40, 0}, rect(49, 37, 52, 40)},  {500, {0, 0, 0}, rect(0, 78, 1, 79)},
      {500, {10, 79, 0}, rect(10, 0, 11, 1)},    {500, {99, 20, 0}, rect(98, 58, 99, 59)},
      {720, {100, 0, 0}, {}},                    {720, {-1, 0, 0}, {}},
      {720, {0, 80, 0}, {}},                     {500, {0, -1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.resolution << " dpi at " << c.at.x << "," << c.at.y);
    Page_Setup s;
    s.resolution = c.resolution;
    make_device(s);
    const uint32_t black = 0;
    raster_plotter_draw_over400dpi_dci_dot(data(), MX_Rendition(), c.at, &black);
    EXPECT_EQ(inked(), c.expected);
  }
}

// A dot next to the one before it writes only what that one did not cover. Whatever the walk,
// the colours and the other writes between, the page must stay as if every block had been
// written whole, as a device does that knows nothing of the dot before.
TEST_F(Draw_Test, NeighbouringBlocksEndAsIfEachWereWrittenWhole) {
  struct Case {
    int resolution, color_system;
  };
  const Case cases[] = {{720, MX_True_Color_System}, {720, MX_Palette_Color_System},
                        {720, MX_Bitonal_Color_System}, {500, MX_True_Color_System}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.resolution << " dpi, colour system " << c.color_system);
    Page_Setup s;
    s.resolution = c.resolution;
    s.color_system = c.color_system;
    make_device(s);
    // The first device moves out of the fixture before make_device builds the second one with the
    // same setup. From here d() and pixel() mean the device under test, and whole is the
    // reference.
    std::unique_ptr<RASTER_Driver> whole = std::move(device);
    make_device(s);
    RASTER_Driver* const devices[] = {&d(), whole.get()};
    // The fixed seed repeats the same walk in each run, so the dot number in a failure message is
    // enough to find the step again.
    std::mt19937 random(7);
    const uint32_t colors[] = {0x000000u, 0x0000FFu, 0x00FF00u};
    const uint32_t row[6] = {0x123456u, 0x123456u, 0x123456u, 0x123456u, 0x123456u, 0x123456u};
    MX_DCI_Point at{50, 40, 0};
    uint32_t color = colors[0];
    for (int n = 0; n < 3000; ++n) {
      // Out of 100 values, 80 move to a neighbour or stay put, 10 jump anywhere on the page, 7
      // pick a colour and 3 write an image row in between. On pages that are not true colour those
      // last 3 just repeat the dot in place. The neighbour steps may go two positions past an
      // edge, so the walk also leaves the page and comes back.
      const unsigned step = random() % 100;
      const bool overwrite = step >= 97 && c.color_system == MX_True_Color_System;
      if (step < 80) {  // a neighbour, as along a line or a fill
        at.x = std::clamp(at.x + static_cast<int>(random() % 3) - 1, -2, 101);
        at.y = std::clamp(at.y + static_cast<int>(random() % 3) - 1, -2, 81);
      } else if (step < 90) {
        at = {static_cast<int>(random() % 100), static_cast<int>(random() % 80), 0};
      } else if (step < 97) {
        color = colors[random() % 3];
      }
      for (RASTER_Driver* device : devices) {
        if (overwrite)  // another action writes over the last block
          raster_plotter_draw_rgb32_image(device, MX_Rendition(), {at.x - 3, at.y, 0}, {at.x + 2, at.y, 0}, 24,
                                          reinterpret_cast<const uint8_t*>(row));
        // Forgetting the last dot makes this device write the whole block, which is the result the
        // other device has to match. It must happen before each dot, since drawing one may record
        // it again.
        if (device == whole.get()) device->m_raster.last_dot = {};
        raster_plotter_draw_over400dpi_dci_dot(device, MX_Rendition(), at, &color);
      }
      // Four pixels to each side cover all that one step can change: the image row reaches from x
      // - 3 to x + 2, and a block moved in from an edge reaches at most three pixels from its dot.
      // Checking this window instead of the whole page keeps 3000 steps affordable.
      const int page_row = 79 - at.y;
      for (int r = std::max(page_row - 4, 0); r <= std::min(page_row + 4, 79); ++r)
        for (int x = std::max(at.x - 4, 0); x <= std::min(at.x + 4, 99); ++x)
          ASSERT_EQ(pixel(x, r), whole->m_raster.image->pixel(x, r)) << "dot " << n << " at " << x << "," << r;
    }
  }
}

TEST_F(Draw_Test, ClippedBlocksWriteOnlyTheirPixelsInsideTheRegion) {
  Page_Setup s;
  s.resolution = 720;
  make_device(s);
  MX_Rendition r;
  // Device x 49 to 50, y 38 to 40: the lower-left part of the block around (50, 40).
  clip_to(r, {{48.5, 37.5, 0}, {50.5, 37.5, 0}, {50.5, 39.5, 0}, {48.5, 39.5, 0}});
  raster_plotter_draw_over400dpi_dci_dot(data(), r, {50, 40, 0}, nullptr);
  // The whole block would cover columns 49 to 52 and rows 37 to 40. The region lets through
  // columns 49 and 50, and of those rows only row 40, which is device y 39, so two pixels remain.
  EXPECT_EQ(inked(), rect(49, 40, 50, 40));
}

TEST_F(Draw_Test, AnUnknownColourSystemFailsBeforeWriting) {
  // The value is changed after the page was made, so a valid 32-bit raster is in place and the
  // failure can come from the colour system alone.
  d().m_color_system = 5;
  const uint32_t black = 0;
  expect_invalid_color_system([&] { raster_plotter_draw_dci_dot(data(), MX_Rendition(), {1, 1, 0}, &black); },
                              u"raster_plotter_draw_dci_dot");
  expect_invalid_color_system(
      [&] { raster_plotter_draw_over400dpi_dci_dot(data(), MX_Rendition(), {1, 1, 0}, &black); },
      u"raster_plotter_draw_over400dpi_dci_dot");
  expect_invalid_color_system([&] { raster_plotter_clear_drawing_buffer(data()); },
                              u"raster_plotter_clear_drawing_buffer");
  // Outside the range the dot returns before it looks at the colour system.
  raster_plotter_draw_dci_dot(data(), MX_Rendition(), {-1, 1, 0}, &black);
  // The three failures and the ignored dot must all come before the first write, so the page has
  // not allocated a single tile.
  EXPECT_EQ(d().m_raster.image->allocatedTiles(), 0u);
  EXPECT_TRUE(inked().empty());
}

// ---- triangle strips

TEST_F(Draw_Test, TriangleStripsFillEachTriangleWithTheWeightScale) {
  struct Case {
    int resolution;
    float weight;
    int s;
  };
  // The scale is a tenth of the resolution times the line weight, with weight 0 counting as 1: 720
  // dpi gives 72, and weight 2.5 gives 180. It stays within 1 and INT_MAX: 360 dpi with weight
  // 0.01 gives 0.36 and is raised to 1, and 1e30 is held at INT_MAX rather than overflowing the
  // conversion to int.
  const Case cases[] = {{720, 0, 72}, {360, 0, 36}, {720, 2.5f, 180}, {360, 0.01f, 1}, {720, 1e30f, INT_MAX}};
  const std::vector<MX_DCI_Point> strip = {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 30, 0}, {12, 31, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.resolution << " dpi weight " << c.weight);
    Page_Setup s;
    s.resolution = c.resolution;
    make_device(s);
    MX_Rendition r;
    r.set_line_weight(c.weight);
    // The record of fill calls is shared by all cases, so it has to be emptied before each strip
    // or the count below would include earlier ones.
    kervo::morva::clear_fill_calls();
    raster_plotter_draw_dci_polytriangle(data(), r, static_cast<int>(strip.size()), strip.data());
    const auto& calls = kervo::morva::fill_calls();
    ASSERT_EQ(calls.size(), strip.size() - 2);
    // The flag is set for a triangle wider than it is tall. The five points give three triangles
    // with extents 10 x 5, 10 x 30 and 12 x 26, so only the first has it.
    const bool wide[] = {true, false, false};
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].count, 3);
      EXPECT_EQ(calls[i].a, 1);
      EXPECT_EQ(calls[i].b, c.s);
      EXPECT_EQ(calls[i].c, wide[i]) << i;
      EXPECT_FALSE(calls[i].d);
    }
  }
}

TEST_F(Draw_Test, ShortStripsDrawNothingAndClippedOrMode64StripsGoToTheStandardRoutine) {
  const std::vector<MX_DCI_Point> triangle = {{10, 10, 0}, {20, 10, 0}, {10, 20, 0}};
  kervo::morva::clear_fill_calls();
  raster_plotter_draw_dci_polytriangle(data(), MX_Rendition(), 2, triangle.data());
  // With a count of 0 the point array may be null, so the count must be tested before any point is
  // read.
  raster_plotter_draw_dci_polytriangle(data(), MX_Rendition(), 0, nullptr);
  EXPECT_EQ(kervo::morva::fill_call_count(), 0);
  EXPECT_TRUE(inked().empty());

  MX_Rendition mode64;
  mode64.set_drawing_mode(64);
  MX_Rendition clipped;
  clip_to(clipped, {{0, 0, 0}, {15, 0, 0}, {15, 79, 0}, {0, 79, 0}});
  for (const MX_Rendition* r : {&mode64, &clipped}) {
    new_page();
    raster_plotter_draw_dci_polytriangle(data(), *r, 3, triangle.data());
    EXPECT_EQ(kervo::morva::fill_call_count(), 0);  // the standard routine goes straight to the dots
    EXPECT_FALSE(inked().empty());
  }
  // Page pixel (16, 69) is device point (16, 10), on the lower edge of the triangle but right of
  // the region's limit at x = 15. The clipped strip is drawn last, so this reads its page.
  EXPECT_FALSE(inked().count({16, 69}));  // clipped away
}

// ---- image rows

TEST_F(Draw_Test, Index8RowsPutTheFirstSourceRowOnTopWhicheverCornerComesFirst) {
  Page_Setup s;
  s.color_system = MX_Palette_Color_System;
  make_device(s);
  // The fourth byte of each row is padding. The values 1 to 6 are all different and not 0, so a
  // swapped row or a shifted column shows in the comparison.
  const uint8_t rows[] = {1, 2, 3, 0, 4, 5, 6, 0};  // 3 x 2, stride 4
  for (bool start_below : {false, true}) {
    new_page();
    MX_DCI_Point top_left{10, 20, 0}, bottom_right{12, 19, 0};
    if (start_below)
      raster_plotter_draw_index8_image(data(), MX_Rendition(), bottom_right, top_left, 4, rows);
    else
      raster_plotter_draw_index8_image(data(), MX_Rendition(), top_left, bottom_right, 4, rows);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(pixel(10 + j, 59), rows[j]) << start_below;
      EXPECT_EQ(pixel(10 + j, 60), rows[4 + j]) << start_below;
    }
    // Exactly 3 x 2 pixels may be inked; a seventh would mean that the rectangle was taken too
    // large.
    EXPECT_EQ(inked().size(), 6u);
  }
}

TEST_F(Draw_Test, Rgb32RowsTakeTheirPixelCountFromStrideOrCorners) {
  struct Case {
    int stride;
    int pixels_per_row;
  };
  // 4 x 2 rectangle; source rows hold 6 pixels, 24 bytes apart unless the stride says otherwise.
  const Case cases[] = {{0, 4}, {24, 4}, {8, 2}, {16, 4}, {-24, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stride);
    new_page();
    uint32_t source[12];
    for (int i = 0; i < 12; ++i) source[i] = 0x00010203u * static_cast<uint32_t>(i + 1);
    // A stride of 0 means packed rows, here 4 pixels of 4 bytes or 16. A stride shorter than the
    // rectangle limits the row instead: 8 bytes hold 2 pixels, and the other 2 columns stay 0.
    const int distance = c.stride ? c.stride : 16;
    // With a negative stride the pointer names the row drawn on top, and later rows lie before it
    // in memory. Starting 24 bytes in keeps the second row, at -24, inside the array.
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(source) + (c.stride < 0 ? 24 : 0);
    raster_plotter_draw_rgb32_image(data(), MX_Rendition(), {0, 79, 0}, {3, 78, 0}, c.stride, rows);
    for (int r = 0; r < 2; ++r)
      for (int j = 0; j < 4; ++j) {
        uint32_t src;
        std::memcpy(&src, rows + r * distance + 4 * j, 4);
        const uint32_t expected = j < c.pixels_per_row ? raster_draw::true_color_pixel(src) : 0u;
        EXPECT_EQ(pixel(j, r), expected) << r << "," << j;
      }
  }
}

TEST_F(Draw_Test, RowsReachingBeyondThePageAreCut) {
  // 8 wide: the start corner is on the page, the end corner beyond its right and lower edges.
  std::vector<uint32_t> source(8 * 8, 0x00FF0000u);
  // The rectangle runs from x 96 to 103 and from y 2 down to -5. Columns 96 to 99 and y 2 to 0 are
  // on the page, which are rows 77 to 79; the other source pixels must be dropped without wrapping
  // into the next row.
  raster_plotter_draw_rgb32_image(data(), MX_Rendition(), {96, 2, 0}, {103, -5, 0}, 32,
                                  reinterpret_cast<const uint8_t*>(source.data()));
  EXPECT_EQ(inked(), rect(96, 77, 99, 79));

  // Left of the page: a bitonal rectangle whose end corner lies at x = -3, so the page starts at
  // source bit 3 of each row.
  Page_Setup s;
  s.color_system = MX_Bitonal_Color_System;
  make_device(s);
  // The set bits are 3, 5, 6 and 8, counted from the left. With source bit 0 at x = -3 they fall
  // on columns 0, 2, 3 and 5.
  const uint8_t bits[] = {0b00010110, 0b10000000};  // 16 pixels, one row
  raster_plotter_draw_dci_bitonal_image(data(), MX_Rendition(), {12, 0, 0}, {-3, 0, 0}, 2, bits,
                                        MX_Bitonal_Msb_Black);
  EXPECT_EQ(inked(), (Pixels{{0, 79}, {2, 79}, {3, 79}, {5, 79}}));
}

TEST_F(Draw_Test, Draw2BlackPrintsEveryImagePixelBlack) {
  d().m_settings.change_color = 1;
  d().m_settings.draw_to_black = 1;
  // Even white turns black, which is stored as 0x00FFFFFF, and the top byte of the source
  // survives: 0x80123456 becomes 0x80FFFFFF.
  const uint32_t source[] = {0x00FFFFFFu, 0x80123456u, 0x00000000u};
  raster_plotter_draw_rgb32_image(data(), MX_Rendition(), {0, 79, 0}, {2, 79, 0}, 12,
                                  reinterpret_cast<const uint8_t*>(source));
  EXPECT_EQ(pixel(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(pixel(1, 0), 0x80FFFFFFu);
  EXPECT_EQ(pixel(2, 0), 0x00FFFFFFu);

  Page_Setup s;
  s.color_system = MX_Palette_Color_System;
  make_device(s);
  d().m_settings.change_color = 1;
  d().m_settings.draw_to_black = 1;
  d().m_black_index = 217;
  // Index 0 is the background and stays 0. The other indices become the device's black index, set
  // to 217 above so that the result does not depend on the palette.
  const uint8_t indices[] = {0, 5, 255};
  raster_plotter_draw_index8_image(data(), MX_Rendition(), {0, 79, 0}, {2, 79, 0}, 3, indices);
  EXPECT_EQ(pixel(0, 0), 0u);
  EXPECT_EQ(pixel(1, 0), 217u);
  EXPECT_EQ(pixel(2, 0), 217u);
}

TEST_F(Draw_Test, Rgb32SubstitutionsCompareThroughTheBlackWhiteExchange) {
  Custom_Settings& c = d().m_settings;
  c.change_color = 1;
  c.convert[0] = 1;
  c.compare[0] = {0, 0, 0};  // "White" in the colour list: matches what the renderer draws black
  c.swap[0] = {0, 0, 0};     // white or black as swap colour: printed black
  c.convert[1] = 1;
  c.compare[1] = {255, 0, 0};
  c.swap[1] = {0, 0, 255};
  c.convert[2] = 1;
  c.compare[2] = {255, 0, 0};  // never reached: substitution 2 matches first
  c.swap[2] = {0, 255, 0};
  // Black matches the first entry and keeps its top byte 0xAA, red matches the second, and green
  // and white match none and are merely converted.
  const uint32_t source[] = {0xAA000000u, 0x00FF0000u, 0x0000FF00u, 0x00FFFFFFu};
  raster_plotter_draw_rgb32_image(data(), MX_Rendition(), {0, 0, 0}, {3, 0, 0}, 16,
                                  reinterpret_cast<const uint8_t*>(source));
  EXPECT_EQ(pixel(0, 79), 0xAAFFFFFFu);
  EXPECT_EQ(pixel(1, 79), 0x00FF0000u);  // red became blue (page layout: blue in bits 16-23)
  EXPECT_EQ(pixel(2, 79), 0x0000FF00u);
  EXPECT_EQ(pixel(3, 79), 0x00000000u);
}

// A fill hands over rows all of one colour, converted once for the row; they must land as rows of
// mixed pixels do, whatever the rows before them were.
TEST_F(Draw_Test, Rgb32RowsOfOneColourLandAsMixedRowsDo) {
  struct Row {
    int width;
    uint32_t color;  // platform layout
    bool mixed;      // every third pixel another colour
  };
  // Widths and colours are chosen against leftovers from earlier rows. The second row repeats the
  // first one's colour but is 90 wide after 10, the mixed row follows a plain one, and red comes
  // back after black.
  const Row rows[] = {{10, 0x00FF0000u, false}, {90, 0x00FF0000u, false}, {40, 0x0000FF00u, false},
                      {100, 0x0000FF00u, false}, {60, 0x00FF0000u, true}, {1, 0x00123456u, false},
                      {70, 0x00000000u, false}, {80, 0x00FF0000u, false}};
  // Both passes use the same device. The first ends with a plain red row and the second starts
  // with one, so red converted without the substitution must not be used again once the
  // substitution is on.
  for (const bool substitute : {false, true}) {
    SCOPED_TRACE(substitute);
    new_page();
    Custom_Settings& c = d().m_settings;
    c.change_color = substitute;
    c.convert[0] = 1;
    c.compare[0] = {255, 0, 0};
    c.swap[0] = {0, 0, 255};
    // Red in page layout is 0x0000FF and its replacement blue is 0xFF0000. The comparison leaves
    // out the top byte, which is carried over from the converted pixel.
    const auto expected = [&](uint32_t source) {
      const uint32_t page = raster_draw::true_color_pixel(source);
      return substitute && (page & 0xFFFFFFu) == 0x0000FFu ? (page & 0xFF000000u) | 0xFF0000u : page;
    };
    for (int r = 0; r < static_cast<int>(std::size(rows)); ++r) {
      const Row& row = rows[r];
      std::vector<uint32_t> source(static_cast<std::size_t>(row.width), row.color);
      for (int j = 2; row.mixed && j < row.width; j += 3) source[static_cast<std::size_t>(j)] = 0x00FFFFFFu;
      raster_plotter_draw_rgb32_image(data(), MX_Rendition(), {0, 79 - r, 0}, {row.width - 1, 79 - r, 0},
                                      4 * row.width, reinterpret_cast<const uint8_t*>(source.data()));
      // The loop runs over the full page width, so a row that writes past its own end is caught
      // too.
      for (int j = 0; j < 100; ++j)
        ASSERT_EQ(pixel(j, r), j < row.width ? expected(source[static_cast<std::size_t>(j)]) : 0u) << r << "," << j;
    }
  }
}

TEST_F(Draw_Test, IndexSubstitutionsTakeTheFirstMatchAndSkipMissingOnes) {
  Page_Setup s;
  s.color_system = MX_Palette_Color_System;
  make_device(s);
  d().m_settings.change_color = 1;
  // An entry of -1 stands for a colour without an index and must match nothing; compared as a byte
  // it would catch 255. Index 7 takes 30 from the first match, not 40, and 9 stays 9 although it
  // appears as a swap value.
  const int compare[] = {-1, 7, 7}, swap[] = {9, 30, 40};
  for (int k = 0; k < 3; ++k) {
    d().m_compare_index[k] = compare[k];
    d().m_swap_index[k] = swap[k];
  }
  const uint8_t indices[] = {7, 9, 255, 0};
  raster_plotter_draw_index8_image(data(), MX_Rendition(), {0, 0, 0}, {3, 0, 0}, 4, indices);
  EXPECT_EQ(pixel(0, 79), 30u);
  EXPECT_EQ(pixel(1, 79), 9u);
  EXPECT_EQ(pixel(2, 79), 255u);
  EXPECT_EQ(pixel(3, 79), 0u);
}

TEST_F(Draw_Test, BitonalRowsInAForeignFormatGoThroughTheStandardRoutine) {
  Page_Setup s;
  s.color_system = MX_Bitonal_Color_System;
  make_device(s);  // light background: the renderer's format is most significant bit first, set = black
  const uint8_t lsb_white[] = {0b11111010};  // pixels 0 and 2 clear: black
  raster_plotter_draw_dci_bitonal_image(data(), MX_Rendition(), {0, 0, 0}, {7, 0, 0}, 1, lsb_white,
                                        MX_Bitonal_Lsb_White);
  EXPECT_EQ(inked(), (Pixels{{0, 79}, {2, 79}}));
}

TEST_F(Draw_Test, AnImageAtAFloatingPointPositionIsDrawnAtTheTruncatedPoint) {
  const uint32_t one = 0x000000FFu;
  MX_Shared_Image image = MX_Shared_Image::rgb32(1, 1, 4, &one);
  // Truncation goes toward zero: -0.7 becomes 0, which is the bottom row 79. Rounding down would
  // give -1 and put the pixel off the page.
  dc_image_action(data(), MX_Rendition(), {2.9f, -0.7f, 0}, image);
  EXPECT_EQ(inked(), (Pixels{{2, 79}}));
  dci_image_action(data(), MX_Rendition(), {5, 6, 0}, image);
  EXPECT_EQ(pixel(5, 73), 0x00FF0000u);
}

TEST_F(Draw_Test, ClearEmptiesThePage) {
  const uint32_t black = 0;
  raster_plotter_draw_dci_dot(data(), MX_Rendition(), {3, 3, 0}, &black);
  raster_plotter_clear_drawing_buffer(data());
  EXPECT_TRUE(inked().empty());
  EXPECT_EQ(d().m_raster.image->allocatedTiles(), 0u);
}

// Every action once, on a 32-bit page.
const std::vector<std::pair<const char*, std::function<void(MX_Renderer_Data*)>>>& all_actions() {
  // The data is static because the lambdas capture nothing and run after this function has
  // returned.
  static const uint32_t black = 0;
  static const uint32_t rows[4] = {};
  static const uint8_t bits[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  static const std::vector<MX_DCI_Point> strip = {{1, 1, 0}, {30, 1, 0}, {1, 30, 0}};
  // The index and bitonal actions do not fit a 32-bit page. The list is meant for tests where the
  // page raster is released or the drawing cancelled, so that no row is written.
  static const std::vector<std::pair<const char*, std::function<void(MX_Renderer_Data*)>>> actions = {
      {"dot", [](MX_Renderer_Data* d) { raster_plotter_draw_dci_dot(d, MX_Rendition(), {1, 1, 0}, &black); }},
      {"block", [](MX_Renderer_Data* d) { raster_plotter_draw_over400dpi_dci_dot(d, MX_Rendition(), {1, 1, 0}, &black); }},
      {"strip", [](MX_Renderer_Data* d) { raster_plotter_draw_dci_polytriangle(d, MX_Rendition(), 3, strip.data()); }},
      {"rgb32", [](MX_Renderer_Data* d) {
         raster_plotter_draw_rgb32_image(d, MX_Rendition(), {0, 1, 0}, {1, 0, 0}, 8, reinterpret_cast<const uint8_t*>(rows));
       }},
      {"index8", [](MX_Renderer_Data* d) {
         raster_plotter_draw_index8_image(d, MX_Rendition(), {0, 1, 0}, {1, 0, 0}, 2, bits);
       }},
      {"bitonal", [](MX_Renderer_Data* d) {
         raster_plotter_draw_dci_bitonal_image(d, MX_Rendition(), {0, 1, 0}, {7, 0, 0}, 1, bits, MX_Bitonal_Msb_Black);
       }},
  };
  return actions;
}

TEST_F(Draw_Test, AfterACancelEveryActionReleasesThePageAndDrawsNothing) {
  for (const auto& [name, action] : all_actions()) {
    SCOPED_TRACE(name);
    make_device({});
    MX_Progress cancelled;
    cancelled.cancel();
    // This replaces the progress object that make_device installed, so the cancel reaches this
    // device alone.
    d().m_progress = &cancelled;
    action(data());
    EXPECT_TRUE(d().m_raster.empty());
    EXPECT_EQ(Active_Driver, device.get());
    action(data());  // the page stays released
    EXPECT_TRUE(d().m_raster.empty());
    // The device holds a pointer to the local progress object, so it has to go before that object
    // leaves scope at the end of the pass.
    device.reset();
  }
}

TEST_F(Draw_Test, WithoutAPageRasterNothingIsDrawnAndNothingFails) {
  d().m_raster.release();
  for (const auto& [name, action] : all_actions()) {
    SCOPED_TRACE(name);
    action(data());
  }
  const uint32_t one = 0;
  MX_Shared_Image image = MX_Shared_Image::rgb32(1, 1, 4, &one);
  // These two take an image at a point and choose the row action themselves, so the missing raster
  // must also be harmless along that path.
  dci_image_action(data(), MX_Rendition(), {1, 1, 0}, image);
  dc_image_action(data(), MX_Rendition(), {1, 1, 0}, image);
  raster_plotter_clear_drawing_buffer(data());
  EXPECT_TRUE(d().m_raster.empty());
  // Nothing held back from those actions lands on the next page either.
  new_page();
  EXPECT_EQ(d().m_raster.image->allocatedTiles(), 0u);
  EXPECT_TRUE(inked().empty());
}

}  // namespace
}  // namespace kervo::test
