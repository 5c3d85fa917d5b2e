// Paper Config, run modally on the driver's own template 133 with a scripted user: what it shows,
// what its edits accept, how sliders and edits follow each other, Reset To Defaults, and what OK
// stores into CurrentPaperValues (and Cancel does not).
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/dialog_fixture.h"
#include "advanced_definitions.h"
#include "afxwin.h"
#include "dlg_detail_setting.h"
#include "own_resources.h"

namespace {
using namespace kervo::test;

// Controls of template 133.
constexpr int roll_tension_list = 1032, thickness_edit = 1033, ink_slider = 1034,
              feed_edit = 1035, ink_edit = 1036, feed_slider = 1039, suction_slider = 1040, gap_list = 1041,
              drying_slider = 1043, drying_edit = 1044;

// Seven different values, so that a value stored into the wrong field shows.
constexpr Paper_Adjustments opening{.roll_tension = 1, .feed_offset = -33, .ink_density = 21, .drying_time = 17,
                                    .paper_thickness = 5, .suction = 3, .platen_gap = 2};

// The controls as one `show` step wrote them: id -> the rest of its line.
class Shown {
 public:
  std::string text(int id) const {
    const std::string l = line(id);
    const size_t a = l.find('"'), b = l.find('"', a + 1);
    return a == std::string::npos || b == std::string::npos ? "<no text>" : l.substr(a + 1, b - a - 1);
  }
  int position(int id) const { return number_after(id, "position "); }
  int selection(int id) const { return number_after(id, "selection "); }
  std::string entries(int id) const {
    const std::string l = line(id);
    const size_t a = l.find('['), b = l.rfind(']');
    return a == std::string::npos || b == std::string::npos ? "<no entries>" : l.substr(a + 1, b - a - 1);
  }
  std::map<int, std::string> lines;

 private:
  std::string line(int id) const {
    auto it = lines.find(id);
    return it == lines.end() ? std::string() : it->second;
  }
  int number_after(int id, const std::string& key) const {
    const std::string l = line(id);
    const size_t at = l.find(key);
    return at == std::string::npos ? INT_MIN : std::stoi(l.substr(at + key.size()));
  }
};

std::vector<Shown> parse_shows(const std::string& output) {
  std::vector<Shown> shows;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("window ", 0) == 0) {
      shows.emplace_back();
    } else if (!shows.empty()) {
      std::istringstream fields(line);
      int id = 0;
      std::string rest;
      if (fields >> id && std::getline(fields, rest)) shows.back().lines[id] = rest;
    }
  }
  return shows;
}

// Every control of the dialog shows these values.
void expect_shows(const Shown& shown, const Paper_Adjustments& v) {
  EXPECT_EQ(shown.text(ink_edit), std::to_string(v.ink_density));
  EXPECT_EQ(shown.position(ink_slider), v.ink_density);
  EXPECT_EQ(shown.text(drying_edit), std::to_string(v.drying_time));
  EXPECT_EQ(shown.position(drying_slider), v.drying_time);
  EXPECT_EQ(shown.text(feed_edit), std::to_string(v.feed_offset));
  EXPECT_EQ(shown.position(feed_slider), v.feed_offset);
  EXPECT_EQ(shown.text(thickness_edit), std::to_string(v.paper_thickness));
  EXPECT_EQ(shown.position(suction_slider), v.suction);
  EXPECT_EQ(shown.selection(roll_tension_list), v.roll_tension);
  EXPECT_EQ(shown.selection(gap_list), v.platen_gap);
}

Paper_Adjustments adjustments_of(const PaperValues& r) {
  return {r.rolltension, r.feedoffset, r.inkdensity, r.pagedrying, r.paperthick, r.vacuum, r.gap};
}

class Paper_Config_Test : public Dialog_Test {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    CurrentPaperValues = opening;
  }
  void TearDown() override {
    EXPECT_TRUE(win::message_boxes().empty()) << "the dialog shows no message: " << u8(win::message_boxes()[0].text);
    CurrentPaperValues = saved_values_;
    DefaultsRecordIndex = saved_index_;
    Dialog_Test::TearDown();
  }

  // Runs the dialog as the Custom Properties dialog does, with the driver's resources.
  INT_PTR run(const std::string& steps) {
    script(steps);
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CDlgDetailSetting dialog;
    const INT_PTR result = dialog.DoModal();
    shows_ = parse_shows(win::script_output());
    return result;
  }
  // What the n-th `show` step saw.
  Shown shown(size_t n = 0) const {
    EXPECT_LT(n, shows_.size()) << "no show step " << n;
    return n < shows_.size() ? shows_[n] : Shown{};
  }

 private:
  Paper_Adjustments saved_values_ = CurrentPaperValues;
  int saved_index_ = DefaultsRecordIndex;
  std::vector<Shown> shows_;
};

