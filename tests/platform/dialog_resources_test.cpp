// The "KERVO Custom Properties" (101) and "Paper Config" (133) dialog templates of every language's
// resource library, read as tables (list, edit and slider controls are not all windows yet): the
// English controls, the same ids, classes, styles and help ids in every language, every control
// inside its dialog and clear of the others, every text fitting its control in the dialog's font;
// the paper-type names and quality texts that the dialog shows, and its messages' formats.
#include "windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "test_support.h"
#include "win32_windows_stand_in.h"

using kervo::test::u16;
using kervo::test::u8;
namespace win = kervo::win32;

namespace {

// The code goes into the library's file name and into the test names, so it must be unique and
// hold only letters, digits or underscores; the folder is the directory the library is loaded
// from.
struct Language {
  const char* code;
  const char* folder;
};
const Language languages[] = {{"en", "en-US"}, {"fr", "fr-FR"}, {"ge", "de-DE"}, {"it", "it-IT"},
                              {"ko", "ko-KR"}, {"sc", "zh-CN"}, {"sp", "es-ES"}, {"tc", "zh-TW"}};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Language; without it a failing parameter would be printed as raw pointer bytes.
void PrintTo(const Language& lang, std::ostream* out) { *out << lang.code; }

// A control as the English template has it; positions and sizes in dialog units.
struct Expected {
  // Unique only within one dialog, and not even there for `none`: 1032 is a push button in dialog
  // 101 and a drop-down list in dialog 133.
  uint16_t id;
  const char* class_name;
  uint32_t style;
  uint32_t help_id;
  const char* text;
  // Compared for equality in English only; for the other languages they decide which group box a
  // control has to lie in.
  int16_t x, y, cx, cy;
};

// The id of labels and group boxes that no code addresses (-1 in 16 bits). Many controls share it,
// so the tests match controls by their position in the table, not by id.
constexpr uint16_t none = 0xFFFF;
// Added to a control's own id to give its help id: help + 1004 is 0x806503EC.
constexpr uint32_t help = 0x80650000;

// Rows stand in the template's order, because row i is compared with the template's item i. Styles
// are written out as numbers: 0x50210213 is a visible child with a tab stop and a vertical scroll
// bar, fixed owner drawing, strings and the drop-down list type. The cy of a COMBOBOX row includes
// its opened list.
const Expected custom_properties_en[] = {
    // id   class        style       help id      text                        x    y    cx   cy
    {none, "BUTTON",   0x50000007, 0,           "Print Color Conversion",   6,   5,   309, 103},
    {1001, "BUTTON",   0x50010003, 0,           "Apply Color Conversion",   65,  15,  85,  10},
    {1005, "BUTTON",   0x50010003, 0,           "Convert all to black",     175, 15,  85,  10},
    {none, "BUTTON",   0x50000007, 0,           "Substitution",             15,  25,  250, 77},
    {none, "STATIC",   0x50020000, 0,           "Original Screen Color",    60,  35,  70,  10},
    {none, "STATIC",   0x50020000, 0,           "Print Converted Color",    168, 36,  70,  10},
    {1021, "BUTTON",   0x50010003, 0,           "Apply",                    20,  48,  33,  10},
    {1004, "COMBOBOX", 0x50210213, help + 1004, "",                         54,  45,  80,  70},
    {none, "STATIC",   0x50020000, 0,           "->",                       146, 48,  12,  8},
    {1008, "COMBOBOX", 0x50210213, help + 1008, "",                         164, 46,  80,  70},
    {1022, "BUTTON",   0x50010003, 0,           "Apply",                    20,  64,  33,  10},
    {1006, "COMBOBOX", 0x50210213, help + 1006, "",                         54,  62,  80,  70},
    {none, "STATIC",   0x50020000, 0,           "->",                       146, 64,  12,  8},
    {1009, "COMBOBOX", 0x50210213, help + 1009, "",                         164, 62,  80,  70},
    {1023, "BUTTON",   0x50010003, 0,           "Apply",                    20,  80,  33,  10},
    {1007, "COMBOBOX", 0x50210213, help + 1007, "",                         54,  78,  80,  70},
    {none, "STATIC",   0x50020000, 0,           "->",                       146, 82,  12,  8},
    {1010, "COMBOBOX", 0x50210213, help + 1010, "",                         164, 78,  80,  70},
    {none, "BUTTON",   0x50000007, 0,           "Print settings",           6,   114, 309, 38},
    {1026, "STATIC",   0x50020000, 0,           "Paper Type",               11,  128, 42,  8},
    {1002, "COMBOBOX", 0x50230003, 0,           "",                         59,  126, 167, 83},
    {1028, "BUTTON",   0x50010003, 0,           "Bidirectional Printing",   233, 126, 78,  10},
    {1035, "BUTTON",   0x50020007, 0,           "Mode Settings",            6,   158, 196, 50},
    {1031, "STATIC",   0x50021000, 0,           "Quality Selection; High",  23,  171, 84,  10},
    {1011, "COMBOBOX", 0x50230003, 0,           "",                         23,  187, 104, 51},
    {1032, "BUTTON",   0x50010000, 0,           "Paper Config...",          139, 171, 54,  14},
    {1027, "STATIC",   0x50020000, 0,           "Gamma",                    212, 164, 29,  8},
    {1012, "COMBOBOX", 0x50230003, 0,           "",                         244, 162, 65,  50},
    {1033, "BUTTON",   0x50010000, 0,           "Import...",                10,  220, 41,  14},
    {1034, "BUTTON",   0x50010000, 0,           "Export...",                65,  220, 41,  14},
    {1,    "BUTTON",   0x50010001, help + 1,    "OK",                       128, 220, 50,  14},
    {2,    "BUTTON",   0x50010000, help + 2,    "Cancel",                   193, 220, 50,  14},
    {1003, "BUTTON",   0x50010000, help + 1003, "Help",                     258, 220, 50,  14},
};

// Same rules as the table above, but the ids are this dialog's own. Control 1041 shows why a
// drop-down list is measured closed: 308 + 73 is 381, past the dialog's height of 362, while
// closed it ends at 320.
const Expected paper_config_en[] = {
    // id   class                 style       help  text                                     x    y    cx   cy
    {none, "BUTTON",            0x50000007, 0, "Color Density",                          7,   5,   206, 49},
    {1034, "msctls_trackbar32", 0x50010001, 0, "",                                       50,  15,  95,  23},
    {none, "STATIC",            0x50020000, 0, "-50",                                    53,  41,  12,  8},
    {none, "STATIC",            0x50020000, 0, "50",                                     134, 41,  12,  8},
    {1036, "EDIT",              0x50810080, 0, "",                                       155, 20,  20,  12},
    {none, "STATIC",            0x50020000, 0, "(%)",                                    180, 23,  10,  8},
    {none, "BUTTON",            0x50000007, 0, "Drying Time Per Page",                   7,   60,  207, 48},
    {1043, "msctls_trackbar32", 0x50010000, 0, "",                                       51,  70,  95,  21},
    {none, "STATIC",            0x50020000, 0, "0",                                      58,  96,  8,   8},
    {none, "STATIC",            0x50020000, 0, "60",                                     135, 96,  11,  8},
    {1044, "EDIT",              0x50810080, 0, "",                                       155, 76,  20,  12},
    {none, "STATIC",            0x50020000, 0, "(1sec.)",                                181, 78,  31,  8},
    {none, "BUTTON",            0x50000007, 0, "Paper Feed Adjustment",                  7,   114, 206, 49},
    {1039, "msctls_trackbar32", 0x50010001, 0, "",                                       51,  124, 95,  23},
    {none, "STATIC",            0x50020000, 0, "-70",                                    54,  150, 12,  8},
    {none, "STATIC",            0x50020000, 0, "70",                                     135, 150, 12,  8},
    {1035, "EDIT",              0x50810080, 0, "",                                       155, 128, 20,  12},
    {none, "STATIC",            0x50020000, 0, "(0.01%)",                                179, 130, 28,  8},
    {none, "BUTTON",            0x50000007, 0, "Paper Thickness",                        7,   168, 206, 30},
    {1033, "EDIT",              0x50810080, 0, "",                                       63,  180, 20,  12},
    {none, "STATIC",            0x50020000, 0, "(0.1mm)",                                87,  182, 37,  8},
    {none, "BUTTON",            0x50000007, 0, "Paper Suction",                          7,   204, 206, 50},
    {1040, "msctls_trackbar32", 0x50010001, 0, "",                                       51,  214, 95,  25},
    {none, "STATIC",            0x50020000, 0, "Standard   -1     -2     -3      -4",    43,  242, 106, 8},
    {none, "BUTTON",            0x50000007, 0, "Roll Paper Back Tension",                7,   258, 206, 32},
    {1032, "COMBOBOX",          0x50230003, 0, "",                                       71,  270, 82,  71},
    {none, "BUTTON",            0x50000007, 0, "Platen Gap",                             7,   296, 206, 32},
    {1041, "COMBOBOX",          0x50230003, 0, "",                                       71,  308, 82,  73},
    {1031, "BUTTON",            0x50010000, 0, "Reset To Defaults",                      11,  340, 69,  14},
    {1,    "BUTTON",            0x50010001, 0, "OK",                                     95,  340, 50,  14},
    {2,    "BUTTON",            0x50010000, 0, "Cancel",                                 159, 340, 50,  14},
};

// The span only points at one of the tables above, which live as long as the program; its size is
// also the number of controls that every language must have.
struct Dialog_Case {
  int id;
  std::span<const Expected> english;
  const char* english_caption;
};
// A dialog added here is picked up by the loops over `dialogs`, but the size checks and the
// text-fitting test name 101 and 133 themselves and have to be extended by hand.
const Dialog_Case dialogs[] = {{101, custom_properties_en, "KERVO Custom Properties"},
                               {133, paper_config_en, "Paper Config"}};

// Texts the dialogs' code puts into a control: a text table's entries, or strings first to last.
struct Shown_Texts {
  int dialog;
  uint16_t control;
  // When this is null, the texts come from the string range below instead.
  const char16_t* table;
  // Both ends are included: 3 to 10 is eight strings, 3 to 11 is nine.
  UINT first_string = 0, last_string = 0;
};
// Each control here must exist under its id in its dialog, and each row must yield at least one
// text, or the fitting test stops at that row.
const Shown_Texts shown_texts[] = {
    {101, 1031, u"QualityTexts"},
    {101, 1002, u"PaperTypeNames"},
    {101, 1011, u"NameCodeList_ColorCorrection"},
    {101, 1012, u"NameCodeList_Gamma"},
    {101, 1004, nullptr, 3, 10},  // the colour names
    {101, 1006, nullptr, 3, 10},
    {101, 1007, nullptr, 3, 10},
    {101, 1008, nullptr, 3, 11},  // and "Other Colors"
    {101, 1009, nullptr, 3, 11},
    {101, 1010, nullptr, 3, 11},
    {133, 1032, u"NameCodeList_RollTension"},
    {133, 1041, u"NameCodeList_PlatenGap"},
};

constexpr DWORD owner_drawn = 0x0010;  // CBS_OWNERDRAWFIXED
constexpr int closed_list_du = 12;     // a drop-down list's own height; its list may reach past the dialog

// The button type is a number in the low four bits, not a set of flags, so it is masked and
// compared whole: 0x50020007 gives 7, a group box, while 0x50010003 gives 3, a check box. The
// class is tested first because the same bits mean something else in other classes.
bool is_group_box(std::u16string_view cls, DWORD style) {
  return cls == u"BUTTON" && (style & BS_TYPEMASK) == BS_GROUPBOX;
}
bool is_group_box(const RES_DIALOG_ITEM& c) { return is_group_box(c.class_name, c.style); }

// A control's rectangle in dialog units, a drop-down list without its list.
RECT place(std::u16string_view cls, int x, int y, int cx, int cy) {
  // Only the closed height counts for a COMBOBOX: y 126 with cy 83 ends at 138, not 209, which
  // would run into the controls underneath. A list given less than 12 units keeps its own height.
  return {x, y, x + cx, y + (cls == u"COMBOBOX" ? std::min(cy, closed_list_du) : cy)};
}
RECT place(const RES_DIALOG_ITEM& c) { return place(c.class_name, c.x, c.y, c.cx, c.cy); }
// The converted class name is a temporary that lives until the call returns; the RECT keeps no
// reference to it.
RECT place(const Expected& e) { return place(u16(e.class_name), e.x, e.y, e.cx, e.cy); }

// The comparisons are strict, so controls that merely touch do not overlap: one ending at x 53 and
// one starting at x 53 are apart.
bool overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// Edges may coincide, so a rectangle lies inside itself and a control may sit flush with the
// dialog's border.
bool inside(const RECT& a, const RECT& outer) {
  return a.left >= outer.left && a.top >= outer.top && a.right <= outer.right && a.bottom <= outer.bottom;
}

// Pixels of a control's width that its text cannot use, as the controls are drawn: a check box's box,
// a group box's indent, a push button's frame, a sunken label's edge, a list's drop button (as wide as
// a scroll bar) and, in a colour list, the swatch.
int text_inset_px(const RES_DIALOG_ITEM& c) {
  // The class is decided before any style bit is looked at, since the low style bits have a
  // different meaning in each class.
  const std::u16string_view cls = c.class_name;
  if (cls == u"BUTTON") {
    DWORD type = c.style & BS_TYPEMASK;
    // Plain and default push buttons both fall through to the last value, 8.
    return type == BS_AUTOCHECKBOX ? 17 : type == BS_GROUPBOX ? 10 : 8;
  }
  // A plain list loses 21 pixels, a colour list 38, because the swatch takes another 17.
  if (cls == u"COMBOBOX") return 17 + 4 + ((c.style & owner_drawn) ? 17 : 0);
  // Reached by every remaining class, not just labels; the edit and slider styles in the tables
  // lack this bit and so get 0.
  return (c.style & SS_SUNKEN) ? 2 : 0;
}

// Runs each test once per language with that language's library loaded. Pointers from dialog()
// lead into the loaded module and are good only until TearDown; table() and shown() return copies.
class DialogResources : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    const Language& lang = GetParam();
    // For French this gives fr-FR/KERVO_Durnv_fr18_64_14Res.dll under the driver's directory.
    const std::filesystem::path path =
        kervo::test::driver_dir() / lang.folder / (std::string("KERVO_Durnv_") + lang.code + "18_64_14Res.dll");
    module_ = LoadLibraryW(u16(path.string()).c_str());
    ASSERT_NE(module_, nullptr) << "cannot load " << path;
  }
  void TearDown() override {
    // TearDown also runs when the load in SetUp has failed, and then there is no module to free.
    if (module_) FreeLibrary(module_);
  }

  // Returned as a std::string so that comparisons with "en" or "fr" compare characters rather than
  // pointers.
  std::string code() const { return GetParam().code; }

  // Null when the library has no such dialog, so callers assert on the result before using it.
  const RES_DIALOG* dialog(int id) const {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG);
    return found ? static_cast<const RES_DIALOG*>(LockResource(LoadResource(module_, found))) : nullptr;
  }

  // Empty entries are kept, since PaperTypeNames uses them to end its lists. A table that is not
  // there gives an empty vector, which callers catch by checking the size.
  std::vector<std::u16string> table(const char16_t* name) const {
    HRSRC found = FindResourceW(module_, name, RT_TEXT_TABLE);
    if (!found) return {};
    const auto* t = static_cast<const RES_TEXT_TABLE*>(LockResource(LoadResource(module_, found)));
    return {t->texts, t->texts + t->count};
  }

  // Gathers what can appear in one control, from the named table or from the string range. An id
  // without a string adds nothing to the result.
  std::vector<std::u16string> shown(const Shown_Texts& s) const {
    if (s.table) return table(s.table);
    std::vector<std::u16string> out;
    for (UINT id = s.first_string; id <= s.last_string; ++id) {
      WCHAR text[256] = {};
      if (LoadStringW(module_, id, text, 256) > 0) out.push_back(text);
    }
    return out;
  }

  // Null until SetUp has loaded the library; owned by the fixture.
  HMODULE module_ = nullptr;
};

