// The printer's paper-size lists as data: the driver builds its lists from them, and the host
// checks a media size against the configured printer variant with them before it plots. Each
// media source has one table of every row any variant holds, in the order of its name table; a
// row's list indexes say where it stands in each list of that source.
//
// Columns of a row:
//   D0, D1, D2       row index in the list of that Device_ID (-1: not in it); sources other than
//                    the roll have D0 and D1 only, Device_ID 2 sharing the lists of Device_ID 1
//   code             paper code sent to the rendering library
//   width, length    paper size, 1/360 inch
//   p_w, p_len       printable width and length, 1/360 inch
// The trailing comment is the row's English name.
#pragma once
#include <cstddef>
#include <cstdint>

// m_media_source values.
enum Media_Source : int32_t { media_roll = 0, media_roll_saving = 1, media_borderless_roll = 2, media_manual_feed = 3 };
inline constexpr int media_source_count = 4;
inline constexpr int device_id_count = 3;

// The names of each media source's rows, in the order of its table: text tables of every language.
inline constexpr const char16_t* paper_size_name_tables[media_source_count] = {
    u"PaperSizeNames_Roll", u"PaperSizeNames_RollSaving", u"PaperSizeNames_BorderlessRoll",
    u"PaperSizeNames_ManualFeed"};

// Every list ends with this row; a configured name beginning with the prefix selects it.
inline constexpr char16_t user_defined_name[] = u"UserDefined";
inline constexpr char16_t user_defined_prefix[] = u"User-";

template <int Lists>
struct Paper_Size_Entry {
  int8_t list_index[Lists];
  int32_t paper_code, width, length, printable_width, printable_length;
};

// clang-format off
inline constexpr Paper_Size_Entry<3> roll_rows[] = {
//    D0  D1  D2    code  width length    p_w  p_len
    {{ 0,  0,  0},     9,  2976,  4209,  2892,  4125},  // A4_Roll_Paper_Portrait
    {{ 1,  1,  1},   256,  4209,  2976,  4125,  2892},  // A4_Roll_Paper_Landscape
    {{ 2,  2,  2},     8,  4209,  5953,  4125,  5869},  // A3_Roll_Paper_Portrait
    {{ 3,  3,  3},   256,  5953,  4209,  5869,  4125},  // A3_Roll_Paper_Landscape
    {{ 4,  4,  4},   257,  5953,  8419,  5869,  8335},  // A2_Roll_Paper_Portrait
    {{ 5,  5,  5},   256,  8419,  5953,  8335,  5869},  // A2_Roll_Paper_Landscape
    {{ 6,  6,  6},   606,  8419, 11920,  8335, 11836},  // A1_Roll_Paper_Portrait
    {{-1,  7,  7},   256, 11920,  8419, 11836,  8335},  // A1_Roll_Paper_Landscape
    {{-1,  8,  8},   605, 11920, 16852, 11836, 16768},  // A0_Roll_Paper_Portrait
    {{ 7,  9,  9},   262,  3960,  6120,  3876,  6036},  // ANSI_B_Roll_Paper_Portrait
    {{ 8, 10, 10},   256,  6120,  3960,  6036,  3876},  // ANSI_B_Roll_Paper_Landscape
    {{ 9, 11, 11},   261,  6120,  7920,  6036,  7836},  // ANSI_C_Roll_Paper_Portrait
    {{10, 12, 12},   256,  7920,  6120,  7836,  6036},  // ANSI_C_Roll_Paper_Landscape
    {{11, 13, 13},   611,  7920, 12240,  7836, 12156},  // ANSI_D_Roll_Paper_Portrait
    {{-1, 14, 14},   256, 12240,  7920, 12156,  7836},  // ANSI_D_Roll_Paper_Landscape
    {{-1, 15, 15},   610, 12240, 15840, 12156, 15756},  // ANSI_E_Roll_Paper_Portrait
    {{-1, -1, 16},   256, 15840, 12240, 15756, 12156},  // ANSI_E_Roll_Paper_Landscape
    {{12, 16, 17},   624,  3240,  4320,  3156,  4236},  // ARCH_A_Roll_Paper_Portrait
    {{13, 17, 18},   256,  4320,  3240,  4236,  3156},  // ARCH_A_Roll_Paper_Landscape
    {{14, 18, 19},   625,  4320,  6480,  4236,  6396},  // ARCH_B_Roll_Paper_Portrait
    {{15, 19, 20},   256,  6480,  4320,  6396,  4236},  // ARCH_B_Roll_Paper_Landscape
    {{16, 20, 21},   626,  6480,  8640,  6396,  8556},  // ARCH_C_Roll_Paper_Portrait
    {{17, 21, 22},   256,  8640,  6480,  8556,  6396},  // ARCH_C_Roll_Paper_Landscape
    {{18, 22, 23},   627,  8640, 12960,  8556, 12876},  // ARCH_D_Roll_Paper_Portrait
    {{-1, 23, 24},   256, 12960,  8640, 12876,  8556},  // ARCH_D_Roll_Paper_Landscape
    {{-1, 24, 25},   628, 12960, 17280, 12876, 17196},  // ARCH_E_Roll_Paper_Portrait
    {{19, 25, 26},   256,     0,     0,     0,     0},  // UserDefined
};

