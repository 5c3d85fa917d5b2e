// Paper_Size_List: the stated regularities of every row, in the driver's own language and in the
// language of every deliverable of the series; membership and order of the nine lists; lookups.
#include <gtest/gtest.h>

#include <string>

#include "media_sizes.h"
#include "own_resources.h"
#include "tables_support.h"

namespace {

using namespace kervo::test;

// Paper formats: code of the portrait (or only) row and the portrait size, 1/360 inch.
struct Format {
  // Serves twice: it is the size part of a row name in all the languages, and the start of the key
  // compared with expected_keys, so a new format needs the same spelling in both places.
  const char16_t* size;
  // code is expected of portrait rows and of rows without orientation; landscape rows carry 256
  // instead, so no second code is stored here.
  int32_t code, width, length;
};
const Format formats[] = {
    {u"A4", 9, 2976, 4209},         {u"A3", 8, 4209, 5953},         {u"A2", 257, 5953, 8419},
    {u"A1", 606, 8419, 11920},      {u"A0", 605, 11920, 16852},     {u"ANSI_B", 262, 3960, 6120},
    {u"ANSI_C", 261, 6120, 7920},   {u"ANSI_D", 611, 7920, 12240},  {u"ANSI_E", 610, 12240, 15840},
    {u"ARCH_A", 624, 3240, 4320},   {u"ARCH_B", 625, 4320, 6480},   {u"ARCH_C", 626, 6480, 8640},
    {u"ARCH_D", 627, 8640, 12960},  {u"ARCH_E", 628, 12960, 17280},
};

// Name suffixes by row kind: roll portrait, roll landscape, roll saving, borderless portrait,
// borderless landscape, manual feed.
enum Kind { roll_portrait, roll_landscape, saving, borderless_portrait, borderless_landscape, manual };
// suffix is indexed by Kind, so its six entries must stay in the order of that enum. A swapped
// pair would make key_of return the wrong orientation or "?".
struct Language_Names {
  const char* language;
  const char16_t* suffix[6];
};
const Language_Names english = {"en", {u"_Roll_Paper_Portrait", u"_Roll_Paper_Landscape", u"_Save_Roll_Paper",
                                       u"_Roll_Borderless_Portrait", u"_Roll_Borderless_Landscape", u"_Manual_Feed"}};
const Language_Names languages[] = {
    english,
    {"tc", {u"_Roll_Paper_Portrait", u"_Roll_Paper_Landscape", u"_Save_Roll_Paper", u"_Roll_Borderless_Portrait",
            u"_Roll_Borderless_Landscape", u"_Manual_Feed"}},
    {"fr", {u"_Portrait_Papier_roul.", u"_Paysage_Papier_roul.", u"_Eco._papier_roul.", u"_Portrait_Roul._sans_marges",
            u"_Paysage_roul._sans_marges", u"_Alim_manuelle"}},
    {"ge", {u"-Rollenpapier_Hochformat", u"-Rollenpapier_Querformat", u"-Rollenpapier_sparen",
            u"-Rollenpapier_(randlos)_Hochformat", u"-Rollenpapier_(randlos)_Querformat", u"-Manuelle_Zufuhr"}},
    {"it", {u"_Rotolo_lunghezza", u"_Rotolo_larghezza", u"_Rotolo_risparmio_carta", u"_Rotolo_lunghezza_senza_margini",
            u"_Rotolo_larghezza_senza_margini", u"_Manuale"}},
    {"sp", {u"_Vertical_Rollo_Papel", u"_Horizontal_Rollo_Papel", u"_Ahorro_Rollo_Papel", u"_Vert._Rollo_Sin_Márgenes",
            u"_Horiz._Rollo_Sin_Márgenes", u"_Alim._Manual"}},
    {"sc", {u"_卷纸_纵向_", u"_卷纸_横向_", u"_节省卷纸", u"_卷纸_纵向_", u"_卷纸_横向_", u"_手动送纸_"}},
    {"ko", {u"_롤_용지(세로)", u"_롤_용지(가로)", u"_롤_용지_절약_", u"_롤_용지(세로_여백없음)",
            u"_롤_용지(가로_여백없음)", u"_수동_급지_"}},
};
// The sc suffixes for borderless rows equal those of the plain roll rows, so the difference sits
// in front of the size: u"无边距" + u"A2" + u"_卷纸_横向_" is the borderless A2 landscape row.
const char16_t sc_borderless_prefix[] = u"无边距";

// Returns a reference to a namespace-scope table entry, so callers may keep it. An unknown
// language records a failure without stopping the test and goes on with the English suffixes,
// which keeps the reference valid.
const Language_Names& names_of(const std::string& language) {
  for (auto& l : languages)
    if (language == l.language) return l;
  ADD_FAILURE() << "no suffixes for " << language;
  return english;
}

// The kinds of row a media source holds.
const std::vector<Kind> kinds_of[media_source_count] = {
    {roll_portrait, roll_landscape}, {saving}, {borderless_portrait, borderless_landscape}, {manual}};

// A row's format and kind, from its name in the language: "A4:P", "A4:L" or "A4"; "UserDefined";
// "?" when the name is not a size part followed by a suffix of the source.
struct Row_Key {
  // These defaults are the result for an unrecognised name. format stays null for "UserDefined" as
  // well, and that is how the caller knows there are no sizes to compare.
  std::string key = "?";
  const Format* format = nullptr;
  bool landscape = false;
};

// Builds each name the source could hold and compares it whole, rather than cutting the name
// apart. Trailing text or a suffix belonging to another source therefore gives "?".
Row_Key key_of(std::u16string_view name, int source, const Language_Names& language) {
  // Tested before the suffixes because this name has no size part and is the same in all the
  // languages.
  if (name == user_defined_name) return {"UserDefined"};
  for (Kind kind : kinds_of[source]) {
    bool borderless = kind == borderless_portrait || kind == borderless_landscape;
    std::u16string prefix = std::string(language.language) == "sc" && borderless ? sc_borderless_prefix : u"";
    for (const Format& f : formats)
      if (name == prefix + f.size + language.suffix[kind]) {
        bool landscape = kind == roll_landscape || kind == borderless_landscape;
        // Orientation is added only when the source holds two kinds of row. In English,
        // "A4_Roll_Paper_Landscape" in the roll list gives "A4:L", while "A4_Save_Roll_Paper" in
        // the saving list gives plain "A4".
        std::string key = u8(f.size) + (kinds_of[source].size() == 1 ? "" : landscape ? ":L" : ":P");
        return {key, &f, landscape};
      }
  }
  return {};
}

// Membership and order of the lists of Device_ID 0 and 1 (Device_ID 2: the roll list of 1 with
// "ANSI_E:L" at 16, the other lists those of 1).
const char* const expected_keys[media_source_count][2] = {
    {"A4:P A4:L A3:P A3:L A2:P A2:L A1:P ANSI_B:P ANSI_B:L ANSI_C:P ANSI_C:L ANSI_D:P ARCH_A:P ARCH_A:L ARCH_B:P "
     "ARCH_B:L ARCH_C:P ARCH_C:L ARCH_D:P UserDefined",
     "A4:P A4:L A3:P A3:L A2:P A2:L A1:P A1:L A0:P ANSI_B:P ANSI_B:L ANSI_C:P ANSI_C:L ANSI_D:P ANSI_D:L ANSI_E:P "
     "ARCH_A:P ARCH_A:L ARCH_B:P ARCH_B:L ARCH_C:P ARCH_C:L ARCH_D:P ARCH_D:L ARCH_E:P UserDefined"},
    {"A4 A3 A2 A1 ANSI_B ANSI_C ANSI_D ARCH_A ARCH_B ARCH_C ARCH_D UserDefined",
     "A4 A3 A2 A1 A0 ANSI_B ANSI_C ANSI_D ANSI_E ARCH_A ARCH_B ARCH_C ARCH_D ARCH_E UserDefined"},
    {"A2:L A1:P ANSI_B:L ANSI_C:P ARCH_C:L ARCH_D:P UserDefined",
     "A2:L A1:P A1:L A0:P ANSI_B:L ANSI_C:P ARCH_C:L ARCH_D:P ARCH_D:L ARCH_E:P UserDefined"},
    {"A4 A3 A2 A1 ANSI_B ANSI_C ANSI_D ARCH_A ARCH_B ARCH_C ARCH_D UserDefined",
     "A4 A3 A2 A1 A0 ANSI_B ANSI_C ANSI_D ANSI_E ARCH_A ARCH_B ARCH_C ARCH_D ARCH_E UserDefined"},
};

std::string expected(int device, int source) {
  std::string keys = expected_keys[source][device == 0 ? 0 : 1];
  // Replacing zero characters inserts the text, so "ANSI_E:L " lands just before "ARCH_A:P". Its
  // trailing space keeps the keys separated by single blanks, as the comparison needs.
  if (device == 2 && source == media_roll) keys.replace(keys.find("ARCH_A:P"), 0, "ANSI_E:L ");
  return keys;
}

// Printable size from paper size, by source.
void expect_printable(const Paper_Size_Row& row, int source) {
  // Works on the row's own width and length, so landscape rows are measured after their sides are
  // swapped. Portrait A4 on a roll gives 2976 - 84 = 2892 by 4209 - 84 = 4125; with manual feed
  // the length is 4209 - 240 = 3969. Borderless areas exceed the paper: A2 landscape gives 8419 +
  // 84 = 8503 by 5953 + 84 = 6037.
  switch (source) {
    case media_roll:
      EXPECT_EQ(row.printable_width, row.width - 84);
      EXPECT_EQ(row.printable_length, row.length - 84);
      break;
    case media_roll_saving:
      EXPECT_EQ(row.printable_width, row.width - 84);
      EXPECT_EQ(row.printable_length, row.length);
      break;
    case media_borderless_roll:
      EXPECT_EQ(row.printable_width, row.width + 84);
      EXPECT_EQ(row.printable_length, row.length + 84);
      break;
    case media_manual_feed:
      EXPECT_EQ(row.printable_width, row.width - 84);
      EXPECT_EQ(row.printable_length, row.length - 240);
      break;
  }
}

// Turns the names into one string of keys while checking each row's numbers, then compares that
// string with the expected one. A single comparison thus catches missing, extra, misplaced and
// unrecognised rows.
void expect_list_follows_the_rules(std::span<const Paper_Size_Row> list, int device, int source,
                                   const Language_Names& language) {
  SCOPED_TRACE("Device_ID " + std::to_string(device) + ", source " + std::to_string(source));
  std::string keys;
  for (const Paper_Size_Row& row : list) {
    SCOPED_TRACE(u8(row.name));
    Row_Key key = key_of(row.name, source, language);
    keys += (keys.empty() ? "" : " ") + key.key;
    EXPECT_EQ(row.reserved, 0);
    // Rows without a format skip the size checks. An unrecognised name still fails the test,
    // because its "?" makes the key string differ.
    if (key.format) {
      // Landscape A4 must have code 256, width 4209 and length 2976, whereas portrait A4 has code
      // 9 with the sides the other way round.
      EXPECT_EQ(row.paper_code, key.landscape ? 256 : key.format->code);
      EXPECT_EQ(row.width, key.landscape ? key.format->length : key.format->width);
      EXPECT_EQ(row.length, key.landscape ? key.format->width : key.format->length);
      expect_printable(row, source);
    }
  }
  EXPECT_EQ(keys, expected(device, source));
  // Calling back() on an empty span is undefined, so the check has to be fatal here. It leaves
  // only this function; the caller's loops go on with the next list.
  ASSERT_FALSE(list.empty());
  const Paper_Size_Row& last = list.back();
  EXPECT_TRUE(is_user_defined(last));
  EXPECT_EQ(last.paper_code, 256);
  // The OR of the four values is zero only if each of them is zero; a sum could hide values that
  // cancel out.
  EXPECT_EQ(last.width | last.length | last.printable_width | last.printable_length, 0);
  // The lookup by prefix must not let one row shadow another.
  for (const Paper_Size_Row& a : list)
    for (const Paper_Size_Row& b : list)
      if (&a != &b) {
        // Equal names begin with each other, so this also rejects duplicates. Each pair is tried
        // in both directions since either name could be the shorter one.
        EXPECT_FALSE(std::u16string_view(a.name).starts_with(b.name)) << u8(a.name) << " / " << u8(b.name);
      }
}

void expect_lists_follow_the_rules(const Paper_Size_Lists& lists, const std::string& language) {
  for (int device = 0; device < device_id_count; ++device)
    for (int source = 0; source < media_source_count; ++source)
      expect_list_follows_the_rules(lists.list(device, source), device, source, names_of(language));
}

TEST(PaperSizeList, OwnLanguageListsFollowTheRules) {
  for (int device = 0; device < device_id_count; ++device)
    for (int source = 0; source < media_source_count; ++source)
      expect_list_follows_the_rules(paper_size_list(device, source), device, source, names_of(own_language()));
}

TEST(PaperSizeList, EveryDeliverablesListsFollowTheRules) {
  // The temporary Paper_Size_Lists lives until the call ends, so the spans taken from it stay
  // valid throughout the checks.
  for_each_resource_library([](HMODULE module, const std::string& language) {
    expect_lists_follow_the_rules(Paper_Size_Lists(module), language);
  });
}

TEST(PaperSizeList, DeviceTwoSharesAllButTheRollListOfDeviceOne) {
  for (int source = 0; source < media_source_count; ++source) {
    // Compares addresses, not contents: two equal copies would fail for the shared sources.
    bool shared = paper_size_list(2, source).data() == paper_size_list(1, source).data();
    EXPECT_EQ(shared, source != media_roll) << source;
  }
}

TEST(PaperSizeList, VariantOrSourceOutsideTheTablesHasNoList) {
  EXPECT_TRUE(paper_size_list(3, media_roll).empty());
  EXPECT_TRUE(paper_size_list(-1, media_roll).empty());
  EXPECT_TRUE(paper_size_list(0, 4).empty());
  EXPECT_TRUE(paper_size_list(1, -1).empty());
}

TEST(PaperSizeList, ModuleWithoutTheTablesGivesEmptyLists) {
  Paper_Size_Lists none(nullptr);
  EXPECT_TRUE(none.list(0, media_roll).empty());
  EXPECT_TRUE(none.list(1, media_manual_feed).empty());
}

TEST(PaperSizeList, FindsTheLastRowWhoseNameBeginsTheConfiguredName) {
  // The first name is a prefix of the second on purpose, to show which row wins when both match.
  // The sizes are fillers that differ from row to row.
  const Paper_Size_Row rows[] = {
      {u"A4_X", 9, 1, 1, 1, 1, 0}, {u"A4_X_Long", 9, 2, 2, 2, 2, 0}, {u"B_Y", 8, 3, 3, 3, 3, 0},
      {u"UserDefined", 256, 0, 0, 0, 0, 0}};
  // "A4_X_Long_Edition" begins with both row 0 and row 1 and must give 1, the later one. Matching
  // is case-sensitive and anchored at the start, and a configured name shorter than the row name,
  // such as "A4_", gives -1. "User-" leads to the user-defined row as well, but "User" alone does
  // not.
  struct Case {
    const char16_t* name;
    int row;
  } cases[] = {
      {u"A4_X", 0},         {u"A4_X (297 x 210 mm)", 0}, {u"A4_X_Long", 1}, {u"A4_X_Long_Edition", 1},
      {u"B_Y", 2},          {u"A4_", -1},                {u"a4_X", -1},     {u"", -1},
      {u"User-12x34", 3},   {u"User-", 3},               {u"UserDefined", 3}, {u"UserDefined size", 3},
      {u"User", -1},        {u"user-1", -1},             {u"XUser-1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(find_paper_size_row(rows, c.name), c.row) << u8(c.name);
}

TEST(PaperSizeList, EveryRowOfTheOwnListsFindsItself) {
  for (int device = 0; device < device_id_count; ++device)
    for (int source = 0; source < media_source_count; ++source) {
      auto list = paper_size_list(device, source);
      // Relies on no name in a list beginning another; otherwise a row could find a different
      // index. The second check appends text to show that the match is by prefix and not by
      // equality.
      for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(find_paper_size_row(list, list[i].name), static_cast<int>(i)) << u8(list[i].name);
        EXPECT_EQ(find_paper_size_row(list, std::u16string(list[i].name) + u" (custom)"), static_cast<int>(i));
      }
    }
}

// The host checks a media size against the configured variant by these indexes, not by the lists.
TEST(PaperSizeList, TableIndexesSayWhereTheListsHoldEachNamedRow) {
  for (int device = 0; device < device_id_count; ++device)
    for (int source = 0; source < media_source_count; ++source) {
      // Here i counts names in the source's table, which is the same for each device, while the
      // result is a position in that device's list. A name the list lacks must give -1 from both
      // functions.
      const auto names = own_text_table(paper_size_name_tables[source]);
      const auto list = paper_size_list(device, source);
      // An empty table would let the loop below pass without comparing anything.
      ASSERT_FALSE(names.empty());
      for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(paper_size_list_index(device, source, i), find_paper_size_row(list, names[i]))
            << device << " " << source << " " << u8(names[i]);
      EXPECT_EQ(paper_size_list_index(device, source, names.size()), -1);
    }
  EXPECT_EQ(paper_size_list_index(3, media_roll, 0), -1);
  EXPECT_EQ(paper_size_list_index(0, media_source_count, 0), -1);
}

// Stricter than the lookup, which accepts "User-" and "UserDefined size" as ways to reach this
// row.
TEST(PaperSizeList, OnlyTheWholeNameUserDefinedIsTheUserDefinedRow) {
  EXPECT_TRUE(is_user_defined({u"UserDefined", 256, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(is_user_defined({u"UserDefined2", 256, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(is_user_defined({u"User-", 256, 0, 0, 0, 0, 0}));
}

}  // namespace