// Walks the template and the English table side by side. Ids, classes, styles and help ids must
// agree in every language; texts and positions only in English, because a translation may need a
// wider or shifted control.
TEST_P(DialogResources, ControlsAreTheEnglishTemplatesInEveryLanguage) {
  const bool en = code() == "en";
  for (const Dialog_Case& d : dialogs) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    const RES_DIALOG* t = dialog(d.id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->style, 0x80C800C0u) << "popup, caption, system menu, modal frame, set font";
    // A template without a font reads as an empty name and fails the comparison instead of passing
    // a null pointer on.
    EXPECT_EQ(u8(t->font ? t->font : u""), code() == "sc" ? "宋体" : "MS Sans Serif");
    EXPECT_EQ(t->font_points, 9);
    ASSERT_NE(t->caption, nullptr);
    EXPECT_FALSE(u8(t->caption).empty());
    if (en) {
      EXPECT_EQ(u8(t->caption), d.english_caption);
    }
    // Fatal, because the loop below indexes both arrays with the same i.
    ASSERT_EQ(t->item_count, d.english.size());
    for (size_t i = 0; i < d.english.size(); ++i) {
      const Expected& e = d.english[i];
      const RES_DIALOG_ITEM& c = t->items[i];
      SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + e.text + "\"");
      EXPECT_EQ(c.id, e.id);
      EXPECT_EQ(u8(c.class_name), e.class_name);
      EXPECT_EQ(c.style, e.style);
      EXPECT_EQ(c.help_id, e.help_id);
      ASSERT_NE(c.text, nullptr);
      // Compares only whether the two texts are empty; what a translation may share with English
      // is the next test's matter.
      EXPECT_EQ(*c.text == 0, *e.text == 0) << "a text where English has one, and only there";
      if (en) {
        EXPECT_EQ(u8(c.text), e.text);
        EXPECT_TRUE(c.x == e.x && c.y == e.y && c.cx == e.cx && c.cy == e.cy)
            << c.x << "," << c.y << " " << c.cx << "x" << c.cy;
      }
    }
  }
  // Sizes in dialog units: the Custom Properties dialog's by language, Paper Config's in English.
  auto size = [&](int id) { return std::pair<int, int>(dialog(id)->cx, dialog(id)->cy); };
  // French is wider and slightly lower at 338 by 241, English is 323 by 243, and the other six
  // languages share 323 by 246. The loop above has already asserted that both dialogs exist, so
  // the lambda need not check for null.
  EXPECT_EQ(size(101), (en ? std::pair(323, 243) : code() == "fr" ? std::pair(338, 241) : std::pair(323, 246)));
  if (en) {
    EXPECT_EQ(size(133), std::pair(219, 362));
  }

  HRSRC bitmap = FindResourceW(module_, MAKEINTRESOURCEW(143), RT_BITMAP);
  ASSERT_NE(bitmap, nullptr) << "bitmap 143 is carried in every language";
  const auto* b = static_cast<const RES_BITMAP*>(LockResource(LoadResource(module_, bitmap)));
  // 54 bytes are the 14-byte file header and the 40-byte info header; having them makes the byte
  // reads below valid.
  ASSERT_GE(b->size, 54u);
  // Bitmap resources usually leave out the file header, but this one is a complete file and must
  // begin with its signature.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->bmp), 2), "BM");
  // The file header stores the size least significant byte first: 36 10 00 00 in hex is 0x1036, or
  // 4150. The top byte is widened to unsigned before the shift, so that a value of 0x80 or more
  // does not reach an int's sign bit.
  EXPECT_EQ(b->bmp[2] | b->bmp[3] << 8 | b->bmp[4] << 16 | uint32_t(b->bmp[5]) << 24, b->size) << "the whole file";
}

