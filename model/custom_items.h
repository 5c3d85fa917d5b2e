// The printer's custom configuration items: every item the device reads from a plotter
// configuration and the Custom Properties dialog writes, in the order the device reads them.
//
// Columns of a row:
//   id          the row's place in the table
//   name        the item's name in the custom configuration
//   type        boolean_data or long_data, the kind of custom data the item holds
//   min, max    the values an item is meant to hold, the only ones kervo-plot's --set takes; the
//               dialog writes the nine per-resolution values within them (a gamma, roll tension or
//               platen gap outside them as 0, the first entry, which the device prints for it), a
//               suction outside them as read (the device sends no level for it), and the other items
//               as read or as picked; any_min, any_max: no range
//   unit        what a value counts:
//                 none               a number with no unit, tested for non-zero or passed on
//                 flag               0 off, 1 on
//                 color              0x00BBGGRR: red in bits 0 to 7, green 8 to 15, blue 16 to 23
//                 list_index         index from 0 into the list the trailing comment names
//                 percent            %
//                 hundredth_percent  0.01 %
//                 tenth_mm           0.1 mm
//                 seconds            s
//   absent      what the device does when the item is missing:
//                 zero               reads 0
//                 off                reads off
//                 substitution_off   the row's substitution is off and this colour is not stored
//                 unchanged          the setting keeps its value, 0 on a new device
// The trailing comment says what the value is for. Of each pair, the _360 item serves a plot
// resolution of exactly 360 dpi and the _720 item every other resolution. The device stores
// every value as read and checks no range.
#pragma once
#include <cstdint>
#include <limits>
#include <string_view>

