// Print_Mode_Table against the published values of every pair, and the choice of a row.
#include <gtest/gtest.h>

#include "print_modes.h"

namespace {

// One paper kind: column 0, columns 2 and 3, columns 9 and 10, then columns 4 to 8 of the 360 dpi
// row and of the other row.
struct Pair {
  int32_t media_type, color_mode, mode_source, mode_code;
  // The first set of five belongs to the even row of the pair, the second to the odd row that
  // follows it.
  int32_t at_360[5], other[5];
};

// The position in this list is the paper kind, so the order matters: kind 5 is media type 306 and
// fills rows 10 and 11. The last pair is no paper kind but the one chosen by the cartridge option,
// rows 24 and 25.
const Pair color_pairs[] = {
    {1, 101, 2, 12, {360, 360, 360, 720, 0}, {720, 720, 720, 720, 1}},
    {332, 101, 1, 14, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {330, 101, 2, 12, {360, 360, 720, 720, 1}, {720, 720, 720, 720, 3}},
    {334, 101, 1, 14, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {318, 101, 2, 12, {360, 360, 720, 720, 1}, {720, 720, 720, 1440, 1}},
    {306, 101, 2, 12, {360, 360, 720, 1440, 1}, {720, 720, 720, 1440, 3}},
    {333, 101, 1, 14, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {394, 101, 1, 14, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {363, 101, 2, 12, {360, 360, 720, 1440, 1}, {720, 720, 720, 1440, 3}},
    {364, 101, 2, 12, {360, 360, 720, 1440, 1}, {720, 720, 720, 1440, 3}},
    {281, 101, 2, 12, {360, 360, 720, 1440, 1}, {720, 720, 720, 1440, 3}},
    {275, 101, 2, 12, {360, 360, 720, 1440, 1}, {720, 720, 720, 1440, 3}},
    {365, 1, 2, 12, {360, 360, 720, 1440, 2049}, {720, 720, 720, 1440, 2051}},
};

// Shorter than the colour list: kinds 0 to 7, then the cartridge pair in rows 16 and 17.
const Pair mono_pairs[] = {
    {1, 0, 2, 13, {360, 360, 360, 720, 0}, {720, 720, 720, 720, 1}},
    {332, 0, 1, 13, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {330, 0, 2, 13, {360, 360, 720, 720, 1}, {720, 720, 720, 720, 3}},
    {334, 0, 1, 13, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {318, 0, 2, 13, {360, 360, 720, 720, 1}, {720, 720, 720, 1440, 1}},
    {306, 0, 2, 13, {360, 360, 720, 1440, 1}, {720, 720, 720, 1440, 3}},
    {333, 0, 1, 13, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {394, 0, 1, 13, {360, 360, 720, 1440, 1}, {720, 720, 1440, 1440, 1}},
    {281, 0, 2, 4, {360, 360, 720, 1440, 1}, {720, 720, 720, 1440, 3}},
};

// Lays a pair out as a full row of 16 columns. The colour mode fills columns 2 and 3, column 1 is
// a fixed 7, and the last five columns are 0.
Print_Mode_Row expand(const Pair& p, const int32_t (&res)[5]) {
  return {p.media_type, 7, p.color_mode, p.color_mode, res[0], res[1], res[2], res[3], res[4],
          p.mode_source, p.mode_code, 0, 0, 0, 0, 0};
}

void expect_set(std::span<const Print_Mode_Row> set, std::span<const Pair> pairs) {
  // Must stop the function on a mismatch, because the loop reads up to row 2 * pairs.size() - 1 of
  // the set.
  ASSERT_EQ(set.size(), 2 * pairs.size());
  for (size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(set[2 * k], expand(pairs[k], pairs[k].at_360)) << "row " << 2 * k;
    EXPECT_EQ(set[2 * k + 1], expand(pairs[k], pairs[k].other)) << "row " << 2 * k + 1;
  }
}

TEST(PrintModeTable, ColourSetHoldsThePublishedRows) { expect_set(print_mode_set(true), color_pairs); }

TEST(PrintModeTable, MonochromeSetHoldsThePublishedRows) { expect_set(print_mode_set(false), mono_pairs); }

TEST(PrintModeTable, RowOfAPaperKindByResolutionAndCartridge) {
  struct Case {
    bool color, cartridge;
    int kind, dpi, row;
  } cases[] = {
      {true, false, 0, 360, 0},   {true, false, 0, 720, 1},   {true, false, 0, 300, 1},
      {true, false, 5, 360, 10},  {true, false, 11, 720, 23}, {true, true, 0, 360, 24},
      {true, true, 0, 720, 25},   {false, false, 7, 720, 15}, {false, true, 0, 360, 16},
      {false, true, 0, 100, 17},
      // kinds without a pair of their own read as kind 0
      {true, false, 13, 360, 0},  {true, false, -1, 720, 1},  {true, true, 1, 720, 25},
      {false, false, 9, 360, 0},  {false, true, 3, 360, 16},
  };
  // The row is twice the kind, plus 1 unless the resolution is exactly 360: kind 11 at 720 gives 2
  // * 11 + 1 = 23, and 300 dpi falls in with the second row. With the cartridge option the kind is
  // ignored, so kind 1 at 720 gives 25.
  for (const Case& c : cases) {
    EXPECT_EQ(print_mode_row_number(c.color, c.cartridge, c.kind, c.dpi), c.row)
        << c.color << c.cartridge << " kind " << c.kind << " at " << c.dpi;
    // Compares addresses, so the function has to return the row inside the set and not an equal
    // copy.
    EXPECT_EQ(&print_mode_row(c.color, c.cartridge, c.kind, c.dpi), &print_mode_set(c.color)[c.row]);
  }
}

TEST(PrintModeTable, ColourKindOneAt720AndTheMonochromeCartridgeRow) {
  // Kind 1 at 720 is row 3, whose last two resolutions are 1440 while the first two stay at 720.
  const Print_Mode_Row& row = print_mode_row(true, false, 1, 720);
  EXPECT_EQ(row[pm_fixed_7], 7);
  EXPECT_EQ(row[pm_color_mode], 101);
  EXPECT_EQ(row[pm_color_mode_2], 101);
  EXPECT_EQ(row[pm_resolution_1], 720);
  EXPECT_EQ(row[pm_resolution_2], 720);
  EXPECT_EQ(row[pm_resolution_3], 1440);
  EXPECT_EQ(row[pm_resolution_4], 1440);
  EXPECT_EQ(row[pm_media_type], 332);
  EXPECT_EQ(row[pm_mode_source], 1);
  EXPECT_EQ(row[pm_print_flags], 1);
  EXPECT_EQ(row[pm_mode_code], 14);

  // Row 16, the 360 dpi row of the last monochrome pair.
  const Print_Mode_Row& cartridge = print_mode_row(false, true, 0, 360);
  EXPECT_EQ(cartridge[pm_media_type], 281);
  EXPECT_EQ(cartridge[pm_mode_code], 4);
}

}  // namespace