inline constexpr Paper_Size_Entry<2> roll_saving_rows[] = {
//    D0  D1    code  width length    p_w  p_len
    {{ 0,  0},     9,  2976,  4209,  2892,  4209},  // A4_Save_Roll_Paper
    {{ 1,  1},     8,  4209,  5953,  4125,  5953},  // A3_Save_Roll_Paper
    {{ 2,  2},   257,  5953,  8419,  5869,  8419},  // A2_Save_Roll_Paper
    {{ 3,  3},   606,  8419, 11920,  8335, 11920},  // A1_Save_Roll_Paper
    {{-1,  4},   605, 11920, 16852, 11836, 16852},  // A0_Save_Roll_Paper
    {{ 4,  5},   262,  3960,  6120,  3876,  6120},  // ANSI_B_Save_Roll_Paper
    {{ 5,  6},   261,  6120,  7920,  6036,  7920},  // ANSI_C_Save_Roll_Paper
    {{ 6,  7},   611,  7920, 12240,  7836, 12240},  // ANSI_D_Save_Roll_Paper
    {{-1,  8},   610, 12240, 15840, 12156, 15840},  // ANSI_E_Save_Roll_Paper
    {{ 7,  9},   624,  3240,  4320,  3156,  4320},  // ARCH_A_Save_Roll_Paper
    {{ 8, 10},   625,  4320,  6480,  4236,  6480},  // ARCH_B_Save_Roll_Paper
    {{ 9, 11},   626,  6480,  8640,  6396,  8640},  // ARCH_C_Save_Roll_Paper
    {{10, 12},   627,  8640, 12960,  8556, 12960},  // ARCH_D_Save_Roll_Paper
    {{-1, 13},   628, 12960, 17280, 12876, 17280},  // ARCH_E_Save_Roll_Paper
    {{11, 14},   256,     0,     0,     0,     0},  // UserDefined
};

inline constexpr Paper_Size_Entry<2> borderless_roll_rows[] = {
//    D0  D1    code  width length    p_w  p_len
    {{ 0,  0},   256,  8419,  5953,  8503,  6037},  // A2_Roll_Borderless_Landscape
    {{ 1,  1},   606,  8419, 11920,  8503, 12004},  // A1_Roll_Borderless_Portrait
    {{-1,  2},   256, 11920,  8419, 12004,  8503},  // A1_Roll_Borderless_Landscape
    {{-1,  3},   605, 11920, 16852, 12004, 16936},  // A0_Roll_Borderless_Portrait
    {{ 2,  4},   256,  6120,  3960,  6204,  4044},  // ANSI_B_Roll_Borderless_Landscape
    {{ 3,  5},   261,  6120,  7920,  6204,  8004},  // ANSI_C_Roll_Borderless_Portrait
    {{ 4,  6},   256,  8640,  6480,  8724,  6564},  // ARCH_C_Roll_Borderless_Landscape
    {{ 5,  7},   627,  8640, 12960,  8724, 13044},  // ARCH_D_Roll_Borderless_Portrait
    {{-1,  8},   256, 12960,  8640, 13044,  8724},  // ARCH_D_Roll_Borderless_Landscape
    {{-1,  9},   628, 12960, 17280, 13044, 17364},  // ARCH_E_Roll_Borderless_Portrait
    {{ 6, 10},   256,     0,     0,     0,     0},  // UserDefined
};

