// Name_Code_List: row layout, codes, names of every language, and the code of an index.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>

#include "name_codes.h"
#include "own_resources.h"
#include "tables_support.h"

namespace {

using namespace kervo::test;

// codes and english run parallel to the rows of the list, so both need one entry per row in list
// order.
struct Expected_List {
  Name_Code_List_Id id;
  std::vector<int32_t> codes;
  std::vector<std::u16string> english;
};
const Expected_List expected_lists[] = {
    {gamma_list, {180, 220}, {u"1.8", u"2.2"}},
    {color_correction_list, {0, 12}, {u"KERVO Standard (sRGB)", u"Office Documents"}},
    {roll_tension_list, {0, 1, 2, 3}, {u"Auto", u"Normal", u"High", u"Extra High"}},
    {platen_gap_list, {0, 1, 2, 3, 4}, {u"Auto", u"Wider", u"Wide", u"Standard", u"Narrow"}},
};

// Looks at the raw bytes, so the whole name array must be zero, not just its first unit.
bool all_zero(const Name_Code_Row& row) {
  auto* bytes = reinterpret_cast<const unsigned char*>(&row);
  return std::all_of(bytes, bytes + sizeof row, [](unsigned char b) { return b == 0; });
}

void expect_lists(const Name_Code_Lists& lists, HMODULE module, const std::string& language) {
  for (const Expected_List& e : expected_lists) {
    SCOPED_TRACE(e.id);
    std::span<const Name_Code_Row> rows = lists.list(e.id);
    // Fatal because the loop below uses the row index on codes and english too.
    ASSERT_EQ(rows.size(), e.codes.size());
    // The closing row lies just past the span and is not counted in its size, so this read depends
    // on the lists storing it there.
    EXPECT_TRUE(all_zero(rows.data()[rows.size()])) << "list must end with an all-zero row";
    std::set<std::u16string> seen;
    // The full texts from the module's resources, in row order, against which the copies in the
    // rows are compared.
    std::span<const char16_t* const> source = text_table(module, name_code_name_tables[e.id]);
    for (size_t i = 0; i < rows.size(); ++i) {
      std::u16string name = rows[i].name;
      EXPECT_EQ(rows[i].code, e.codes[i]);
      EXPECT_FALSE(name.empty());
      // A row has 60 units for the name, one of them for the ending null, so a text over 59 units
      // could not match.
      EXPECT_EQ(name, source[i]) << "name cut to fit its row";
      EXPECT_TRUE(seen.insert(name).second) << u8(name) << " twice";
      if (language == "en") {
        EXPECT_EQ(name, e.english[i]);
      }
    }
  }
}

// 60 units of 2 bytes put code at offset 120, and its 4 bytes bring the row to 124 without
// padding.
TEST(NameCodeList, RowIsSixtyUnitsOfNameAndAnInt32Code) {
  EXPECT_EQ(sizeof(Name_Code_Row), 124u);
  EXPECT_EQ(offsetof(Name_Code_Row, code), 120u);
}

TEST(NameCodeList, OwnListsHoldTheCodesAndTheLanguagesNames) {
  for (const Expected_List& e : expected_lists) {
    ASSERT_EQ(name_code_list(e.id).size(), e.codes.size());
    for (size_t i = 0; i < e.codes.size(); ++i)
      EXPECT_EQ(std::u16string(name_code_list(e.id)[i].name), std::u16string(own_text_table(name_code_name_tables[e.id])[i]));
  }
  // The loop above covers the free function name_code_list; this call runs the full rules on lists
  // built from the same module.
  expect_lists(Name_Code_Lists(own_module()), own_module(), own_language());
}

TEST(NameCodeList, EveryDeliverableNamesEveryRow) {
  for_each_resource_library([](HMODULE module, const std::string& language) {
    expect_lists(Name_Code_Lists(module), module, language);
  });
}

TEST(NameCodeList, ModuleWithoutTheTablesGivesEmptyListsEndedByTheZeroRow) {
  Name_Code_Lists none(nullptr);
  std::span<const Name_Code_Row> rows = none.list(gamma_list);
  EXPECT_TRUE(rows.empty());
  // Even an empty list must have readable storage behind data(), holding the closing row.
  EXPECT_TRUE(all_zero(rows.data()[0]));
}

// Unlike the paper size lookups, which return -1, a bad index here yields a usable code: gamma
// index 2 or -1 gives 180, the code of row 0.
TEST(NameCodeList, CodeOfAnIndexFallsBackToTheFirstRowOutsideTheList) {
  struct Case {
    Name_Code_List_Id id;
    int index;
    int32_t code;
  } cases[] = {
      {gamma_list, 0, 180},          {gamma_list, 1, 220},        {gamma_list, 2, 180},
      {gamma_list, -1, 180},         {color_correction_list, 1, 12}, {color_correction_list, 5, 0},
      {roll_tension_list, 3, 3},     {roll_tension_list, 4, 0},   {platen_gap_list, 4, 4},
      {platen_gap_list, 1000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(name_code(c.id, c.index), c.code) << c.id << " index " << c.index;
}

}  // namespace