TEST_F(Paper_Config_Test, OpensOnTheCurrentValuesAndLeavingWithoutOkKeepsThem) {
  DefaultsRecordIndex = 6;
  for (const char* leave : {"click 2", "key escape", "close"}) {
    SCOPED_TRACE(leave);
    win::clear_script();
    EXPECT_EQ(run("show\n"
                  "type 1036 \"-9\"\n"
                  "drag 1043 30\n"
                  "pick 1041 4\n"
                  "click 1031\n"
                  "type 1033 \"12\"\n" +
                  std::string(leave)),
              IDCANCEL);
    expect_shows(shown(0), opening);
    EXPECT_EQ(CurrentPaperValues, opening);
  }
}

// Each row types into one edit (whose whole text the typing replaces); the other values stay.
struct Edit_Case {
  const char* steps;
  int edit;
  const char* shows;
  int32_t Paper_Adjustments::*field;
  int32_t stored;
};
const Edit_Case edit_cases[] = {
    {"type 1036 \"-\"", ink_edit, "-", &Paper_Adjustments::ink_density, 21},  // a lone sign waits for digits
    {"type 1035 \"+\"", feed_edit, "+", &Paper_Adjustments::feed_offset, -33},
    {"type 1036 \"+45\"", ink_edit, "45", &Paper_Adjustments::ink_density, 45},  // rewritten as its slider moves
    {"type 1035 \"-8\"", feed_edit, "-8", &Paper_Adjustments::feed_offset, -8},
    {"type 1044 \"-\"", drying_edit, "", &Paper_Adjustments::drying_time, 17},  // no sign in unsigned edits
    {"type 1033 \"+\"", thickness_edit, "", &Paper_Adjustments::paper_thickness, 5},
    {"type 1033 \"-7\"", thickness_edit, "7", &Paper_Adjustments::paper_thickness, 7},  // emptied, then typed on
    // The slider rewrites the edit as it follows; typing goes on at the end.
    {"type 1036 \"1\"\ntype 1036 \"2\"", ink_edit, "12", &Paper_Adjustments::ink_density, 12},
    {"type 1036 \"12a\"", ink_edit, "12", &Paper_Adjustments::ink_density, 12},
    {"type 1044 \"4x\"", drying_edit, "4", &Paper_Adjustments::drying_time, 4},
    {"type 1035 \"x\"", feed_edit, "", &Paper_Adjustments::feed_offset, -33},
    {"type 1044 \"123\"", drying_edit, "12", &Paper_Adjustments::drying_time, 12},  // two characters at most
    {"type 1035 \"-80\"", feed_edit, "-70", &Paper_Adjustments::feed_offset, -70},
    {"type 1036 \"100\"", ink_edit, "50", &Paper_Adjustments::ink_density, 50},
    {"type 1036 \"-51\"", ink_edit, "-50", &Paper_Adjustments::ink_density, -50},
    {"type 1044 \"99\"", drying_edit, "60", &Paper_Adjustments::drying_time, 60},
    {"type 1033 \"0\"", thickness_edit, "1", &Paper_Adjustments::paper_thickness, 1},
    {"type 1033 \"16\"", thickness_edit, "15", &Paper_Adjustments::paper_thickness, 15},
    {"type 1033 \"9\"", thickness_edit, "9", &Paper_Adjustments::paper_thickness, 9},
    {"settext 1035 \"\"", feed_edit, "", &Paper_Adjustments::feed_offset, -33},  // empty keeps the value
    {"type 1036 \"7\"\nsettext 1036 \"\"", ink_edit, "", &Paper_Adjustments::ink_density, 7},
};

