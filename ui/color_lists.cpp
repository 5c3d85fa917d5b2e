/*
 * Translates between the three forms a colour takes in the dialog: the value a list entry writes,
 * the swatch drawn beside it and an index into a 256-entry table. The name strings, written
 * values, swatches and first eight table entries share one order, so an entry number found in one
 * serves the others. Drawing goes from entry text through GetSwatchIndex to SwatchFillColor. The
 * tables are constants, so no function here depends on an earlier call.
 */
#include "color_lists.h"

#include "own_resources.h"

// clang-format off
//                                                                 White     Red       Yellow    Green
//                                                                 Cyan      Blue      Magenta   Black
const std::array<COLORREF, named_color_count> ColorListValues = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00,
                                                                 0xFFFF00, 0xFF0000, 0xFF00FF, 0xFFFFFF};
const std::array<COLORREF, named_color_count> SwatchColors    = {0xFFFFFF, 0x0000FF, 0x00FFFF, 0x00FF00,
                                                                 0xFFFF00, 0xFF0000, 0xFF00FF, 0x000000};
// clang-format on

namespace {

// Entries 0 to 9 and 250 to 255 of PaletteColors.
// clang-format off
constexpr COLORREF palette_first[10] = {
//  white     red       yellow    green     cyan      blue      magenta   black     near white
    0xFFFFFF, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x000000, 0xFEFEFE, 0xFDFDFD};
constexpr COLORREF palette_greys[6] = {
//  250       251       252       253       254       255
    0x545454, 0x767676, 0x989898, 0xBABABA, 0xDCDCDC, 0xFCFCFC};
// clang-format on

// Entries 10 to 249: 24 hues 15 degrees apart, each in ten shades: five values (full, 0.65, 0.5,
// 0.3, 0.15), each saturated and then pale (half saturation).
constexpr COLORREF palette_rule(int n) {
  // For n = 35, k is 25: hue 30, value 127.5, half saturation, fraction 0.5. Max is 127.5, min
  // 63.75 and rise 95.625, which truncate to red 127, green 95, blue 63.
  constexpr double values[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
  const int k = n - 10;
  const int hue = 15 * (k / 10);
  const double value = 255 * values[(k % 10) / 2];
  const double saturation = k % 2 == 0 ? 1.0 : 0.5;
  const double fraction = (hue % 60) / 60.0;
  const double max = value, min = value * (1 - saturation);
  const double rise = min + (max - min) * fraction, fall = min + (max - min) * (1 - fraction);
  double red = 0, green = 0, blue = 0;
  // Each 60-degree sector holds one channel at max and one at min while the third rises or falls;
  // hue ends at 345, so default is sector 5.
  switch (hue / 60) {
    case 0: red = max, green = rise, blue = min; break;
    case 1: red = fall, green = max, blue = min; break;
    case 2: red = min, green = max, blue = rise; break;
    case 3: red = min, green = fall, blue = max; break;
    case 4: red = rise, green = min, blue = max; break;
    default: red = max, green = min, blue = fall; break;
  }
  COLORREF r = static_cast<COLORREF>(red), g = static_cast<COLORREF>(green), b = static_cast<COLORREF>(blue);
  // The full colours at 0, 60, ... 300 degrees keep apart from entries 1 to 6.
  if (k % 40 == 0) {
    // For k = 0 this turns 0x0000FF into 0x0101FF, which no longer equals entry 1.
    if (r == 0) r = 1;
    if (g == 0) g = 1;
    if (b == 0) b = 1;
  }
  return r | g << 8 | b << 16;
}

constexpr std::array<COLORREF, 256> make_palette() {
  std::array<COLORREF, 256> palette{};
  for (int n = 0; n < 10; ++n) palette[n] = palette_first[n];
  for (int n = 10; n < 250; ++n) palette[n] = palette_rule(n);
  for (int n = 250; n < 256; ++n) palette[n] = palette_greys[n - 250];
  return palette;
}

// A COLORREF that asks for the nearest entry of the selected palette.
constexpr COLORREF palette_relative(COLORREF color) { return 0x02000000u | (color & 0xFFFFFFu); }

}  // namespace

// Computed at compile time, so it is ready before any static initializer runs.
constinit const std::array<COLORREF, 256> PaletteColors = make_palette();

int ColorListEntry(int32_t value) {
  for (int i = 0; i < named_color_count; ++i)
    if (static_cast<COLORREF>(value) == ColorListValues[i]) return i;
  return -1;
}

int ColorToPaletteIndex(int32_t value) {
  // Must come before the table search, where black and white sit the other way round: 0x000000 is
  // entry 7 there, but must give 0.
  const int entry = ColorListEntry(value);
  if (entry >= 0) return entry;
  for (int i = 1; i < static_cast<int>(PaletteColors.size()); ++i)
    if (static_cast<COLORREF>(value) == PaletteColors[i]) return i;
  return 0;
}

int GetSwatchIndex(std::u16string_view entry_text) {
  for (int i = 0; i < named_color_count; ++i) {
    const WCHAR* name = nullptr;  // the string in the resources themselves
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text, which need not
    // be zero-terminated; the returned length bounds the comparison.
    const int length = LoadStringW(own_module(), first_color_name_id + i, reinterpret_cast<LPWSTR>(&name), 0);
    if (length > 0 && name && std::u16string_view(name, length) == entry_text) return i;
  }
  return -1;
}

COLORREF SwatchFillColor(int swatch_index, int32_t custom_color) {
  if (swatch_index >= 0 && swatch_index < named_color_count) return palette_relative(SwatchColors[swatch_index]);
  return palette_relative(custom_color == -1 ? 0xFFFFFFu : static_cast<COLORREF>(custom_color));
}

Color_Item_Layout ColorItemLayout(const RECT& item, LONG text_height) {
  // An item 20 high at left 0, top 0 with text 16 high gets a swatch from 2 to 18 both ways and
  // text at (21, 2).
  const LONG side = item.bottom - item.top - 4;
  Color_Item_Layout layout{};
  layout.swatch = {item.left + 2, item.top + 2, item.left + 2 + side, item.bottom - 2};
  layout.text_x = item.left + side + 5;
  layout.text_y = item.top + (item.bottom - item.top - text_height) / 2;
  return layout;
}
