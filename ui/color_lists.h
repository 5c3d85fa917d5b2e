// The colours of the six colour lists of the Custom Properties dialog and the colour table of the
// colour dialog library. Colours are 0x00BBGGRR, red in the low byte; a colour value as an item
// holds it is a signed 32-bit number, -1 meaning none.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "windows.h"

// Entries 0 to 7 of every colour list are named by strings 3 to 10 of the driver library's own
// string table ("White" to "Black"); the Print Converted Color lists add entry 8, string 11
// "Other Colors", whose item data is the row's own colour.
inline constexpr int named_color_count = 8;
inline constexpr int other_colors_position = 8;
inline constexpr UINT first_color_name_id = 3;
inline constexpr UINT other_colors_name_id = 11;

// Item data of entries 0 to 7, the value the dialog writes: "White" writes 0x000000 and "Black"
// 0xFFFFFF, the others their own colour.
extern const std::array<COLORREF, named_color_count> ColorListValues;
// Swatch drawn beside entries 0 to 7: every name in its own colour.
extern const std::array<COLORREF, named_color_count> SwatchColors;
// Entry n is the colour that the colour dialog library numbers n.
extern const std::array<COLORREF, 256> PaletteColors;

// The entry 0 to 7 whose item data is the value; -1 for any other value.
int ColorListEntry(int32_t value);
// The index of a colour in PaletteColors: the list values by their entry (0x000000 is 0, 0xFFFFFF
// is 7), any other value the first entry from 1 on that equals it; 0 when none does.
int ColorToPaletteIndex(int32_t value);
// The swatch index 0 to 7 of an entry by its text, as strings 3 to 10 name them; -1 for any other.
int GetSwatchIndex(std::u16string_view entry_text);

// The palette-relative colour a swatch is filled with: SwatchColors at the swatch index, or the
// list's custom colour for -1, where a custom colour of -1 is white.
COLORREF SwatchFillColor(int swatch_index, int32_t custom_color);

// Where one owner-drawn entry puts its parts: a square swatch 2 units inside the item's left,
// top and bottom, and the text after it, centred in the item's height.
struct Color_Item_Layout {
  RECT swatch;
  LONG text_x, text_y;
};
Color_Item_Layout ColorItemLayout(const RECT& item, LONG text_height);
