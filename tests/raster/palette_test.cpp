// The colour system set-up with the device palette and Palette_RGB_Table, its failures, and the
// page raster.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "device_support.h"

namespace {
using namespace kervo::test;

constexpr char16_t where_palette[] = u"RASTER_Driver::spd_initialize_palette";

// Copies the entries out by value, so a later write to the palette cannot change the snapshot and
// two whole palettes compare in a single EXPECT_EQ.
std::array<uint32_t, 256> entries_of(const MX_Palette& palette) {
  std::array<uint32_t, 256> entries;
  for (int i = 0; i < 256; ++i) entries[i] = palette.entry(i);
  return entries;
}

// Opaque grey with the level repeated in the red, green and blue bytes: grey(7) is 0xFF070707. The
// level must not exceed 255, or its high bits would spill into the next byte.
uint32_t grey(uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

// Keeps a snapshot of the default palette and marks the shared Palette_RGB_Table before each test,
// so that both wanted and unwanted writes show up.
class Palette_Setup : public Device_Test {
 protected:
  void SetUp() override {
    Device_Test::SetUp();
    default_entries = entries_of(MX_Palette::default_palette());
    // The table is global and outlives each test. No colour byte can be -1, so a row that still
    // holds it has not been written since this point.
    for (auto& row : Palette_RGB_Table) std::fill(std::begin(row), std::end(row), -1);
    device.set_error_handler(handler);
  }
  // Builds a fresh definition on each call, so one test can set up the same device several times.
  // The background has red in its lowest byte: 0x0000FF is red, not blue.
  void plot_in(MX_Color_System system, int32_t background) {
    host = host_definition(handler, sample_config(0), entry_of(system));
    set_items(*host, {{u"RASTER_RGB_Back_Color", background}});
    device.set_plotter_definition(host.get());
  }
  bool rgb_table_untouched() const {
    return std::all_of(std::begin(Palette_RGB_Table), std::end(Palette_RGB_Table),
                       [](const int32_t(&row)[3]) { return row[0] == -1 && row[1] == -1 && row[2] == -1; });
  }
  // Checks the 39 entries from 217 to 255, which rise in steps of 7. Entry 253 is 7 * 36 = 252;
  // the next two would be 259 and 266 and are held at 255.
  void expect_grey_ramp() const {
    for (uint32_t k = 0; k <= 38; ++k) EXPECT_EQ(device.m_palette.entry(217 + k), grey(std::min(7 * k, 255u))) << k;
  }

  std::array<uint32_t, 256> default_entries;
  // Declared before the device, so it is destroyed after it and the definition is still held while
  // the device goes away.
  MX_Smart_Pointer<MX_Plotter_Definition> host;
  RASTER_Driver device;
};

TEST_F(Palette_Setup, PaletteSystemHasBackgroundCubeAndGreyRampInPaletteAndTable) {
  plot_in(MX_Palette_Color_System, 0x0000FF);
  const MX_Palette& palette = device.m_palette;
  EXPECT_EQ(palette.entry(0), 0xFFFF0000u);
  // The cube fills entries 1 to 216, with blue changing fastest and six levels 51 apart. For r=1,
  // g=2, b=3 the index is 1 + 36 + 12 + 3 = 52 and the colour is 0xFF336699.
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b)
        EXPECT_EQ(palette.entry(static_cast<int>(1 + 36 * r + 6 * g + b)),
                  0xFF000000u | (51 * r) << 16 | (51 * g) << 8 | (51 * b));
  expect_grey_ramp();
  // Fixed numbers at both ends of the ramp back up the formula in expect_grey_ramp, above all
  // where the clamp begins at 254.
  EXPECT_EQ(palette.entry(217), grey(0));
  EXPECT_EQ(palette.entry(253), grey(252));
  EXPECT_EQ(palette.entry(254), grey(255));
  EXPECT_EQ(palette.entry(255), grey(255));

  // Column 0 is red, so a swap of red and blue would already fail on the background row.
  EXPECT_EQ(Palette_RGB_Table[0][0], 255);
  EXPECT_EQ(Palette_RGB_Table[0][1], 0);
  EXPECT_EQ(Palette_RGB_Table[0][2], 0);
  // The table repeats the palette row by row as plain integers from 0 to 255, without the alpha
  // byte.
  for (int i = 0; i < 256; ++i) {
    uint32_t entry = palette.entry(i);
    EXPECT_EQ(Palette_RGB_Table[i][0], static_cast<int32_t>(entry >> 16 & 0xFF)) << i;
    EXPECT_EQ(Palette_RGB_Table[i][1], static_cast<int32_t>(entry >> 8 & 0xFF)) << i;
    EXPECT_EQ(Palette_RGB_Table[i][2], static_cast<int32_t>(entry & 0xFF)) << i;
  }
  // Compared by value, so the check holds whether or not the options share their data with the
  // device's palette.
  EXPECT_EQ(entries_of(device.get_renderer_options().palette()), entries_of(palette));
  EXPECT_EQ(device.action_records().index8_image.routine, raster_plotter_draw_index8_image);
  EXPECT_EQ(device.action_records().index8_image.renderer_data, &device);
  EXPECT_EQ(device.action_records().rgb32_image.routine, nullptr);
}

TEST_F(Palette_Setup, TrueColourLeavesPaletteAndTableAlone) {
  plot_in(MX_True_Color_System, 0x0000FF);
  // Sharing data is a stronger claim than equal entries: even a write of the same colours would be
  // expected to give the palette data of its own.
  EXPECT_TRUE(device.m_palette.shares_data_with(MX_Palette::default_palette()));
  EXPECT_TRUE(device.get_renderer_options().palette().shares_data_with(MX_Palette::default_palette()));
  EXPECT_TRUE(rgb_table_untouched());
  EXPECT_EQ(device.action_records().rgb32_image.routine, raster_plotter_draw_rgb32_image);
  EXPECT_EQ(device.action_records().rgb32_image.flag, 1);
  EXPECT_EQ(device.action_records().index8_image.routine, nullptr);
}

TEST_F(Palette_Setup, BitonalKeepsTheDefaultCubeAndWritesNoTable) {
  plot_in(MX_Bitonal_Color_System, 0x00FF00);
  // Green sits in the middle byte, so this value reads the same in either byte order; the red
  // background of the palette test covers the order.
  EXPECT_EQ(device.m_palette.entry(0), 0xFF00FF00u);
  // Entry 0 is left out because it now holds the background; 216 is the last cube entry before the
  // grey ramp.
  for (int i = 1; i <= 216; ++i) EXPECT_EQ(device.m_palette.entry(i), default_entries[i]) << i;
  expect_grey_ramp();
  // Unlike the palette system, the bitonal one changes the device palette and the options but must
  // leave the global table at its -1 marks.
  EXPECT_TRUE(rgb_table_untouched());
  EXPECT_EQ(entries_of(device.get_renderer_options().palette()), entries_of(device.m_palette));
  EXPECT_EQ(device.action_records().bitonal_image.routine, raster_plotter_draw_dci_bitonal_image);
  EXPECT_EQ(device.action_records().bitonal_image.renderer_data, &device);
}

// Palettes start out sharing the default's data, so a write has to detach first. Otherwise the
// background of one device would appear in the default and in every device made later.
TEST_F(Palette_Setup, PaletteWritesNeverChangeTheDefaultPalette) {
  plot_in(MX_Palette_Color_System, 0x123456);
  plot_in(MX_Bitonal_Color_System, 0x654321);
  // Made after both set-ups, so it would pick up any change that had leaked into the default
  // palette.
  RASTER_Driver other;
  EXPECT_EQ(entries_of(MX_Palette::default_palette()), default_entries);
  EXPECT_EQ(entries_of(other.m_palette), default_entries);
  // Pins the snapshot itself: entry 0 starts as opaque black, which is neither of the two
  // backgrounds used above.
  EXPECT_EQ(default_entries[0], 0xFF000000u);
}

// ---- failures

class Palette_Failure : public Palette_Setup {
 protected:
  // The host definition with one more entry, of the given colour system, selected.
  void select_extra_entry(int system) {
    host = host_definition(handler, sample_config(0), 0);
    auto caps = host->get_plotter_capabilities();
    // The entry is added to a copy of the capability list, and the changed copy is then handed
    // back to the capabilities.
    MX_ResColorMem_Capabilities list(*caps->get_res_color_mem_capabilities());
    MX_ResColorMem_Entry entry;
    // The cast lets a number that names no colour system, such as 3, get into the entry.
    entry.set_color_system(static_cast<MX_Color_System>(system));
    list.add_entry(entry);
    caps->set_res_color_mem_capabilities(&list);
    // The new entry was appended, so its index is the count less one.
    host->get_plotter_configuration()->get_res_color_mem_configuration()->set_entry_index(list.entry_count() - 1);
  }
  // Setting the plotter definition must throw a severe error numbered 102 that carries the text of
  // resource 116. That text is checked to be non-empty first, since a match against an empty text
  // would prove nothing.
  void expect_severe_116() {
    auto e = thrown_by<MX_Severe_Error>([&] { device.set_plotter_definition(host.get()); });
    EXPECT_EQ(e.get_kind(), 4);
    EXPECT_FALSE(resource_text(116).empty());
    expect_driver_error(e, 102, where_palette, resource_text(116));
  }
};

TEST_F(Palette_Failure, ColourSystemOutsideTheThreeIsSevere102AfterItIsStored) {
  select_extra_entry(3);
  expect_severe_116();
  // The colour system is stored before it is judged, so the bad value stays in the device and in
  // its renderer options after the throw.
  EXPECT_EQ(device.m_color_system, 3);
  EXPECT_EQ(device.current_renderer_options().color_system(), 3);
  EXPECT_TRUE(rgb_table_untouched());
}

TEST_F(Palette_Failure, EntryOutsideTheCapabilitiesIsSevere102) {
  // No entry has index 99, so the set-up fails before a colour system can be read and the member
  // keeps its 0.
  host = host_definition(handler, sample_config(0), 99);
  expect_severe_116();
  EXPECT_EQ(device.m_color_system, 0);
}

TEST_F(Palette_Failure, MissingResColorMemGroupsAreSevere102) {
  for (bool configuration : {true, false}) {
    SCOPED_TRACE(configuration ? "configuration" : "capabilities");
    // Rebuilt in each round, because the round before took one of the two groups out of its
    // definition.
    host = host_definition(handler, sample_config(0), 0);
    if (configuration)
      host->get_plotter_configuration()->set_res_color_mem_configuration(nullptr);
    else
      host->get_plotter_capabilities()->set_res_color_mem_capabilities(nullptr);
    expect_severe_116();
  }
}

TEST_F(Palette_Failure, NoOwnDefinitionIsError101) {
  RASTER_Driver fresh;
  // Calls the palette step directly, since going through set_plotter_definition would give the
  // device a definition.
  auto e = thrown_by<MX_Error>([&] { fresh.spd_initialize_palette(); });
  expect_driver_error(e, 101, where_palette, written_where_raster);
}

// ---- page raster

struct Raster_Kind {
  const char* name;
  int kind;  // -1: palette
  int bits;
};

class New_Raster : public ::testing::TestWithParam<Raster_Kind> {};

// Gives the tests one way to make either sort of raster. The colour vector ends with this call
// while a later test still reads a colour back, so the raster has to keep its own copy.
void create(Raster_Buffer& raster, int kind, int width, int height) {
  if (kind < 0) {
    std::vector<Pixa::RgbColor> colors(256, Pixa::RgbColor{10, 20, 30, 255});
    raster.create_with_palette(width, height, colors.data());
  } else {
    raster.create(width, height, kind, 3);
  }
}

TEST_P(New_Raster, ReadsZeroEverywhereAndHoldsNoTiles) {
  const Raster_Kind& row = GetParam();
  Raster_Buffer raster;
  create(raster, row.kind, 1000, 700);
  ASSERT_FALSE(raster.empty());
  ASSERT_NE(raster.context, nullptr);
  EXPECT_EQ(raster.data_model, nullptr);
  EXPECT_TRUE(raster.image->isValid());
  EXPECT_EQ(raster.image->bitsPerPixel(), row.bits);
  EXPECT_EQ(raster.image->tileSize(), 5);
  EXPECT_EQ(raster.image->model().dataType(), 3);
  // Tiles are expected to come into being on the first write, so a new 1000 by 700 raster has
  // none. This is checked before the reader touches the image.
  EXPECT_EQ(raster.image->allocatedTiles(), 0u);
  std::unique_ptr<Pixa::RowReader> reader(raster.image->createRowReader(raster.image->size(), {0, 0}));
  Pixa::DataBuffer buffer(reader->rowBytes());
  // The assertion on readRow also ends the loop at the first failure, where carrying on might
  // never bring the remaining rows down to zero.
  while (reader->rowsAvailable() > 0) {
    ASSERT_TRUE(reader->readRow(buffer));
    ASSERT_TRUE(std::all_of(buffer.data(), buffer.data() + buffer.size(), [](uint8_t b) { return b == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Raster, New_Raster,
                         ::testing::Values(Raster_Kind{"OneBit", Raster_Buffer::kind_1bit, 1},
                                           Raster_Kind{"EightBit", Raster_Buffer::kind_8bit, 8},
                                           Raster_Kind{"ThirtyTwoBit", Raster_Buffer::kind_32bit, 32},
                                           Raster_Kind{"Palette", -1, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Raster, ReleaseOfAnEmptyRasterDoesNothingAndARasterCanBeMadeAgain) {
  Raster_Buffer raster;
  raster.release();
  EXPECT_TRUE(raster.empty());
  raster.create(64, 64, Raster_Buffer::kind_32bit, 3);
  raster.release();
  // A second release must find nothing left to free, and the raster must then accept a different
  // kind.
  raster.release();
  EXPECT_TRUE(raster.empty());
  raster.create(64, 64, Raster_Buffer::kind_1bit, 3);
  EXPECT_FALSE(raster.empty());
}

TEST(Raster, CreateReplacesTheImageItHolds) {
  Raster_Buffer raster;
  raster.create(100, 100, Raster_Buffer::kind_32bit, 3);
  // Marks a pixel in the old image; reading 0 at the same place further down shows that nothing
  // was carried over.
  raster.context->put32(5, 5, 0x00FFFFFFu);
  create(raster, -1, 50, 40);
  EXPECT_EQ(raster.width, 50);
  EXPECT_EQ(raster.height, 40);
  EXPECT_EQ(raster.image->bitsPerPixel(), 8);
  EXPECT_EQ(raster.image->pixel(5, 5), 0u);
  // The cast holds only because this raster was made with a palette. Entry 7 has green 20, like
  // the other 255.
  EXPECT_EQ(static_cast<const Pixa::RgbPaletteModel&>(raster.image->model()).color(7).green, 20);
}

TEST(Raster, KindThatIsNotUsedLeavesNoRaster) {
  Raster_Buffer raster;
  raster.create(10, 10, Raster_Buffer::kind_32bit, 3);
  // The old raster is dropped although no new one can be made, so a failed create leaves it empty
  // rather than with the earlier image.
  raster.create(10, 10, 2, 3);
  EXPECT_TRUE(raster.empty());
  EXPECT_EQ(raster.data_model, nullptr);
}

TEST(Raster, SizeTheImageRefusesGivesNoWriteContext) {
  Raster_Buffer raster;
  raster.create(0, 10, Raster_Buffer::kind_32bit, 3);
  ASSERT_NE(raster.image, nullptr);
  EXPECT_FALSE(raster.image->isValid());
  // With a width of 0 the image object exists but is invalid, so callers have to look at the
  // context, not only at the image.
  EXPECT_EQ(raster.context, nullptr);
  // Must return without writing, as there is no context to write through.
  raster.put_row8(0, 0, 1, reinterpret_cast<const uint8_t*>("x"));
}

TEST(Raster, PutRow8WritesCountPixelsOfOneRowInsideTheImage) {
  Raster_Buffer raster;
  raster.put_row8(0, 0, 3, reinterpret_cast<const uint8_t*>("abc"));  // no raster: nothing
  create(raster, -1, 40, 10);
  const uint8_t bytes[] = {7, 8, 9, 10};
  raster.put_row8(3, 2, 0, bytes);
  // A count of 0 must not even allocate a tile.
  EXPECT_EQ(raster.image->allocatedTiles(), 0u);
  raster.put_row8(3, 2, 4, bytes);
  // Pixels 3 to 6 take 7, 8, 9 and 10; the rest of the row keeps 0.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(raster.image->pixel(x, 2), x >= 3 && x < 7 ? bytes[x - 3] : 0u) << x;
  EXPECT_EQ(raster.image->pixel(3, 1), 0u);
  EXPECT_EQ(raster.image->pixel(3, 3), 0u);
  raster.put_row8(38, 9, 4, bytes);  // the last two fall outside
  // The row is cut at the width of 40, so the pixels at 38 and 39 still get their bytes.
  EXPECT_EQ(raster.image->pixel(38, 9), 7u);
  EXPECT_EQ(raster.image->pixel(39, 9), 8u);
}

}  // namespace
