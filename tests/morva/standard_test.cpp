// The standard routines: polygon fill, triangle strips, bitonal conversion, images.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include "test_device.h"

namespace {
using kervo::test::Test_Device;

// Draws polygons, triangle strips, bitonal rows and images through the standard routines and
// checks what reaches the recording Test_Device. The device's painted() map gives a write count
// per pixel; covered() reduces it to the set of pixels and writes() adds up the counts, so equal
// totals prove that no pixel was written twice. The log behind fill_calls() is shared state
// outside the device and has to be cleared before a test counts its entries.
std::set<std::pair<int, int>> covered(const Test_Device& d) {
  std::set<std::pair<int, int>> s;
  for (const auto& [pixel, times] : d.painted()) s.insert(pixel);
  return s;
}

std::size_t writes(const Test_Device& d) {
  std::size_t n = 0;
  for (const auto& [pixel, times] : d.painted()) n += static_cast<std::size_t>(times);
  return n;
}

TEST(MorvaFill, CoversLeftAndLowerEdgesOnceAndRecordsTheTrailingArguments) {
  // The log outlives a single device, so entries left by other tests would spoil the size check
  // below.
  kervo::morva::clear_fill_calls();
  Test_Device d(MX_True_Color_System, {100, 100});
  MX_Rendition r;
  const MX_DCI_Point rect[] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
  MV_Fill_2DI_Polygon(&d, r, 4, rect, 1, 72, true, false);
  EXPECT_EQ(writes(d), 12u);
  // The right and upper edges are left out: x runs 0 to 3 and y 0 to 2, which gives 4 x 3 = 12
  // pixels.
  std::set<std::pair<int, int>> expected;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 3; ++y) expected.insert({x, y});
  EXPECT_EQ(covered(d), expected);
  EXPECT_TRUE(d.dots.empty());
  EXPECT_EQ(d.rows.size(), 3u);  // one run a row
  ASSERT_EQ(kervo::morva::fill_calls().size(), 1u);
  const auto& call = kervo::morva::fill_calls()[0];
  EXPECT_EQ(call.count, 4);
  EXPECT_EQ(call.a, 1);
  EXPECT_EQ(call.b, 72);
  EXPECT_TRUE(call.c);
  EXPECT_FALSE(call.d);
  EXPECT_EQ(kervo::morva::fill_call_count(), 1);
}

// The bow tie's edges cross at (2, 2) and leave two triangles of area 4, hence 8 pixels. The
// clipped square keeps x and y from 0 to 9, hence 100. Winding order must not matter, and shapes
// without area paint nothing.
TEST(MorvaFill, Shapes) {
  const struct {
    const char* name;
    std::vector<MX_DCI_Point> points;
    std::size_t pixels;
  } cases[] = {
      {"right triangle", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, 10},  // rows of 4, 3, 2, 1
      {"clockwise", {{0, 0, 0}, {0, 4, 0}, {4, 0, 0}}, 10},
      {"degenerate", {{0, 0, 0}, {5, 5, 0}, {10, 10, 0}}, 0},
      {"two points", {{0, 0, 0}, {5, 5, 0}}, 0},
      {"bow tie", {{0, 0, 0}, {4, 4, 0}, {4, 0, 0}, {0, 4, 0}}, 8},
      {"window-clipped", {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}, 100},
  };
  for (const auto& c : cases) {
    Test_Device d(MX_True_Color_System, {100, 100});
    MV_Fill_2DI_Polygon(&d, MX_Rendition(), static_cast<int>(c.points.size()), c.points.data(), 0, 0, false, false);
    EXPECT_EQ(writes(d), c.pixels) << c.name;
    // A pixel painted twice would raise writes() but not the size of the set.
    EXPECT_EQ(covered(d).size(), writes(d)) << c.name << ": no pixel twice";
  }
}

// Corners at the ends of the int range: an edge's crossing with a row near 0 takes products far
// beyond 64 bits, and the window still gets exactly the pixels left of the diagonal x = y.
TEST(MorvaFill, CornersAtTheEndsOfTheIntRange) {
  Test_Device d(MX_True_Color_System, {40, 40});
  const MX_DCI_Point half[] = {{INT32_MIN, INT32_MIN, 0}, {INT32_MAX, INT32_MAX, 0}, {INT32_MIN, INT32_MAX, 0}};
  MV_Fill_2DI_Polygon(&d, MX_Rendition(), 3, half, 0, 0, false, false);
  std::set<std::pair<int, int>> expected;
  // Row 40 belongs to the window although its size is 40. Row y holds the y pixels 0 to y - 1, so
  // row 0 is empty, row 40 has 40 pixels and the total is 820.
  for (int y = 0; y <= 40; ++y)
    for (int x = 0; x < y; ++x) expected.insert({x, y});
  EXPECT_EQ(covered(d), expected);
  EXPECT_EQ(writes(d), expected.size());
}