// Every caption and control text of both templates is translated, except what a language keeps as
// English has it on purpose: arrows, units and numbers everywhere, and the words it shares.
TEST_P(DialogResources, TemplateTextsAreTranslated) {
  // These texts are left out of the comparison in every language.
  const std::set<std::string> kept_everywhere = {"->", "(%)", "-50", "50", "0", "60", "-70", "70"};
  const std::string suction_scale = "Standard   -1     -2     -3      -4";
  // Keyed by English text, so one entry covers every control with that text in both dialogs. Each
  // language needs a key here, even with an empty set, because at() throws on an unknown code.
  const std::map<std::string, std::set<std::string>> kept = {
      {"en", {}},
      {"fr", {"Substitution", "Gamma", "OK", suction_scale}},
      {"ge", {"Gamma", "OK", suction_scale}},
      {"it", {"Gamma", "OK", suction_scale}},
      {"ko", {"(0.01%)", "(0.1mm)"}},
      {"sc", {"(0.01%)"}},
      {"sp", {"Gamma"}},
      {"tc", {"(0.01%)"}},
  };
  if (code() == "en") return;
  const std::set<std::string>& own = kept.at(code());
  for (const Dialog_Case& d : dialogs) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    const RES_DIALOG* t = dialog(d.id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(u8(t->caption), d.english_caption);
    ASSERT_EQ(t->item_count, d.english.size());
    for (size_t i = 0; i < d.english.size(); ++i) {
      const std::string english = d.english[i].text, text = u8(t->items[i].text);
      if (english.empty() || kept_everywhere.count(english)) continue;
      // Works in both directions: a text equal to English must be listed, and a listed text must
      // still equal English. French "Gamma" has to stay as it is, German "Substitution" has to
      // differ, and an entry left behind after a later translation fails too.
      EXPECT_EQ(text == english, own.count(english) == 1) << "control " << i + 1 << " \"" << text << "\"";
    }
  }
}