namespace custom_item {

// clang-format off
enum Id : int {
  back_color, change_color, draw_to_black,
  convert_1, compare_1, swap_1,
  convert_2, compare_2, swap_2,
  convert_3, compare_3, swap_3,
  device_id,
  paper_kind_mk_color, paper_kind_mk_mono, paper_kind_pk_color, paper_kind_pk_mono,
  color_correct_mode, cartridge_option, color4_mode,
  gamma_360, gamma_720,
  both_side_360, both_side_720,
  roll_tension_360, roll_tension_720,
  feed_offset_360, feed_offset_720,
  ink_density_360, ink_density_720,
  drying_time_360, drying_time_720,
  paper_thick_360, paper_thick_720,
  vacuum_360, vacuum_720,
  platen_gap_360, platen_gap_720,
  count
};
// clang-format on

enum Type : uint8_t { boolean_data, long_data };
enum Unit : uint8_t { none, flag, color, list_index, percent, hundredth_percent, tenth_mm, seconds };
enum Absent : uint8_t { zero, off, substitution_off, unchanged };

inline constexpr int32_t any_min = std::numeric_limits<int32_t>::min();
inline constexpr int32_t any_max = std::numeric_limits<int32_t>::max();

struct Row {
  Id id;
  const char16_t* name;
  Type type;
  int32_t min, max;
  Unit unit;
  Absent absent;
};

// clang-format off
inline constexpr Row table[count] = {
//  id                   name                               type            min       max  unit               absent
  {back_color,          u"RASTER_RGB_Back_Color",          long_data,         0, 0xFFFFFF, color,             zero},              // background colour; the dialog does not write it
  {change_color,        u"RASTER_ChangeColor",             boolean_data,      0,        1, flag,              off},               // colour conversion
  {draw_to_black,       u"RASTER_Draw2Black",              boolean_data,      0,        1, flag,              off},               // every image colour printed black
  {convert_1,           u"RASTER_ConvertColor1",           boolean_data,      0,        1, flag,              off},               // substitution 1 active
  {compare_1,           u"RASTER_RGB_Compare1_IndexColor", long_data,         0, 0xFFFFFF, color,             substitution_off},  // colour substitution 1 replaces
  {swap_1,              u"RASTER_RGB_Swap1_IndexColor",    long_data,         0, 0xFFFFFF, color,             substitution_off},  // colour substitution 1 prints
  {convert_2,           u"RASTER_ConvertColor2",           boolean_data,      0,        1, flag,              off},               // substitution 2 active
  {compare_2,           u"RASTER_RGB_Compare2_IndexColor", long_data,         0, 0xFFFFFF, color,             substitution_off},  // colour substitution 2 replaces
  {swap_2,              u"RASTER_RGB_Swap2_IndexColor",    long_data,         0, 0xFFFFFF, color,             substitution_off},  // colour substitution 2 prints
  {convert_3,           u"RASTER_ConvertColor3",           boolean_data,      0,        1, flag,              off},               // substitution 3 active
  {compare_3,           u"RASTER_RGB_Compare3_IndexColor", long_data,         0, 0xFFFFFF, color,             substitution_off},  // colour substitution 3 replaces
  {swap_3,              u"RASTER_RGB_Swap3_IndexColor",    long_data,         0, 0xFFFFFF, color,             substitution_off},  // colour substitution 3 prints
  {device_id,           u"Device_ID",                      long_data,         0,        2, none,              unchanged},         // printer variant: paper-size lists and margins
  {paper_kind_mk_color, u"PaperKindMode_mk_color",         long_data,         0,       11, list_index,        unchanged},         // paper types, colour, first cartridge
  {paper_kind_mk_mono,  u"PaperKindMode_mk_mono",          long_data,         0,        7, list_index,        unchanged},         // paper types, monochrome, first cartridge
  {paper_kind_pk_color, u"PaperKindMode_pk_color",         long_data,   any_min,  any_max, list_index,        unchanged},         // paper types, colour, second cartridge (CartrigeOpt set)
  {paper_kind_pk_mono,  u"PaperKindMode_pk_mono",          long_data,   any_min,  any_max, list_index,        unchanged},         // paper types, monochrome, second cartridge (CartrigeOpt set)
  {color_correct_mode,  u"ColorCorrectMode",               long_data,         0,        1, list_index,        unchanged},         // colour-correction list
  {cartridge_option,    u"CartrigeOpt",                    long_data,   any_min,  any_max, none,              unchanged},         // non-zero: second cartridge's paper kinds and print modes
  {color4_mode,         u"Color4Mode",                     long_data,   any_min,  any_max, none,              unchanged},         // non-zero: fourth companion library and identity record
  {gamma_360,           u"GammaMode_360",                  long_data,         0,        1, list_index,        unchanged},         // gamma list
  {gamma_720,           u"GammaMode_720",                  long_data,         0,        1, list_index,        unchanged},         // gamma list
  {both_side_360,       u"BothSideProcess_360",            long_data,         0,        1, flag,              unchanged},         // bidirectional printing
  {both_side_720,       u"BothSideProcess_720",            long_data,         0,        1, flag,              unchanged},         // bidirectional printing
  {roll_tension_360,    u"RollTensionMode_360",            long_data,         0,        3, list_index,        unchanged},         // roll-tension list
  {roll_tension_720,    u"RollTensionMode_720",            long_data,         0,        3, list_index,        unchanged},         // roll-tension list
  {feed_offset_360,     u"FeedOffset_360",                 long_data,       -70,       70, hundredth_percent, unchanged},         // paper feed adjustment
  {feed_offset_720,     u"FeedOffset_720",                 long_data,       -70,       70, hundredth_percent, unchanged},         // paper feed adjustment
  {ink_density_360,     u"InkDensity_360",                 long_data,       -50,       50, percent,           unchanged},         // ink density
  {ink_density_720,     u"InkDensity_720",                 long_data,       -50,       50, percent,           unchanged},         // ink density
  {drying_time_360,     u"PageDryingTime_360",             long_data,         0,       60, seconds,           unchanged},         // drying time per page
  {drying_time_720,     u"PageDryingTime_720",             long_data,         0,       60, seconds,           unchanged},         // drying time per page
  {paper_thick_360,     u"PaperThick_360",                 long_data,         1,       15, tenth_mm,          unchanged},         // paper thickness
  {paper_thick_720,     u"PaperThick_720",                 long_data,         1,       15, tenth_mm,          unchanged},         // paper thickness
  {vacuum_360,          u"VacuumIndex_360",                long_data,         0,        4, list_index,        unchanged},         // paper suction: "Standard", -1, -2, -3, -4
  {vacuum_720,          u"VacuumIndex_720",                long_data,         0,        4, list_index,        unchanged},         // paper suction: "Standard", -1, -2, -3, -4
  {platen_gap_360,      u"PlatenGapMode_360",              long_data,         0,        4, list_index,        unchanged},         // platen-gap list
  {platen_gap_720,      u"PlatenGapMode_720",              long_data,         0,        4, list_index,        unchanged},         // platen-gap list
};
// clang-format on

constexpr bool rows_in_id_order() {
  for (int i = 0; i < count; ++i)
    if (table[i].id != i) return false;
  return true;
}
static_assert(rows_in_id_order(), "a row stands at the place of its id");

// From gamma_360 on the items come in pairs that differ only in their suffix.
constexpr bool pairs_agree() {
  for (int i = gamma_360; i + 1 < count; i += 2) {
    const Row &a = table[i], &b = table[i + 1];
    const std::u16string_view name_a = a.name, name_b = b.name;
    if (!name_a.ends_with(u"_360") || !name_b.ends_with(u"_720") ||
        name_a.substr(0, name_a.size() - 4) != name_b.substr(0, name_b.size() - 4))
      return false;
    if (a.type != b.type || a.min != b.min || a.max != b.max || a.unit != b.unit || a.absent != b.absent) return false;
  }
  return (count - gamma_360) % 2 == 0;
}
static_assert(pairs_agree(), "a _360 item and its _720 item take the same values");

constexpr const char16_t* name(Id id) { return table[id].name; }

}  // namespace custom_item
