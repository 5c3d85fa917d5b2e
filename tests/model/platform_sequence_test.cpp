// Every deliverable through its exported symbols only, as the host runs it: class factory,
// plotter definition, capabilities loader on the deliverable's own capabilities file.
#include <gtest/gtest.h>

#include <memory>

#include "deliverables.h"
#include "kervo_host.h"
#include "pm_object.h"
#include "win32_stand_in.h"

namespace {
using namespace kervo::test;
using Pairs = std::vector<std::pair<int, int>>;

// Works out the version text the capabilities file should carry, from the series constants alone,
// so one test body serves whichever series the program is built for.
std::u16string expected_version() {
  // "1.01" for interface 10 and the 11.0 series, "1.00" for all others.
  std::string series = kervo::series::name;
  // The conditional operator binds more loosely than ||, so the whole disjunction is the
  // condition: interface 10 gives 1.01 whatever the series is called.
  return kervo::series::interface_version == 10 || series == "11.0" ? u"1.01" : u"1.00";
}

// GoogleTest builds a new fixture for each test and parameter, so no handler or report carries
// over between deliverables.
class Deliverable : public ::testing::TestWithParam<std::string> {
 protected:
  // Must stay above language, which is built from it: members are initialised in order of
  // declaration.
  std::string name = GetParam();
  Host_Language language{name};
  MX_Smart_Pointer<MX_Error_Handler> handler{new MX_Error_Handler};
};

// The driver is declared before the definition on purpose: locals are destroyed in reverse order,
// so the definition goes before the library it was loaded through.
TEST_P(Deliverable, RunsThePlatformSequenceAndNamesFamilyAndModelOfItsCapabilitiesFile) {
  kervo::host::Driver_Library driver(u16(mvx_path(name).string()));
  auto definition = kervo::host::load_definition(driver, handler, MX_Caps_Loader::Load_Capabilities_And_Defaults);

  auto meta = definition->get_meta_capabilities();
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->get_family().get_descriptor_name().str(), u"KERVO");
  EXPECT_EQ(meta->get_family().get_info_name().str(), u"KERVO Large Format");
  EXPECT_EQ(meta->get_model().get_descriptor_name().str(), u"KERVO Durnv");
  EXPECT_EQ(meta->get_model().get_info_name().str(), u"Durnv 44-inch inkjet");
  EXPECT_EQ(meta->get_version().str(), expected_version());
  EXPECT_EQ(meta->get_description().str(), u" - by KERVO");
  EXPECT_EQ(meta->get_model().get_locale().str(), u"4B00409");
  EXPECT_EQ(meta->get_model().capability_pairs(), (Pairs{{5, 3}, {5, 4}, {5, 7}, {5, 8}}));
  EXPECT_EQ(u8(meta->get_driver_path().str()), mvx_path(name).string());

  // The loader's adjustment, once.
  auto caps = definition->get_plotter_capabilities();
  // An ASSERT, because the lines below dereference the pointer.
  ASSERT_TRUE(caps);
  // Comparing the whole list, not searching it, makes a second {5, 4} fail as well as a missing
  // one.
  EXPECT_EQ(caps->get_io_capabilities()->value_pairs(), (Pairs{{5, 4}}));
  EXPECT_EQ(caps->get_media_capabilities()->media_sizes().size(), 67u);
  EXPECT_NE(caps->get_custom_capabilities()->find(u"Device_ID"), nullptr);
  auto config = definition->get_plotter_configuration();
  // The configuration must start out on the first size in the list, so the order of the sizes
  // matters as well as their number.
  EXPECT_EQ(config->get_media_configuration()->get_media_size_name().str(),
            caps->get_media_capabilities()->media_sizes().front().get_name().str());

  MX_String file, topic;
  EXPECT_TRUE(definition->get_driver_hints_helpfile(file, topic));
  EXPECT_EQ(u8(file.str()), "drv_kervo_Durnv_" + language_of(name) + ".chm");
  EXPECT_EQ(topic.str(), u"html/menu01");
  EXPECT_TRUE(definition->Custom_Config_UI_Available());
  // This is the handler given to load_definition, so an empty list covers the whole sequence
  // above.
  EXPECT_TRUE(handler->reports().empty());
}

