// Page geometry of the device: establish_configuration, the four determine operations and
// compute_page_margins, on a plotter definition the test builds.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "geometry_support.h"
#include "media_sizes.h"
#include "mfcdll1.h"
#include "test_support.h"

namespace {

using namespace kervo::test;

// Media sizes of the test capabilities: "Sheet" in millimetres, "Dots" in dots.
class Geometry : public ::testing::Test {
 protected:
  // Everything hangs off one definition, which the device already holds when this body runs: lent
  // is constructed as a member, before the body, and what is filled in here reaches the device
  // through that pointer.
  Geometry() {
    MX_Media_Capabilities media_caps;
    media_caps.add_media_size(MX_Media_Size(u"Sheet", u"Sheet"));
    media_caps.add_media_size(MX_Media_Size(u"Dots", u"Dots"));
    media_caps.media_descriptions().add(description(u"Sheet", MX_Media_Description::units_mm));
    media_caps.media_descriptions().add(description(u"Dots", MX_Media_Description::units_inch));
    // Sub-entries 0 to 2: 360 x 360, 720 x 720, 720 x 360 dpi.
    MX_ResColorMem_Entry entry;
    // The uneven pair tells the axes apart: results taken from x follow 720 and those taken from y
    // follow 360, which the two square pairs could not show.
    for (MX_Float_XY pair : {MX_Float_XY{360, 360}, MX_Float_XY{720, 720}, MX_Float_XY{720, 360}})
      entry.add_sub_entry(MX_ResColorMem_Sub_Entry(pair));
    MX_ResColorMem_Capabilities rcm_caps;
    rcm_caps.add_entry(entry);
    capabilities->set_media_capabilities(&media_caps);
    capabilities->set_res_color_mem_capabilities(&rcm_caps);
    definition->set_plotter_capabilities(capabilities.get());

    MX_Media_Configuration media_config;
    media_config.set_media_size_name(u"Sheet");
    MX_ResColorMem_Configuration rcm_config;
    configuration->set_media_configuration(&media_config);
    configuration->set_res_color_mem_configuration(&rcm_config);
    definition->set_plotter_configuration(configuration.get());
    // Taken back from the configuration rather than from the locals above, which end with the
    // constructor. Tests change sizes, sources and indices through these two pointers, and the
    // device sees the changes through the definition.
    media = configuration->get_media_configuration();
    rcm = configuration->get_res_color_mem_configuration();
  }

  // The name has to equal the second argument of the matching MX_Media_Size, since a size finds
  // its description by that name. The units decide whether an area is converted from millimetres
  // or taken as dots.
  static MX_Media_Description description(const char16_t* name, uint8_t units) {
    MX_Media_Description d;
    d.set_name(name);
    d.set_units(units);
    return d;
  }

  // Selects one complete setup: the size name picks the units through its description, the
  // sub-entry picks the dpi pair, and the area is given as x min, x max, y min, y max. For example
  // {0, 204, 0, 291} is 204 wide and 291 long.
  void configure_media(const char16_t* size, int sub_entry, const MX_Float_Rect& area) {
    media->set_media_size_name(size);
    rcm->set_sub_entry_index(sub_entry);
    media->set_area(area);
  }