inline constexpr Paper_Size_Entry<2> manual_feed_rows[] = {
//    D0  D1    code  width length    p_w  p_len
    {{ 0,  0},     9,  2976,  4209,  2892,  3969},  // A4_Manual_Feed
    {{ 1,  1},     8,  4209,  5953,  4125,  5713},  // A3_Manual_Feed
    {{ 2,  2},   257,  5953,  8419,  5869,  8179},  // A2_Manual_Feed
    {{ 3,  3},   606,  8419, 11920,  8335, 11680},  // A1_Manual_Feed
    {{-1,  4},   605, 11920, 16852, 11836, 16612},  // A0_Manual_Feed
    {{ 4,  5},   262,  3960,  6120,  3876,  5880},  // ANSI_B_Manual_Feed
    {{ 5,  6},   261,  6120,  7920,  6036,  7680},  // ANSI_C_Manual_Feed
    {{ 6,  7},   611,  7920, 12240,  7836, 12000},  // ANSI_D_Manual_Feed
    {{-1,  8},   610, 12240, 15840, 12156, 15600},  // ANSI_E_Manual_Feed
    {{ 7,  9},   624,  3240,  4320,  3156,  4080},  // ARCH_A_Manual_Feed
    {{ 8, 10},   625,  4320,  6480,  4236,  6240},  // ARCH_B_Manual_Feed
    {{ 9, 11},   626,  6480,  8640,  6396,  8400},  // ARCH_C_Manual_Feed
    {{10, 12},   627,  8640, 12960,  8556, 12720},  // ARCH_D_Manual_Feed
    {{-1, 13},   628, 12960, 17280, 12876, 17040},  // ARCH_E_Manual_Feed
    {{11, 14},   256,     0,     0,     0,     0},  // UserDefined
};
// clang-format on

// Which list of its source each Device_ID reads.
inline constexpr int8_t list_of_device[device_id_count][media_source_count] = {
    // roll  saving  borderless  manual
    {0, 0, 0, 0},  // Device_ID 0
    {1, 1, 1, 1},  // Device_ID 1
    {2, 1, 1, 1},  // Device_ID 2: a roll list of its own, the other three of Device_ID 1
};

// Every list's indexes run 0, 1, 2, ... without a gap or a repeat.
template <int Lists, size_t N>
constexpr bool lists_are_dense(const Paper_Size_Entry<Lists> (&rows)[N]) {
  for (int k = 0; k < Lists; ++k) {
    size_t count = 0;
    for (auto& row : rows) count += row.list_index[k] >= 0;
    for (size_t want = 0; want < count; ++want) {
      size_t seen = 0;
      for (auto& row : rows) seen += row.list_index[k] == static_cast<int>(want);
      if (seen != 1) return false;
    }
  }
  return true;
}
static_assert(lists_are_dense(roll_rows) && lists_are_dense(roll_saving_rows) &&
              lists_are_dense(borderless_roll_rows) && lists_are_dense(manual_feed_rows));

namespace paper_size_detail {
template <int Lists, size_t N>
constexpr int list_index(const Paper_Size_Entry<Lists> (&rows)[N], int list, size_t row) {
  return row < N && list < Lists ? rows[row].list_index[list] : -1;
}
}  // namespace paper_size_detail

// Where row `row` of the table of `media_source` stands in the list printer variant `device_id`
// reads for that source; -1 when that list lacks it or any argument is out of range.
constexpr int paper_size_list_index(int device_id, int media_source, size_t row) {
  if (device_id < 0 || device_id >= device_id_count || media_source < 0 || media_source >= media_source_count)
    return -1;
  const int list = list_of_device[device_id][media_source];
  switch (media_source) {
    case media_roll: return paper_size_detail::list_index(roll_rows, list, row);
    case media_roll_saving: return paper_size_detail::list_index(roll_saving_rows, list, row);
    case media_borderless_roll: return paper_size_detail::list_index(borderless_roll_rows, list, row);
    default: return paper_size_detail::list_index(manual_feed_rows, list, row);
  }
}