// The exported loader constructors, on memory the host owns: with and without a handler the
// loader fills the definition and adds the plotter-output pair.
TEST_P(Deliverable, ExportedLoaderConstructorsLoadAlike) {
  kervo::host::Driver_Library driver(u16(mvx_path(name).string()));
  // Each pass makes its own definition; otherwise the pair added by the first load would still be
  // there when the second is checked.
  for (bool with_handler : {false, true}) {
    SCOPED_TRACE(with_handler);
    MX_Smart_Pointer<MX_Plotter_Definition> definition(driver.factory().MV_Create_Plotter_Definition(handler));
    ASSERT_TRUE(definition);
    // Raw storage of the right size and alignment: the exported constructor builds the object in
    // it, and no destructor runs when it goes out of scope.
    alignas(PM_DRC_Caps_Loader) unsigned char memory[sizeof(PM_DRC_Caps_Loader)];
    if (with_handler) {
      // A local smart pointer, so that the constructor gets the address of one other than the
      // fixture's handler.
      MX_Smart_Pointer<MX_Error_Handler> argument(handler);
      driver.entry<void (*)(void*, MX_Smart_Pointer<MX_Error_Handler>*)>(kervo::host::loader_constructor_with_handler)(
          memory, &argument);
    } else {
      driver.entry<void (*)(void*)>(kervo::host::loader_constructor)(memory);
    }
    auto* loader = reinterpret_cast<PM_DRC_Caps_Loader*>(memory);
    // EXPECT and not ASSERT: an early return here would skip the explicit destructor call below.
    EXPECT_TRUE(loader->Load(definition, MX_Caps_Loader::Load_Capabilities));
    EXPECT_EQ(definition->get_plotter_capabilities()->get_io_capabilities()->value_pairs(), (Pairs{{5, 4}}));
    loader->~PM_DRC_Caps_Loader();
  }
}

// Interfaces 11 to 14 read the capabilities file in the host-language folder only.
TEST_P(Deliverable, CapabilitiesFileOnlyBesideTheLibrary) {
  // Lays out a scratch copy with the resource library where the series looks for it, but the
  // capabilities file only beside the driver. Without a language folder both places are the same
  // directory and loading must work.
  Scratch_Dir dir("drc_beside");
  fs::copy_file(mvx_path(name), dir / (name + ".mvx"));
  fs::path res_folder = kervo::series::language_folder ? dir / language_folder(language_of(name)) : dir.path();
  fs::create_directories(res_folder);
  fs::copy_file(data_dir(name) / (name + "Res.dll"), res_folder / (name + "Res.dll"));
  fs::copy_file(data_dir(name) / (name + ".DRC"), dir / (name + ".DRC"));
  kervo::host::Driver_Library driver(u16((dir / (name + ".mvx")).string()));
  if constexpr (kervo::series::language_folder) {
    try {
      // The factory call itself must throw, so FAIL is reached only if it returns.
      MX_Smart_Pointer<MX_Plotter_Definition> definition(driver.factory().MV_Create_Plotter_Definition(handler));
      FAIL() << "definition made without a capabilities file in the language folder";
    } catch (const MX_Error& e) {
      EXPECT_EQ(e.m_code, 103);
      // Turned into strings so that the characters are compared.
      EXPECT_EQ(std::u16string(e.m_detail), u"DRC File");
      EXPECT_EQ(std::u16string(e.m_where), u"MX_RASTER_Plotter_Definition::initMetaCaps");
    }
  } else {
    EXPECT_NO_THROW(kervo::host::load_definition(driver, handler, MX_Caps_Loader::Load_Capabilities));
  }
}

// Runs every TEST_P above once for each name that series_deliverables() returns.
INSTANTIATE_TEST_SUITE_P(Series, Deliverable, ::testing::ValuesIn(series_deliverables()));
}  // namespace