TEST_F(Paper_Config_Test, EditsKeepToSignsDigitsAndBounds) {
  const std::map<int, std::pair<int, int32_t Paper_Adjustments::*>> slider_of = {
      {ink_edit, {ink_slider, &Paper_Adjustments::ink_density}},
      {drying_edit, {drying_slider, &Paper_Adjustments::drying_time}},
      {feed_edit, {feed_slider, &Paper_Adjustments::feed_offset}}};
  for (const Edit_Case& c : edit_cases) {
    SCOPED_TRACE(c.steps);
    win::clear_script();
    CurrentPaperValues = opening;
    // The focus starts on the first slider; moved off it first, its repainting does not rewrite an edit
    // while the row types.
    ASSERT_EQ(run(std::string("focus 1032\n") + c.steps + "\nshow\nclick 1"), IDOK);
    const Shown s = shown();
    EXPECT_EQ(s.text(c.edit), c.shows);
    Paper_Adjustments expected = opening;
    expected.*c.field = c.stored;
    EXPECT_EQ(CurrentPaperValues, expected);
    for (const auto& [edit, slider] : slider_of)
      EXPECT_EQ(s.position(slider.first), expected.*slider.second) << "slider " << slider.first;
  }
}

TEST_F(Paper_Config_Test, RejectedFirstCharacterEmptiesOnlyItsOwnEdit) {
  CurrentPaperValues.platen_gap = 2;  // "Wide", the start of "Wider" before it
  ASSERT_EQ(run("focus 1032\n"
                "type 1036 \"-\"\n"
                "type 1044 \"x\"\n"
                "show\n"
                "click 1"),
            IDOK);
  EXPECT_EQ(shown().text(drying_edit), "");
  EXPECT_EQ(shown().text(ink_edit), "-");
  EXPECT_EQ(shown().selection(gap_list), 2);
  EXPECT_EQ(shown().selection(roll_tension_list), opening.roll_tension);
  EXPECT_EQ(CurrentPaperValues, opening);
}

TEST_F(Paper_Config_Test, DraggedSliderWritesItsEdit) {
  struct Drag {
    int slider, position, edit;
    int32_t Paper_Adjustments::*field;
  };
  const Drag drags[] = {{ink_slider, -20, ink_edit, &Paper_Adjustments::ink_density},
                        {drying_slider, 40, drying_edit, &Paper_Adjustments::drying_time},
                        {feed_slider, 35, feed_edit, &Paper_Adjustments::feed_offset}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.slider);
    win::clear_script();
    CurrentPaperValues = opening;
    ASSERT_EQ(run("drag " + std::to_string(d.slider) + " " + std::to_string(d.position) + "\nshow\nclick 1"), IDOK);
    EXPECT_EQ(shown().text(d.edit), std::to_string(d.position));
    Paper_Adjustments expected = opening;
    expected.*d.field = d.position;
    EXPECT_EQ(CurrentPaperValues, expected);
  }
}

TEST_F(Paper_Config_Test, KeyboardMoveOfTheSuctionSliderIsTakenAtOk) {
  ASSERT_EQ(run("focus 1040\nkey left\nkey left\nclick 1"), IDOK);
  Paper_Adjustments expected = opening;
  expected.suction = opening.suction - 2;
  EXPECT_EQ(CurrentPaperValues, expected);
}

TEST_F(Paper_Config_Test, ResetToDefaultsShowsTheRecordOfDefaultsRecordIndex) {
  ASSERT_EQ(DefaultPaperValues[6].paperthick, 1);
  ASSERT_EQ(DefaultPaperValues[6].pagedrying, 40);
  Paper_Adjustments second_cartridge = adjustments_of(DefaultPaperValues[12]);
  second_cartridge.paper_thickness = 1;  // its record holds zeros; 0 is below what the edit takes
  const struct {
    int index;
    Paper_Adjustments shown;
  } cases[] = {{6, adjustments_of(DefaultPaperValues[6])},
               {10, adjustments_of(DefaultPaperValues[10])},
               {12, second_cartridge},
               {-1, opening},  // outside the 80 records: nothing changes
               {80, opening}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    win::clear_script();
    CurrentPaperValues = opening;
    DefaultsRecordIndex = c.index;
    ASSERT_EQ(run("click 1031\nshow\nclick 1"), IDOK);
    expect_shows(shown(), c.shown);
    EXPECT_EQ(CurrentPaperValues, c.shown);
  }
}

std::string entries_of(LPCWSTR table) {
  std::string out;
  for (const char16_t* name : own_text_table(table)) out += (out.empty() ? "\"" : ", \"") + u8(name) + "\"";
  return out;
}