// The two triangles share the diagonal from (7, 0) to (0, 5) and together make a 7 x 5 rectangle.
// A total of 35 writes on 35 pixels shows that the diagonal is neither painted twice nor left
// open.
TEST(MorvaFill, AdjacentTrianglesShareNoPixel) {
  Test_Device d(MX_True_Color_System, {100, 100});
  const MX_DCI_Point strip[] = {{0, 0, 0}, {7, 0, 0}, {0, 5, 0}, {7, 5, 0}};
  MV_Standard_Draw_DCI_Polytriangle(&d, MX_Rendition(), 4, strip);
  EXPECT_EQ(writes(d), 35u);
  EXPECT_EQ(covered(d).size(), 35u);
  EXPECT_TRUE(d.strips.empty());  // never the triangle record
}

TEST(MorvaFill, StripOfNPointsFillsNMinusTwoTriangles) {
  for (int n : {0, 2, 3, 6}) {
    Test_Device d(MX_True_Color_System, {100, 100});
    std::vector<MX_DCI_Point> points;
    // Points zigzag between y 0 and y 8 while x advances by 4, so neighbouring triangles share an
    // edge and none is flat.
    for (int i = 0; i < n; ++i) points.push_back({4 * i, i % 2 ? 8 : 0, 0});
    kervo::morva::clear_fill_calls();
    MV_Standard_Draw_DCI_Polytriangle(&d, MX_Rendition(), n, points.data());
    EXPECT_TRUE(d.strips.empty());
    // Strips are filled without an entry in the polygon call log, so code that counts fill calls
    // does not see them.
    EXPECT_EQ(kervo::morva::fill_call_count(), 0);
    EXPECT_EQ(writes(d) == 0, n < 3) << n;
    EXPECT_EQ(covered(d).size(), writes(d)) << n;
  }
}

// Each run is one image row in the current colour system: the rendition's 32-bit colour, its
// palette index, or bits set for ink in the current bitonal format.
TEST(MorvaFill, RunsCarryTheRenditionColourInEveryColourSystem) {
  // The 32-bit colour is stored lowest byte first, so 0xFF123456 begins with 0x56. In the bitonal
  // cases black sets bits in the Black formats and another colour sets them in the White formats.
  // Twelve pixels take one and a half bytes, yet the second byte is expected whole, so the unused
  // bits are filled too.
  const struct {
    const char* name;
    MX_Color_System system;
    MX_Bitonal_Format format;
    uint32_t color;
    const char* action;
    std::vector<uint8_t> first_bytes;
  } cases[] = {
      {"true colour", MX_True_Color_System, MX_Bitonal_Msb_Black, 0xFF123456u, "rgb32", {0x56, 0x34, 0x12, 0xFF}},
      {"palette", MX_Palette_Color_System, MX_Bitonal_Msb_Black, 0xFF123456u, "index8", {7, 7}},
      {"black on white", MX_Bitonal_Color_System, MX_Bitonal_Msb_Black, 0xFF000000u, "bitonal", {0xFF, 0xFF}},
      {"colour on white", MX_Bitonal_Color_System, MX_Bitonal_Lsb_Black, 0xFF0000FFu, "bitonal", {0x00, 0x00}},
      {"colour on black", MX_Bitonal_Color_System, MX_Bitonal_Msb_White, 0xFF0000FFu, "bitonal", {0xFF, 0xFF}},
      {"black on black", MX_Bitonal_Color_System, MX_Bitonal_Lsb_White, 0xFF000000u, "bitonal", {0x00, 0x00}},
  };
  for (const auto& c : cases) {
    Test_Device d(c.system, {100, 100});
    d.current_options().set_bitonal_format(c.format);
    MX_Rendition r;
    r.set_color(c.color, 7);
    const MX_DCI_Point rect[] = {{3, 2, 0}, {15, 2, 0}, {15, 4, 0}, {3, 4, 0}};  // 12 x 2
    MV_Fill_2DI_Polygon(&d, r, 4, rect, 0, 0, false, false);
    ASSERT_EQ(d.rows.size(), 2u) << c.name;
    for (const auto& run : d.rows) {
      EXPECT_STREQ(run.action, c.action) << c.name;
      EXPECT_EQ(run.start.x, 3) << c.name;
      EXPECT_EQ(run.end.x, 14) << c.name;
      // For the rgb32 and index8 actions the device records MX_Bitonal_Msb_Black as a filler,
      // which is why those two cases name that format.
      EXPECT_EQ(run.format, c.format) << c.name;
      // Has to come before std::equal, which would otherwise read past the end of a short row.
      ASSERT_GE(run.bytes.size(), c.first_bytes.size()) << c.name;
      EXPECT_TRUE(std::equal(c.first_bytes.begin(), c.first_bytes.end(), run.bytes.begin())) << c.name;
    }
    EXPECT_EQ(d.rows[0].start.y, 2) << c.name;
    EXPECT_EQ(d.rows[1].start.y, 3) << c.name;
    EXPECT_TRUE(d.dots.empty()) << c.name;
  }
}