  MX_Smart_Pointer<MX_Std_Plotter_Definition> definition{new MX_Std_Plotter_Definition({})};
  MX_Smart_Pointer<MX_Std_Plotter_Capabilities> capabilities{new MX_Std_Plotter_Capabilities};
  MX_Smart_Pointer<MX_Std_Plotter_Configuration> configuration{new MX_Std_Plotter_Configuration};
  MX_Smart_Pointer<MX_Media_Configuration> media;
  MX_Smart_Pointer<MX_ResColorMem_Configuration> rcm;
  RASTER_Driver device;
  // Must stay the last member. Members are destroyed in reverse order, so the definition is taken
  // back from the device first, then the device goes, and only then the smart pointers that own
  // the definition and its parts.
  Lent_Definition lent{device, definition.get()};
};

// The order of the fields has to match the order in fill_settings, because the comparison with
// settings_of_slot is by position only.
std::array<int32_t, 9> values_of(const Resolution_Settings& s) {
  return {s.gamma_mode,   s.both_side_process, s.vacuum_index,      s.feed_offset,     s.paper_thick,
          s.ink_density,  s.platen_gap_mode,   s.roll_tension_mode, s.page_drying_time};
}

// Distinct per-resolution settings: slot 0 holds odd values, slot 1 even ones.
void fill_settings(Custom_Settings& s) {
  // Each entry points at the first element of a field's pair, so one loop can fill both slots of
  // all nine fields. The order is that of values_of.
  int32_t* pairs[] = {s.gamma_mode,      s.both_side_process, s.vacuum_index,      s.feed_offset,     s.paper_thick,
                      s.ink_density,     s.platen_gap_mode,   s.roll_tension_mode, s.page_drying_time};
  // Field i gets 2i+1 in slot 0 and 2i+2 in slot 1: feed_offset, at i = 3, gets 7 and 8. All
  // eighteen numbers differ, so a value copied from the wrong field or the wrong slot shows in the
  // comparison.
  for (int i = 0; i < 9; ++i) pairs[i][0] = 2 * i + 1, pairs[i][1] = 2 * i + 2;
}

// Rebuilds what fill_settings wrote to one slot: 1, 3, ... 17 for slot 0 and 2, 4, ... 18 for slot
// 1. The slot is added as a number, so the formula holds for 0 and 1 only.
std::array<int32_t, 9> settings_of_slot(int slot) {
  std::array<int32_t, 9> v;
  for (int i = 0; i < 9; ++i) v[i] = 2 * i + 1 + slot;
  return v;
}

// One configured area and what the device must derive from it. x_max_dots and y_max_dots are the
// converted upper bounds before rounding; row_pixels and the raster sizes are whole numbers; slot
// is the half of the per-resolution settings that must be chosen.
struct Establish_Case {
  const char* what;
  const char16_t* size;
  int sub_entry;
  MX_Float_Rect area;
  float x_max_dots, y_max_dots;
  int32_t resolution, row_pixels, raster_max_x, raster_max_y;
  bool over_400;
  int slot;
};

// In millimetres the extent is converted and rounded: 204 / 25.4 * 360 = 2891.34 gives 2891
// pixels. In dots both ends are rounded and counted: 0 to 999 gives 1000. R(v) is the floor of v +
// 0.5, so -0.6 becomes -1 and the range -1 to 0 counts 2 pixels. The raster is 9 wider than the
// row throughout. Dots report resolution 100 whatever the sub-entry, and take the 720 slot.
const Establish_Case establish_cases[] = {
    {"area 0 204 0 291 mm at 360", u"Sheet", 0, {0, 204, 0, 291}, 2891.3386f, 4124.4092f, 360, 2891, 2900, 4124, false,
     at_360},
    {"area 0 204 0 291 mm at 720", u"Sheet", 1, {0, 204, 0, 291}, 5782.6772f, 8248.8184f, 720, 5783, 5792, 8249, true,
     at_720},
    {"resolution pair 720 x 360", u"Sheet", 2, {0, 204, 0, 291}, 5782.6772f, 4124.4092f, 720, 5783, 5792, 4124, true,
     at_720},
    {"A0 at 720: more than 32767 rows", u"Sheet", 1, {0, 835.1f, 0, 1183.08f}, 23672.125f, 33536.125f, 720, 23672,
     23681, 33536, true, at_720},
    {"area in dots", u"Dots", 1, {0, 999, 0, 1499}, 999, 1499, 100, 1000, 1009, 1500, false, at_720},
    {"R(0.5) = 1", u"Dots", 0, {0, 0.5f, 0, 0}, 0.5f, 0, 100, 2, 11, 1, false, at_720},
    {"R(-0.5) = 0", u"Dots", 0, {-0.5f, 0, 0, 0}, 0, 0, 100, 1, 10, 1, false, at_720},
    {"R(-0.6) = -1", u"Dots", 0, {-0.6f, 0, 0, 0}, 0, 0, 100, 2, 11, 1, false, at_720},
    {"R(-1.5) = -1", u"Dots", 0, {-1.5f, 0, -1.5f, 0}, 0, 0, 100, 2, 11, 2, false, at_720},
};

// One device serves all the cases in turn, so each of them also checks that nothing derived for
// the case before survives the next call.
TEST_F(Geometry, EstablishConfigurationSetsResolutionAreaRasterAndRenderer) {
  for (const Establish_Case& c : establish_cases) {
    SCOPED_TRACE(c.what);
    configure_media(c.size, c.sub_entry, c.area);
    // State is made wrong on purpose before the call: the origin (5, 5) has to return to 0 and the
    // fat-dots option to false. The palette colour system has to be carried over into the renderer
    // options.
    fill_settings(device.m_settings);
    device.m_color_system = MX_Palette_Color_System;
    device.m_raster_origin = {5, 5};
    device.plotter_options().set_fat_dots_as_squares(true);

    EXPECT_EQ(device.establish_configuration(), 0);

    EXPECT_EQ(device.m_area_in_mm, std::u16string(c.size) == u"Sheet" ? 1 : 0);
    EXPECT_EQ(device.m_plot_resolution, c.resolution);
    // The printable area keeps its fractions, for instance 2891.3386 where the row has 2891
    // pixels; rounding applies to the raster sizes alone.
    EXPECT_FLOAT_EQ(device.m_printable_area[1], c.x_max_dots);
    EXPECT_FLOAT_EQ(device.m_printable_area[3], c.y_max_dots);
    EXPECT_EQ(device.m_row_pixels, c.row_pixels);
    EXPECT_EQ(device.m_raster_max_x, c.raster_max_x);
    EXPECT_EQ(device.m_raster_max_y, c.raster_max_y);
    EXPECT_EQ(device.m_raster_origin.x, 0);
    EXPECT_EQ(device.m_raster_origin.y, 0);

    const MX_Renderer_Options& options = device.current_renderer_options();
    EXPECT_EQ(options.window_size().x, c.raster_max_x);
    EXPECT_EQ(options.window_size().y, c.raster_max_y);
    // Half the resolution: 180 at 360 dpi, 360 at 720 dpi and 50 for an area in dots.
    EXPECT_DOUBLE_EQ(options.pattern_scale(), c.resolution * 0.5);
    EXPECT_EQ(options.color_system(), MX_Palette_Color_System);
    EXPECT_FALSE(device.plotter_options().fat_dots_as_squares());

    const auto& dot = device.actions().dot;
    EXPECT_EQ(dot.routine, c.over_400 ? &raster_plotter_draw_over400dpi_dci_dot : &raster_plotter_draw_dci_dot);
    // The expected pointer is to the device's MX_Renderer_Data base. In a class with several bases
    // that address can differ from the address of the device itself, hence the cast.
    EXPECT_EQ(dot.renderer_data, static_cast<MX_Renderer_Data*>(&device));
    EXPECT_EQ(dot.reserved, 0);
    EXPECT_EQ(dot.flag, 1);

    EXPECT_EQ(values_of(device.m_resolution_settings), settings_of_slot(c.slot));
  }
}

// The high resolution comes first on purpose: code that only ever switched to the over-400-dpi
// routine, and never back, would still hold it after the second call.
TEST_F(Geometry, EveryCallChoosesTheDotActionAnew) {
  configure_media(u"Sheet", 1, {0, 10, 0, 10});
  device.establish_configuration();
  configure_media(u"Sheet", 0, {0, 10, 0, 10});
  device.establish_configuration();
  EXPECT_EQ(device.actions().dot.routine, &raster_plotter_draw_dci_dot);
}

TEST_F(Geometry, BitonalFormatFollowsTheBackgroundColour) {
  struct Case {
    int color_system;
    uint32_t background;
    MX_Bitonal_Format expected;  // the preset MX_Bitonal_Lsb_Black when not set
  };
  // Only the low 24 bits of the background count: 0xFF000000 and 0x00000000 both give format 1,
  // while a single low bit, as in 0xFF000001, gives format 3. Colour systems other than bitonal
  // leave the format as it was.
  const Case cases[] = {
      {MX_Bitonal_Color_System, 0xFF000000, MX_Bitonal_Format(1)},
      {MX_Bitonal_Color_System, 0x00000000, MX_Bitonal_Format(1)},
      {MX_Bitonal_Color_System, 0xFF000001, MX_Bitonal_Format(3)},
      {MX_Bitonal_Color_System, 0xFFFFFFFF, MX_Bitonal_Format(3)},
      {MX_Palette_Color_System, 0xFF000000, MX_Bitonal_Lsb_Black},
      {MX_True_Color_System, 0xFF000000, MX_Bitonal_Lsb_Black},
  };
  configure_media(u"Sheet", 0, {0, 10, 0, 10});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colour system " << c.color_system << ", background " << std::hex
                                    << c.background);
    device.m_color_system = c.color_system;
    device.m_background_color = c.background;
    // The options live in the device from one case to the next, so the preset has to be renewed;
    // otherwise a case that must leave the format alone would find the result of the previous one.
    device.current_renderer_options().set_bitonal_format(MX_Bitonal_Lsb_Black);
    device.establish_configuration();
    EXPECT_EQ(device.current_renderer_options().bitonal_format(), c.expected);
    EXPECT_EQ(device.current_renderer_options().color_system(), c.color_system);
  }
}

