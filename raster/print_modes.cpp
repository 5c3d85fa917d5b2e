// Print_Mode_Table, both sets, 16 int32 a row.
//
// Columns: 0 media-type code; 1 always 7; 2 and 3 colour mode (101 colour, 1 colour with the second
// cartridge, 0 monochrome); 4 to 7 resolutions in dpi; 8 print flags; 9 mode-code source; 10 mode code;
// 11 to 15 unused.
#include "print_modes.h"

// clang-format off
const Print_Mode_Row Print_Mode_Table_Color[26] = {
//      0     1     2     3     4     5     6     7     8     9    10    11    12    13    14    15
    {   1,    7,  101,  101,  360,  360,  360,  720,    0,    2,   12,    0,    0,    0,    0,    0},  // row  0: kind 0, 360 dpi
    {   1,    7,  101,  101,  720,  720,  720,  720,    1,    2,   12,    0,    0,    0,    0,    0},  // row  1: kind 0, other
    { 332,    7,  101,  101,  360,  360,  720, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row  2: kind 1, 360 dpi
    { 332,    7,  101,  101,  720,  720, 1440, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row  3: kind 1, other
    { 330,    7,  101,  101,  360,  360,  720,  720,    1,    2,   12,    0,    0,    0,    0,    0},  // row  4: kind 2, 360 dpi
    { 330,    7,  101,  101,  720,  720,  720,  720,    3,    2,   12,    0,    0,    0,    0,    0},  // row  5: kind 2, other
    { 334,    7,  101,  101,  360,  360,  720, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row  6: kind 3, 360 dpi
    { 334,    7,  101,  101,  720,  720, 1440, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row  7: kind 3, other
    { 318,    7,  101,  101,  360,  360,  720,  720,    1,    2,   12,    0,    0,    0,    0,    0},  // row  8: kind 4, 360 dpi
    { 318,    7,  101,  101,  720,  720,  720, 1440,    1,    2,   12,    0,    0,    0,    0,    0},  // row  9: kind 4, other
    { 306,    7,  101,  101,  360,  360,  720, 1440,    1,    2,   12,    0,    0,    0,    0,    0},  // row 10: kind 5, 360 dpi
    { 306,    7,  101,  101,  720,  720,  720, 1440,    3,    2,   12,    0,    0,    0,    0,    0},  // row 11: kind 5, other
    { 333,    7,  101,  101,  360,  360,  720, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row 12: kind 6, 360 dpi
    { 333,    7,  101,  101,  720,  720, 1440, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row 13: kind 6, other
    { 394,    7,  101,  101,  360,  360,  720, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row 14: kind 7, 360 dpi
    { 394,    7,  101,  101,  720,  720, 1440, 1440,    1,    1,   14,    0,    0,    0,    0,    0},  // row 15: kind 7, other
    { 363,    7,  101,  101,  360,  360,  720, 1440,    1,    2,   12,    0,    0,    0,    0,    0},  // row 16: kind 8, 360 dpi
    { 363,    7,  101,  101,  720,  720,  720, 1440,    3,    2,   12,    0,    0,    0,    0,    0},  // row 17: kind 8, other
    { 364,    7,  101,  101,  360,  360,  720, 1440,    1,    2,   12,    0,    0,    0,    0,    0},  // row 18: kind 9, 360 dpi
    { 364,    7,  101,  101,  720,  720,  720, 1440,    3,    2,   12,    0,    0,    0,    0,    0},  // row 19: kind 9, other
    { 281,    7,  101,  101,  360,  360,  720, 1440,    1,    2,   12,    0,    0,    0,    0,    0},  // row 20: kind 10, 360 dpi
    { 281,    7,  101,  101,  720,  720,  720, 1440,    3,    2,   12,    0,    0,    0,    0,    0},  // row 21: kind 10, other
    { 275,    7,  101,  101,  360,  360,  720, 1440,    1,    2,   12,    0,    0,    0,    0,    0},  // row 22: kind 11, 360 dpi
    { 275,    7,  101,  101,  720,  720,  720, 1440,    3,    2,   12,    0,    0,    0,    0,    0},  // row 23: kind 11, other
    { 365,    7,    1,    1,  360,  360,  720, 1440, 2049,    2,   12,    0,    0,    0,    0,    0},  // row 24: kind 12, 360 dpi, second cartridge
    { 365,    7,    1,    1,  720,  720,  720, 1440, 2051,    2,   12,    0,    0,    0,    0,    0},  // row 25: kind 12, other, second cartridge
};

const Print_Mode_Row Print_Mode_Table_Mono[18] = {
//      0     1     2     3     4     5     6     7     8     9    10    11    12    13    14    15
    {   1,    7,    0,    0,  360,  360,  360,  720,    0,    2,   13,    0,    0,    0,    0,    0},  // row  0: kind 0, 360 dpi
    {   1,    7,    0,    0,  720,  720,  720,  720,    1,    2,   13,    0,    0,    0,    0,    0},  // row  1: kind 0, other
    { 332,    7,    0,    0,  360,  360,  720, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row  2: kind 1, 360 dpi
    { 332,    7,    0,    0,  720,  720, 1440, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row  3: kind 1, other
    { 330,    7,    0,    0,  360,  360,  720,  720,    1,    2,   13,    0,    0,    0,    0,    0},  // row  4: kind 2, 360 dpi
    { 330,    7,    0,    0,  720,  720,  720,  720,    3,    2,   13,    0,    0,    0,    0,    0},  // row  5: kind 2, other
    { 334,    7,    0,    0,  360,  360,  720, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row  6: kind 3, 360 dpi
    { 334,    7,    0,    0,  720,  720, 1440, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row  7: kind 3, other
    { 318,    7,    0,    0,  360,  360,  720,  720,    1,    2,   13,    0,    0,    0,    0,    0},  // row  8: kind 4, 360 dpi
    { 318,    7,    0,    0,  720,  720,  720, 1440,    1,    2,   13,    0,    0,    0,    0,    0},  // row  9: kind 4, other
    { 306,    7,    0,    0,  360,  360,  720, 1440,    1,    2,   13,    0,    0,    0,    0,    0},  // row 10: kind 5, 360 dpi
    { 306,    7,    0,    0,  720,  720,  720, 1440,    3,    2,   13,    0,    0,    0,    0,    0},  // row 11: kind 5, other
    { 333,    7,    0,    0,  360,  360,  720, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row 12: kind 6, 360 dpi
    { 333,    7,    0,    0,  720,  720, 1440, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row 13: kind 6, other
    { 394,    7,    0,    0,  360,  360,  720, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row 14: kind 7, 360 dpi
    { 394,    7,    0,    0,  720,  720, 1440, 1440,    1,    1,   13,    0,    0,    0,    0,    0},  // row 15: kind 7, other
    { 281,    7,    0,    0,  360,  360,  720, 1440,    1,    2,    4,    0,    0,    0,    0,    0},  // row 16: kind 8, 360 dpi, second cartridge
    { 281,    7,    0,    0,  720,  720,  720, 1440,    3,    2,    4,    0,    0,    0,    0,    0},  // row 17: kind 8, other, second cartridge
};
// clang-format on

std::span<const Print_Mode_Row> print_mode_set(bool color) {
  if (color) return Print_Mode_Table_Color;
  return Print_Mode_Table_Mono;
}

int print_mode_row_number(bool color, bool second_cartridge, int paper_kind, int plot_resolution_dpi) {
  const int pairs = static_cast<int>(print_mode_set(color).size()) / 2;
  const int first_pair = second_cartridge ? pairs - 1 : 0;
  if (paper_kind < 0 || first_pair + paper_kind >= pairs) paper_kind = 0;
  return 2 * (first_pair + paper_kind) + (plot_resolution_dpi == 360 ? 0 : 1);
}

const Print_Mode_Row& print_mode_row(bool color, bool second_cartridge, int paper_kind, int plot_resolution_dpi) {
  return print_mode_set(color)[print_mode_row_number(color, second_cartridge, paper_kind, plot_resolution_dpi)];
}