// Inside the dialog, clear of each other (group boxes hold controls, the list of a drop-down list
// may hang over others), and in the group boxes they are in in English, not across their edges.
TEST_P(DialogResources, ControlsLieInsideTheDialogApartAndInTheirGroups) {
  // Compares every control with every other one. Two ordinary controls must be apart; a pair with
  // a group box is judged from the side of the control that may be in it, so when only c is a
  // group box the pair waits for the turn where the roles are swapped.
  for (const Dialog_Case& d : dialogs) {
    SCOPED_TRACE("dialog " + std::to_string(d.id));
    const RES_DIALOG* t = dialog(d.id);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->item_count, d.english.size());
    for (size_t i = 0; i < t->item_count; ++i) {
      const RES_DIALOG_ITEM& c = t->items[i];
      const RECT a = place(c);
      EXPECT_TRUE(inside(a, {0, 0, t->cx, t->cy})) << "control " << i + 1 << " \"" << u8(c.text) << "\"";
      for (size_t j = 0; j < t->item_count; ++j) {
        const RES_DIALOG_ITEM& other = t->items[j];
        const RECT b = place(other);
        if (j == i) continue;
        if (!is_group_box(c) && !is_group_box(other)) {
          // Overlap is symmetric, so each pair is tested and reported once.
          if (j > i) {
            EXPECT_FALSE(overlap(a, b)) << "controls " << i + 1 << " and " << j + 1;
          }
        } else if (is_group_box(other)) {
          // Membership is computed afresh from each language's own rectangles, so a control may
          // move as long as its group does not change. In English "Substitution" spans 15 to 265
          // by 25 to 102, inside "Print Color Conversion" at 6 to 315 by 5 to 108; every language
          // must keep that nesting.
          EXPECT_EQ(inside(a, b), inside(place(d.english[i]), place(d.english[j])))
              << "control " << i + 1 << " in group box " << j + 1 << " as in English";
          // Overlapping is fine when either rectangle holds the other, which allows nested group
          // boxes; what fails is a partial overlap.
          EXPECT_FALSE(overlap(a, b) && !inside(a, b) && !inside(b, a))
              << "control " << i + 1 << " across the edge of group box " << j + 1;
        }
      }
    }
  }
}

