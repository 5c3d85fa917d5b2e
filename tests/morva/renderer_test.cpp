// The renderer drives a device's action records with every primitive kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "test_device.h"

namespace {
using kervo::test::Test_Device;

// Builds the rendition used throughout. The default weight of 0 still gives a visible line, one
// dot wide.
MX_Rendition colored(uint32_t color, int index, float weight = 0) {
  MX_Rendition r;
  r.set_color(color, index);
  r.set_line_weight(weight);
  return r;
}

// Forgets order, colour and repeats, so a test that cares about a pixel drawn twice must also
// compare the number of dots.
std::set<std::pair<int, int>> dot_set(const Test_Device& d) {
  std::set<std::pair<int, int>> s;
  for (const auto& dot : d.dots) s.insert({dot.at.x, dot.at.y});
  return s;
}

// Dots arrive relative to the window origin, so {15, 25} becomes {5, 5}. The size is the last
// coordinate inside: x = 110 maps to 100 and is kept, 111 maps to 101 and is dropped.
TEST(MorvaRenderer, DotsWithAndWithoutColourRelativeToTheWindowOrigin) {
  Test_Device d(MX_True_Color_System, {100, 100});
  d.current_options().set_window_origin({10, 20});
  MX_Picture p;
  p.add_dot(colored(0xFF00FF00u, 3), {15, 25, 0});
  p.add_dot(colored(0xFF00FF00u, 3), {16, 26, 0}, 0xFF0000FFu);
  p.add_dot(colored(0, 0), {9, 25, 0});     // left of the window
  p.add_dot(colored(0, 0), {111, 25, 0});   // right of it
  p.add_dot(colored(0, 0), {110, 120, 0});  // its far corner is inside
  MX_Renderer(d).draw(p);
  ASSERT_EQ(d.dots.size(), 3u);
  EXPECT_EQ(d.dots[0].at.x, 5);
  EXPECT_EQ(d.dots[0].at.y, 5);
  // A dot added without its own colour passes none on, and the rendition's colour applies; the
  // second dot shows the other way.
  EXPECT_FALSE(d.dots[0].color);
  EXPECT_EQ(d.dots[0].rendition_color, 0xFF00FF00u);
  EXPECT_EQ(*d.dots[1].color, 0xFF0000FFu);
  EXPECT_EQ(d.dots[2].at.x, 100);
  EXPECT_EQ(d.dots[2].at.y, 100);
}

TEST(MorvaRenderer, WindowsBeyond32767) {
  Test_Device d(MX_True_Color_System, {40000, 50000});
  MX_Picture p;
  p.add_dot(colored(0, 0), {39999, 49999, 0});
  p.add_line(colored(0, 0), {35000, 45000, 0}, {35010, 45000, 0});
  MX_Renderer(d).draw(p);
  // One single dot plus 11 for the line, as both ends, 35000 and 35010, are drawn.
  ASSERT_EQ(d.dots.size(), 12u);
  EXPECT_EQ(d.dots[0].at.x, 39999);
  EXPECT_EQ(d.dots.back().at.x, 35010);
}

// One row of a line table, shared by the thin and the wide line tests; expected holds window
// pixels after clipping.
struct Line_Case {
  const char* name;
  MX_DCI_Point from, to;
  float weight;
  std::set<std::pair<int, int>> expected;
};

// All four bounds are inclusive: block(2, 8, 5, 5) is the seven pixels of row 5 from 2 to 8.
std::set<std::pair<int, int>> block(int x0, int x1, int y0, int y1) {
  std::set<std::pair<int, int>> s;
  for (int x = x0; x <= x1; ++x)
    for (int y = y0; y <= y1; ++y) s.insert({x, y});
  return s;
}

TEST(MorvaRenderer, ThinLinesAsDots) {
  // In the steep case x grows by a quarter per row: 0.25 at y = 1 rounds to 0, 0.5 at y = 2 rounds
  // up to 1. Weights 0 and 1 both count as thin.
  const Line_Case cases[] = {
      {"horizontal", {2, 5, 0}, {8, 5, 0}, 0, block(2, 8, 5, 5)},
      {"reversed", {8, 5, 0}, {2, 5, 0}, 1, block(2, 8, 5, 5)},
      {"vertical", {3, 1, 0}, {3, 4, 0}, 0, block(3, 3, 1, 4)},
      {"single point", {4, 4, 0}, {4, 4, 0}, 0, block(4, 4, 4, 4)},
      {"diagonal", {0, 0, 0}, {3, 3, 0}, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"steep", {0, 0, 0}, {1, 4, 0}, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {"clipped", {-5, 2, 0}, {3, 2, 0}, 1, block(0, 3, 2, 2)},
      {"outside", {-9, -9, 0}, {-2, -2, 0}, 1, {}},
  };
  for (const auto& c : cases) {
    Test_Device d(MX_True_Color_System, {50, 50});
    MX_Picture p;
    p.add_line(colored(0, 0, c.weight), c.from, c.to);
    MX_Renderer(d).draw(p);
    EXPECT_EQ(dot_set(d), c.expected) << c.name;
    // The set comparison hides repeats; equal counts rule them out.
    EXPECT_EQ(d.dots.size(), c.expected.size()) << c.name << ": no pixel twice";
    EXPECT_TRUE(d.rows.empty()) << c.name;
    for (const auto& dot : d.dots) EXPECT_FALSE(dot.color) << c.name;
  }
}

// Drops the number of times each pixel was painted, which the callers check on their own.
std::set<std::pair<int, int>> painted_set(const Test_Device& d) {
  std::set<std::pair<int, int>> s;
  for (const auto& [pixel, times] : d.painted()) s.insert(pixel);
  return s;
}

// A line wider than a pixel is its outline filled through the row actions: the pixels whose
// centres lie inside, the ends square (half the weight beyond each end point) or round.
TEST(MorvaRenderer, WideLinesAreFilledOutlines) {
  // Weight 3 from x = 2 to 8 covers 0.5 to 9.5, hence the pixels 1 to 9. With weight 4 the outline
  // runs through pixel centres, 3 to 7 across, and only the low edge counts: 3 is painted, 7 is
  // not. The last case would overflow if the half weight were added in int.
  const Line_Case square_cases[] = {
      {"weight 3", {2, 5, 0}, {8, 5, 0}, 3, block(1, 9, 4, 6)},
      {"weight 4 vertical, cut by the window", {5, 0, 0}, {5, 2, 0}, 4, block(3, 6, 0, 3)},
      {"reversed", {8, 5, 0}, {2, 5, 0}, 3, block(1, 9, 4, 6)},
      {"clipped", {-5, 2, 0}, {3, 2, 0}, 3, block(0, 4, 1, 3)},
      {"outside", {-9, -9, 0}, {-2, -2, 0}, 5, {}},
      {"ends at the ends of the int range", {INT32_MIN, 10, 0}, {INT32_MAX, 10, 0}, 3, block(0, 50, 9, 11)},
  };
  for (const auto& c : square_cases) {
    Test_Device d(MX_True_Color_System, {50, 50});
    MX_Rendition r = colored(0xFF102030u, 0, c.weight);
    r.set_line_end(MX_Line_End_Square);
    MX_Picture p;
    p.add_line(r, c.from, c.to);
    MX_Renderer(d).draw(p);
    EXPECT_EQ(painted_set(d), c.expected) << c.name;
    EXPECT_TRUE(d.dots.empty()) << c.name;
    // A pixel painted twice would mean that the outline's pieces overlap.
    for (const auto& [pixel, times] : d.painted()) EXPECT_EQ(times, 1) << c.name;
  }
  // Round ends: the square ends' pixels less the corners, the line's own rectangle whole.
  Test_Device d(MX_True_Color_System, {50, 50});
  MX_Picture p;
  p.add_line(colored(0xFF102030u, 0, 5), {10, 10, 0}, {20, 10, 0});
  MX_Renderer(d).draw(p);
  // The exact shape of the round ends is left open and only bounded: it must contain the body and
  // stay within the square-ended block. std::includes needs sorted ranges, which std::set
  // supplies.
  const auto round = painted_set(d);
  const auto body = block(10, 20, 8, 12);
  EXPECT_TRUE(std::includes(round.begin(), round.end(), body.begin(), body.end()));
  const auto square = block(8, 22, 8, 12);
  EXPECT_TRUE(std::includes(square.begin(), square.end(), round.begin(), round.end()));
  EXPECT_TRUE(round.count({8, 10}) && round.count({22, 10}));     // the tips
  // The corner {8, 8} is about 2.83 from the end point {10, 10}, beyond the half weight of 2.5,
  // while the tip {8, 10} is only 2 away.
  EXPECT_FALSE(round.count({8, 8}) || round.count({22, 12}));     // the corners
  for (const auto& [pixel, times] : d.painted()) EXPECT_EQ(times, 1);
}

// The dots of a one-dot line by the plain formula, in order: at every step along the major axis
// the minor coordinate rounded from 32.32 fixed point, both kept inside the window 0..max.
std::vector<std::pair<int, int>> formula_line(MX_DCI_Point a, MX_DCI_Point b, int max_x, int max_y) {
  // Widened before subtracting: from INT32_MIN to INT32_MAX the difference is 4294967295, too much
  // for int.
  long long dx = static_cast<long long>(b.x) - a.x, dy = static_cast<long long>(b.y) - a.y;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  // Swapping the ends makes the major coordinate rise, so a reversed line gives its dots in the
  // same order as the forward one. Both differences change sign, which leaves the slope as it was.
  if (x_major ? dx < 0 : dy < 0) {
    std::swap(a, b);
    dx = -dx;
    dy = -dy;
  }
  // Has to follow the swap, since m0 and n0 are the start of the line as it is walked.
  const long long length = x_major ? dx : dy, m0 = x_major ? a.x : a.y, n0 = x_major ? a.y : a.x;
  // Minor step per major step, with 32 fraction bits, cut towards zero. Shifting a difference near
  // 2^32 needs more than 64 bits, hence __int128. A single point has length 0 and gets slope 0
  // instead of a division by zero.
  const __int128 slope = length ? (static_cast<__int128>(x_major ? dy : dx) << 32) / length : 0;
  std::vector<std::pair<int, int>> dots;
  // Starts at the window's edge, not at m0, so a start two billion pixels away costs no steps.
  for (long long m = std::max(m0, 0LL); m <= std::min<long long>(m0 + length, x_major ? max_x : max_y); ++m) {
    // Computed from the true start each time, so clipping can't shift the rounding. Adding 2^31
    // and shifting down rounds halves up: with slope 1/2, steps 1, 2 and 3 give 1, 1 and 2.
    const auto n = static_cast<long long>(
        ((static_cast<__int128>(n0) << 32) + (m - m0) * slope + (static_cast<__int128>(1) << 31)) >> 32);
    // Skips without ending the loop, because a line may be outside at first and enter the window
    // later.
    if (n < 0 || n > (x_major ? max_y : max_x)) continue;
    // Puts the pair back into x, y order for steep lines.
    dots.push_back(x_major ? std::pair<int, int>(m, n) : std::pair<int, int>(n, m));
  }
  return dots;
}

// Compares ordered lists, not sets, so the sequence of the dots has to match the formula too. The
// cases reach the window from far outside, where an error in the slope has had the longest run to
// build up.
TEST(MorvaRenderer, LinesFollowTheFixedPointFormulaAtAwkwardSlopesAndHugeCoordinates) {
  const struct {
    const char* name;
    MX_DCI_Point from, to;
  } cases[] = {
      {"half slope, rounding at every other step", {0, 0, 0}, {40000, 20000, 0}},
      {"shallow falling", {0, 1, 0}, {39999, 0, 0}},
      {"third slope reversed", {39999, 13333, 0}, {0, 0, 0}},
      {"steep falling", {7, 49999, 0}, {3, 0, 0}},
      {"far left start", {-2000000000, 3, 0}, {40000, 49999, 0}},
      {"far below start, steep", {17, -2147483000, 0}, {39000, 49999, 0}},
      {"whole int range", {INT32_MIN, INT32_MIN, 0}, {INT32_MAX, INT32_MAX, 0}},
      {"nearly whole int range falling", {INT32_MIN, 2147450000, 0}, {INT32_MAX, -2147417296, 0}},
      {"prime slope", {-7919, -104729, 0}, {39989, 49999, 0}},
  };
  for (const auto& c : cases) {
    Test_Device d(MX_True_Color_System, {40000, 50000});
    MX_Picture p;
    p.add_line(colored(0, 0), c.from, c.to);
    MX_Renderer(d).draw(p);
    std::vector<std::pair<int, int>> drawn;
    for (const auto& dot : d.dots) drawn.push_back({dot.at.x, dot.at.y});
    // The window size is passed as the highest coordinate, since the far edge belongs to the
    // window.
    EXPECT_EQ(drawn, formula_line(c.from, c.to, 40000, 50000)) << c.name;
    // Keeps a case from passing because both sides are empty.
    EXPECT_FALSE(drawn.empty()) << c.name;
  }
}

// A weight taken along x or y would give 6 pixels a row. Measured across the line it gives about
// 8.5, so 8 or 9 depending on where the edges fall between pixel centres.
TEST(MorvaRenderer, DiagonalWeightIsMeasuredAcrossTheLine) {
  Test_Device d(MX_True_Color_System, {100, 100});
  MX_Picture p;
  p.add_line(colored(0, 0, 6), {10, 10, 0}, {40, 40, 0});
  MX_Renderer(d).draw(p);
  for (int y = 20; y <= 30; ++y) {  // 6 * sqrt(2) = 8.5 pixels a row away from the ends
    int across = 0;
    // Adds one for each painted pixel in row y, however often it was painted.
    for (const auto& [pixel, times] : d.painted()) across += pixel.second == y;
    EXPECT_GE(across, 8) << y;
    EXPECT_LE(across, 9) << y;
  }
}

// The corner {4, 0} belongs to both pieces. As sets are compared, the test does not settle whether
// it is drawn once or twice.
TEST(MorvaRenderer, PolylineIsConsecutiveLines) {
  Test_Device d(MX_True_Color_System, {100, 100});
  MX_Picture p;
  p.add_polyline(colored(0, 0), {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}});
  MX_Renderer(d).draw(p);
  auto expected = block(0, 4, 0, 0);
  expected.merge(block(4, 4, 0, 3));
  EXPECT_EQ(dot_set(d), expected);
}

// All four points arrive in one call, not split into triangles. The window origin is taken off x
// and y only: {11, 12, 5} becomes {10, 10, 5}.
TEST(MorvaRenderer, TriangleStripsReachTheTriangleRecordWhole) {
  Test_Device d(MX_True_Color_System, {100, 100});
  d.current_options().set_window_origin({1, 2});
  MX_Picture p;
  p.add_triangle_strip(colored(0, 0), {{1, 2, 0}, {11, 2, 0}, {1, 12, 0}, {11, 12, 5}});
  MX_Renderer(d).draw(p);
  ASSERT_EQ(d.strips.size(), 1u);
  ASSERT_EQ(d.strips[0].size(), 4u);
  EXPECT_EQ(d.strips[0][0].x, 0);
  EXPECT_EQ(d.strips[0][0].y, 0);
  EXPECT_EQ(d.strips[0][3].x, 10);
  EXPECT_EQ(d.strips[0][3].y, 10);
  EXPECT_EQ(d.strips[0][3].z, 5);
  EXPECT_TRUE(d.dots.empty());
}

// Two clears in a row must give two calls, not be merged into one.
TEST(MorvaRenderer, ClearReachesTheClearRecord) {
  Test_Device d(MX_Palette_Color_System, {10, 10});
  MX_Picture p;
  p.add_clear();
  p.add_clear();
  MX_Renderer(d).draw(p);
  EXPECT_EQ(d.clears, 2);
}

// A record whose routine is null has to be passed over quietly. For the image, that means the row
// record too, where its pixels would end up.
TEST(MorvaRenderer, RecordsWithoutRoutineAreSkipped) {
  Test_Device d(MX_True_Color_System, {10, 10});
  d.standard(false);  // no dot, clear or row routine
  MX_Picture p;
  p.add_dot(colored(0, 0), {1, 1, 0});
  p.add_line(colored(0, 0), {1, 1, 0}, {5, 1, 0});
  p.add_clear();
  const uint32_t px = 0xFF00FF00u;
  p.add_image(colored(0, 0), MX_Shared_Image::rgb32(1, 1, 4, &px), MX_DCI_Point{1, 1, 0});
  MX_Renderer(d).draw(p);
  EXPECT_TRUE(d.dots.empty());
  EXPECT_EQ(d.clears, 0);
  EXPECT_TRUE(d.rows.empty());
}

// Images at both positions, in each colour system, reach the image record and, through the
// standard routine, the row record of the colour system, top row first.
TEST(MorvaRenderer, ImagesReachTheRowActionOfTheColourSystem) {
  const uint8_t indices[] = {1, 216, 0, 7, 8, 9};                        // 3 x 2
  const uint32_t colors[] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu};
  const uint8_t bits[] = {0xA0, 0x40};                                   // msb first, set is black
  struct Case {
    MX_Color_System system;
    MX_Shared_Image image;
    const char* action;
    std::vector<uint8_t> rows;
  };
  // The expected bytes are the colour words exactly as they lie in memory, 6 pixels of 4 bytes, so
  // the test holds for either byte order.
  std::vector<uint8_t> rgb_rows(24);
  std::memcpy(rgb_rows.data(), colors, 24);
  // In the index8 case white, red and blue become 216, 181 and 6, and black becomes 0. For bitonal
  // rows only black sets a bit: red and blue count as white, so both rows are 0x80.
  const Case cases[] = {
      {MX_Palette_Color_System, MX_Shared_Image::index8(3, 2, 3, indices), "index8", {1, 216, 0, 7, 8, 9}},
      {MX_Palette_Color_System, MX_Shared_Image::rgb32(3, 2, 12, colors), "index8", {0, 216, 181, 0, 6, 216}},
      {MX_True_Color_System, MX_Shared_Image::rgb32(3, 2, 12, colors), "rgb32", rgb_rows},
      {MX_Bitonal_Color_System, MX_Shared_Image::rgb32(3, 2, 12, colors), "bitonal", {0x80, 0x80}},
      {MX_Bitonal_Color_System, MX_Shared_Image::bitonal(3, 2, 1, bits, MX_Bitonal_Msb_Black), "bitonal", {0xA0, 0x40}},
      {MX_True_Color_System, MX_Shared_Image::bitonal(3, 2, 1, bits, MX_Bitonal_Msb_Black), "rgb32",
       [] {
         // The bits 0xA0 and 0x40 spelled out: black, white, black in the top row and white,
         // black, white below.
         const uint32_t px[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
         std::vector<uint8_t> v(24);
         std::memcpy(v.data(), px, 24);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    for (bool float_position : {false, true}) {
      SCOPED_TRACE(std::string(c.action) + (float_position ? " float" : " int"));
      Test_Device d(c.system, {100, 100});
      MX_Picture p;
      if (float_position)
        p.add_image(colored(0, 0), c.image, MX_DC_Point{10.9f, 20.5f, 0});
      else
        p.add_image(colored(0, 0), c.image, MX_DCI_Point{10, 20, 0});
      MX_Renderer(d).draw(p);
      ASSERT_EQ(d.images.size(), 1u);
      EXPECT_EQ(d.images[0].float_position, float_position);
      // The image record sees the float position unrounded.
      EXPECT_EQ(d.images[0].at.x, float_position ? 10.9f : 10.0f);
      ASSERT_EQ(d.rows.size(), 1u);
      const auto& rows = d.rows[0];
      EXPECT_STREQ(rows.action, c.action);
      // The row record has whole pixels, and 10.9 becomes 10, not 11: the position is cut, not
      // rounded.
      EXPECT_EQ(rows.start.x, 10);
      EXPECT_EQ(rows.start.y, 20);
      // The end is inclusive: 10 + 3 - 1 = 12. The second row lies at y = 19, below the first at
      // 20, because y grows upwards while the rows are listed from the top.
      EXPECT_EQ(rows.end.x, 12);
      EXPECT_EQ(rows.end.y, 19);
      EXPECT_EQ(rows.bytes, c.rows);
    }
  }
}

// Source and device differ in both bit order and meaning. 0x05 marks pixels 0 and 2 black from the
// low end; written from the high end with set bits white, only pixel 1 is set, which is 0x40.
TEST(MorvaRenderer, ForeignBitonalFormatIsConvertedOnce) {
  Test_Device d(MX_Bitonal_Color_System, {100, 100});
  d.current_options().set_bitonal_format(MX_Bitonal_Msb_White);
  const uint8_t bits[] = {0x05};  // lsb first, set is black: pixels 0 and 2 black
  MX_Picture p;
  p.add_image(colored(0, 0), MX_Shared_Image::bitonal(3, 1, 1, bits, MX_Bitonal_Lsb_Black), MX_DCI_Point{0, 0, 0});
  MX_Renderer(d).draw(p);
  EXPECT_EQ(d.bitonal_handed_on, 1);
  ASSERT_EQ(d.rows.size(), 1u);
  EXPECT_EQ(d.rows[0].format, MX_Bitonal_Msb_White);
  // The mask keeps the three pixels of the image; the other five bits of the byte are left
  // unchecked.
  EXPECT_EQ(d.rows[0].bytes[0] & 0xE0, 0x40);  // only pixel 1 (white) set
}

}  // namespace
