// DefaultPaperValues: the default print values of each paper type, by colour mode and resolution.
//
// Columns, in the advanced-definitions file's order:
//   gamma        gamma list index (0 "1.8", 1 "2.2")
//   bothway      bidirectional printing, 0 off, 1 on
//   inkdensity   ink density, %
//   feedoffset   paper feed adjustment, 0.01 %
//   vacuum       paper suction, 0 "Standard" to 4 (shown as -1 to -4)
//   rolltension  roll paper back tension list index
//   paperthick   paper thickness, 0.1 mm
//   gap          platen gap list index
//   pagedrying   drying time per page, s
// Four blocks of 20 records. Within a block, record i is paper index i of the mode's Paper Type list
// (12 colour, 8 monochrome); the records after the list ("2nd cartridge i") serve paper index i of
// the second ink cartridge, whose papers have no element in the file, and hold zeros.
#include "advanced_definitions.h"

// clang-format off
const PaperValues DefaultPaperValues[4 * default_records_per_block] = {
    // colour, 360 dpi
  // gamma, bothway, inkdensity, feedoffset, vacuum, rolltension, paperthick, gap, pagedrying
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  //  0: paper index 0
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  //  1: paper index 1
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  //  2: paper index 2
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  //  3: paper index 3
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  //  4: paper index 4
    {    1,       1,          0,          0,      0,           0,          2,   0,          0},  //  5: paper index 5
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  //  6: paper index 6
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  //  7: paper index 7
    {    1,       1,          0,          0,      0,           0,          2,   0,          0},  //  8: paper index 8
    {    1,       1,          0,          0,      0,           0,          2,   0,          0},  //  9: paper index 9
    {    1,       1,          0,          0,      0,           0,          3,   0,          0},  // 10: paper index 10
    {    1,       1,          0,          0,      0,           0,          3,   0,          0},  // 11: paper index 11
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 12: 2nd cartridge 0
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 13: 2nd cartridge 1
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 14: 2nd cartridge 2
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 15: 2nd cartridge 3
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 16: 2nd cartridge 4
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 17: 2nd cartridge 5
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 18: 2nd cartridge 6
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 19: 2nd cartridge 7
    // colour, 720 dpi
  // gamma, bothway, inkdensity, feedoffset, vacuum, rolltension, paperthick, gap, pagedrying
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 20: paper index 0
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 21: paper index 1
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 22: paper index 2
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 23: paper index 3
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 24: paper index 4
    {    1,       1,          0,          0,      0,           0,          2,   0,          0},  // 25: paper index 5
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  // 26: paper index 6
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  // 27: paper index 7
    {    1,       0,          0,          0,      0,           0,          2,   0,          0},  // 28: paper index 8
    {    1,       0,          0,          0,      0,           0,          2,   0,          0},  // 29: paper index 9
    {    1,       0,          0,          0,      0,           0,          3,   0,          0},  // 30: paper index 10
    {    1,       0,          0,          0,      0,           0,          3,   0,          0},  // 31: paper index 11
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 32: 2nd cartridge 0
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 33: 2nd cartridge 1
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 34: 2nd cartridge 2
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 35: 2nd cartridge 3
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 36: 2nd cartridge 4
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 37: 2nd cartridge 5
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 38: 2nd cartridge 6
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 39: 2nd cartridge 7
    // monochrome, 360 dpi
  // gamma, bothway, inkdensity, feedoffset, vacuum, rolltension, paperthick, gap, pagedrying
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 40: paper index 0
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 41: paper index 1
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 42: paper index 2
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 43: paper index 3
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 44: paper index 4
    {    1,       1,          0,          0,      0,           0,          2,   0,          0},  // 45: paper index 5
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  // 46: paper index 6
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  // 47: paper index 7
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 48: 2nd cartridge 0
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 49: 2nd cartridge 1
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 50: 2nd cartridge 2
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 51: 2nd cartridge 3
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 52: 2nd cartridge 4
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 53: 2nd cartridge 5
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 54: 2nd cartridge 6
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 55: 2nd cartridge 7
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 56: 2nd cartridge 8
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 57: 2nd cartridge 9
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 58: 2nd cartridge 10
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 59: 2nd cartridge 11
    // monochrome, 720 dpi
  // gamma, bothway, inkdensity, feedoffset, vacuum, rolltension, paperthick, gap, pagedrying
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 60: paper index 0
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 61: paper index 1
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 62: paper index 2
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 63: paper index 3
    {    1,       1,          0,          0,      0,           0,          1,   0,          0},  // 64: paper index 4
    {    1,       1,          0,          0,      0,           0,          2,   0,          0},  // 65: paper index 5
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  // 66: paper index 6
    {    1,       1,          0,          0,      0,           0,          1,   0,         40},  // 67: paper index 7
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 68: 2nd cartridge 0
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 69: 2nd cartridge 1
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 70: 2nd cartridge 2
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 71: 2nd cartridge 3
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 72: 2nd cartridge 4
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 73: 2nd cartridge 5
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 74: 2nd cartridge 6
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 75: 2nd cartridge 7
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 76: 2nd cartridge 8
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 77: 2nd cartridge 9
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 78: 2nd cartridge 10
    {    0,       0,          0,          0,      0,           0,          0,   0,          0},  // 79: 2nd cartridge 11
};
// clang-format on