// Template texts, and the texts the dialogs' code puts into their controls, on one line in the
// dialog's font, their ink inside the control to the pixel: a static text's word wider than its box
// is cut at the right edge.
TEST_P(DialogResources, TextsFitTheirControlsInTheDialogFont) {
  // Returns an AssertionResult rather than a bool so that a failure prints the text and its
  // measured pixels.
  auto fits = [](const RES_DIALOG& t, const RES_DIALOG_ITEM& c, std::u16string_view text) -> testing::AssertionResult {
    const SIZE base = win::dialog_base_units(t.font, t.font_points);
    const SIZE size = win::text_extent(t.font, t.font_points, text);
    const int ink = win::text_ink_width(t.font, t.font_points, text);
    // A horizontal dialog unit is a quarter of the font's base width, and MulDiv rounds to the
    // nearest pixel. With a base width of 6, a push button 41 units wide is 61.5, so 62 pixels,
    // and after its frame's 8 there is room for 54.
    const int room = MulDiv(c.cx, base.cx, 4) - text_inset_px(c);
    if (ink > room)
      return testing::AssertionFailure() << "\"" << u8(std::u16string(text)) << "\" reaches " << ink
                                         << " px, control " << c.id << " has " << room;
    // For these two the height is not that of a text line: a COMBOBOX's cy includes its opened
    // list and a group box's is the whole frame.
    const bool one_line = std::u16string_view(c.class_name) != u"COMBOBOX" && !is_group_box(c);
    // A vertical dialog unit is an eighth of the base height, so a label 8 units high is exactly
    // one base height tall.
    if (one_line && size.cy > MulDiv(c.cy, base.cy, 8))
      return testing::AssertionFailure() << "\"" << u8(std::u16string(text)) << "\" is " << size.cy << " px high";
    return testing::AssertionSuccess();
  };
  // Returns the first match or null. Meant for real ids only, as `none` would find whichever label
  // comes first.
  auto control = [](const RES_DIALOG& t, int id) -> const RES_DIALOG_ITEM* {
    for (uint32_t i = 0; i < t.item_count; ++i)
      if (t.items[i].id == id) return &t.items[i];
    return nullptr;
  };

  for (int id : {101, 133}) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    const RES_DIALOG* t = dialog(id);
    ASSERT_NE(t, nullptr);
    // If the font measured nothing, the size checks below would say nothing about the texts.
    ASSERT_GT(win::text_extent(t->font, t->font_points, u"M").cx, 0) << "no font to measure with";
    for (uint32_t i = 0; i < t->item_count; ++i) {
      if (*t->items[i].text) {
        EXPECT_TRUE(fits(*t, t->items[i], t->items[i].text)) << "control " << i + 1;
      }
    }
  }
  // These texts are not in the template, so the loop above cannot cover them; each is measured
  // against the control of the same language's dialog.
  for (const Shown_Texts& s : shown_texts) {
    SCOPED_TRACE("dialog " + std::to_string(s.dialog) + ", control " + std::to_string(s.control));
    const RES_DIALOG* t = dialog(s.dialog);
    ASSERT_NE(t, nullptr);
    const RES_DIALOG_ITEM* c = control(*t, s.control);
    ASSERT_NE(c, nullptr);
    const std::vector<std::u16string> texts = shown(s);
    ASSERT_FALSE(texts.empty());
    for (const std::u16string& text : texts) {
      // PaperTypeNames holds empty entries as list ends; there is nothing to measure in them.
      if (!text.empty()) {
        EXPECT_TRUE(fits(*t, *c, text));
      }
    }
  }
}

