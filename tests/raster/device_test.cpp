// The device object: creation, its start values and action records, the error handler and plotter
// output, its own plotter definition, the active device, and the plot sequence up to the page raster.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "device_support.h"

// With C linkage the linker matches the name alone, so a change of signature in the driver would
// not be noticed here. The caller owns the device and deletes it.
extern "C" MX_Plotter_Device_Data* MV_Create_Plotter_Device();

namespace {
using namespace kervo::test;

// The errors 101 that set_plotter_definition raises in the tests below carry this text as their
// place.
constexpr char16_t where_set_error_handler[] = u"RASTER_Driver::set_error_handler";

// A template because the records differ in the type of their routine. Each record points back to
// the device itself, so it is of use only as long as that device lives.
template <class Record, class Routine>
void expect_record(const Record& record, const RASTER_Driver& device, Routine routine) {
  EXPECT_EQ(record.renderer_data, &device);
  EXPECT_EQ(record.routine, routine);
  EXPECT_EQ(record.reserved, 0);
  EXPECT_EQ(record.flag, 1);
}

TEST_F(Device_Test, FreshDeviceHoldsItsStartValuesAndFiveActions) {
  // Compared with the earlier value and not with null, so the check does not depend on what ran
  // before: making a device must leave the active one alone.
  RASTER_Driver* before = Active_Driver;
  RASTER_Driver device;
  EXPECT_EQ(Active_Driver, before);
  EXPECT_EQ(device.m_strip_stamp, 1);
  EXPECT_EQ(device.m_buffer_kind, Raster_Buffer::kind_32bit);
  EXPECT_EQ(device.m_pixel_data_type, 3);
  EXPECT_EQ(device.m_color_system, 0);
  EXPECT_EQ(device.m_background_color, 0u);
  EXPECT_FALSE(device.m_plotter_io);
  EXPECT_EQ(device.m_progress, nullptr);
  EXPECT_EQ(device.own_definition(), nullptr);
  EXPECT_TRUE(device.m_raster.empty());
  // The palette shares its data with the default one and is not a copy of it.
  EXPECT_TRUE(device.m_palette.shares_data_with(MX_Palette::default_palette()));
  const Custom_Settings zero = {};
  // Comparing the block as a whole covers every setting, also one added later, without a list of
  // members here.
  EXPECT_EQ(std::memcmp(&device.m_settings, &zero, sizeof zero), 0);
  for (int32_t value : {device.m_device_id, device.m_color_correct_mode, device.m_cartridge_option,
                        device.m_color4_mode, device.m_copies, device.m_plot_resolution})
    EXPECT_EQ(value, 0);

  const MX_Renderer_Options& options = device.get_renderer_options_const();
  // Both getters must answer the same object, so changes made through one are seen through the
  // other.
  EXPECT_EQ(&options, &device.get_renderer_options());
  EXPECT_EQ(options.buffer_depth(), 8);
  EXPECT_EQ(options.pixel_aspect(), 1.0);
  EXPECT_EQ(options.window_origin().x, 0);
  EXPECT_EQ(options.window_origin().y, 0);
  EXPECT_EQ(options.window_size().x, 32767);
  EXPECT_EQ(options.window_size().y, 32767);
  EXPECT_EQ(device.null_query(), 0);

  const MX_Action_Records& actions = device.action_records();
  expect_record(actions.dot, device, raster_plotter_draw_dci_dot);
  expect_record(actions.polytriangle, device, raster_plotter_draw_dci_polytriangle);
  expect_record(actions.dc_image, device, dc_image_action);
  expect_record(actions.dci_image, device, dci_image_action);
  expect_record(actions.clear, device, raster_plotter_clear_drawing_buffer);
  // The image-row actions come with the colour system.
  EXPECT_EQ(actions.index8_image.routine, nullptr);
  EXPECT_EQ(actions.rgb32_image.routine, nullptr);
  // Unlike the two above, this action has a routine from the start, before any colour system is
  // known.
  EXPECT_EQ(actions.bitonal_image.routine, MV_Standard_Draw_DCI_Bitonal_Image);
}

TEST_F(Device_Test, EntryMakesADeviceThePlatformDeletesThroughItsBase) {
  std::size_t bytes = kervo::morva::object_bytes_in_use();
  MX_Plotter_Device_Data* device = MV_Create_Plotter_Device();
  ASSERT_NE(device, nullptr);
  EXPECT_NE(dynamic_cast<RASTER_Driver*>(device), nullptr);
  // The handler also makes the device create its plotter output, so the byte count below covers
  // that object as well as the device.
  device->set_error_handler(handler);
  // Deleted through the base class, which needs a virtual destructor there to free the members of
  // RASTER_Driver.
  delete device;
  EXPECT_EQ(kervo::morva::object_bytes_in_use(), bytes);
}

TEST_F(Device_Test, EntryAnswersNullWhenMemoryRunsOut) {
  // The failure set below acts on the object allocator. In a series that uses the ordinary one it
  // would not reach the driver, so the test is skipped.
  if constexpr (!kervo::series::mx_object_allocators) GTEST_SKIP() << "ordinary allocator";
  kervo::morva::fail_object_allocation(0);
  // The entry reports the lack of memory by a null pointer and lets no exception out. TearDown
  // switches the failure off again.
  EXPECT_EQ(MV_Create_Plotter_Device(), nullptr);
}

TEST_F(Device_Test, GetPlotterDefinitionGivesANewDefinitionWithTheHandlerOfTheMoment) {
  RASTER_Driver device;
  // The caller owns each definition it is given. This one is made before any handler is set and so
  // has none.
  std::unique_ptr<MX_Plotter_Definition> first(device.get_plotter_definition());
  ASSERT_TRUE(first);
  EXPECT_NE(dynamic_cast<MX_RASTER_Plotter_Definition*>(first.get()), nullptr);
  EXPECT_FALSE(first->get_error_handler());

  device.set_error_handler(handler);
  std::unique_ptr<MX_Plotter_Definition> second(device.get_plotter_definition());
  // Both definitions are alive here, so different addresses prove two objects and not one address
  // used twice.
  EXPECT_NE(second.get(), first.get());
  EXPECT_EQ(second->get_error_handler().get(), handler.get());
}

TEST_F(Device_Test, GetPlotterDefinitionWithoutMemoryIsError101) {
  if constexpr (!kervo::series::mx_object_allocators) GTEST_SKIP() << "ordinary allocator";
  RASTER_Driver device;
  kervo::morva::fail_object_allocation(0);
  // Should the call succeed against expectation, the delete frees its result and thrown_by then
  // records the missing exception.
  auto e = thrown_by<MX_Error>([&] { delete device.get_plotter_definition(); });
  expect_driver_error(e, 101, u"RASTER_Driver::get_plotter_definition", written_where_raster);
}

TEST_F(Device_Test, SecondErrorHandlerReleasesTheFirstAndItsPlotterOutput) {
  RASTER_Driver device;
  device.set_error_handler(handler);
  ASSERT_TRUE(device.m_plotter_io);
  // The extra reference keeps the first output alive after the device lets go of it. It allows the
  // count below, and it keeps the second output from getting the same address.
  MX_Smart_Pointer<MX_Plotter_IO> first_output = device.m_plotter_io;

  MX_Smart_Pointer<MX_Error_Handler> second(new MX_Error_Handler);
  device.set_error_handler(second);
  EXPECT_EQ(SPMP().count(first_output.get()), 1);  // only ours is left
  EXPECT_NE(device.m_plotter_io.get(), first_output.get());
  // Given back before the handler is counted, since the old output could itself hold the first
  // handler. The one holder then left is the fixture.
  first_output.reset();
  EXPECT_EQ(SPMP().count(handler.get()), 1);
  std::unique_ptr<MX_Plotter_Definition> definition(device.get_plotter_definition());
  EXPECT_EQ(definition->get_error_handler().get(), second.get());
}

TEST_F(Device_Test, NoPlotterOutputIsError100AndLeavesNone) {
  RASTER_Driver device;
  // The first call succeeds, so there is an output to lose. The second call fails, and the device
  // must then hold no output at all, not the old one.
  device.set_error_handler(handler);
  kervo::plotcfg::fail_next_create("MV_Create_Plotter_IO");
  auto e = thrown_by<MX_Error>([&] { device.set_error_handler(handler); });
  expect_driver_error(e, 100, written_where_raster, u"m_plotter_io");
  EXPECT_FALSE(device.m_plotter_io);
}

TEST_F(Device_Test, NoFactoryIsError100) {
  if constexpr (!kervo::series::mx_object_allocators) GTEST_SKIP() << "ordinary allocator";
  RASTER_Driver device;
  // Here the first allocation inside set_error_handler fails, a step earlier than in the test
  // above. The detail tells the two apart: "pCF" here, "m_plotter_io" there.
  kervo::morva::fail_object_allocation(0);
  auto e = thrown_by<MX_Error>([&] { device.set_error_handler(handler); });
  expect_driver_error(e, 100, written_where_raster, u"pCF");
}

TEST_F(Device_Test, ActiveDriverIsTheArgumentAndNeverADeletedDevice) {
  auto first = std::make_unique<RASTER_Driver>();
  auto second = std::make_unique<RASTER_Driver>();
  // Called on the first device with the second as argument: the argument becomes active, not the
  // object the call is made on. Deleting the first then changes nothing, while deleting the
  // second, the active one, sets the pointer to null.
  first->set_active_driver(second.get());
  EXPECT_EQ(Active_Driver, second.get());
  first.reset();
  EXPECT_EQ(Active_Driver, second.get());
  second.reset();
  EXPECT_EQ(Active_Driver, nullptr);
}

// ---- set_plotter_definition and the host definition's parts

TEST_F(Device_Test, OwnDefinitionCopiesTheHostsPartsAndKeepsItsOwnShoeboxWhenTheHostHasNone) {
  auto host = host_definition(handler, sample_config(1), entry_of(MX_True_Color_System));
  RASTER_Driver device;
  device.set_error_handler(handler);
  device.set_plotter_definition(host.get());
  MX_Plotter_Definition* own = device.own_definition();
  ASSERT_NE(own, nullptr);
  // The device works on its own objects, so the definition, its configuration and its capabilities
  // must all differ from the host's. The handler alone is shared.
  EXPECT_NE(own, host.get());
  EXPECT_EQ(own->get_error_handler().get(), handler.get());
  EXPECT_NE(own->get_plotter_configuration().get(), host->get_plotter_configuration().get());
  EXPECT_NE(own->get_plotter_capabilities().get(), host->get_plotter_capabilities().get());
  // Shows that the configuration was really copied and is not a fresh default: the name comes from
  // the sample file of device 1.
  EXPECT_EQ(own->get_plotter_configuration()->get_media_configuration()->get_media_size_name().str(),
            u"A0_Roll_Paper_Portrait");
  EXPECT_EQ(device.m_plotter_io->output_name(), host->get_shoebox()->get_vendrak_shoebox()->get_output_name().str());

  // A host definition with the three parts and no shoebox.
  MX_Std_Plotter_Definition bare(handler);
  // The parts are copies, so `bare` and `host` share none of these objects.
  bare.set_meta_capabilities(host->get_meta_capabilities()->copy());
  bare.set_plotter_capabilities(host->get_plotter_capabilities()->clone());
  bare.set_plotter_configuration(host->get_plotter_configuration()->clone());
  // A second definition on the same device replaces the own definition made from the first.
  device.set_plotter_definition(&bare);
  auto shoebox = device.own_definition()->get_shoebox();
  ASSERT_TRUE(shoebox);
  EXPECT_EQ(shoebox->get_vendrak_shoebox()->get_output_name().str(), u"c:\\");
}

TEST_F(Device_Test, HostShoeboxReachesThePlotterOutput) {
  auto host = host_definition(handler, sample_config(0), entry_of(MX_True_Color_System));
  MX_Vendrak_Shoebox vendrak;
  vendrak.set_output_name(u"C:\\plots\\sheet.prn");
  MX_Shoebox shoebox;
  shoebox.set_vendrak_shoebox(&vendrak);
  // The shoebox must be complete before set_plotter_definition, as that call hands the output name
  // on to the plotter output.
  host->set_shoebox(&shoebox);
  RASTER_Driver device;
  device.set_error_handler(handler);
  device.set_plotter_definition(host.get());
  EXPECT_EQ(device.m_plotter_io->output_name(), u"C:\\plots\\sheet.prn");
}

// True means the part is left out, so the row "All" describes a host definition with none of the
// three.
struct Missing_Part {
  const char* name;
  bool meta, caps, config;
};

class Missing_Parts : public Device_Test, public ::testing::WithParamInterface<Missing_Part> {};

TEST_P(Missing_Parts, AreError101AndLeaveTheDeviceWithoutADefinition) {
  const Missing_Part& row = GetParam();
  auto full = host_definition(handler, sample_config(0), entry_of(MX_True_Color_System));
  MX_Std_Plotter_Definition host(handler);
  if (!row.meta) host.set_meta_capabilities(full->get_meta_capabilities()->copy());
  if (!row.caps) host.set_plotter_capabilities(full->get_plotter_capabilities()->clone());
  if (!row.config) host.set_plotter_configuration(full->get_plotter_configuration()->clone());

  RASTER_Driver device;
  device.set_error_handler(handler);
  // A good definition comes first so that the failing call has something to remove. Without it the
  // null check below would hold even if the call had left the old state in place.
  device.set_plotter_definition(full.get());
  std::size_t bytes = kervo::morva::object_bytes_in_use();
  auto e = thrown_by<MX_Error>([&] { device.set_plotter_definition(&host); });
  expect_driver_error(e, 101, where_set_error_handler, written_where_raster);
  EXPECT_EQ(device.own_definition(), nullptr);
  // The earlier definition is gone and nothing takes its place, so fewer bytes are in use. This
  // shows only where the driver's objects come from the counting allocator.
  if constexpr (kervo::series::mx_object_allocators) {
    EXPECT_LT(kervo::morva::object_bytes_in_use(), bytes);
  }

  // Nothing of the failed call stays behind: a good call after it holds as much as before it.
  device.set_plotter_definition(full.get());
  EXPECT_EQ(kervo::morva::object_bytes_in_use(), bytes);
  // A null definition is refused with the same error as one that lacks a part.
  auto none = thrown_by<MX_Error>([&] { device.set_plotter_definition(nullptr); });
  expect_driver_error(none, 101, where_set_error_handler, written_where_raster);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Device, Missing_Parts,
                         ::testing::Values(Missing_Part{"Meta", true, false, false},
                                           Missing_Part{"Capabilities", false, true, false},
                                           Missing_Part{"Configuration", false, false, true},
                                           Missing_Part{"All", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Device_Test, DefinitionBeforeAnyPlotterOutputIsError101AfterTheSettingsAreRead) {
  auto host = host_definition(handler, sample_config(1), entry_of(MX_True_Color_System));
  RASTER_Driver device;
  auto e = thrown_by<MX_Error>([&] { device.set_plotter_definition(host.get()); });
  expect_driver_error(e, 101, where_set_error_handler, u"m_plotter_io");
  // The order shows in what is left behind: the own definition exists and the device number 1 has
  // been read from the sample, so the missing output is noticed only after both.
  EXPECT_NE(device.own_definition(), nullptr);
  EXPECT_EQ(device.m_device_id, 1);

  // Likewise after a set_error_handler that made no plotter output.
  kervo::plotcfg::fail_next_create("MV_Create_Plotter_IO");
  // This failing call leaves the device without an output, so the definition must be refused just
  // as on a device that never had a handler.
  thrown_by<MX_Error>([&] { device.set_error_handler(handler); });
  e = thrown_by<MX_Error>([&] { device.set_plotter_definition(host.get()); });
  expect_driver_error(e, 101, where_set_error_handler, u"m_plotter_io");
}

TEST_F(Device_Test, DeletingADeviceGivesBackAllItHolds) {
  auto host = host_definition(handler, sample_config(0), entry_of(MX_Palette_Color_System));
  // Measured after the host definition is made, because that stays alive to the end and must not
  // count as a leak.
  std::size_t bytes = kervo::morva::object_bytes_in_use();
  // Other objects, such as the host definition, may hold the handler too, so the count is compared
  // with itself and not with a fixed number.
  int handler_holders = SPMP().count(handler.get());
  {
    // The destructor must cope with a device whose members were never filled.
    RASTER_Driver device;  // never given a definition or a page raster
  }
  {
    RASTER_Driver device;
    device.set_error_handler(handler);
    device.set_plotter_definition(host.get());
    // The block ends with an output, an own definition and a raster all held at once, so the
    // destructor has to give back each of them.
    device.m_raster.create(100, 100, Raster_Buffer::kind_32bit, 3);
  }
  EXPECT_EQ(kervo::morva::object_bytes_in_use(), bytes);
  EXPECT_EQ(SPMP().count(handler.get()), handler_holders);
}

// ---- the plot sequence up to the page raster, for each colour system

struct Sequence_Case {
  const char* name;
  MX_Color_System system;
  int device_config;
};

class Plot_Sequence : public Device_Test, public ::testing::WithParamInterface<Sequence_Case> {};

TEST_P(Plot_Sequence, SetsUpTheColourSystemAndAPageRasterThatReadsZero) {
  const Sequence_Case& row = GetParam();
  auto host = host_definition(handler, sample_config(row.device_config), entry_of(row.system));
  std::unique_ptr<MX_Plotter_Device_Data> base(MV_Create_Plotter_Device());
  // A cast to a reference throws when the type is wrong, so the test stops here and does not go on
  // with a null device.
  auto& device = dynamic_cast<RASTER_Driver&>(*base);
  device.set_error_handler(handler);
  // This call chooses the colour system from the entry that host_definition selected: entry 2
  // gives the palette, 0 true colour and 4 bitonal. The handler and its output must be set before
  // it.
  device.set_plotter_definition(host.get());
  EXPECT_EQ(device.m_color_system, row.system);
  EXPECT_EQ(device.current_renderer_options().color_system(), row.system);
  // The number of the sample file is also the device number stored in it, so one field of the row
  // serves as input and as expected value.
  EXPECT_EQ(device.m_device_id, row.device_config);
  EXPECT_TRUE(handler->reports().empty());

  constexpr int width = 300, height = 200;
  if (row.system == MX_Palette_Color_System) {
    // The palette raster needs all 256 colours when it is created. They come from the driver's own
    // table, each with full opacity.
    Pixa::RgbColor colors[256];
    for (int i = 0; i < 256; ++i)
      colors[i] = {static_cast<uint8_t>(Palette_RGB_Table[i][0]), static_cast<uint8_t>(Palette_RGB_Table[i][1]),
                   static_cast<uint8_t>(Palette_RGB_Table[i][2]), 255};
    device.m_raster.create_with_palette(width, height, colors);
  } else {
    device.m_raster.create(width, height,
                           row.system == MX_Bitonal_Color_System ? Raster_Buffer::kind_1bit : Raster_Buffer::kind_32bit,
                           device.m_pixel_data_type);
  }
  Raster_Buffer& raster = device.m_raster;
  // Fatal checks, because the lines below read through these pointers.
  ASSERT_NE(raster.image, nullptr);
  ASSERT_NE(raster.context, nullptr);
  EXPECT_TRUE(raster.image->isValid());
  EXPECT_EQ(raster.data_model, nullptr);
  EXPECT_EQ(raster.width, width);
  EXPECT_EQ(raster.height, height);
  EXPECT_EQ(raster.image->bitsPerPixel(), row.system == MX_Palette_Color_System ? 8
                                          : row.system == MX_True_Color_System  ? 32
                                                                                : 1);
  EXPECT_EQ(raster.image->model().hasPalette(), row.system == MX_Palette_Color_System);
  // The corners, up to (299, 199), lie at the ends of the first and last rows, so a raster with
  // wrong measures or a part not cleared is likely to show there. The fifth point is the middle.
  for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {150, 100}})
    EXPECT_EQ(raster.image->pixel(x, y), 0u) << x << "," << y;
  // Released by hand while the device still lives, to show that a device can drop its raster and
  // be empty again before it is deleted.
  device.m_raster.release();
  EXPECT_TRUE(device.m_raster.empty());
}

INSTANTIATE_TEST_SUITE_P(Device, Plot_Sequence,
                         ::testing::Values(Sequence_Case{"Palette", MX_Palette_Color_System, 0},
                                           Sequence_Case{"TrueColor", MX_True_Color_System, 1},
                                           Sequence_Case{"Bitonal", MX_Bitonal_Color_System, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
