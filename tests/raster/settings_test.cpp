// The custom settings intake: every item by its rule, the colour encodings, the long items in
// order, and the folder of the maker's rendering library.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "device_support.h"

namespace {
using namespace kervo::test;

class Settings : public Device_Test {
 protected:
  void SetUp() override {
    Device_Test::SetUp();
    host = host_definition(handler, sample_config(0), entry_of(MX_True_Color_System));
    device.set_error_handler(handler);
  }
  // May be called several times in one test. The device is the same each time, so settings without
  // an item in the later call show what is kept from the earlier one.
  void plot_with(const std::vector<Item>& items) {
    set_items(*host, items);
    device.set_plotter_definition(host.get());
  }
  // Comes before the device so that it is destroyed after it.
  MX_Smart_Pointer<MX_Plotter_Definition> host;
  RASTER_Driver device;
};

TEST_F(Settings, ConfigurationWithoutItemsTurnsEverythingOffAndBackgroundBlack) {
  plot_with({});
  const Custom_Settings zero = {};
  // Up to the last member: the tail padding holds no value.
  EXPECT_EQ(std::memcmp(&device.m_settings, &zero, offsetof(Custom_Settings, swap) + sizeof zero.swap), 0);
  // Without an item the background is opaque black, so the alpha is set even when nothing was
  // read.
  EXPECT_EQ(device.m_background_color, 0xFF000000u);
  EXPECT_EQ(device.m_device_id, 0);
}

TEST_F(Settings, SavedConfigurationReachesTheDevice) {
  // Replaces the definition from SetUp with one built from another sample, whose values differ
  // from the zeros of an empty configuration and so prove that they were read.
  host = host_definition(handler, sample_config(1), entry_of(MX_True_Color_System));
  device.set_plotter_definition(host.get());
  EXPECT_EQ(device.m_device_id, 1);
  EXPECT_EQ(device.m_settings.paper_kind_mk_color, 3);
  EXPECT_EQ(device.m_settings.gamma_mode[at_720], 1);
  EXPECT_EQ(device.m_settings.paper_thick[at_360], 1);
  EXPECT_TRUE(device.m_settings.change_color);
  EXPECT_TRUE(device.m_settings.draw_to_black);
  EXPECT_EQ(device.m_background_color, 0xFFFFFFFFu);
}

// ---- colour conversion

struct Conversion_Case {
  const char* name;
  std::vector<Item> items;
  int change_color, draw_to_black;
  // The expected switches for substitutions 1 to 3, at index 0 to 2.
  int convert[3];
};

class Conversion : public Settings, public ::testing::WithParamInterface<Conversion_Case> {};

// Checks the switches as they stand after the whole intake, when incomplete substitutions have
// been turned off and the overall switch has been settled.
TEST_P(Conversion, FollowsTheItemRules) {
  const Conversion_Case& row = GetParam();
  plot_with(row.items);
  EXPECT_EQ(device.m_settings.change_color, row.change_color);
  EXPECT_EQ(device.m_settings.draw_to_black, row.draw_to_black);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(device.m_settings.convert[n], row.convert[n]) << "substitution " << n + 1;
}

// A complete set that the cases below extend. Each substitution has its switch and both of its
// colours, which is what it needs to stay on.
const std::vector<Item> all_substitutions = {
    {u"RASTER_ChangeColor", true},
    {u"RASTER_ConvertColor1", true}, {u"RASTER_RGB_Compare1_IndexColor", 1}, {u"RASTER_RGB_Swap1_IndexColor", 2},
    {u"RASTER_ConvertColor2", true}, {u"RASTER_RGB_Compare2_IndexColor", 3}, {u"RASTER_RGB_Swap2_IndexColor", 4},
    {u"RASTER_ConvertColor3", true}, {u"RASTER_RGB_Compare3_IndexColor", 5}, {u"RASTER_RGB_Swap3_IndexColor", 6}};

// Takes the list by value, so the shared base stays as it is. An added item may repeat an earlier
// name; ChangeColorOffTurnsAllOff depends on the later value winning.
std::vector<Item> with(std::vector<Item> items, std::initializer_list<Item> more) {
  items.insert(items.end(), more);
  return items;
}

// Nothing is on without ChangeColor. Draw2Black turns the three substitutions off but keeps the
// overall switch; otherwise each needs its ConvertColor set to true and both colours present. If
// neither black nor a substitution is left, the overall switch goes off as well. In
// SwapAbsentTurnsItsSubstitutionOff number 3 has no swap colour while number 1 is complete, so the
// result is 1, 0 and {1, 0, 0}. An item of another type counts as absent, even an integer 1 for a
// truth value.
INSTANTIATE_TEST_SUITE_P(
    Settings, Conversion,
    ::testing::Values(
        Conversion_Case{"AllThreeSubstitutions", all_substitutions, 1, 0, {1, 1, 1}},
        Conversion_Case{"ChangeColorOffTurnsAllOff",
                        with(all_substitutions, {{u"RASTER_ChangeColor", false}, {u"RASTER_Draw2Black", true}}),
                        0, 0, {0, 0, 0}},
        Conversion_Case{"ChangeColorAbsentTurnsAllOff",
                        {{u"RASTER_Draw2Black", true}, {u"RASTER_ConvertColor1", true},
                         {u"RASTER_RGB_Compare1_IndexColor", 1}, {u"RASTER_RGB_Swap1_IndexColor", 2}},
                        0, 0, {0, 0, 0}},
        Conversion_Case{"NothingToDoEndsOff", {{u"RASTER_ChangeColor", true}, {u"RASTER_Draw2Black", false}}, 0, 0, {0, 0, 0}},
        Conversion_Case{"AllBlackOverridesSubstitutions", with(all_substitutions, {{u"RASTER_Draw2Black", true}}), 1, 1, {0, 0, 0}},
        Conversion_Case{"CompareAbsentTurnsItsSubstitutionOff",
                        {{u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor2", true}, {u"RASTER_RGB_Swap2_IndexColor", 4}},
                        0, 0, {0, 0, 0}},
        Conversion_Case{"SwapAbsentTurnsItsSubstitutionOff",
                        {{u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor3", true},
                         {u"RASTER_RGB_Compare3_IndexColor", 5}, {u"RASTER_ConvertColor1", true},
                         {u"RASTER_RGB_Compare1_IndexColor", 1}, {u"RASTER_RGB_Swap1_IndexColor", 2}},
                        1, 0, {1, 0, 0}},
        Conversion_Case{"ConvertOffWithBothColours",
                        {{u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor1", false},
                         {u"RASTER_RGB_Compare1_IndexColor", 1}, {u"RASTER_RGB_Swap1_IndexColor", 2}},
                        0, 0, {0, 0, 0}},
        Conversion_Case{"ItemOfTheWrongTypeIsAbsent",
                        {{u"RASTER_ChangeColor", int32_t{1}}, {u"RASTER_Draw2Black", true}}, 0, 0, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, ColoursAreReadWhateverTheSubstitutionsValueButNotWithoutItsItem) {
  // Substitution 2 on without its compare colour: the swap colour of the row is still read.
  plot_with({{u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor1", false}, {u"RASTER_RGB_Compare1_IndexColor", 0x010203},
             {u"RASTER_RGB_Swap1_IndexColor", 0x040506}, {u"RASTER_ConvertColor2", true},
             {u"RASTER_RGB_Swap2_IndexColor", 0x0000FF}, {u"RASTER_RGB_Compare3_IndexColor", 0x0A0B0C}});
  // The lowest byte of the item is red, so 0x010203 is stored as 3, 2, 1. It is read although
  // ConvertColor1 is false: the item only has to be present.
  EXPECT_EQ(device.m_settings.compare[0], (RGB_Bytes{3, 2, 1}));
  EXPECT_EQ(device.m_settings.swap[0], (RGB_Bytes{6, 5, 4}));
  // The missing compare colour turns the substitution off but does not stop its swap colour from
  // being read.
  EXPECT_EQ(device.m_settings.swap[1], (RGB_Bytes{255, 0, 0}));
  EXPECT_EQ(device.m_settings.compare[1], (RGB_Bytes{0, 0, 0}));
  EXPECT_EQ(device.m_settings.compare[2], (RGB_Bytes{0, 0, 0}));  // row 3 has no ConvertColor3
  // The item says true, yet the switch ends at 0 because the compare colour is missing.
  EXPECT_EQ(device.m_settings.convert[1], 0);
}

struct Encoding_Case {
  const char* name;
  // The name also decides which stored colour the test looks at, so it has to contain "Swap" for a
  // swap colour.
  const char16_t* item;
  int32_t value;
  RGB_Bytes stored;
};

class Encodings : public Settings, public ::testing::WithParamInterface<Encoding_Case> {};

TEST_P(Encodings, StoreTheColourBytes) {
  const Encoding_Case& row = GetParam();
  std::u16string item = row.item;
  // The case's item comes last and replaces the default of the same name. Both defaults are
  // non-zero colours, so a stored zero can only come from the case's own value.
  plot_with({{u"RASTER_ChangeColor", true}, {u"RASTER_ConvertColor1", true}, {u"RASTER_RGB_Compare1_IndexColor", 0x123456},
             {u"RASTER_RGB_Swap1_IndexColor", 0x654321}, {row.item, row.value}});
  const RGB_Bytes& stored = item.find(u"Swap") != std::u16string::npos ? device.m_settings.swap[0] : device.m_settings.compare[0];
  EXPECT_EQ(stored, row.stored);
}

// The two colours treat white differently: a swap colour of 0xFFFFFF is stored as zeros, just like
// black, while a compare colour stays 255, 255, 255. The top byte is ignored, so 0x7F102030
// becomes 0x30, 0x20, 0x10.
INSTANTIATE_TEST_SUITE_P(
    Settings, Encodings,
    ::testing::Values(Encoding_Case{"SwapWhiteIsZero", u"RASTER_RGB_Swap1_IndexColor", 0xFFFFFF, {0, 0, 0}},
                      Encoding_Case{"SwapBlackIsZero", u"RASTER_RGB_Swap1_IndexColor", 0x000000, {0, 0, 0}},
                      Encoding_Case{"SwapRed", u"RASTER_RGB_Swap1_IndexColor", 0x0000FF, {255, 0, 0}},
                      Encoding_Case{"SwapBlue", u"RASTER_RGB_Swap1_IndexColor", 0xFF0000, {0, 0, 255}},
                      Encoding_Case{"CompareWhiteStaysWhite", u"RASTER_RGB_Compare1_IndexColor", 0xFFFFFF, {255, 255, 255}},
                      Encoding_Case{"CompareDropsTheHighByte", u"RASTER_RGB_Compare1_IndexColor", 0x7F102030, {0x30, 0x20, 0x10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settings, BackgroundColourKeepsItsValueWithAlphaSet) {
  using Case = std::pair<int32_t, uint32_t>;
  // The low three bytes stay in the item's order, unlike the compare and swap colours, and the top
  // byte is replaced by FF: 0x12345678 becomes 0xFF345678. The exchange of red and blue seen in
  // palette entry 0 therefore happens after this value is stored.
  for (auto [item, stored] : {Case{0x00FF0000, 0xFFFF0000u}, Case{0x0000FF, 0xFF0000FFu}, Case{0x12345678, 0xFF345678u}}) {
    plot_with({{u"RASTER_RGB_Back_Color", int32_t{item}}});
    EXPECT_EQ(device.m_background_color, stored) << std::hex << item;
  }
}

// ---- long items

struct Long_Setting {
  const char16_t* name;
  // Returns a reference to the device member, so one loop can check them all. A lambda without
  // captures converts to this plain function pointer.
  int32_t& (*setting)(RASTER_Driver&);
};

// The empty u"" joins with the narrow literal after it and makes the whole name a char16_t string.
// The member may be a path such as m_settings.gamma_mode[at_360], as it is pasted behind the
// device.
#define KERVO_SETTING(name, member) \
  Long_Setting { u"" name, [](RASTER_Driver& d) -> int32_t& { return d.member; } }

// A position in this list serves as the item's number in the test below, which derives a different
// value from each one.
const Long_Setting long_settings[] = {
    KERVO_SETTING("Device_ID", m_device_id),
    KERVO_SETTING("PaperKindMode_mk_color", m_settings.paper_kind_mk_color),
    KERVO_SETTING("PaperKindMode_mk_mono", m_settings.paper_kind_mk_mono),
    KERVO_SETTING("PaperKindMode_pk_color", m_settings.paper_kind_pk_color),
    KERVO_SETTING("PaperKindMode_pk_mono", m_settings.paper_kind_pk_mono),
    KERVO_SETTING("ColorCorrectMode", m_color_correct_mode),
    KERVO_SETTING("CartrigeOpt", m_cartridge_option),
    KERVO_SETTING("Color4Mode", m_color4_mode),
    KERVO_SETTING("GammaMode_360", m_settings.gamma_mode[at_360]),
    KERVO_SETTING("GammaMode_720", m_settings.gamma_mode[at_720]),
    KERVO_SETTING("BothSideProcess_360", m_settings.both_side_process[at_360]),
    KERVO_SETTING("BothSideProcess_720", m_settings.both_side_process[at_720]),
    KERVO_SETTING("RollTensionMode_360", m_settings.roll_tension_mode[at_360]),
    KERVO_SETTING("RollTensionMode_720", m_settings.roll_tension_mode[at_720]),
    KERVO_SETTING("FeedOffset_360", m_settings.feed_offset[at_360]),
    KERVO_SETTING("FeedOffset_720", m_settings.feed_offset[at_720]),
    KERVO_SETTING("InkDensity_360", m_settings.ink_density[at_360]),
    KERVO_SETTING("InkDensity_720", m_settings.ink_density[at_720]),
    KERVO_SETTING("PageDryingTime_360", m_settings.page_drying_time[at_360]),
    KERVO_SETTING("PageDryingTime_720", m_settings.page_drying_time[at_720]),
    KERVO_SETTING("PaperThick_360", m_settings.paper_thick[at_360]),
    KERVO_SETTING("PaperThick_720", m_settings.paper_thick[at_720]),
    KERVO_SETTING("VacuumIndex_360", m_settings.vacuum_index[at_360]),
    KERVO_SETTING("VacuumIndex_720", m_settings.vacuum_index[at_720]),
    KERVO_SETTING("PlatenGapMode_360", m_settings.platen_gap_mode[at_360]),
    KERVO_SETTING("PlatenGapMode_720", m_settings.platen_gap_mode[at_720]),
};
#undef KERVO_SETTING

TEST_F(Settings, EveryLongItemReachesItsOwnSettingAndAnAbsentOneKeepsItsValue) {
  std::vector<Item> items;
  // Each item gets a value of its own, from 100 upwards, so two items stored in each other's
  // setting would both fail.
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(long_settings)); ++i)
    items.push_back({long_settings[i].name, 100 + i});
  plot_with(items);
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(long_settings)); ++i)
    EXPECT_EQ(long_settings[i].setting(device), 100 + i) << kervo::test::u8(long_settings[i].name);

  // Every other item gone, the rest changed, values outside the dialog's ranges stored as read.
  std::vector<Item> half;
  // Sends only the items with an even number. Number 2 changes to -1002, while number 3 is absent
  // and must still hold 103 from the first call; an absent item is not reset to 0.
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(long_settings)); i += 2)
    half.push_back({long_settings[i].name, -1000 - i});
  plot_with(half);
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(long_settings)); ++i)
    EXPECT_EQ(long_settings[i].setting(device), i % 2 ? 100 + i : -1000 - i) << kervo::test::u8(long_settings[i].name);
}

// ---- folder of the rendering library

TEST_F(Settings, MakerFolderIsTheHostProgramsFolderWithDrv) {
  // Filled with x so that text left behind the new folder, or a missing terminator, would show in
  // the comparison.
  std::fill(std::begin(Maker_DLL_Folder), std::end(Maker_DLL_Folder), u'x');
  plot_with({});
  fs::path program = kervo::win32::module_path(kervo::win32::main_program_module());
  // parent_path() drops the last separator, so the test puts it back. The program's own separators
  // are kept, while the added drv always ends in a backslash.
  EXPECT_EQ(std::u16string(Maker_DLL_Folder), u16(program.parent_path().string() + "/") + u"drv\\");
}

struct Folder_Case {
  const char* name;
  // A null-terminated copy of this is handed over, so the path can be far longer than the folder
  // buffer.
  std::u16string program;
  std::u16string folder;
};

class Maker_Folder : public ::testing::TestWithParam<Folder_Case> {};

TEST_P(Maker_Folder, IsDriveAndFolderWithDrvOrEmpty) {
  const Folder_Case& row = GetParam();
  std::fill(std::begin(Maker_DLL_Folder), std::end(Maker_DLL_Folder), u'x');
  // Calls the function directly, which allows paths that the running program could not have.
  store_maker_dll_folder(row.program.c_str());
  EXPECT_EQ(std::u16string(Maker_DLL_Folder), row.folder);
}

// Makes a folder part of exactly this many characters, counting the backslash at each end: 255
// gives 253 letters between them. The length must be at least 2, or the unsigned subtraction wraps
// round.
std::u16string folder_of(size_t length) { return u"\\" + std::u16string(length - 2, u'f') + u"\\"; }

// The folder part may have up to 255 characters without the drive. At that limit the result is 2 +
// 255 + 4 = 261 characters; with 256 it is left empty rather than cut short, since a shortened
// path would name some other folder. A program name without a folder gives just the relative drv.
INSTANTIATE_TEST_SUITE_P(
    Settings, Maker_Folder,
    ::testing::Values(
        Folder_Case{"WindowsPath", u"C:\\Program Files\\Vendrak\\vendrak.exe", u"C:\\Program Files\\Vendrak\\drv\\"},
        Folder_Case{"NativePath", u"/opt/vendrak/bin/plot", u"/opt/vendrak/bin/drv\\"},
        Folder_Case{"NoFolder", u"plot", u"drv\\"},
        Folder_Case{"LongestFolder", u"D:" + folder_of(255) + u"p.exe", u"D:" + folder_of(255) + u"drv\\"},
        Folder_Case{"FolderTooLong", u"D:" + folder_of(256) + u"p.exe", u""},
        Folder_Case{"PathFarTooLong", u"D:" + folder_of(5000) + u"p.exe", u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Maker_Folder_Null, NoProgramPathLeavesItEmpty) {
  // One character is enough here, since an empty result is recognised by a zero in the first
  // place.
  Maker_DLL_Folder[0] = u'x';
  store_maker_dll_folder(nullptr);
  EXPECT_EQ(Maker_DLL_Folder[0], 0);
}

}  // namespace