TEST_P(DialogResources, PaperTypeNamesAndQualityTexts) {
  // Four lists, each ended by an empty name.
  std::vector<std::vector<std::u16string>> lists(1);
  // Begins with one open list, and each empty name closes it and opens the next. Twelve names, an
  // end, eight names and three more ends give lists of 12, 8, 0, 0 and 0.
  for (const std::u16string& name : table(u"PaperTypeNames")) {
    EXPECT_LE(name.size(), 59u) << u8(name) << ": a name and its ending zero fill at most a row of 60";
    if (name.empty())
      lists.emplace_back();
    else
      lists.back().push_back(name);
  }
  // Four ends leave five lists, the fifth being whatever follows the last end.
  ASSERT_EQ(lists.size(), 5u);
  EXPECT_TRUE(lists[4].empty()) << "nothing after the fourth list";
  const auto& colour = lists[0];
  // Fatal, since the next check takes the first eight names and the English loop indexes up to
  // twelve.
  ASSERT_EQ(colour.size(), 12u) << "first cartridge, colour";
  EXPECT_EQ(lists[1], std::vector(colour.begin(), colour.begin() + 8)) << "monochrome: the first 8, in order";
  EXPECT_TRUE(lists[2].empty() && lists[3].empty()) << "the second cartridge has none";
  EXPECT_EQ(std::set(colour.begin(), colour.end()).size(), colour.size()) << "names tell the papers apart";

  const std::vector<std::u16string> quality = table(u"QualityTexts");
  // Fatal, because both entries are indexed next.
  ASSERT_EQ(quality.size(), 2u);
  EXPECT_NE(quality[0], quality[1]);
  EXPECT_FALSE(quality[0].empty() || quality[1].empty());
  if (code() == "en") {
    const char* const english[] = {"Standard Bond", "Standard Bond (line drawing)", "Light Matte Stock",
                                   "Light Matte Stock (line drawing)", "Coated Inkjet Stock",
                                   "Deluxe Matte Stock / Conservation Matte Stock", "Vellum Sheet",
                                   "Vellum Sheet <Low Duty>", "Gloss Photo Stock (170)", "Satin Photo Stock (170)",
                                   "Gloss Photo Stock", "Satin Photo Stock"};
    for (size_t i = 0; i < colour.size(); ++i) EXPECT_EQ(u8(colour[i]), english[i]);
    EXPECT_EQ(u8(quality[0]), "Quality Selection: High");
    EXPECT_EQ(u8(quality[1]), "Quality Selection: Fast");
  }
}

