// Name_Code_List codes, one list a line, rows in index order; the names are in the text tables.
#include "name_codes.h"

#include <algorithm>
#include <string_view>

#include "own_resources.h"

namespace {

// clang-format off
constexpr int32_t gamma_codes[]            = {180, 220};        // "1.8", "2.2"
constexpr int32_t color_correction_codes[] = {0, 12};           // "KERVO Standard (sRGB)", "Office Documents"
constexpr int32_t roll_tension_codes[]     = {0, 1, 2, 3};      // "Auto", "Normal", "High", "Extra High"
constexpr int32_t platen_gap_codes[]       = {0, 1, 2, 3, 4};   // "Auto", "Wider", "Wide", "Standard", "Narrow"
// clang-format on

constexpr std::span<const int32_t> codes_of[name_code_list_count] = {
    gamma_codes, color_correction_codes, roll_tension_codes, platen_gap_codes};

Name_Code_Row make_row(const char16_t* name, int32_t code) {
  Name_Code_Row row{};
  std::u16string_view text = name ? name : u"";
  // The row starts zeroed and at most 59 of its 60 units are filled, so a NUL always remains at
  // the end.
  std::copy_n(text.begin(), std::min(text.size(), std::size(row.name) - 1), row.name);
  row.code = code;
  return row;
}

}  // namespace

Name_Code_Lists::Name_Code_Lists(HMODULE names) {
  for (int id = 0; id < name_code_list_count; ++id) {
    std::span<const int32_t> codes = codes_of[id];
    std::span<const char16_t* const> texts = text_table(names, name_code_name_tables[id]);
    // Names and codes pair up by position, so a table of another length is not used at all.
    if (texts.size() == codes.size())
      for (size_t i = 0; i < codes.size(); ++i) rows_[id].push_back(make_row(texts[i], codes[i]));
    // Added even when the names did not fit, so rows_[id] is never empty and the size() - 1 in
    // list() cannot wrap around.
    rows_[id].push_back(Name_Code_Row{});
  }
}

std::span<const Name_Code_Row> Name_Code_Lists::list(Name_Code_List_Id id) const {
  if (id < 0 || id >= name_code_list_count) return {};
  return std::span(rows_[id]).first(rows_[id].size() - 1);
}

std::span<const Name_Code_Row> name_code_list(Name_Code_List_Id id) {
  static const Name_Code_Lists own(own_module());
  return own.list(id);
}

// Reads the codes directly, so it works even if the name table is missing. Index 1 of
// color_correction_list gives 12; index 5 of gamma_list falls back to row 0 and gives 180; an
// unknown list gives 0.
int32_t name_code(Name_Code_List_Id id, int index) {
  if (id < 0 || id >= name_code_list_count) return 0;
  std::span<const int32_t> codes = codes_of[id];
  if (index < 0 || static_cast<size_t>(index) >= codes.size()) index = 0;
  return codes[index];
}