// Each way the configuration can fail, and whether m_area_in_mm is written before it does.
struct Failure_Case {
  const char* what;
  std::function<void(MX_Std_Plotter_Capabilities&, MX_Std_Plotter_Configuration&, MX_Media_Configuration&,
                     MX_ResColorMem_Configuration&)>
      break_it;
  // True where the failure comes after the units have been read from the media description, that
  // is, for a fault in the resolution parts or in the area. A missing media size, description or
  // media configuration stops the call before that.
  bool area_flag_written;
};

// GoogleTest prints the parameter through this overload; without it the output would be the raw
// bytes of the struct, std::function included.
void PrintTo(const Failure_Case& c, std::ostream* os) { *os << c.what; }

// A fresh definition for each case: some cases break the capabilities for good.
class Geometry_Failure : public Geometry, public ::testing::WithParamInterface<Failure_Case> {
 protected:
  // Starts from a setup that works, so the one thing break_it changes is the only reason to fail.
  // The fields are then preset to values that no successful call gives, and must still hold them
  // after the throw.
  void expect_failure(const Failure_Case& c) {
    configure_media(u"Sheet", 0, {0, 204, 0, 291});
    // Comes after configure_media, which would otherwise write a valid name, index or area over
    // the broken one.
    c.break_it(*capabilities, *configuration, *media, *rcm);
    device.m_area_in_mm = 0xAA;
    device.m_plot_resolution = device.m_row_pixels = device.m_raster_max_x = device.m_raster_max_y = -7;
    try {
      device.establish_configuration();
      // Does not end the test, so the checks of the untouched fields below still run when nothing
      // was thrown.
      ADD_FAILURE() << "no exception";
    } catch (const MX_Error& e) {
      EXPECT_EQ(e.m_code, 101);
      EXPECT_EQ(e.get_kind(), 2);
      EXPECT_EQ(e.m_module, get_resource_handle());
      EXPECT_EQ(std::u16string(e.m_where), u"RASTER_Driver::establish_configuration");
      EXPECT_EQ(std::u16string(e.m_detail), written_where_raster);
      EXPECT_EQ(std::u16string(e.m_revision), written_revision_raster);
    }
    // When written, the flag is 1 and not 0, because the configured size is "Sheet", whose
    // description is in millimetres.
    EXPECT_EQ(device.m_area_in_mm, c.area_flag_written ? 1 : 0xAA);
    EXPECT_EQ(device.m_plot_resolution, -7);
    EXPECT_EQ(device.m_row_pixels, -7);
    EXPECT_EQ(device.m_raster_max_x, -7);
    EXPECT_EQ(device.m_raster_max_y, -7);
  }
};

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Each entry breaks one thing. The capabilities have a single entry with sub-entries 0 to 2, so
// entry 1 and sub-entry 3 are the first indices past the end. A zero extent is an error in
// millimetres only: in dots both ends are counted, so it still gives one pixel.
const Failure_Case failure_cases[] = {
    {"no media size of the configured name", [](auto&, auto&, auto& m, auto&) { m.set_media_size_name(u"A9"); },
     false},
    {"no media description at all",
     [](auto& caps, auto&, auto&, auto&) {
       // The size "Sheet" is still found here, and it still names a description "Sheet". It is the
       // search for the description that fails, not the one for the size.
       MX_Media_Capabilities bare;
       bare.add_media_size(MX_Media_Size(u"Sheet", u"Sheet"));
       caps.set_media_capabilities(&bare);
     },
     false},
    {"no media configuration", [](auto&, auto& config, auto&, auto&) { config.set_media_configuration(nullptr); },
     false},
    {"no resolution capabilities",
     [](auto& caps, auto&, auto&, auto&) { caps.set_res_color_mem_capabilities(nullptr); }, true},
    {"no resolution configuration",
     [](auto&, auto& config, auto&, auto&) { config.set_res_color_mem_configuration(nullptr); }, true},
    {"entry index beyond the capabilities", [](auto&, auto&, auto&, auto& r) { r.set_entry_index(1); }, true},
    {"negative entry index", [](auto&, auto&, auto&, auto& r) { r.set_entry_index(-1); }, true},
    {"sub-entry index beyond the entry", [](auto&, auto&, auto&, auto& r) { r.set_sub_entry_index(3); }, true},
    {"area not a number", [](auto&, auto&, auto& m, auto&) { m.set_area({0, nan, 0, 291}); }, true},
    {"infinite area", [](auto&, auto&, auto& m, auto&) { m.set_area({0, 204, -inf, 291}); }, true},
    {"negative width", [](auto&, auto&, auto& m, auto&) { m.set_area({10, 5, 0, 291}); }, true},
    {"negative height", [](auto&, auto&, auto& m, auto&) { m.set_area({0, 204, 291, 0}); }, true},
    {"zero millimetres wide", [](auto&, auto&, auto& m, auto&) { m.set_area({0, 0, 0, 291}); }, true},
};