// The Custom Properties dialog's messages and file-dialog texts (strings 200 to 213): translated, with
// the parts its code formats or parses as English has them: each "%s" (and no other conversion, which
// would read an argument the code never passes) and the filter's pattern ending the description.
TEST_P(DialogResources, CustomPropertiesMessagesKeepTheirFormats) {
  // The English library is loaded next to the tested one as the reference for the formats; in the
  // English run the strings are compared with themselves.
  const std::filesystem::path en_path = kervo::test::driver_dir() / "en-US" / "KERVO_Durnv_en18_64_14Res.dll";
  HMODULE english = LoadLibraryW(u16(en_path.string()).c_str());
  ASSERT_NE(english, nullptr) << "cannot load " << en_path;
  auto text = [](HMODULE module, UINT id) {
    const WCHAR* resource = nullptr;
    // With a buffer size of 0, LoadStringW copies nothing but stores a pointer to the resource's
    // own characters and returns their count. These need not end in a zero, so the string is built
    // from pointer and length.
    const int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&resource), 0);
    return n > 0 && resource ? std::u16string(resource, n) : std::u16string();
  };
  // Counts occurrences that do not overlap. The part must not be empty, or the search would never
  // move on.
  auto count = [](std::u16string_view s, std::u16string_view part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != s.npos; at = s.find(part, at + part.size())) ++n;
    return n;
  };
  constexpr std::u16string_view filter = u"|*.px_||";
  for (UINT id = 200; id <= 213; ++id) {
    SCOPED_TRACE("string " + std::to_string(id));
    const std::u16string en = text(english, id), own = text(module_, id);
    ASSERT_FALSE(en.empty());
    ASSERT_FALSE(own.empty()) << "missing";
    if (code() != "en") {
      EXPECT_NE(own, en) << "not translated";
    }
    // The number of "%s" has to match, not their place, so a translation may order its sentence
    // freely.
    EXPECT_EQ(count(own, u"%s"), count(en, u"%s")) << u8(own);
    // Every percent sign must begin a "%s": "%d" counts one against none and fails, and so does
    // "%%" with two against none.
    EXPECT_EQ(count(own, u"%"), count(own, u"%s")) << u8(own) << ": a conversion other than %s";
    EXPECT_EQ(count(own, filter), count(en, filter)) << u8(own);
    if (count(en, filter)) {
      // The pattern must be the very end of the string, with at least one character of description
      // before it.
      EXPECT_TRUE(own.ends_with(filter) && own.size() > filter.size())
          << u8(own) << ": a description, then the pattern";
    }
  }
  FreeLibrary(english);
}

// The generator names each run by its language code, so a failure reads
// All/DialogResources.TemplateTextsAreTranslated/fr instead of ending in an index.
INSTANTIATE_TEST_SUITE_P(All, DialogResources, ::testing::ValuesIn(languages),
                         [](const auto& info) { return std::string(info.param.code); });

}  // namespace