TEST(MorvaFill, DotsStandInWhereTheDeviceHasNoRowActionForItsColourSystem) {
  for (MX_Color_System system : {MX_True_Color_System, MX_Palette_Color_System, MX_Bitonal_Color_System}) {
    Test_Device d(system, {100, 100});
    // With the three image routines gone, the fill has to fall back to the dot action in whichever
    // colour system is set.
    d.records().rgb32_image.routine = nullptr;
    d.records().index8_image.routine = nullptr;
    d.records().bitonal_image.routine = nullptr;
    const MX_DCI_Point rect[] = {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}};
    MV_Fill_2DI_Polygon(&d, MX_Rendition(), 4, rect, 0, 0, false, false);
    EXPECT_EQ(d.dots.size(), 12u) << system;
    EXPECT_EQ(covered(d).size(), 12u) << system;
    // An empty colour means the action received a null pointer, so the dot is to take the
    // rendition's own colour.
    for (const auto& dot : d.dots) EXPECT_FALSE(dot.color) << system;
  }
}

// A clip region cuts a row's run into the pieces it keeps.
TEST(MorvaFill, ClipRegionSplitsTheRuns) {
  Test_Device d(MX_True_Color_System, {100, 100});
  // The test adds no reference of its own; the one that r takes in set_clip_region() keeps the
  // region alive during the fill.
  auto* clip = new MX_Contour_Set_Data;
  const MX_Point left[] = {{0, 0, 0}, {3, 0, 0}, {3, 10, 0}, {0, 10, 0}};
  const MX_Point right[] = {{6, 0, 0}, {20, 0, 0}, {20, 10, 0}, {6, 10, 0}};
  clip->add_contour(left, 4);
  clip->add_contour(right, 4);
  MX_Rendition r;
  r.set_clip_region(clip);
  const MX_DCI_Point rect[] = {{1, 1, 0}, {9, 1, 0}, {9, 2, 0}, {1, 2, 0}};  // row 1, x 1..8
  MV_Fill_2DI_Polygon(&d, r, 4, rect, 0, 0, false, false);
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.rows[0].start.x, 1);
  // Pixel 3 stays because a contour's boundary counts as inside, and 4 and 5 fall in the gap. The
  // second piece starts on the boundary at 6 and ends at 8, since the polygon's right edge at 9 is
  // left out.
  EXPECT_EQ(d.rows[0].end.x, 3);
  EXPECT_EQ(d.rows[1].start.x, 6);
  EXPECT_EQ(d.rows[1].end.x, 8);
}

TEST(MorvaBitonal, ConvertsEveryFormatIntoTheCurrentOne) {
  // pixel 0 black, pixel 1 white, pixel 2 black, pixel 3 black
  const struct {
    // The pixels read 1011 with black as 1 and 0100 with white as 1. Most significant bit first,
    // that gives 0xB0 and 0x4F; least significant first, 0x0D and 0xF2. The White forms have their
    // four unused bits set.
    MX_Bitonal_Format format;
    uint8_t byte;
  } forms[] = {{MX_Bitonal_Msb_Black, 0xB0},
               {MX_Bitonal_Lsb_Black, 0x0D},
               {MX_Bitonal_Msb_White, 0x4F},
               {MX_Bitonal_Lsb_White, 0xF2}};
  for (const auto& from : forms)
    for (const auto& to : forms) {
      Test_Device d(MX_Bitonal_Color_System, {100, 100});
      d.current_options().set_bitonal_format(to.format);
      MV_Standard_Draw_DCI_Bitonal_Image(&d, MX_Rendition(), {0, 0, 0}, {3, 0, 0}, 1, &from.byte, from.format);
      ASSERT_EQ(d.rows.size(), 1u);
      EXPECT_EQ(d.rows[0].format, to.format);
      // Four pixels fill half a byte: the high half when the most significant bit comes first,
      // otherwise the low half. The unused half is left out of the comparison.
      const uint8_t mask = (to.format & MX_Bitonal_Msb_First) ? 0xF0 : 0x0F;
      EXPECT_EQ(d.rows[0].bytes[0] & mask, to.byte & mask) << from.format << " -> " << to.format;
      // The routine must convert before it calls the device's action; a row passed on in a foreign
      // format would be handed back and counted here.
      EXPECT_EQ(d.bitonal_handed_on, 0);
    }
}

