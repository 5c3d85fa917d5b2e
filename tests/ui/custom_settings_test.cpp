// The Custom Properties dialog run as the host runs it: CustomConfigure on a plotter definition, a
// scripted user, and what reaches the configuration's items and the working copy.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <new>
#include <optional>

#include "../platform/dialog_fixture.h"
#include "../raster/device_support.h"
#include "advanced_definitions.h"
#include "colour_lists_support.h"
#include "custom_items.h"
#include "definition_file.h"
#include "definitions_support.h"
#include "deliverable.h"
#include "dlg_custom_settings.h"
#include "kervo_series.h"
#include "mx_object.h"
#include "own_resources.h"
#include "print_modes.h"
#include "ui_strings.h"

#if !KERVO_SERIES_MX_OBJECT_ALLOCATORS
// From interface 14 on the platform's objects come from the global `new`, which throws when memory
// runs out: here an allocation of one size can be made to, after `failing_skip` of that size.
namespace {
std::atomic<size_t> failing_size{0};
std::atomic<int> failing_skip{0};
}  // namespace

// Not inlined, so that the compiler sees no free() of a block that new made.
[[gnu::noinline]] void* operator new(size_t size) {
  size_t armed = size;
  if (size && failing_size == size && failing_skip.fetch_sub(1) <= 0 && failing_size.compare_exchange_strong(armed, 0))
    throw std::bad_alloc();
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, size_t) noexcept { std::free(block); }
#endif

namespace {

using namespace kervo::test;

std::optional<int32_t> item_value(const MX_Plotter_Definition& definition, const char16_t* name) {
  auto item = definition.get_plotter_configuration()->get_custom_configuration()->find(name);
  if (!item || !item->get_data()) return std::nullopt;
  const MX_Custom_Data* data = item->get_data();
  if (data->get_type() == MX_Custom_Data::Boolean_Data)
    return static_cast<const MX_Std_Boolean_Custom_Data*>(data)->get_value() ? 1 : 0;
  return static_cast<const MX_Std_Long_Custom_Data*>(data)->get_value();
}

// Every item the dialog reads, as a saved configuration of variant 0 holds them, with changes.
std::vector<Item> items_with(const std::map<std::u16string, Item_Value>& changes,
                             const std::vector<std::u16string>& absent = {}) {
  std::vector<Item> items;
  for (const auto& row : custom_item::table) {
    const std::u16string name = row.name;
    if (std::find(absent.begin(), absent.end(), name) != absent.end()) continue;
    Item_Value value = row.type == custom_item::boolean_data ? Item_Value(false) : Item_Value(int32_t{0});
    if (name.starts_with(u"PaperThick_")) value = int32_t{1};
    if (auto it = changes.find(name); it != changes.end()) value = it->second;
    items.push_back({row.name, value});
  }
  return items;
}

// The line `show` wrote for a control, e.g. "1002 COMBOBOX selection 1 entries [...]".
std::string line_of(const std::string& shown, const std::string& control) {
  const size_t at = shown.find("  " + control + " ");
  return at == std::string::npos ? std::string() : shown.substr(at + 2, shown.find('\n', at) - at - 2);
}

size_t entries_in(const std::string& line) {
  const size_t open = line.find('[');
  if (open == std::string::npos || line[open + 1] == ']') return 0;
  return static_cast<size_t>(std::count(line.begin() + static_cast<long>(open), line.end(), '"')) / 2;
}

bool disabled(const std::string& line) { return line.find(" disabled") != std::string::npos; }

// A text of the driver's own string table, as the program's deliverable words it.
std::string own(UINT id) { return u8(own_string(id)); }
std::string quality_text(bool fast) { return u8(own_text_table(u"QualityTexts")[fast ? 1 : 0]); }

// The host's main window as the driver's application sees it, for the life of the object.
struct Main_Window {
  CWinApp* app = nullptr;
  explicit Main_Window(CWnd* window) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    app = AfxGetApp();
    if (app) app->m_pMainWnd = window;
  }
  ~Main_Window() {
    if (app) app->m_pMainWnd = nullptr;
  }
};

class Custom_Properties : public Dialog_Test {
 protected:
  void SetUp() override {
    Dialog_Test::SetUp();
    kervo::mxhost::set_language(u16(KERVO_TEST_LANGUAGE_FOLDER));
    setenv("KERVO_TEMP_DIR", temp_.path().string().c_str(), 1);
    SettingsCommitted = 0;
    ASSERT_TRUE(SetWorkingPaths());
    working_copy_ = fs::path(u8(WorkingDefinitionPath.data()));
    fs::remove(working_copy_);
    definition_ = host_definition(handler_, sample_config(0), entry_of(MX_True_Color_System));
    configure(4, 720.0f, {});
  }
  void TearDown() override {
    fs::remove(working_copy_);
    unsetenv("KERVO_TEMP_DIR");
    Dialog_Test::TearDown();
  }

  void configure(int depth_code, float dpi, const std::map<std::u16string, Item_Value>& changes,
                 const std::vector<std::u16string>& absent = {}) {
    auto rcm = definition_->get_plotter_configuration()->get_res_color_mem_configuration();
    rcm->color_depth().set_depth_code(depth_code);
    rcm->color_depth().set_resolution({dpi, dpi});
    set_items(*definition_, items_with(changes, absent));
  }
  std::optional<int32_t> item(const char16_t* name) const { return item_value(*definition_, name); }

  // Runs the dialog through the host's entry with a script; its answer.
  bool run(const std::string& steps) {
    script(steps);
    return definition_->CustomConfigure(nullptr);
  }
  // Runs the dialog class itself, so that its members can be looked at after it ends.
  INT_PTR run_dialog(CDlgCustomSettings& dialog, const std::string& steps) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    script(steps);
    return dialog.DoModal();
  }
  std::string shown() const { return win::script_output(); }
  static PaperValues slot_values(int paper_index, float dpi, int color_mode = 1) {
    PaperValues values{};
    PaperSlot* slot = GetPaperSlot(dpi, 0, paper_index, color_mode);
    EXPECT_NE(slot, nullptr);
    if (slot) {
      EXPECT_EQ(ParsePaperValues(TextOf(*slot), values), 1);
    }
    return values;
  }

  Scratch_Dir temp_{"temp"};
  fs::path working_copy_;
  MX_Smart_Pointer<MX_Error_Handler> handler_{new MX_Error_Handler};
  MX_Smart_Pointer<MX_Plotter_Definition> definition_;
};

// ---- the entry

