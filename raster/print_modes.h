// Print_Mode_Table: the rendering library's print-mode rows, a colour set and a monochrome set.
// Rows come in pairs per paper kind: row 2k for a plot resolution of exactly 360 dpi, row 2k + 1
// for any other. The last pair of each set serves the second ink cartridge.
#pragma once
#include <array>
#include <cstdint>
#include <span>

// What each column feeds (Job_Settings offsets unless told otherwise).
enum Print_Mode_Column : int {
  pm_media_type = 0,    // 0x3C media-type code
  pm_fixed_7 = 1,       // 0x04, 7 in every row
  pm_color_mode = 2,    // 0x08: 101, 1 or 0
  pm_color_mode_2 = 3,  // 0x68, equal to column 2
  pm_resolution_1 = 4,  // 0x0C, dpi
  pm_resolution_2 = 5,  // 0x10, dpi
  pm_resolution_3 = 6,  // 0x14, dpi
  pm_resolution_4 = 7,  // 0x18, dpi
  pm_print_flags = 8,   // 0x48, 4 ORed in for bidirectional printing
  pm_mode_source = 9,   // 0x40; colour pages: 1 takes the mode code from column 10, others the colour correction
  pm_mode_code = 10,    // Page_Settings mode code
  print_mode_columns = 16,  // 11 to 15 are read by nobody
};

using Print_Mode_Row = std::array<int32_t, print_mode_columns>;

extern const Print_Mode_Row Print_Mode_Table_Color[26];
extern const Print_Mode_Row Print_Mode_Table_Mono[18];

std::span<const Print_Mode_Row> print_mode_set(bool color);

// The row of a paper kind within its set: 2 x kind, plus 1 unless the plot resolution is exactly
// 360 dpi, counted from the set's last pair for the second cartridge. A kind that has no pair
// (beyond the set; with the second cartridge, any but 0) reads as kind 0.
int print_mode_row_number(bool color, bool second_cartridge, int paper_kind, int plot_resolution_dpi);

const Print_Mode_Row& print_mode_row(bool color, bool second_cartridge, int paper_kind, int plot_resolution_dpi);