TEST_F(Paper_Config_Test, ListsHoldTheDriversNamesAndStoreThePosition) {
  ASSERT_EQ(own_text_table(u"NameCodeList_RollTension").size(), 4u);
  ASSERT_EQ(own_text_table(u"NameCodeList_PlatenGap").size(), 5u);
  ASSERT_EQ(run("pick 1032 3\npick 1041 0\nshow\nclick 1"), IDOK);
  EXPECT_EQ(shown().entries(roll_tension_list), entries_of(u"NameCodeList_RollTension"));
  EXPECT_EQ(shown().entries(gap_list), entries_of(u"NameCodeList_PlatenGap"));
  Paper_Adjustments expected = opening;
  expected.roll_tension = 3;
  expected.platen_gap = 0;
  EXPECT_EQ(CurrentPaperValues, expected);
}

TEST_F(Paper_Config_Test, OkStoresEachValueInItsOwnField) {
  const std::string picture = std::string("paper_config_") + KERVO_TEST_DELIVERABLE + ".png";
  ASSERT_EQ(run("type 1036 \"12\"\n"
                "type 1035 \"-7\"\n"
                "type 1044 \"45\"\n"
                "type 1033 \"9\"\n"
                "focus 1040\n"
                "key right\n"
                "pick 1032 0\n"
                "pick 1041 3\n"
                "snapshot \"" +
                picture + "\"\nclick 1"),
            IDOK);
  EXPECT_EQ(CurrentPaperValues, (Paper_Adjustments{.roll_tension = 0, .feed_offset = -7, .ink_density = 12,
                                                   .drying_time = 45, .paper_thickness = 9, .suction = 4,
                                                   .platen_gap = 3}));
  EXPECT_TRUE(std::filesystem::exists(snapshot_dir() / picture));
}

// Values out of range: the numbers are shown at the nearer bound and OK stores that; a list index
// is its list's first entry, as the driver prints it; a suction keeps its value (the driver sends no
// level for it) until the slider is moved, which shows it at the nearer end.
TEST_F(Paper_Config_Test, ValuesOutOfRangeAreShownAsPrintedAndOkStoresThat) {
  const struct {
    Paper_Adjustments given, shown, stored;
  } cases[] = {
      {{.roll_tension = 7, .feed_offset = -200, .ink_density = 80, .drying_time = 99, .paper_thickness = 0,
        .suction = 9, .platen_gap = -3},
       {.roll_tension = 0, .feed_offset = -70, .ink_density = 50, .drying_time = 60, .paper_thickness = 1,
        .suction = 4, .platen_gap = 0},
       {.roll_tension = 0, .feed_offset = -70, .ink_density = 50, .drying_time = 60, .paper_thickness = 1,
        .suction = 9, .platen_gap = 0}},
      {{.roll_tension = -1, .feed_offset = 71, .ink_density = -51, .drying_time = -1, .paper_thickness = 100,
        .suction = -1, .platen_gap = 5},
       {.roll_tension = 0, .feed_offset = 70, .ink_density = -50, .drying_time = 0, .paper_thickness = 15,
        .suction = 0, .platen_gap = 0},
       {.roll_tension = 0, .feed_offset = 70, .ink_density = -50, .drying_time = 0, .paper_thickness = 15,
        .suction = -1, .platen_gap = 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.ink_density);
    win::clear_script();
    CurrentPaperValues = c.given;
    ASSERT_EQ(run("show\nclick 1"), IDOK);
    expect_shows(shown(), c.shown);
    EXPECT_EQ(CurrentPaperValues, c.stored);
  }
  // Moved with the keyboard, also away and back, or with the mouse to where it stands, the slider
  // gives its position.
  for (const auto& [steps, position] :
       {std::pair{"focus 1040\nkey left", 3}, {"focus 1040\nkey left\nkey right", 4}, {"drag 1040 4", 4}}) {
    SCOPED_TRACE(steps);
    win::clear_script();
    CurrentPaperValues = opening;
    CurrentPaperValues.suction = 9;
    ASSERT_EQ(run(std::string(steps) + "\nclick 1"), IDOK);
    Paper_Adjustments expected = opening;
    expected.suction = position;
    EXPECT_EQ(CurrentPaperValues, expected);
  }
}

}  // namespace