TEST_F(Custom_Properties, AnswersTrueExactlyOnOkWithTheReferenceCountUnchanged) {
  EXPECT_TRUE(definition_->Custom_Config_UI_Available());
  const int references = SPMP().count(definition_.get());
  struct Case {
    const char* steps;
    bool answer;
  } const cases[] = {{"click 1", true}, {"key enter", true}, {"click 2", false}, {"key escape", false},
                     {"close", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    EXPECT_EQ(run(c.steps), c.answer);
    EXPECT_EQ(SPMP().count(definition_.get()), references);
    EXPECT_EQ(SettingsCommitted, c.answer ? 1 : 0);
    win::clear_script();
  }
}

TEST_F(Custom_Properties, ParentIsOwnerAndIsLeftAsItWas) {
  HWND host = CreateWindowExW(0, u"STATIC", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  // Another window is active, so that a parent dropped on the way would show as another owner.
  HWND other = CreateWindowExW(0, u"STATIC", u"Other", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_EQ(GetActiveWindow(), other);
  HWND owner = nullptr;
  bool host_enabled = true;
  win::set_window_observer([&](win::Window_Event event, HWND w) {
    const auto info = win::window_info(w);
    if (event == win::Window_Event::created && info && !info->parent && !owner) {
      owner = info->owner;
      host_enabled = IsWindowEnabled(host) != 0;
    }
  });
  script("click 1");
  EXPECT_TRUE(definition_->CustomConfigure(host));
  win::set_window_observer({});
  EXPECT_EQ(owner, host);
  EXPECT_FALSE(host_enabled) << "the host waits while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(other));
  DestroyWindow(other);
  EXPECT_TRUE(IsWindow(host));
  EXPECT_TRUE(IsWindowEnabled(host)) << "enabled again after the modal run";
  EXPECT_EQ(CWnd::FromHandlePermanent(host), nullptr) << "detached";
  DestroyWindow(host);
}

TEST_F(Custom_Properties, MissingDefinitionPartsCancelBeforeAnythingIsWritten) {
  definition_->get_plotter_configuration()->set_custom_configuration(nullptr);
  EXPECT_FALSE(run("click 1"));
  EXPECT_FALSE(fs::exists(working_copy_));
  EXPECT_EQ(win::steps_left(), 1u) << "the dialog never waited for the user";
  win::clear_script();
}

// ---- opening

TEST_F(Custom_Properties, FirstOpeningWritesTheDefaultFileWithoutAMessage) {
  EXPECT_FALSE(run("snapshot \"custom_properties_opened.png\"\nclick 2"));
  EXPECT_TRUE(win::message_boxes().empty());
  EXPECT_EQ(read_bytes(working_copy_), default_file());
  EXPECT_TRUE(fs::exists(snapshot_dir() / "custom_properties_opened.png"));
}

TEST_F(Custom_Properties, InvalidWorkingCopyIsReportedOnceThenReplaced) {
  write_bytes(working_copy_, replace_all(default_file(), "</kervo>", ""));
  EXPECT_FALSE(run("answer ok\nclick 2"));
  ASSERT_EQ(win::message_boxes().size(), 1u);
  EXPECT_EQ(u8(win::message_boxes()[0].text), own(ui_string::definition_file_invalid));
  EXPECT_EQ(u8(win::message_boxes()[0].caption), own(ui_string::error_caption));
  EXPECT_EQ(win::message_boxes()[0].style & MB_ICONMASK, UINT(MB_ICONHAND));
  EXPECT_EQ(read_bytes(working_copy_), default_file());
  win::clear_message_boxes();
  EXPECT_FALSE(run("click 2"));
  EXPECT_TRUE(win::message_boxes().empty());
}

TEST_F(Custom_Properties, OpeningByColourModeResolutionAndCartridge) {
  struct Case {
    int depth;
    float dpi;
    int32_t cartridge, paper_kind;
    size_t paper_names;      // in list 1002
    int32_t print_mode_row;  // -1: none
    int defaults_record;
    bool fast;  // "Quality Selection: Fast", else "High"
  } const cases[] = {
      {4, 720.0f, 0, 3, 12, 7, 23, false},   {4, 360.0f, 0, 3, 12, 6, 3, true},
      {256, 300.0f, 0, 2, 12, 5, 2, false},  {-4, 360.0f, 0, 5, 8, 10, 45, true},
      {-256, 720.0f, 0, 5, 8, 11, 65, false}, {256, 360.0f, 1, 0, 0, 0, 12, true},
      {256, 720.0f, 1, 0, 0, 1, 32, false},  {4, 720.0f, 0, 40, 12, 81, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " " + std::to_string(int(c.dpi)) + " cartridge " +
                 std::to_string(c.cartridge) + " paper " + std::to_string(c.paper_kind));
    const bool color = c.depth > 0;
    configure(c.depth, c.dpi,
              {{u"CartrigeOpt", c.cartridge},
               {color ? u"PaperKindMode_mk_color" : u"PaperKindMode_mk_mono", c.paper_kind},
               {color ? u"PaperKindMode_pk_color" : u"PaperKindMode_pk_mono", c.paper_kind}});
    CDlgCustomSettings dialog(definition_, nullptr);
    ASSERT_EQ(run_dialog(dialog, "show\nclick 2"), IDCANCEL);
    EXPECT_EQ(dialog.m_colorMode, color ? 1 : 0);
    EXPECT_EQ(dialog.m_printModeRow, c.print_mode_row);
    EXPECT_EQ(DefaultsRecordIndex, c.defaults_record);
    // Colour correction: monochrome never; the second cartridge always; else column 9 of the row.
    const bool correction = color && (c.cartridge || (c.print_mode_row < 24 && Print_Mode_Table_Color[c.print_mode_row][pm_mode_source] == 2));
    EXPECT_EQ(dialog.m_colorCorrectEnabled, correction ? 1 : 0);
    const std::string out = shown();
    EXPECT_NE(line_of(out, "1031").find(quality_text(c.fast)), std::string::npos) << out;
    const std::string paper_types = line_of(out, "1002");
    EXPECT_EQ(entries_in(paper_types), c.paper_names) << paper_types;
    const bool listed = c.paper_kind < static_cast<int32_t>(c.paper_names);
    EXPECT_NE(paper_types.find(listed ? "selection " + std::to_string(c.paper_kind) : "selection -1"),
              std::string::npos) << paper_types;
    const std::string correction_list = line_of(out, "1011");
    EXPECT_EQ(!disabled(correction_list), correction) << correction_list;
    EXPECT_EQ(entries_in(correction_list), correction ? 2u : 0u) << correction_list;
    win::clear_script();
  }
}

TEST_F(Custom_Properties, ItemsAbsentOrMissingFromTheCapabilitiesTakeTheirDefaults) {
  configure(4, 360.0f, {{u"BothSideProcess_360", 2}, {u"InkDensity_360", 12}}, {u"PaperThick_360"});
  CDlgCustomSettings dialog(definition_, nullptr);
  ASSERT_EQ(run_dialog(dialog, "show\nclick 2"), IDCANCEL);
  EXPECT_EQ(CurrentPaperValues.paper_thickness, 1) << "thickness defaults to 1";
  EXPECT_EQ(CurrentPaperValues.ink_density, 12);
  EXPECT_EQ(dialog.m_bidirectional, 2) << "kept as read";
  EXPECT_NE(line_of(shown(), "1028").find("check 0"), std::string::npos) << "2 is shown unticked";
  win::clear_script();

  // Items the printer does not offer take their defaults though the configuration holds them; the
  // colour-conversion items do not ask the capabilities.
  configure(4, 360.0f, {{u"InkDensity_360", 12}, {u"GammaMode_360", 1}, {u"PaperThick_360", 9},
                        {u"RASTER_ChangeColor", true}});
  const auto capabilities = definition_->get_plotter_capabilities();
  MX_Custom_Capabilities fewer;
  for (const MX_Custom_Capability& c : capabilities->get_custom_capabilities()->capabilities()) {
    const std::u16string name = c.get_name().c_str();
    if (name != u"InkDensity_360" && name != u"GammaMode_360" && name != u"PaperThick_360" &&
        name != u"RASTER_ChangeColor")
      fewer.add(c.get_name(), c.get_value());
  }
  capabilities->set_custom_capabilities(&fewer);
  CDlgCustomSettings fewer_offered(definition_, nullptr);
  ASSERT_EQ(run_dialog(fewer_offered, "click 2"), IDCANCEL);
  EXPECT_EQ(CurrentPaperValues.ink_density, 0);
  EXPECT_EQ(CurrentPaperValues.paper_thickness, 1);
  EXPECT_EQ(fewer_offered.m_gammaIndex, 0);
  EXPECT_EQ(fewer_offered.m_changeColor, 1);
}

TEST_F(Custom_Properties, ColourConversionControlsFollowTheFlags) {
  struct Case {
    bool change, black, apply2;
    const char* steps;  // clicks after opening
    bool box_1005, boxes, lists_1_3, lists_2;
  } const cases[] = {
      {false, true, true, "", false, false, false, false},
      {true, true, true, "", true, false, false, false},
      {true, false, false, "", true, true, true, false},
      {true, false, true, "click 1022\n", true, true, true, false},   // row 2 off again
      {false, false, true, "click 1001\n", true, true, true, true},   // conversion turned on
      {true, true, true, "click 1005\n", true, true, true, true},     // black turned off
      {true, false, true, "click 1001\n", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.steps) + (c.change ? "change " : "") + (c.black ? "black " : "") + (c.apply2 ? "apply2" : ""));
    configure(4, 720.0f, {{u"RASTER_ChangeColor", c.change}, {u"RASTER_Draw2Black", c.black},
                          {u"RASTER_ConvertColor1", true}, {u"RASTER_ConvertColor2", c.apply2},
                          {u"RASTER_ConvertColor3", true}});
    CDlgCustomSettings dialog(definition_, nullptr);
    ASSERT_EQ(run_dialog(dialog, std::string(c.steps) + "show\nclick 2"), IDCANCEL);
    const std::string out = shown();
    EXPECT_FALSE(disabled(line_of(out, "1001")));
    EXPECT_EQ(!disabled(line_of(out, "1005")), c.box_1005) << out;
    for (const char* id : {"1021", "1022", "1023"}) EXPECT_EQ(!disabled(line_of(out, id)), c.boxes) << id;
    for (const char* id : {"1004", "1008", "1007", "1010"}) EXPECT_EQ(!disabled(line_of(out, id)), c.lists_1_3) << id;
    for (const char* id : {"1006", "1009"}) EXPECT_EQ(!disabled(line_of(out, id)), c.lists_2) << id;
    win::clear_script();
  }
}

TEST_F(Custom_Properties, ColourRowsOpenOnTheirItemsAndOkWritesTheChosenEntries) {
  configure(4, 720.0f, {{u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor1", true},
                        {u"RASTER_ConvertColor2", true}, {u"RASTER_ConvertColor3", true},
                        {u"RASTER_RGB_Compare1_IndexColor", 0x000000}, {u"RASTER_RGB_Swap1_IndexColor", 0xFFFFFF},
                        {u"RASTER_RGB_Swap2_IndexColor", 0x0101FF}, {u"RASTER_RGB_Compare3_IndexColor", 0x123456}},
            {u"RASTER_RGB_Compare2_IndexColor"});
  CDlgCustomSettings opened(definition_, nullptr);
  ASSERT_EQ(run_dialog(opened, "show\nclick 2"), IDCANCEL);
  EXPECT_EQ(opened.m_rows[CDlgCustomSettings::converted_2].list.m_customColor, 0x0101FF);
  EXPECT_EQ(opened.m_rows[CDlgCustomSettings::original_3].list.m_customColor, -1);
  const std::string out = shown();
  EXPECT_NE(line_of(out, "1004").find("selection 0"), std::string::npos) << "0x000000 is White";
  EXPECT_NE(line_of(out, "1008").find("selection 7"), std::string::npos) << "0xFFFFFF is Black";
  EXPECT_NE(line_of(out, "1009").find("selection 8"), std::string::npos) << "Other Colors";
  EXPECT_EQ(entries_in(line_of(out, "1006")), 0u) << "no item, no entries";
  EXPECT_NE(line_of(out, "1007").find("selection 0"), std::string::npos) << "no entry for 0x123456: the label's";
  win::clear_script();

  ASSERT_TRUE(run("pick 1004 1   # Red\npick 1010 7   # Black\nsnapshot \"custom_properties_colours.png\"\nclick 1"));
  EXPECT_EQ(item(u"RASTER_RGB_Compare1_IndexColor"), 0x0000FF);
  EXPECT_EQ(item(u"RASTER_RGB_Swap3_IndexColor"), 0xFFFFFF);
  EXPECT_EQ(item(u"RASTER_RGB_Swap2_IndexColor"), 0x0101FF) << "Other Colors writes the row's colour";
  EXPECT_EQ(item(u"RASTER_RGB_Compare3_IndexColor"), 0x000000);
  EXPECT_EQ(item(u"RASTER_RGB_Compare2_IndexColor"), std::nullopt);
}

// ---- commit

TEST_F(Custom_Properties, OkWritesEveryItemOfBothResolutions) {
  configure(4, 720.0f, {{u"Device_ID", 2}, {u"Color4Mode", 7}, {u"ColorCorrectMode", 1}});
  ASSERT_TRUE(run("pick 1002 3\npick 1012 1\nclick 1028\nsnapshot \"custom_properties_changed.png\"\nclick 1"));
  EXPECT_EQ(item(u"PaperKindMode_mk_color"), 3);
  EXPECT_EQ(item(u"GammaMode_720"), 1);
  const PaperValues& at_720 = DefaultRecordOfPaper(4, true);
  const PaperValues& at_360 = DefaultRecordOfPaper(4, false);
  EXPECT_EQ(item(u"BothSideProcess_720"), 1 - at_720.bothway) << "the box toggled paper 3's own setting";
  EXPECT_EQ(item(u"Device_ID"), 2) << "written back as read";
  EXPECT_EQ(item(u"Color4Mode"), 7);
  EXPECT_EQ(item(u"ColorCorrectMode"), 1);
  // Paper 3's own values at 720 dpi came from its slot; the 360 dpi items take its 360 dpi slot.
  EXPECT_EQ(item(u"InkDensity_720"), at_720.inkdensity);
  EXPECT_EQ(item(u"PageDryingTime_720"), at_720.pagedrying);
  EXPECT_EQ(item(u"GammaMode_360"), at_360.gamma);
  EXPECT_EQ(item(u"BothSideProcess_360"), at_360.bothway);
  EXPECT_EQ(item(u"PaperThick_360"), at_360.paperthick);
  EXPECT_EQ(item(u"PlatenGapMode_360"), at_360.gap);
  // The working copy holds what was shown for paper 3 at 720 dpi.
  const PaperValues written = slot_values(3, 720.0f);
  EXPECT_EQ(written.gamma, 1);
  EXPECT_EQ(written.bothway, 1 - at_720.bothway);
  EXPECT_EQ(read_bytes(working_copy_).find("<dpi360>"), default_file().find("<dpi360>")) << "the written layout";
}

TEST_F(Custom_Properties, OkAtOddResolutionsAndInMonochrome) {
  struct Case {
    int depth;
    float dpi;
    std::vector<std::u16string> absent;
    const char16_t *kind_item, *own_gamma, *other_gamma;
  } const cases[] = {
      {4, 360.0f, {u"GammaMode_720", u"InkDensity_720"}, u"PaperKindMode_mk_color", u"GammaMode_360", nullptr},
      {-4, 720.0f, {}, u"PaperKindMode_mk_mono", u"GammaMode_720", u"GammaMode_360"},
      {256, 300.0f, {}, u"PaperKindMode_mk_color", u"GammaMode_720", u"GammaMode_360"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " at " + std::to_string(int(c.dpi)));
    configure(c.depth, c.dpi, {{u"PaperKindMode_mk_color", 9}, {u"PaperKindMode_mk_mono", 9}}, c.absent);
    ASSERT_TRUE(run("pick 1002 2\npick 1012 1\nclick 1"));
    EXPECT_EQ(item(c.kind_item), 2);
    EXPECT_EQ(item(c.depth > 0 ? u"PaperKindMode_mk_mono" : u"PaperKindMode_mk_color"), 9) << "the other mode's kind";
    EXPECT_EQ(item(c.own_gamma), 1);
    if (c.other_gamma) {
      EXPECT_EQ(item(c.other_gamma), DefaultRecordOfPaper(c.depth > 0 ? 3 : 15, false).gamma);
    }
    for (const auto& name : c.absent) EXPECT_EQ(item(name.c_str()), std::nullopt);
    // A resolution of neither keeps to the 720 dpi slot, which the commit reaches.
    EXPECT_EQ(slot_values(2, c.dpi == 360.0f ? 360.0f : 720.0f, c.depth > 0 ? 1 : 0).gamma, 1);
    win::clear_script();
  }
}

// OK for a paper without a slot (the second cartridge's): the dialog's own items are written, the
// other resolution's keep their values, and the working copy keeps every paper's.
TEST_F(Custom_Properties, OkForAPaperWithoutASlot) {
  configure(4, 720.0f, {{u"CartrigeOpt", 1}, {u"GammaMode_720", 1}, {u"GammaMode_360", 1}, {u"InkDensity_720", 5},
                        {u"InkDensity_360", 7}});
  ASSERT_TRUE(run("pick 1012 0\nclick 1"));
  EXPECT_EQ(item(u"GammaMode_720"), 0);
  EXPECT_EQ(item(u"InkDensity_720"), 5);
  EXPECT_EQ(item(u"GammaMode_360"), 1);
  EXPECT_EQ(item(u"InkDensity_360"), 7);
  EXPECT_EQ(read_bytes(working_copy_), default_file());
  EXPECT_EQ(SettingsCommitted, 1);
}

TEST_F(Custom_Properties, PaperSwitchStoresTheShownValuesAndBringsThemBack) {
  configure(4, 720.0f, {{u"PaperKindMode_mk_color", 0}, {u"GammaMode_720", 1}, {u"InkDensity_720", 17}});
  CDlgCustomSettings dialog(definition_, nullptr);
  ASSERT_EQ(run_dialog(dialog, "pick 1002 4\nshow\npick 1002 0\nshow\nclick 2"), IDCANCEL);
  EXPECT_EQ(slot_values(0, 720.0f).gamma, 1) << "paper 0's shown values stored under it";
  EXPECT_EQ(slot_values(0, 720.0f).inkdensity, 17);
  EXPECT_EQ(CurrentPaperValues.ink_density, 17) << "and brought back";
  const std::string out = shown();
  const size_t second = out.find("window", 1);
  EXPECT_NE(line_of(out.substr(0, second), "1012").find("selection " + std::to_string(DefaultRecordOfPaper(5, true).gamma)),
            std::string::npos);
  EXPECT_NE(line_of(out.substr(second), "1012").find("selection 1"), std::string::npos);
  EXPECT_EQ(read_bytes(working_copy_), default_file()) << "Cancel writes nothing";
}

// A gamma other than the paper's reaches the paper's slot and the item of the dialog's resolution;
// the other resolution keeps the paper's own.
TEST_F(Custom_Properties, GammaPickedIsStoredAndWritten) {
  for (const float dpi : {360.0f, 720.0f}) {
    SCOPED_TRACE(dpi);
    fs::remove(working_copy_);  // every paper at its default again
    configure(4, dpi, {{u"GammaMode_360", 1}, {u"GammaMode_720", 1}});
    ASSERT_EQ(DefaultRecordOfPaper(1, dpi == 720.0f).gamma, 1);
    ASSERT_TRUE(run("pick 1012 0\nclick 1"));
    EXPECT_EQ(slot_values(0, dpi).gamma, 0);
    EXPECT_EQ(item(dpi == 360.0f ? u"GammaMode_360" : u"GammaMode_720"), 0);
    EXPECT_EQ(item(dpi == 360.0f ? u"GammaMode_720" : u"GammaMode_360"), 1);
    win::clear_script();
  }
}

// A bidirectional value the box cannot show is stored as the box shows it: 2 opens unticked.
TEST_F(Custom_Properties, OkStoresABidirectionalValueAsItsBoxShowsIt) {
  configure(4, 360.0f, {{u"BothSideProcess_360", 2}});
  ASSERT_TRUE(run("click 1"));
  EXPECT_EQ(item(u"BothSideProcess_360"), 0);
  EXPECT_EQ(slot_values(0, 360.0f).bothway, 0);
}

// A gamma outside the list, read from the configuration, from a paper's slot after a paper switch or
// from an imported file, is the list's first entry: shown, and stored by OK untouched, as the driver
// prints that value.
TEST_F(Custom_Properties, GammaOutsideTheListIsTheFirstEntryShownAndStored) {
  Scratch_Dir out("chosen");
  write_bytes(out / "kervoDurnv.px_",
              with_paper01_360("<gamma>7</gamma><bothway>0</bothway><inkdensity>0</inkdensity>"
                               "<feedoffset>0</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
                               "<paperthick>1</paperthick><gap>0</gap><pagedrying>0</pagedrying>"));
  struct Case {
    const char* what;
    int32_t configured;
    std::string steps;
  } const cases[] = {
      {"configured 7", 7, ""},
      {"configured -3", -3, ""},
      {"paper 0's slot holding 7", 7, "pick 1002 4\npick 1002 0\n"},
      {"imported 7", 1, "click 1033\nfile \"" + (out / "kervoDurnv.px_").string() + "\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(working_copy_);
    configure(4, 360.0f, {{u"GammaMode_360", c.configured}, {u"PaperKindMode_mk_color", 0}});
    ASSERT_TRUE(run(c.steps + "show\nclick 1"));
    EXPECT_NE(line_of(shown(), "1012").find("selection 0"), std::string::npos) << line_of(shown(), "1012");
    EXPECT_EQ(item(u"GammaMode_360"), 0);
    EXPECT_EQ(slot_values(0, 360.0f).gamma, 0);
    win::clear_script();
  }
}

// A roll tension or platen gap outside its list is the list's first entry, as the driver prints it:
// Paper Config shows it, and an untouched OK stores it, alone or after Paper Config's. A suction
// outside its range, for which the driver sends no level, is kept; its slider stands at the nearer end.
TEST_F(Custom_Properties, MediaValuesOutsideTheirRangesAreShownAndStoredAsPrinted) {
  struct Case {
    const char16_t* item;
    int32_t configured;
    const char* control;  // Paper Config's
    const char* shown;
    int32_t stored;
    int32_t PaperValues::*slot;
  } const cases[] = {
      {u"RollTensionMode_360", 7, "1032", "selection 0", 0, &PaperValues::rolltension},
      {u"RollTensionMode_360", -1, "1032", "selection 0", 0, &PaperValues::rolltension},
      {u"PlatenGapMode_360", 9, "1041", "selection 0", 0, &PaperValues::gap},
      {u"PlatenGapMode_360", -3, "1041", "selection 0", 0, &PaperValues::gap},
      {u"VacuumIndex_360", 7, "1040", "position 4", 7, &PaperValues::vacuum},
      {u"VacuumIndex_360", -2, "1040", "position 0", -2, &PaperValues::vacuum},
  };
  for (const Case& c : cases) {
    for (const std::string steps : {"click 1", "click 1032\nshow\nclick 1\nclick 1"}) {
      SCOPED_TRACE(u8(c.item) + " " + std::to_string(c.configured) + ": " + steps);
      fs::remove(working_copy_);
      configure(4, 360.0f, {{c.item, c.configured}});
      ASSERT_TRUE(run(steps));
      if (steps != "click 1") {
        EXPECT_NE(line_of(shown(), c.control).find(c.shown), std::string::npos) << line_of(shown(), c.control);
      }
      EXPECT_EQ(item(c.item), c.stored);
      EXPECT_EQ(slot_values(0, 360.0f).*c.slot, c.stored);
      win::clear_script();
    }
  }
}

// What each handler does to SettingsCommitted, seen where it counts: Export is offered only while it
// is 1. Then the state the colour-correction list and Paper Config's reset are left with.
TEST_F(Custom_Properties, HandlersAndTheCommittedFlag) {
  struct Case {
    const char* steps;
    bool committed;
  } const cases[] = {
      {"", true},
      {"click 1028", false},                  // Bidirectional Printing
      {"pick 1012 0", false},                 // gamma
      {"pick 1002 4", false},                 // paper type
      {"pick 1011 1", true},                  // colour correction
      {"click 1001\nclick 1001", true},       // colour conversion
      {"click 1032\nclick 1", false},         // Paper Config, OK
      {"click 1032\nclick 2", true},          // Paper Config, Cancel
      {"click 1003", true},                   // Help
      {"click 1005", true},                   // convert all to black
      {"click 1021", true},                   // the three substitutions
      {"click 1022", true},
      {"click 1023", true},
      {"pick 1004 1", true},                  // the six colour lists' close-ups
      {"pick 1006 1", true},
      {"pick 1007 1", true},
      {"pick 1008 1", true},
      {"pick 1009 1", true},
      {"pick 1010 1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    configure(4, 720.0f, {{u"GammaMode_720", 1}, {u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor1", true},
                          {u"RASTER_ConvertColor2", true}, {u"RASTER_ConvertColor3", true}});
    SettingsCommitted = 1;
    EXPECT_FALSE(run(std::string(c.steps) + "\nclick 1034\n" + (c.committed ? "file cancel" : "answer ok") + "\nclick 2"));
    EXPECT_EQ(win::file_dialogs().size(), c.committed ? 1u : 0u);
    EXPECT_EQ(win::message_boxes().size(), c.committed ? 0u : 1u);
    win::clear_script();
    win::clear_file_dialogs();
    win::clear_message_boxes();
  }

  // The colour correction picked is the index written; a paper switch keeps it in list 1011 where the
  // new paper's print mode lets it take effect, and Paper Config resets to the new paper's record.
  configure(4, 720.0f, {{u"ColorCorrectMode", 0}, {u"PaperKindMode_mk_color", 0}});
  ASSERT_TRUE(run("pick 1011 1\npick 1002 1\nshow\npick 1002 0\nshow\npick 1002 2\nclick 1032\nclick 2\nclick 1"));
  EXPECT_EQ(item(u"ColorCorrectMode"), 1);
  const std::string out = shown();
  const size_t second = out.find("window", 1), third = out.find("window", second + 1);
  const std::string paper_1 = line_of(out.substr(0, second), "1011"), paper_0 = line_of(out.substr(second, third - second), "1011");
  EXPECT_TRUE(disabled(paper_1)) << "paper 1 at 720 dpi: its print mode takes no correction " << paper_1;
  EXPECT_EQ(entries_in(paper_1), 0u);
  EXPECT_FALSE(disabled(paper_0)) << paper_0;
  EXPECT_NE(paper_0.find("selection 1"), std::string::npos) << paper_0;
  EXPECT_EQ(DefaultsRecordIndex, 22) << "colour, 720 dpi, paper 2";
}

// Values an imported file carries outside the items' ranges reach neither the items nor the slot:
// the commit keeps them where Paper Config and the gamma list show them, at the dialog's resolution
// and the other. A suction, for which the driver sends no level, is kept as imported.
TEST_F(Custom_Properties, OkKeepsImportedValuesWithinTheItemsRanges) {
  Scratch_Dir out("chosen");
  write_bytes(out / "kervoDurnv.px_",
              with_paper01_360("<gamma>7</gamma><bothway>-5</bothway><inkdensity>99999999999</inkdensity>"
                               "<feedoffset>2147483647</feedoffset><vacuum>9</vacuum><rolltension>-2</rolltension>"
                               "<paperthick>0</paperthick><gap>99</gap><pagedrying>1000</pagedrying>"));
  const std::map<std::u16string, int32_t> expected = {
      {u"GammaMode_360", 0},       {u"BothSideProcess_360", 0}, {u"InkDensity_360", 50},
      {u"FeedOffset_360", 70},     {u"VacuumIndex_360", 9},     {u"RollTensionMode_360", 0},
      {u"PaperThick_360", 1},      {u"PlatenGapMode_360", 0},   {u"PageDryingTime_360", 60}};
  for (const float dpi : {360.0f, 720.0f}) {
    SCOPED_TRACE(dpi);
    configure(4, dpi, {});
    ASSERT_TRUE(run("click 1033\nfile \"" + (out / "kervoDurnv.px_").string() + "\"\nclick 1"));
    for (const auto& [name, value] : expected) EXPECT_EQ(item(name.c_str()), value) << u8(name);
    if (dpi == 360.0f) {
      const PaperValues stored = slot_values(0, 360.0f);
      EXPECT_EQ(stored.inkdensity, 50) << "the working copy holds what was shown";
      EXPECT_EQ(stored.bothway, 0);
    }
    win::clear_script();
  }
}

// A colour taken from the colour dialog stays the row's colour when the next data exchange redraws
// the list (a click on Bidirectional Printing runs one).
TEST_F(Custom_Properties, OtherColourStaysAfterTheNextDataExchange) {
  Colour_Library_Beside beside(Colour_Library_Beside::shipped());
  constexpr int32_t pale_red = 0x7F7FFF, colour_10 = 0x0101FF;
  configure(4, 720.0f, {{u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor1", true},
                        {u"RASTER_RGB_Swap1_IndexColor", pale_red}});
  CDlgCustomSettings dialog(definition_, nullptr);
  ASSERT_EQ(run_dialog(dialog, "pick 1008 8\ncolour 10\nclick 1028\nclick 2"), IDCANCEL);
  const Color_Row& row = dialog.m_rows[CDlgCustomSettings::converted_1];
  EXPECT_EQ(row.color_value, colour_10);
  EXPECT_EQ(row.list.m_customColor, colour_10) << "the swatch of \"Other Colors\"";
  EXPECT_EQ(row.last_chosen, colour_10);
  DestroyDisplayPalette();
  if (dialog.m_colorLibrary.module) FreeLibrary(dialog.m_colorLibrary.module);  // the next test loads its own
}

// Paper Config and the file dialogs are owned by the Custom Properties dialog, which waits disabled,
// even where the framework would fall back to another window (here the host's main window).
TEST_F(Custom_Properties, PaperConfigAndFileDialogsAreOwnedByTheDialog) {
  HWND host = CreateWindowExW(0, u"STATIC", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  CWnd main_window;
  main_window.Attach(host);
  Main_Window as_main(&main_window);
  ASSERT_NE(as_main.app, nullptr);

  // Top-level windows made while the host's call runs: the Custom Properties dialog, then those it opens.
  struct Seen {
    HWND window, owner;
    bool owner_enabled;
  };
  std::vector<Seen> made;
  win::set_window_observer([&](win::Window_Event event, HWND w) {
    const auto info = win::window_info(w);
    if (event == win::Window_Event::created && info && !info->parent)
      made.push_back({w, info->owner, info->owner && IsWindowEnabled(info->owner)});
  });
  SettingsCommitted = 1;
  script("click 1032\nclick 2\nclick 1033\nfile cancel\nclick 1034\nfile cancel\nclick 2");
  EXPECT_FALSE(definition_->CustomConfigure(host));
  win::set_window_observer({});
  main_window.Detach();
  ASSERT_GE(made.size(), 2u);
  const HWND custom = made[0].window;
  EXPECT_EQ(made[0].owner, host);
  for (size_t i = 1; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(made[i].owner, custom);
    EXPECT_FALSE(made[i].owner_enabled) << "a click on Custom Properties would be taken";
  }
  ASSERT_EQ(win::file_dialogs().size(), 2u);
  for (const auto& d : win::file_dialogs()) EXPECT_EQ(d.owner, custom) << u8(d.title);
  EXPECT_TRUE(IsWindowEnabled(host));
  DestroyWindow(host);
}

// A data object that cannot be allocated, or the item's own copy of it, skips its row; the others are
// written, the dialog ends with OK and the host's window is enabled again.
TEST_F(Custom_Properties, AllocationFailureInTheCommitSkipsTheRow) {
  struct Failing : CDlgCustomSettings {
    using CDlgCustomSettings::CDlgCustomSettings;
    void DoDataExchange(CDataExchange* dx) override {
      CDlgCustomSettings::DoDataExchange(dx);
      if (!dx->m_bSaveAndValidate || !armed) return;
      armed = false;
#if KERVO_SERIES_MX_OBJECT_ALLOCATORS
      kervo::morva::fail_object_allocation(skip);
#else
      failing_skip = skip;
      failing_size = sizeof(MX_Std_Long_Custom_Data);
#endif
    }
    bool armed = true;
    int skip = 0;
  };
  struct Case {
    const char* what;
    int skip;  // allocations let through: the first row's new data, then its copy in the item
  } const cases[] = {{"the new data", 0}, {"the item's own copy", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configure(4, 720.0f, {{u"GammaMode_720", 1}, {u"PlatenGapMode_360", 3}});
    HWND host = CreateWindowExW(0, u"STATIC", u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    CWnd owner;
    owner.Attach(host);
    SettingsCommitted = 0;
    INT_PTR result = 0;
    {
      Failing dialog(definition_, &owner);
      dialog.skip = c.skip;
      result = run_dialog(dialog, "pick 1012 0\nclick 1");
    }
#if KERVO_SERIES_MX_OBJECT_ALLOCATORS
    kervo::morva::fail_object_allocation(-1);
#else
    failing_size = 0;
    failing_skip = 0;
#endif
    owner.Detach();
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(IsWindowEnabled(host));
    EXPECT_EQ(SettingsCommitted, 1);
    EXPECT_EQ(item(u"GammaMode_720"), 0) << "a later row";
    EXPECT_EQ(item(u"PlatenGapMode_360"), DefaultRecordOfPaper(1, false).gap) << "the last rows";
    DestroyWindow(host);
    win::clear_script();
  }
}

// ---- Export and Import

class Export_Import : public Custom_Properties {
 protected:
  std::string path_text(const fs::path& p) { return p.string(); }
  std::vector<std::string> messages() const {
    std::vector<std::string> texts;
    for (const auto& box : win::message_boxes()) texts.push_back(u8(box.text));
    return texts;
  }
  Scratch_Dir out_{"chosen"};
};

TEST_F(Export_Import, ExportNeedsACommitThenWritesTheWorkingCopyUnderItsOwnName) {
  EXPECT_FALSE(run("click 1034\nanswer ok\nclick 2"));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], own(ui_string::export_before_commit));
  EXPECT_TRUE(win::file_dialogs().empty());
  win::clear_message_boxes();

  ASSERT_TRUE(run("click 1"));
  const fs::path mine = out_ / "mine.px_";
  EXPECT_TRUE(run("click 1034\nfile \"" + mine.string() + "\"\nclick 1"));
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_EQ(read_bytes(out_ / "kervoDurnv.px_"), read_bytes(working_copy_));
  ASSERT_EQ(win::file_dialogs().size(), 1u);
  const auto& d = win::file_dialogs()[0];
  EXPECT_TRUE(d.save);
  EXPECT_EQ(d.newer_style, kervo::series::vista_file_dialogs);
  EXPECT_EQ(u8(d.title), own(ui_string::export_title));
  EXPECT_EQ(u8(d.initial_folder), "c:\\");
  EXPECT_EQ(u8(d.initial_name), "kervoDurnv.px_");
  EXPECT_EQ(u8(d.default_extension), "px_");
  ASSERT_EQ(d.filter.size(), 2u);
  EXPECT_NE(u8(d.filter[0]).find("(kervoDurnv.px_)"), std::string::npos) << u8(d.filter[0]);
  EXPECT_EQ(u8(d.filter[1]), "*.px_");
  EXPECT_EQ(d.flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY), DWORD(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY));
}

TEST_F(Export_Import, ExportAsksBeforeReplacingAndRefusesTheWorkingFolder) {
  ASSERT_TRUE(run("click 1"));
  write_bytes(out_ / "kervoDurnv.px_", "old");
  EXPECT_TRUE(run("click 1034\nfile \"" + (out_ / "other.px_").string() + "\"\nanswer no\nclick 1"));
  EXPECT_EQ(read_bytes(out_ / "kervoDurnv.px_"), "old");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("kervoDurnv.px_"), std::string::npos);
  win::clear_message_boxes();

  fs::create_directory_symlink(working_copy_.parent_path(), out_ / "link");
  const std::string folder = working_copy_.parent_path().string();
  for (const std::string& chosen : {folder + "/mine.px_", (out_ / "link" / "x.px_").string(), folder + "/./y.px_"}) {
    SCOPED_TRACE(chosen);
    EXPECT_TRUE(run("click 1034\nfile \"" + chosen + "\"\nanswer ok\nclick 1"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], own(ui_string::export_folder_refused));
    win::clear_message_boxes();
  }
}

TEST_F(Export_Import, ImportRefusalsEachWithItsMessage) {
  const std::string good = with_paper01_360("<gamma>1</gamma><bothway>1</bothway><inkdensity>5</inkdensity>"
                                            "<feedoffset>0</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
                                            "<paperthick>1</paperthick><gap>0</gap><pagedrying>0</pagedrying>");
  fs::create_directories(out_ / "bad");
  fs::create_directories(out_ / "big");
  write_bytes(out_ / "copy.px_", good);
  write_bytes(out_ / "bad" / "kervoDurnv.px_", replace_all(good, "</kervo>", ""));
  write_bytes(out_ / "big" / "kervoDurnv.px_", good + std::string(definition_text_size - good.size(), ' '));
  ASSERT_FALSE(run("click 2"));  // the working copy now exists
  fs::create_hard_link(working_copy_, out_ / "kervoDurnv.px_");
  const std::string before = read_bytes(working_copy_);
  struct Case {
    std::string chosen;
    UINT message;
  } const cases[] = {
      {working_copy_.string(), ui_string::import_working_copy},
      {(working_copy_.parent_path() / "." / "kervoDurnv.px_").string(), ui_string::import_working_copy},
      {(out_ / "kervoDurnv.px_").string(), ui_string::import_working_copy},
      {(out_ / "copy.px_").string(), ui_string::import_wrong_name},
      {(out_ / "bad" / "kervoDurnv.px_").string(), ui_string::import_invalid},
      {(out_ / "big" / "kervoDurnv.px_").string(), ui_string::import_invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_FALSE(run("click 1033\nfile \"" + c.chosen + "\"\nanswer ok\nclick 2"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], own(c.message));
    EXPECT_EQ(read_bytes(working_copy_), before);
    win::clear_message_boxes();
  }
}

TEST_F(Export_Import, ImportReachesTheSlotsAndTheShownValues) {
  const std::string imported = with_paper01_360("<gamma>1</gamma><bothway>1</bothway><inkdensity>-33</inkdensity>"
                                                "<feedoffset>4</feedoffset><vacuum>2</vacuum><rolltension>1</rolltension>"
                                                "<paperthick>3</paperthick><gap>2</gap><pagedrying>9</pagedrying>");
  fs::create_directories(out_ / "any");
  write_bytes(out_ / "any" / "KERVODURNV.PX_", imported);
  configure(4, 360.0f, {});
  EXPECT_TRUE(run("click 1033\nfile \"" + (out_ / "any" / "KERVODURNV.PX_").string() + "\"\nshow\nclick 1"));
  EXPECT_TRUE(messages().empty());
  EXPECT_NE(line_of(shown(), "1012").find("selection 1"), std::string::npos);
  EXPECT_NE(line_of(shown(), "1028").find("check 1"), std::string::npos);
  EXPECT_EQ(item(u"InkDensity_360"), -33);
  EXPECT_EQ(item(u"PageDryingTime_360"), 9);
  EXPECT_EQ(item(u"GammaMode_360"), 1);
  const auto& d = win::file_dialogs().at(0);
  EXPECT_FALSE(d.save);
  EXPECT_EQ(u8(d.title), own(ui_string::import_title));
  EXPECT_EQ(u8(d.initial_name), "*.px_");
  EXPECT_EQ(d.flags & (OFN_FILEMUSTEXIST | OFN_HIDEREADONLY), DWORD(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
  EXPECT_EQ(SettingsCommitted, 1);
}

TEST_F(Export_Import, ImportThenCancelKeepsTheImportedWorkingCopyAndTheCommittedFlag) {
  const std::string imported = with_paper01_360("<gamma>1</gamma><bothway>0</bothway><inkdensity>7</inkdensity>"
                                                "<feedoffset>0</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
                                                "<paperthick>1</paperthick><gap>0</gap><pagedrying>0</pagedrying>");
  write_bytes(out_ / "kervoDurnv.px_", imported);
  ASSERT_TRUE(run("click 1"));
  CDlgCustomSettings dialog(definition_, nullptr);
  const std::string steps = "click 1033\nfile \"" + (out_ / "kervoDurnv.px_").string() + "\"\nclick 1034\nfile \"" +
                            (out_ / "again.px_").string() + "\"\nanswer yes\nclick 2";
  EXPECT_EQ(run_dialog(dialog, steps), IDCANCEL);
  EXPECT_EQ(read_bytes(working_copy_), imported);
  EXPECT_EQ(SettingsCommitted, 0) << "Cancel clears it";
  EXPECT_TRUE(messages().size() == 1u) << "the replace prompt";
}

// What lies at the working copy's name in the chosen folder is asked about whenever the file dialog
// did not ask about that very file: a name typed in another letter case (a file of its own here),
// a link, a folder. Answered no, nothing is written; yes, a file of its own replaces it.
TEST_F(Export_Import, ExportAsksAboutAnythingAtTheNameItReplaces) {
  ASSERT_TRUE(run("click 1"));
  const fs::path target = out_ / "kervoDurnv.px_", victim = out_ / "victim";
  write_bytes(victim, "victim");
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* typed;
    bool replaceable;
  };
  const Case cases[] = {
      {"another letter case", [&] { write_bytes(target, "old"); }, "KERVODURNV.PX_", true},
      {"a link", [&] { fs::create_symlink(victim, target); }, "other.px_", true},
      {"a folder", [&] { fs::create_directory(target); }, "other.px_", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    c.plant();
    const fs::file_status before = fs::symlink_status(target);
    const std::string export_steps = "click 1034\nfile \"" + (out_ / c.typed).string() + "\"\n";
    EXPECT_TRUE(run(export_steps + "answer no\nclick 1"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find(target.string()), std::string::npos) << messages()[0];
    EXPECT_EQ(fs::symlink_status(target).type(), before.type());
    EXPECT_FALSE(fs::exists(out_ / c.typed) && c.typed != std::string("KERVODURNV.PX_"));
    win::clear_message_boxes();
    if (c.replaceable) {
      EXPECT_TRUE(run(export_steps + "answer yes\nclick 1"));
      EXPECT_EQ(messages().size(), 1u);
      EXPECT_FALSE(fs::is_symlink(target));
      EXPECT_EQ(read_bytes(target), read_bytes(working_copy_));
      win::clear_message_boxes();
    }
    EXPECT_EQ(read_bytes(victim), "victim");
  }
}

// A path longer than the file dialog takes ends it as a cancel would: Export and Import say why.
TEST_F(Export_Import, APathTooLongForTheFileDialogIsSaid) {
  ASSERT_TRUE(run("click 1"));
  const fs::path deep = out_ / std::string(250, 'd');
  fs::create_directory(deep);
  write_bytes(deep / "kervoDurnv.px_", "old");
  const std::string chosen = (deep / "kervoDurnv.px_").string();
  ASSERT_GT(chosen.size(), 259u);
  EXPECT_TRUE(run("click 1034\nfile \"" + (deep / "x.px_").string() + "\"\nanswer ok\nclick 1033\nfile \"" + chosen +
                  "\"\nanswer ok\nclick 1"));
  EXPECT_EQ(messages(), std::vector<std::string>(2, own(ui_string::path_too_long)));
  EXPECT_EQ(read_bytes(deep / "kervoDurnv.px_"), "old");
}

// A working copy that cannot take what OK or Import gives it is reported with its place; the
// opening goes on with the values all the same.
class Unsaved_Working_Copy : public Export_Import {
 protected:
  std::string said(UINT id) const { return replace_all(own(id), "%s", working_copy_.string()); }
};

TEST_F(Unsaved_Working_Copy, OkSaysWhereTheWorkingCopyCouldNotBeSaved) {
  struct Case {
    const char* what;
    std::function<void()> make;
    UINT message;
  };
  const Case cases[] = {
      {"a folder: kept in memory", [&] { fs::create_directory(working_copy_); }, ui_string::kept_in_memory},
      {"a read-only file", [&] {
         write_bytes(working_copy_, default_file());
         fs::permissions(working_copy_, fs::perms::owner_read);
       }, ui_string::export_failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(working_copy_);
    c.make();
    EXPECT_TRUE(run("click 1"));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], said(c.message));
    win::clear_message_boxes();
  }
}

TEST_F(Unsaved_Working_Copy, ImportAndExportWithoutAWorkingCopySayItIsKeptInMemory) {
  ASSERT_TRUE(run("click 1"));  // Export may follow
  fs::remove(working_copy_);
  fs::create_directory(working_copy_);
  const std::string imported = with_paper01_360("<gamma>1</gamma><bothway>1</bothway><inkdensity>-33</inkdensity>"
                                                "<feedoffset>4</feedoffset><vacuum>2</vacuum><rolltension>1</rolltension>"
                                                "<paperthick>3</paperthick><gap>2</gap><pagedrying>9</pagedrying>");
  write_bytes(out_ / "kervoDurnv.px_", imported);
  fs::create_directory(out_ / "export");
  configure(4, 360.0f, {});
  EXPECT_TRUE(run("click 1034\nfile \"" + (out_ / "export" / "x.px_").string() + "\"\nanswer ok\nclick 1033\nfile \"" +
                  (out_ / "kervoDurnv.px_").string() + "\"\nanswer ok\nshow\nclick 1\nanswer ok"));
  EXPECT_EQ(messages(), std::vector<std::string>(3, said(ui_string::kept_in_memory))) << "Export, Import, OK";
  EXPECT_FALSE(fs::exists(out_ / "export" / "kervoDurnv.px_"));
  EXPECT_NE(line_of(shown(), "1012").find("selection 1"), std::string::npos) << "the imported gamma is shown";
  EXPECT_EQ(item(u"InkDensity_360"), -33);
  EXPECT_EQ(item(u"PageDryingTime_360"), 9);
  EXPECT_TRUE(fs::is_directory(working_copy_));
}

// Export and Import that cannot read or write a file say so and leave every file as it was; a file of
// exactly the size the text holds is imported; a replace answered yes replaces.
TEST_F(Export_Import, FilesThatCannotBeReadOrWrittenAndTheLimits) {
  const std::string good = with_paper01_360("<gamma>0</gamma><bothway>1</bothway><inkdensity>-9</inkdensity>"
                                            "<feedoffset>0</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
                                            "<paperthick>1</paperthick><gap>0</gap><pagedrying>0</pagedrying>");
  ASSERT_TRUE(run("click 1"));
  const std::string before = read_bytes(working_copy_);

  // Export over a name that a folder holds, its replacing answered yes; then over a file of other
  // bytes, answered yes.
  fs::create_directories(out_ / "taken" / "kervoDurnv.px_");
  EXPECT_TRUE(run("click 1034\nfile \"" + (out_ / "taken" / "other.px_").string() + "\"\nanswer yes\nanswer ok\nclick 1"));
  ASSERT_EQ(messages().size(), 2u) << "the replace prompt, then the failure";
  EXPECT_EQ(messages()[1], replace_all(own(ui_string::export_failed), "%s", (out_ / "taken" / "kervoDurnv.px_").string()));
  EXPECT_TRUE(fs::is_directory(out_ / "taken" / "kervoDurnv.px_"));
  win::clear_message_boxes();
  write_bytes(out_ / "kervoDurnv.px_", "other bytes");
  EXPECT_TRUE(run("click 1034\nfile \"" + (out_ / "mine.px_").string() + "\"\nanswer yes\nclick 1"));
  EXPECT_EQ(read_bytes(out_ / "kervoDurnv.px_"), read_bytes(working_copy_));
  win::clear_message_boxes();

  // Import of a folder's name; then the largest file the text holds.
  fs::create_directories(out_ / "folder" / "kervoDurnv.px_");
  EXPECT_FALSE(run("click 1033\nfile \"" + (out_ / "folder" / "kervoDurnv.px_").string() + "\"\nanswer ok\nclick 2"));
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], own(ui_string::import_unreadable));
  EXPECT_EQ(read_bytes(working_copy_), before);
  win::clear_message_boxes();
  const std::string largest = good + std::string(definition_text_size - 1 - good.size(), ' ');
  fs::create_directories(out_ / "largest");
  write_bytes(out_ / "largest" / "kervoDurnv.px_", largest);
  EXPECT_TRUE(run("click 1033\nfile \"" + (out_ / "largest" / "kervoDurnv.px_").string() + "\"\nclick 1"));
  EXPECT_TRUE(messages().empty()) << messages().front();
  EXPECT_EQ(slot_values(0, 360.0f).inkdensity, -9);

  // Import whose working copy cannot be written: a folder took its place after the dialog opened.
  struct Blocked : CDlgCustomSettings {
    using CDlgCustomSettings::CDlgCustomSettings;
    BOOL OnInitDialog() override {
      const BOOL result = CDlgCustomSettings::OnInitDialog();
      fs::remove(path);
      fs::create_directories(path);
      return result;
    }
    fs::path path;
  } dialog(definition_, nullptr);
  dialog.path = working_copy_;
  // Export then finds no working copy to read.
  fs::create_directories(out_ / "unread");
  EXPECT_EQ(run_dialog(dialog, "click 1033\nfile \"" + (out_ / "largest" / "kervoDurnv.px_").string() +
                                   "\"\nanswer ok\nclick 1034\nfile \"" + (out_ / "unread" / "x.px_").string() +
                                   "\"\nanswer ok\nclick 2"),
            IDCANCEL);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0], replace_all(own(ui_string::import_failed), "%s", working_copy_.string()));
  EXPECT_EQ(messages()[1], replace_all(own(ui_string::working_copy_unreadable), "%s", working_copy_.string()));
  EXPECT_TRUE(fs::is_empty(out_ / "unread"));
  EXPECT_TRUE(fs::is_directory(working_copy_));
  fs::remove(working_copy_);
}

// ---- help

TEST_F(Custom_Properties, HelpButtonOpensTheTopicAndF1DoesNothing) {
  // F1 that the dialog did not answer itself would reach the host's main window as ID_HELP.
  static bool asked_for_help;
  asked_for_help = false;
  WNDCLASSW main_class{};
  main_class.lpfnWndProc = [](HWND w, UINT message, WPARAM wparam, LPARAM lparam) -> LRESULT {
    if (message == WM_COMMAND && LOWORD(wparam) == ID_HELP) asked_for_help = true;
    return DefWindowProcW(w, message, wparam, lparam);
  };
  main_class.lpszClassName = u"Kervo test main window";
  ASSERT_NE(RegisterClassW(&main_class), 0);
  HWND host = CreateWindowExW(0, main_class.lpszClassName, u"Host", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
  CWnd main_window;
  main_window.Attach(host);
  Main_Window as_main(&main_window);

  const size_t before = kervo::mxhost::help_requests().size();
  EXPECT_FALSE(run("focus 1002\nkey f1\nclick 1003\nclick 2"));
  EXPECT_FALSE(asked_for_help);
  main_window.Detach();
  DestroyWindow(host);
  UnregisterClassW(main_class.lpszClassName, nullptr);
  ASSERT_EQ(kervo::mxhost::help_requests().size(), before + 1);
  const auto& request = kervo::mxhost::help_requests().back();
  EXPECT_EQ(u8(request.file), std::string("drv_kervo_Durnv_") + u8(kervo_deliverable_language) + ".chm");
  EXPECT_EQ(u8(request.topic), "html/menu02");
}

}  // namespace
