// Paper_Size_List: the driver's own paper-size tables (not the platform's media sizes), one list
// per printer variant (Device_ID 0, 1, 2) and media source. The numbers are the same in every
// deliverable; the names are those of the deliverable's language, from its text tables.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "paper_size_table.h"
#include "windows.h"

struct Paper_Size_Row {
  const char16_t* name;      // matched against the configured media size name
  int32_t paper_code;        // sent to the rendering library (Job_Settings 0x58)
  int32_t width;             // 1/360 inch
  int32_t length;            // 1/360 inch
  int32_t printable_width;   // 1/360 inch
  int32_t printable_length;  // 1/360 inch
  int32_t reserved;          // 0
};

// The nine lists with the names of one module's language. A source whose name table is missing
// or does not match its rows gets empty lists.
class Paper_Size_Lists {
 public:
  explicit Paper_Size_Lists(HMODULE names);
  // Empty for a Device_ID outside 0 to 2 or an unknown media source.
  std::span<const Paper_Size_Row> list(int device_id, int media_source) const;

 private:
  std::vector<Paper_Size_Row> lists_[media_source_count][device_id_count];
};

// The lists of the driver's own language.
std::span<const Paper_Size_Row> paper_size_list(int device_id, int media_source);

// The row a configured media size name selects: the last row whose name begins it, a name
// beginning "User-" counting as "UserDefined"; -1 when no row matches.
int find_paper_size_row(std::span<const Paper_Size_Row> list, std::u16string_view media_size_name);

bool is_user_defined(const Paper_Size_Row& row);
