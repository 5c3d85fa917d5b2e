// Name_Code_List: lists of 124-byte rows, a name of 60 UTF-16 units (NUL-padded) and an int32
// code, each list ending with an all-zero row. A configuration item holds the index of a row; the
// user interface shows the name and the rendering library gets the code. Codes are the same in
// every deliverable; names are those of the deliverable's language, from its text tables.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "windows.h"

struct Name_Code_Row {
  char16_t name[60];
  int32_t code;
};
static_assert(sizeof(Name_Code_Row) == 124);

enum Name_Code_List_Id : int { gamma_list, color_correction_list, roll_tension_list, platen_gap_list, name_code_list_count };

// The names of each list's rows, in order: text tables of every language.
inline constexpr const char16_t* name_code_name_tables[name_code_list_count] = {
    u"NameCodeList_Gamma", u"NameCodeList_ColorCorrection", u"NameCodeList_RollTension", u"NameCodeList_PlatenGap"};

// The four lists with the names of one module's language. A list whose name table is missing or
// does not match its codes holds no rows. A name longer than 59 units is cut to fit its row.
class Name_Code_Lists {
 public:
  explicit Name_Code_Lists(HMODULE names);
  // The rows without the all-zero row, which follows them in memory.
  std::span<const Name_Code_Row> list(Name_Code_List_Id id) const;

 private:
  std::vector<Name_Code_Row> rows_[name_code_list_count];
};

// The lists of the driver's own language.
std::span<const Name_Code_Row> name_code_list(Name_Code_List_Id id);

// The code of row `index`; the first row's code for an index outside the list.
int32_t name_code(Name_Code_List_Id id, int index);