TEST_P(Geometry_Failure, Throws101AndLeavesTheGeometry) { expect_failure(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Broken, Geometry_Failure, ::testing::ValuesIn(failure_cases));

// This test and the next share the fixture of the parameterised test but are plain tests, so they
// must not call GetParam, which GoogleTest allows only where a parameter exists.
TEST_F(Geometry_Failure, RasterBeyondTheIntRangeThrows) {
  // Dots are used because they are not scaled: 3e9 reaches the range check as it is, beyond the
  // largest 32-bit int, 2147483647.
  configure_media(u"Dots", 0, {0, 3e9f, 0, 10});
  EXPECT_THROW(device.establish_configuration(), MX_Error);
  EXPECT_EQ(device.m_area_in_mm, 0);
  EXPECT_EQ(device.m_raster_max_x, 0);
}

TEST_F(Geometry_Failure, NoPlotterDefinitionThrows101) {
  // Removes the definition lent by the fixture. The destructor of lent later writes nullptr once
  // more, which changes nothing.
  Definition_Slot::of(device) = nullptr;
  EXPECT_THROW(device.establish_configuration(), MX_Error);
}

TEST_F(Geometry, MediaSourceByWholeCaseSensitiveName) {
  // The whole name has to match: "P10" is not taken for "P1", nor "P3 " with its trailing space
  // for "P3". Anything else falls back to source 0. Paper size names follow a different rule and
  // match by their beginning.
  const std::pair<const char16_t*, int> cases[] = {{u"P0", 0},  {u"P1", 1}, {u"P2", 2},   {u"P3", 3},
                                                   {u"P4", 0},  {u"p3", 0}, {u"", 0},     {u"P3 ", 0},
                                                   {u"P", 0},   {u"P10", 0}};
  for (auto [name, source] : cases) {
    SCOPED_TRACE(u8(name));
    media->set_media_source_name(name);
    // The preset differs from the fallback 0, so a name that matches nothing must cause a write
    // and not merely leave the old source in place.
    device.m_media_source = 2;
    device.determine_media_source();
    EXPECT_EQ(device.m_media_source, source);
  }
}

TEST_F(Geometry, ColourOutputByDepthCode) {
  // The sign counts as well as the size: 4 and 256 mean colour, while -4 and -256 do not. The
  // preset 7 below is neither answer, so every case has to write the field.
  const std::pair<int, int> cases[] = {{4, 1}, {256, 1}, {-4, 0}, {-256, 0}, {2, 0}, {0, 0}};
  for (auto [depth, colour] : cases) {
    SCOPED_TRACE(depth);
    rcm->color_depth().set_depth_code(depth);
    device.m_color_output = 7;
    device.determine_color_output();
    EXPECT_EQ(device.m_color_output, colour);
  }
}

TEST_F(Geometry, CopiesFromTheMediaConfiguration) {
  media->set_copies(3);
  device.determine_copy_count();
  EXPECT_EQ(device.m_copies, 3);
}

// The names are the driver's own language, so each case names a row of a list.
std::u16string row_name(int device_id, int source, int row) {
  // row must not be negative, as only the upper end is tested. A row past the end gives a
  // placeholder text instead of a read outside the list.
  auto list = paper_size_list(device_id, source);
  return row < static_cast<int>(list.size()) ? list[row].name : u"(missing)";
}

TEST_F(Geometry, MediaSizeIndexByPrefixWithUnmatchedNamesOnTheUserDefinedRow) {
  struct Case {
    const char* what;
    int device_id;
    const char16_t* source;
    std::u16string name;
    int expected;
  };
  // A row matches when the configured name begins with the row's name: the A4 name plus "_2" finds
  // row 0, but the first five characters of that name find nothing. Names without a match go to
  // the last row of the chosen list, so the same kind of miss gives 19, 25 or 26 depending on the
  // list's length.
  const Case cases[] = {
      {"User- and one more character on roll saving", 0, u"P1", u"User-X", 11},
      {"A0 roll under Device_ID 1", 1, u"P0", row_name(1, media_roll, 8), 8},
      {"A0 roll under Device_ID 0, which lacks it", 0, u"P0", row_name(1, media_roll, 8), 19},
      {"A4 portrait roll and more characters", 0, u"P0", row_name(0, media_roll, 0) + u"_2", 0},
      {"ANSI E landscape roll under Device_ID 2", 2, u"P0", row_name(2, media_roll, 16), 16},
      {"ANSI E landscape roll under Device_ID 1, which lacks it", 1, u"P0", row_name(2, media_roll, 16), 25},
      {"a roll name on the manual feed", 0, u"P3", row_name(0, media_roll, 0), 11},
      {"a name shorter than the row's", 0, u"P0", row_name(0, media_roll, 0).substr(0, 5), 19},
      {"UserDefined itself on the borderless roll", 1, u"P2", u"UserDefined", 10},
      {"an empty name", 2, u"P0", u"", 26},
      {"A2 borderless landscape", 0, u"P2", row_name(0, media_borderless_roll, 0), 0},
      {"Device_ID 3 keeps the index", 3, u"P0", row_name(0, media_roll, 2), 5},
      {"Device_ID -1 keeps the index", -1, u"P0", u"User-1", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device.m_device_id = c.device_id;
    media->set_media_source_name(c.source);
    media->set_media_size_name(c.name);
    // No case expects 5 from a match, so a 5 afterwards means that the index was left alone, as it
    // must be for a Device_ID without lists.
    device.m_media_size_index = 5;
    // The source has to be determined first, because the size is looked up in the list that
    // Device_ID and media source select together.
    device.determine_media_source();
    device.determine_media_size_index();
    EXPECT_EQ(device.m_media_size_index, c.expected);
  }
}

// One call of compute_page_margins. Only UserDefined rows use width and length: 205 mm at 360 dpi
// is 2905.5, cut to 2905, and the roll's paper width adds 84 to give 2989. At 720 dpi the
// conversion is done afresh, giving 5811 and not twice 2905. Named rows pass 0 for both extents
// and are doubled from their 360 dpi values, so A4's 2976 becomes 5952.
struct Margin_Case {
  const char* what;
  int device_id, source, row;  // row -1: the UserDefined row at the end of the list
  int dpi;
  float width, length;  // the configured area's extents, millimetres
  // Adds 0x20 to the media flags, so 0x80000801 becomes 0x80000821. The manual feed is the
  // exception and keeps 0x80000010 either way.
  int media_flag;
  Job_Geometry expected;
};

// clang-format off
const Margin_Case margin_cases[] = {
//   what                              D  source                 row  dpi  width length flag
//     paper          printable      again          0x34 margin flags        source code  ext
    {"user-defined roll saving 360",   0, media_roll_saving,      -1, 360, 205, 292, 0,
     {2989, 4138,     2905, 4138,    2905, 4138,    0,   0,     int32_t(0x80000801), 256, 256, 0}},
    {"same with the media flag",       0, media_roll_saving,      -1, 360, 205, 292, 1,
     {2989, 4138,     2905, 4138,    2905, 4138,    0,   0,     int32_t(0x80000821), 256, 256, 0}},
    {"user-defined roll saving 720",   0, media_roll_saving,      -1, 720, 205, 292, 0,
     {5979, 8277,     5811, 8277,    5811, 8277,    0,   0,     int32_t(0x80000801), 256, 256, 0}},
    {"A0 roll, Device_ID 1, 360",      1, media_roll,              8, 360,   0,   0, 0,
     {11920, 16852,   11836, 16768,  11836, 16768,  0,   42,    int32_t(0x80000000), 530, 605, 0}},
    {"A0 roll with the media flag",    1, media_roll,              8, 720,   0,   0, 1,
     {23840, 33704,   23672, 33536,  23672, 33536,  0,   84,    int32_t(0x80000020), 530, 605, 0}},
    {"user-defined roll 360",          0, media_roll,             -1, 360, 205, 292, 0,
     {2989, 4222,     2905, 4138,    2905, 4138,    0,   42,    int32_t(0x80000000), 530, 256, 0}},
    {"user-defined roll 720",          1, media_roll,             -1, 720, 100, 200, 0,
     {3002, 5837,     2834, 5669,    2834, 5669,    0,   84,    int32_t(0x80000000), 530, 256, 0}},
    {"A4 manual feed 720",             0, media_manual_feed,       0, 720,   0,   0, 0,
     {5952, 8418,     5784, 7938,    5784, 7938,    0,   84,    int32_t(0x80000010),   4,   9, 0}},
    {"A4 manual feed, media flag",     0, media_manual_feed,       0, 720,   0,   0, 1,
     {5952, 8418,     5784, 7938,    5784, 7938,    0,   84,    int32_t(0x80000010),   4,   9, 0}},
    {"user-defined manual feed 360",   1, media_manual_feed,      -1, 360, 100, 200, 0,
     {1501, 3074,     1417, 2834,    1417, 2834,    0,   42,    int32_t(0x80000010),   4, 256, 0}},
    {"user-defined manual feed 720",   2, media_manual_feed,      -1, 720, 100, 200, 0,
     {3002, 6149,     2834, 5669,    2834, 5669,    0,   84,    int32_t(0x80000010),   4, 256, 0}},
    {"A2 borderless 360",              0, media_borderless_roll,   0, 360,   0,   0, 0,
     {8419, 5953,     8503, 6037,    8503, 6037,    0,   0,     int32_t(0x80000411), 531, 256, 42}},
    {"A2 borderless, media flag",      2, media_borderless_roll,   0, 360,   0,   0, 1,
     {8419, 5953,     8503, 6037,    8503, 6037,    0,   0,     int32_t(0x80000431), 531, 256, 42}},
    {"user-defined borderless 720",    2, media_borderless_roll,  -1, 720, 100, 200, 0,
     {2666, 5669,     2834, 5669,    2834, 5669,    0,   0,     int32_t(0x80000411), 531, 256, 84}},
};
// clang-format on

TEST_F(Geometry, PageMarginsBySourceResolutionAndRow) {
  for (const Margin_Case& c : margin_cases) {
    SCOPED_TRACE(c.what);
    device.m_device_id = c.device_id;
    device.m_media_source = c.source;
    device.m_plot_resolution = c.dpi;
    // Row -1 in the table stands for the last row, whose index depends on the list. It is turned
    // into a real index here, because compute_page_margins itself writes nothing for a negative
    // one.
    device.m_media_size_index =
        c.row >= 0 ? c.row : static_cast<int>(paper_size_list(c.device_id, c.source).size()) - 1;
    Job_Settings job;
    device.compute_page_margins(c.dpi != 360, c.width, c.length, c.media_flag, job);
    EXPECT_EQ(job_geometry(job), c.expected);
  }
}

// Bytes that compute_page_margins must leave alone read back as the pattern.
void expect_only_written(const Job_Settings& job, std::initializer_list<size_t> written) {
  // The caller must have filled the whole record with 0x5A beforehand. Each offset exempts the
  // four bytes of one 32-bit field, for example 0x4C to 0x4F, and an empty list demands that the
  // entire record be untouched.
  for (size_t i = 0; i < Job_Settings::size; ++i) {
    bool in_field = false;
    for (size_t offset : written) in_field |= i >= offset && i < offset + 4;
    if (!in_field) {
      EXPECT_EQ(job.bytes[i], 0x5A) << "byte 0x" << std::hex << i;
    }
  }
}

TEST_F(Geometry, PageMarginsAtOtherResolutionsWriteOnlyTheCodes) {
  device.m_device_id = 0;
  device.m_media_source = media_roll_saving;
  device.m_media_size_index = 2;
  // Neither 360 nor 720, so no sizes, margin or extension may be written, although the row itself
  // is valid. Flags, source code and paper code do not depend on the resolution and are still
  // expected.
  device.m_plot_resolution = 100;
  Job_Settings job;
  std::memset(job.bytes, 0x5A, sizeof job.bytes);
  device.compute_page_margins(1, 205, 292, 1, job);
  EXPECT_EQ(job.i32(0x4C), int32_t(0x80000821));
  EXPECT_EQ(job.i32(0x54), 256);
  EXPECT_EQ(job.i32(0x58), 257);
  expect_only_written(job, {0x4C, 0x54, 0x58});
}

TEST_F(Geometry, PageMarginsWithoutARowWriteNothing) {
  struct Case {
    const char* what;
    int device_id, source, row;
  };
  // The bounds are those of the chosen list. Roll saving under Device_ID 0 has 12 rows, so 12 is
  // the first index outside it; index 10 exists in longer lists but not among the 7 borderless
  // rows of Device_ID 0.
  const Case cases[] = {
      {"Device_ID 3", 3, media_roll, 0},
      {"Device_ID -1", -1, media_roll, 0},
      {"index past the roll-saving list", 0, media_roll_saving, 12},
      {"index of a longer list", 0, media_borderless_roll, 10},
      {"negative index", 1, media_roll, -1},
      {"media source outside the four", 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device.m_device_id = c.device_id;
    device.m_media_source = c.source;
    device.m_media_size_index = c.row;
    // A resolution that would normally give the full geometry, so the missing row is the only
    // thing that can keep the record unwritten.
    device.m_plot_resolution = 360;
    Job_Settings job;
    std::memset(job.bytes, 0x5A, sizeof job.bytes);
    device.compute_page_margins(0, 205, 292, 0, job);
    expect_only_written(job, {});
  }
}

// The picture-start sequence, then the margins: a name the chosen list lacks prints as a
// user-defined size of that list, never as a row of another list.
TEST_F(Geometry, UnmatchedNameGivesTheUserDefinedGeometryOfTheChosenList) {
  configure_media(u"Sheet", 0, {0, 204, 0, 291});
  // Has to run while the size name is still "Sheet". The test capabilities know no paper from the
  // driver's lists, and a size name they lack makes this call throw. It also sets the 360 dpi on
  // which the margins depend.
  device.establish_configuration();
  device.m_device_id = 1;
  media->set_media_source_name(u"P0");
  // This first round leaves index 8 behind. The roll-saving list has a row 8 too, so an index not
  // renewed in the second round would quietly print another paper's geometry.
  media->set_media_size_name(row_name(1, media_roll, 8));  // A0 roll
  device.determine_media_source();
  device.determine_media_size_index();
  media->set_media_source_name(u"P1");
  media->set_media_size_name(row_name(1, media_borderless_roll, 3));  // a borderless name on the roll saving
  device.determine_media_source();
  device.determine_media_size_index();

  Job_Settings job;
  // 205 and 292 are the extents of the configured area with both ends counted: 204 - 0 + 1 and 291
  // - 0 + 1.
  device.compute_page_margins(0, 205, 292, 0, job);
  EXPECT_EQ(job_geometry(job), (Job_Geometry{2989, 4138, 2905, 4138, 2905, 4138, 0, 0, int32_t(0x80000801), 256,
                                             256, 0}));
}

}  // namespace
