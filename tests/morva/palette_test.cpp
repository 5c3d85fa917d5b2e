// Palette entry writes, copy on write and the colour cube, in every series.
#include <gtest/gtest.h>

#include "mx_palette.h"

namespace {

TEST(MorvaPalette, WritingAnEntryCopiesSharedDataFirst) {
  MX_Palette a;
  ASSERT_TRUE(a.shares_data_with(MX_Palette::default_palette()));
  MX_Palette b = a;
  b.set_entry(5, 0xFF112233u);
  EXPECT_EQ(b.entry(5), 0xFF112233u);
  EXPECT_EQ(a.entry(5), MX_Palette::default_palette().entry(5));
  EXPECT_FALSE(a.shares_data_with(b));
  EXPECT_EQ(b.change_count(), MORVA.change_count());

  // A palette of its own is written in place, with a new change count.
  const uint32_t before = b.change_count();
  b.set_entry(6, 0xFF445566u);
  EXPECT_EQ(b.entry(5), 0xFF112233u);
  EXPECT_GT(b.change_count(), before);
}

// Interface 9 writes entries without the helper; the default palette must stay as it was anyway.
TEST(MorvaPalette, WritesNeverReachTheDefaultPalette) {
  const uint32_t black = MX_Palette::default_palette().entry(0);
  MX_Palette p;
  p.set_entry(0, 0xFFFF0000u);
  EXPECT_EQ(p.entry(0), 0xFFFF0000u);
  EXPECT_EQ(MX_Palette::default_palette().entry(0), black);
  EXPECT_EQ(MX_Palette().entry(0), black);
}

TEST(MorvaPalette, EntriesOutsideTheTableAreIgnored) {
  MX_Palette p;
  p.set_entry(-1, 1);
  p.set_entry(256, 1);
  EXPECT_TRUE(p.shares_data_with(MX_Palette::default_palette()));
  EXPECT_EQ(p.entry(256), 0u);
}

TEST(MorvaPalette, InstallsAValidatedCube) {
  MX_Color_Cube cube({2, 2, 2}, 1.0f, 0);
  cube.set_levels({6, 6, 6});
  cube.set_first_index(1);
  MX_Palette p;
  EXPECT_FALSE(p.install(cube));  // changed but not validated
  ASSERT_TRUE(cube.validate());
  ASSERT_TRUE(p.install(cube));
  EXPECT_EQ(p.entry(1), 0xFF000000u);
  EXPECT_EQ(p.entry(1 + 36 * 5), 0xFFFF0000u);
  EXPECT_EQ(p.entry(1 + 36 * 1 + 6 * 2 + 3), 0xFF336699u);
  EXPECT_EQ(p.entry(216), 0xFFFFFFFFu);

  cube.set_first_index(10);  // moved after validation: still installs
  ASSERT_TRUE(p.install(cube));
  EXPECT_EQ(p.entry(10 + 215), 0xFFFFFFFFu);

  cube.set_first_index(100);
  EXPECT_FALSE(p.install(cube)) << "100 + 216 entries do not fit";
  EXPECT_FALSE(cube.validate());
}

}  // namespace
