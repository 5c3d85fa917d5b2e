// The colour table of the colour dialog library, the palette index of a colour, the swatch of an
// entry by its text, and the parts of an owner-drawn entry.
#include <gtest/gtest.h>

#include "color_lists.h"
#include "own_resources.h"
#include "test_support.h"

namespace {

using namespace kervo::test;

TEST(PaletteColors, EveryListedRow) {
  const std::pair<int, COLORREF> rows[] = {
      // as data
      {0, 0xFFFFFF}, {1, 0x0000FF}, {2, 0x00FFFF}, {3, 0x00FF00}, {4, 0xFFFF00}, {5, 0xFF0000},
      {6, 0xFF00FF}, {7, 0x000000}, {8, 0xFEFEFE}, {9, 0xFDFDFD},
      {250, 0x545454}, {251, 0x767676}, {252, 0x989898}, {253, 0xBABABA}, {254, 0xDCDCDC}, {255, 0xFCFCFC},
      // by the rule
      {10, 0x0101FF}, {11, 0x7F7FFF}, {12, 0x0000A5}, {13, 0x5252A5}, {20, 0x003FFF}, {21, 0x7F9FFF},
      {42, 0x007CA5}, {43, 0x5291A5}, {50, 0x01FFFF}, {128, 0x1C2600}, {249, 0x171326},
  };
  for (const auto& [index, color] : rows) EXPECT_EQ(PaletteColors[index], color) << "entry " << index;
}

// The full colours at 0, 60, ... 300 degrees are told apart from the named colours 1 to 6, so the
// colour dialog's choice of one of them comes back as that entry, not as a named colour.
TEST(PaletteColors, FullHuesAreNotTheNamedColours) {
  for (int index : {10, 50, 90, 130, 170, 210}) {
    SCOPED_TRACE(index);
    for (int named = 1; named <= 6; ++named) EXPECT_NE(PaletteColors[index], PaletteColors[named]);
    EXPECT_EQ(ColorToPaletteIndex(static_cast<int32_t>(PaletteColors[index])), index);
  }
}

TEST(ColorToPaletteIndex, ListValuesByEntryOthersByTable) {
  const std::pair<int32_t, int> cases[] = {
      {0x000000, 0},    // "White" writes 0x000000
      {0x0000FF, 1},  {0x00FFFF, 2}, {0x00FF00, 3}, {0xFFFF00, 4}, {0xFF0000, 5}, {0xFF00FF, 6},
      {0xFFFFFF, 7},    // "Black" writes 0xFFFFFF
      {0x0101FF, 10},   // close to red, not red
      {0xFEFEFE, 8},  {0x7F7FFF, 11}, {0x171326, 249}, {0xFCFCFC, 255},
      {0x123456, 0},    // in no entry
      {-1, 0},          // no colour
      {0x01000000 | 0x0000FF, 0},  // not a colour value of the table
  };
  for (const auto& [color, index] : cases) EXPECT_EQ(ColorToPaletteIndex(color), index) << std::hex << color;
}

TEST(ColorListEntry, TheEightListValues) {
  for (int entry = 0; entry < named_color_count; ++entry)
    EXPECT_EQ(ColorListEntry(static_cast<int32_t>(ColorListValues[entry])), entry);
  EXPECT_EQ(ColorListValues[0], 0x000000u) << "White writes 0";
  EXPECT_EQ(ColorListValues[7], 0xFFFFFFu) << "Black writes white's value";
  EXPECT_EQ(SwatchColors[0], 0xFFFFFFu);
  EXPECT_EQ(SwatchColors[7], 0x000000u);
  EXPECT_EQ(ColorListEntry(0x0101FF), -1);
  EXPECT_EQ(ColorListEntry(-1), -1);
}

std::u16string own_string(UINT id) {
  WCHAR text[256] = {};
  LoadStringW(own_module(), id, text, 256);
  return text;
}

TEST(GetSwatchIndex, TheNamesOfStringsThreeToTen) {
  for (UINT id = first_color_name_id; id < first_color_name_id + named_color_count; ++id) {
    const std::u16string name = own_string(id);
    ASSERT_FALSE(name.empty()) << "string " << id;
    EXPECT_EQ(GetSwatchIndex(name), static_cast<int>(id - first_color_name_id)) << u8(name);
    EXPECT_EQ(GetSwatchIndex(name + u" "), -1) << "compared exactly";
  }
  EXPECT_EQ(GetSwatchIndex(own_string(other_colors_name_id)), -1);
  EXPECT_EQ(GetSwatchIndex(u""), -1);
  if (std::string(KERVO_TEST_LANGUAGE_FOLDER) == "en-US") {
    EXPECT_EQ(GetSwatchIndex(u"White"), 0);
    EXPECT_EQ(GetSwatchIndex(u"Magenta"), 6);
    EXPECT_EQ(GetSwatchIndex(u"black"), -1);
  }
}

TEST(SwatchFillColor, PaletteRelativeWithWhiteForNoCustomColour) {
  struct Case {
    int swatch;
    int32_t custom;
    COLORREF fill;
  };
  const Case cases[] = {
      {0, 0x123456, 0x02FFFFFF},   // "White" is drawn white
      {7, -1, 0x02000000},         // "Black" is drawn black
      {1, -1, 0x020000FF},
      {-1, -1, 0x02FFFFFF},        // "Other Colors" without a custom colour
      {-1, 0x0101FF, 0x020101FF},
      {-1, 0x000000, 0x02000000},
      {-1, 0x7F123456, 0x02123456},  // only the colour bytes
  };
  for (const Case& c : cases) EXPECT_EQ(SwatchFillColor(c.swatch, c.custom), c.fill) << c.swatch << " " << c.custom;
}

TEST(ColorItemLayout, SwatchSquareAndCentredText) {
  struct Case {
    RECT item;
    LONG text_height;
    RECT swatch;
    LONG text_x, text_y;
  };
  const Case cases[] = {
      {{0, 0, 100, 18}, 13, {2, 2, 16, 16}, 19, 2},
      {{10, 20, 110, 36}, 16, {12, 22, 24, 34}, 27, 20},
      {{0, 0, 50, 10}, 13, {2, 2, 8, 8}, 11, -1},  // taller text: the half rounds toward zero
      {{0, 0, 50, 10}, 14, {2, 2, 8, 8}, 11, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item.right << "x" << c.item.bottom << " at " << c.item.left << ","
                                    << c.item.top << ", text " << c.text_height);
    const Color_Item_Layout layout = ColorItemLayout(c.item, c.text_height);
    EXPECT_EQ(layout.swatch.left, c.swatch.left);
    EXPECT_EQ(layout.swatch.top, c.swatch.top);
    EXPECT_EQ(layout.swatch.right, c.swatch.right);
    EXPECT_EQ(layout.swatch.bottom, c.swatch.bottom);
    EXPECT_EQ(layout.text_x, c.text_x);
    EXPECT_EQ(layout.text_y, c.text_y);
  }
}

}  // namespace
