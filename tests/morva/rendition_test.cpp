// Clip regions and renditions.
#include <gtest/gtest.h>

#include "mx_rendition.h"

namespace {

// Checks point tests against clip contours and reference counts of a clip region shared by
// renditions. The helper builds a 10 by 10 square with a 2 by 2 hole and hands back a set whose
// count is still zero, so a test adds its own reference before it calls MX_Release.
MX_Contour_Set_Data* square_with_hole() {
  auto* set = new MX_Contour_Set_Data;
  const MX_Point outer[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const MX_Point hole[] = {{4, 4}, {6, 4}, {6, 6}, {4, 6}};
  const MX_Point line[] = {{20, 20}, {30, 30}};  // too short: ignored
  set->add_contour(outer, 4);
  set->add_contour(hole, 4);
  set->add_contour(line, 2);
  return set;
}

TEST(MorvaClip, PointInsideByEvenOddWithTheBoundaryInside) {
  MX_Contour_Set_Data* set = square_with_hole();
  ASSERT_EQ(set->contour_count(), 2);
  EXPECT_EQ(set->point_count(), 8);
  EXPECT_EQ(set->contour_sizes()[1], 4);
  // (5, 5) lies within both contours, an even number, so it is outside, while (4, 5) on the hole's
  // edge counts as inside. (25, 25) lies on the ignored line.
  const struct {
    double x, y;
    bool inside;
  } cases[] = {{1, 1, true},   {9.5, 2, true}, {0, 0, true},    {10, 5, true},  {5, 10, true},  {5, 5, false},
               {4, 5, true},   {11, 5, false}, {-0.1, 5, false}, {5, -3, false}, {25, 25, false}, {3.9, 5, true}};
  for (const auto& c : cases) EXPECT_EQ(set->point_inside({c.x, c.y, 0}), c.inside) << c.x << "," << c.y;
  set->add_reference();
  MX_Release(set);
}

TEST(MorvaClip, ConcaveContour) {
  MX_Contour_Set_Data set;
  const MX_Point u[] = {{0, 0}, {9, 0}, {9, 9}, {6, 9}, {6, 3}, {3, 3}, {3, 9}, {0, 9}};
  set.add_contour(u, 8);
  EXPECT_TRUE(set.point_inside({1, 8, 0}));
  EXPECT_FALSE(set.point_inside({4.5, 8, 0}));
  EXPECT_TRUE(set.point_inside({4.5, 1, 0}));
}

TEST(MorvaRendition, CopiesHoldTheirOwnReferenceToTheClipRegion) {
  MX_Contour_Set_Data* set = square_with_hole();
  set->add_reference();  // the test's own
  {
    MX_Rendition a;
    a.set_clip_region(set);
    a.set_color(0xFF00FF00u, 7);
    a.set_line_weight(2.5f);
    a.set_drawing_mode(64);
    MX_Rendition b = a;
    // One reference is the test's, one a's and one b's.
    EXPECT_EQ(set->reference_count(), 3);
    EXPECT_EQ(b.clip_region(), set);
    EXPECT_EQ(b.color(), 0xFF00FF00u);
    EXPECT_EQ(b.color_index(), 7);
    EXPECT_EQ(b.line_weight(), 2.5f);
    EXPECT_EQ(b.drawing_mode(), 64);
    b.set_clip_region(nullptr);
    EXPECT_EQ(set->reference_count(), 2);
    b = a;
    const MX_Rendition& same = a;
    // Self-assignment through an alias must leave the count at 3.
    a = same;
    EXPECT_EQ(set->reference_count(), 3);
  }
  EXPECT_EQ(set->reference_count(), 1);
  MX_Release(set);
}

}  // namespace