TEST(MorvaBitonal, NeverCallsItself) {
  Test_Device d(MX_Bitonal_Color_System, {100, 100});
  // Makes the standard routine the device's own bitonal action. Calling that action would then
  // re-enter the routine without end, so it has to return without drawing.
  d.records().bitonal_image.set(&d, MV_Standard_Draw_DCI_Bitonal_Image, 0, 1);
  const uint8_t byte = 0x80;
  MV_Standard_Draw_DCI_Bitonal_Image(&d, MX_Rendition(), {0, 0, 0}, {7, 0, 0}, 1, &byte, MX_Bitonal_Lsb_White);
  EXPECT_TRUE(d.rows.empty());
}

TEST(MorvaBitonal, RowsAreTakenAtTheirStrideWhicheverCornerComesFirst) {
  Test_Device d(MX_Bitonal_Color_System, {100, 100});
  d.current_options().set_bitonal_format(MX_Bitonal_Msb_Black);
  // The 0xEE bytes are padding and must not show up in the result. Reversing the bit order turns
  // 0x01 into 0x80 and 0x80 into 0x01.
  const uint8_t rows[] = {0x01, 0xEE, 0xEE, 0x80, 0xEE, 0xEE};  // two rows, stride 3
  MV_Standard_Draw_DCI_Bitonal_Image(&d, MX_Rendition(), {5, 1, 0}, {0, 0, 0}, 3, rows, MX_Bitonal_Lsb_Black);
  ASSERT_EQ(d.rows.size(), 1u);
  EXPECT_EQ(d.rows[0].stride, 1);
  // The first source row stays first although the start corner has the larger y. The stride
  // shrinks from 3 to 1 byte, enough for six pixels.
  EXPECT_EQ(d.rows[0].bytes, (std::vector<uint8_t>{0x80, 0x01}));
}

// Three images give nothing to draw: one whose pixels are still deferred, a default one and one of
// zero width. The deferred source must not even be asked for its pixels.
TEST(MorvaStandardImage, DeferredAndEmptyImagesDrawNothing) {
  Test_Device d(MX_True_Color_System, {100, 100});
  MX_Deferred_Source source(2, 2, std::vector<uint8_t>(16, 255));
  MV_Standard_Draw_DCI_Image(&d, MX_Rendition(), {0, 0, 0}, MX_Shared_Image::deferred(&source.record()));
  MV_Standard_Draw_DCI_Image(&d, MX_Rendition(), {0, 0, 0}, MX_Shared_Image());
  MV_Standard_Draw_DCI_Image(&d, MX_Rendition(), {0, 0, 0}, MX_Shared_Image::index8(0, 5, 0, nullptr));
  EXPECT_TRUE(d.rows.empty());
  EXPECT_TRUE(source.fetches().empty());
}

TEST(MorvaStandardImage, IndicesTakeTheCurrentPaletteInTrueColour) {
  Test_Device d(MX_True_Color_System, {100, 100});
  MX_Palette palette;
  palette.set_entry(4, 0xFF123456u);
  d.get_renderer_options().set_palette(palette);
  // The palette is set in the renderer options, so this call has to come before the draw that
  // looks up index 4 in the current options.
  d.optimize_current_options();
  const uint8_t index = 4;
  MV_Standard_Draw_DCI_Image(&d, MX_Rendition(), {0, 0, 0}, MX_Shared_Image::index8(1, 1, 1, &index));
  ASSERT_EQ(d.rows.size(), 1u);
  EXPECT_EQ(d.rows[0].bytes, (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xFF}));
}

}  // namespace
