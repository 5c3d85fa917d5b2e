// The printer model inside the driver: factory, default capabilities and configuration, plotter
// definition with its meta capabilities, and the capabilities loader, with their failures.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "deliverable.h"
#include "kervo_plotcfg.h"
#include "kervo_series.h"
#include "mfcdll1.h"
#include "mxhost.h"
#include "rasterdrcld.h"
#include "rasterplcaps.h"
#include "class_factory.h"
#include "rasterplcfg.h"
#include "rasterpldef.h"
#include "test_support.h"

namespace {
using namespace kervo::test;
using Pairs = std::vector<std::pair<int, int>>;

// Builds the driver's default capabilities and configuration, its plotter definition and its
// capabilities loader inside this program, and checks both the results and the errors they throw.
// A failure test arms a fault, constructs the object, catches the exception and compares it field
// by field, then often compares memory and reference counts with those before. Armed faults, the
// host language and the driver's module handle are shared between tests, so Model sets the
// language and clears the faults, and Drc_Content puts the handle back. Drc_Content also moves the
// driver to a scratch folder, where a test writes its own capabilities file.
std::u16string str(const char16_t* text) { return text ? text : u"(null)"; }

// Compares the whole error record. The zero context count is part of the check: it shows that no
// routine on the way out added its text to an error the driver itself had thrown. Null texts go
// through str() and compare as "(null)", so a missing text gives a failed check and not a crash.
void expect_driver_error(const MX_Exception& e, int code, const std::u16string& where, const std::u16string& detail,
                         const std::u16string& revision) {
  EXPECT_EQ(e.m_module, get_resource_handle());
  EXPECT_EQ(e.m_code, code);
  EXPECT_EQ(str(e.m_where), where);
  EXPECT_EQ(e.m_value, 0);
  EXPECT_EQ(str(e.m_detail), detail);
  EXPECT_EQ(str(e.m_revision), revision);
  EXPECT_EQ(e.m_context_count, 0);
}

// The capabilities file the driver linked into this program reads.
fs::path drc_path() {
  // The suffix goes behind the complete file name, so a program named "model" reads "model.DRC".
  // Series with a language folder keep the file one folder deeper.
  fs::path program = kervo::win32::module_path(kervo::win32::main_program_module());
  fs::path folder = program.parent_path();
  if constexpr (kervo::series::language_folder) folder /= KERVO_TEST_LANGUAGE_FOLDER;
  return folder / (program.filename().string() + ".DRC");
}

class Model : public ::testing::Test {
 protected:
  void SetUp() override { kervo::mxhost::set_language(u16(KERVO_TEST_LANGUAGE_FOLDER)); }
  // Runs after a failed or skipped test too, so a fault that was armed but not used up can't hit
  // the next test. The value -1 switches the allocation fault off, while 0 fails the next
  // allocation.
  void TearDown() override {
    kervo::plotcfg::clear_faults();
    kervo::morva::fail_object_allocation(-1);
  }
  // While a test runs, this is the one reference the fixture holds, so a count of 1 means that the
  // object under test has let go of the handler.
  MX_Smart_Pointer<MX_Error_Handler> handler{new MX_Error_Handler};
};

// ---- default capabilities and configuration

struct Group_Failure {
  // Chooses the class to construct: true for the capabilities, false for the configuration.
  bool capabilities;
  // The name of the factory call that is made to fail. It is plain text, so a misspelt name shows
  // up when the test runs and not when it compiles.
  const char* operation;
  const char16_t* detail;
};

// Model already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class Group_Failures : public Model, public ::testing::WithParamInterface<Group_Failure> {};

TEST_P(Group_Failures, ThrowMemoryErrorWithTheGroupsDetailAndLeakNothing) {
  const Group_Failure& row = GetParam();
  // Taken before the fault is armed, so groups that the constructor had made before the failing
  // one count as a leak if they are not released.
  std::size_t before = kervo::morva::object_bytes_in_use();
  kervo::plotcfg::fail_next_create(row.operation);
  try {
    // Each branch is a scope of its own: the object is constructed and, if nothing throws,
    // destroyed at once, and control goes on to FAIL.
    if (row.capabilities)
      MX_RASTER_Plotter_Capabilities caps;
    else
      MX_RASTER_Plotter_Configuration config;
    FAIL() << "no exception";
  } catch (const MX_Error& e) {
    if (row.capabilities)
      expect_driver_error(e, 100, u"MX_RASTER_Plotter_Capabilities::MX_RASTER_Plotter_Capabilities", row.detail,
                          u"$Workfile: rasterplcaps $ $Revision: 5 $");
    else
      expect_driver_error(e, 100, u"MX_RASTER_Plotter_Configuration::MX_RASTER_Plotter_Configuration", row.detail,
                          u"$Workfile: rasterplcfg $ $Revision: 5 $");
  }
  // Read after the catch block, when the exception object is gone as well and can't add to the
  // count.
  EXPECT_EQ(kervo::morva::object_bytes_in_use(), before);
}

// Eight groups for the capabilities and six for the configuration, which has no raster or linetype
// group. A group added to either constructor needs a row here.
INSTANTIATE_TEST_SUITE_P(
    Model, Group_Failures,
    ::testing::Values(Group_Failure{true, "MV_Create_Media_Capabilities", u"pMediaCaps"},
                      Group_Failure{true, "MV_Create_Plotter_IO_Capabilities", u"pIOCaps"},
                      Group_Failure{true, "MV_Create_Pen_Capabilities", u"pPhysPenCaps"},
                      Group_Failure{true, "MV_Create_Raster_Capabilities", u"pRasterCaps"},
                      Group_Failure{true, "MV_Create_Linetype_Capabilities", u"pLinetypeCaps"},
                      Group_Failure{true, "MV_Create_ResColorMem_Capabilities", u"pRCMCaps"},
                      Group_Failure{true, "MV_Create_InitTerm_Capabilities", u"pInitTermCaps"},
                      Group_Failure{true, "MV_Create_Custom_Capabilities", u"pCustomCaps"},
                      Group_Failure{false, "MV_Create_Media_Configuration", u"pMediaCfg"},
                      Group_Failure{false, "MV_Create_Plotter_IO_Configuration", u"pIOCfg"},
                      Group_Failure{false, "MV_Create_Pen_Configuration", u"pPhysPenCfg"},
                      Group_Failure{false, "MV_Create_ResColorMem_Configuration", u"pRCMCfg"},
                      Group_Failure{false, "MV_Create_InitTerm_Configuration", u"pInitTermCfg"},
                      Group_Failure{false, "MV_Create_Custom_Configurations", u"pCustomCfg"}));

TEST_F(Model, PrivateFactoryMissingIsMemoryErrorPCF) {
  if constexpr (!kervo::series::mx_object_allocators) GTEST_SKIP() << "the global allocator throws instead";
  // The capabilities object below is a local, so the first object allocation to fail is one made
  // by its constructor.
  kervo::morva::fail_object_allocation(0);
  try {
    MX_RASTER_Plotter_Capabilities caps;
    FAIL();
  } catch (const MX_Error& e) {
    expect_driver_error(e, 100, u"MX_RASTER_Plotter_Capabilities::MX_RASTER_Plotter_Capabilities", u"pCF",
                        u"$Workfile: rasterplcaps $ $Revision: 5 $");
  }
  // Armed again, so that the configuration's constructor meets a failing allocation of its own.
  kervo::morva::fail_object_allocation(0);
  try {
    MX_RASTER_Plotter_Configuration config;
    FAIL();
  } catch (const MX_Error& e) {
    // This error names the source file and not the routine, and the series decides whether ".\"
    // stands in front of it.
    expect_driver_error(e, 100, kervo::series::dotted_source_names ? u".\\rasterplcfg" : u"rasterplcfg", u"pCF",
                        u"$Workfile: rasterplcfg $ $Revision: 5 $");
  }
}

// A platform exception from a group setter passes with the routine text added while there is room.
struct Setter_Fault {
  bool severe;
  // How many texts the exception carries when it leaves the setter; contexts_after is the number
  // expected once the constructor has passed it on.
  int contexts_before;
  int contexts_after;
};

class Setter_Faults : public Model, public ::testing::WithParamInterface<Setter_Fault> {};

TEST_P(Setter_Faults, AddTheRoutineTextAndKeepTheType) {
  const Setter_Fault& row = GetParam();
  for (bool capabilities : {true, false}) {
    SCOPED_TRACE(capabilities);
    std::u16string routine = capabilities ? u"MX_RASTER_Plotter_Capabilities::MX_RASTER_Plotter_Capabilities"
                                          : u"MX_RASTER_Plotter_Configuration::MX_RASTER_Plotter_Configuration";
    // The lambda refers to row and other locals. That holds because the constructor that sets it
    // off runs further down in the same pass of the loop.
    kervo::plotcfg::throw_from_next_setter(capabilities ? "set_custom_capabilities" : "set_custom_configuration", [&] {
      auto fill = [&](MX_Exception& e) {
        for (int i = 0; i < row.contexts_before; ++i) e.append_context(u"earlier");
      };
      // Each type is filled and thrown in its own branch, because "throw e" copies the static
      // type: thrown through an MX_Exception reference, the severe error would lose its type here
      // already.
      if (row.severe) {
        MX_Severe_Error e(nullptr, 7, u"platform", 0, u"set", nullptr);
        fill(e);
        throw e;
      }
      MX_Error e(nullptr, 7, u"platform", 0, u"set", nullptr);
      fill(e);
      throw e;
    });
    try {
      if (capabilities)
        MX_RASTER_Plotter_Capabilities caps;
      else
        MX_RASTER_Plotter_Configuration config;
      FAIL();
    } catch (const MX_Exception& e) {
      // typeid looks at the object behind the reference, so this fails if the constructor rethrows
      // a sliced copy instead of the original exception.
      EXPECT_EQ(typeid(e), row.severe ? typeid(MX_Severe_Error) : typeid(MX_Error));
      EXPECT_EQ(e.m_code, 7);
      ASSERT_EQ(e.m_context_count, row.contexts_after);
      bool added = row.contexts_after > row.contexts_before;
      // Reads the newest text. With 31 texts before, the routine lands at index 31; with 32
      // before, index 31 still holds "earlier".
      EXPECT_EQ(str(e.m_context[e.m_context_count - 1]), added ? routine : u"earlier");
    }
  }
}

// The rows sit around the limit of 32 texts: 0 becomes 1, 31 takes the last free place, and 32
// stays 32 with the new text dropped. The severe type is tried at 31, where a text is still added.
INSTANTIATE_TEST_SUITE_P(Model, Setter_Faults,
                         ::testing::Values(Setter_Fault{false, 0, 1}, Setter_Fault{false, 31, 32},
                                           Setter_Fault{false, 32, 32}, Setter_Fault{true, 31, 32}));

TEST_F(Model, OtherExceptionsFromASetterPassUntouched) {
  // Not an MX_Exception, so the constructor has no context to add to and has to let the type
  // through as it is.
  kervo::plotcfg::throw_from_next_setter("set_media_capabilities", [] { throw std::runtime_error("other"); });
  EXPECT_THROW(MX_RASTER_Plotter_Capabilities caps, std::runtime_error);
}

TEST_F(Model, FactoryMakesFullDefaultsWhateverTheTexts) {
  MX_RASTER_Plotter_Class_Factory factory;
  // The cast gives the null the same type as the decayed literals; a bare nullptr would leave the
  // list without a common element type.
  for (const char16_t* text : {u"", u"anything", static_cast<const char16_t*>(nullptr)}) {
    // The factory returns a raw pointer that the caller owns, hence the unique_ptr around it.
    std::unique_ptr<MX_Plotter_Capabilities> caps(factory.MV_Create_Plotter_Capabilities(text, text, text));
    std::unique_ptr<MX_Plotter_Configuration> config(factory.MV_Create_Plotter_Configuration(text, text, text));
    ASSERT_NE(dynamic_cast<MX_RASTER_Plotter_Capabilities*>(caps.get()), nullptr);
    ASSERT_NE(dynamic_cast<MX_RASTER_Plotter_Configuration*>(config.get()), nullptr);
    EXPECT_TRUE(caps->get_media_capabilities() && caps->get_io_capabilities() && caps->get_phys_pen_capabilities() &&
                caps->get_raster_capabilities() && caps->get_linetype_capabilities() &&
                caps->get_res_color_mem_capabilities() && caps->get_init_term_capabilities() &&
                caps->get_custom_capabilities());
    EXPECT_TRUE(config->get_media_configuration() && config->get_io_configuration() &&
                config->get_phys_pen_configuration() && config->get_res_color_mem_configuration() &&
                config->get_init_term_configuration() && config->get_custom_configuration());
  }
}

TEST_F(Model, FactoryAnswersNullWhenMemoryRunsOut) {
  if constexpr (!kervo::series::mx_object_allocators) GTEST_SKIP() << "the global allocator throws instead";
  MX_RASTER_Plotter_Class_Factory factory;
  for (int which = 0; which < 4; ++which) {
    // Armed in each pass and hits the first allocation, the product itself, so the factory answers
    // null. When the product exists and an allocation inside its constructor fails, the result is
    // an exception, as the pCF test shows.
    kervo::morva::fail_object_allocation(0);
    // The casts give the four branches one common type, which the conditional operator needs.
    MX_Object* made = which == 0   ? static_cast<MX_Object*>(factory.MV_Create_Plotter_Capabilities(u"", u"", u""))
                      : which == 1 ? static_cast<MX_Object*>(factory.MV_Create_Plotter_Configuration(u"", u"", u""))
                      : which == 2 ? static_cast<MX_Object*>(factory.MV_Create_Plotter_Definition(handler))
                                   : static_cast<MX_Object*>(factory.MV_Create_Caps_Loader(handler));
    EXPECT_EQ(made, nullptr) << which;
  }
}

// ---- plotter definition

TEST_F(Model, DefinitionCarriesMetaCapabilitiesDefaultsAndShoebox) {
  // Held by a smart pointer and not as a local, so that the test can release it before its end and
  // look at the handler's count once more.
  MX_Smart_Pointer<MX_Plotter_Definition> definition(new MX_RASTER_Plotter_Definition(handler));
  // One reference is the fixture's and one the definition's; after the reset further down the
  // count has to be back at 1.
  EXPECT_EQ(SPMP().count(handler.get()), 2);
  auto meta = definition->get_meta_capabilities();
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->get_version().str(), kervo::series::driver_version);
  EXPECT_EQ(meta->get_revision(), 0);
  EXPECT_EQ(meta->get_description().str(), u" - by KERVO");
  EXPECT_EQ(u8(meta->get_driver_path().str()), kervo::win32::module_path(kervo::win32::main_program_module()));
  const MX_Model& model = meta->get_model();
  // The translation entry 0x04B00409 written as hex digits without the leading zero.
  EXPECT_EQ(model.get_locale().str(), u"4B00409");
  EXPECT_EQ(model.capability_pairs(), (Pairs{{5, 3}, {5, 4}, {5, 7}, {5, 8}}));
  EXPECT_TRUE(model.get_custom_ui());
  EXPECT_EQ(model.get_id(), 0);
  EXPECT_EQ(model.get_variant(), 0);
  EXPECT_EQ(model.get_port_kind(), 0);
  EXPECT_TRUE(model.get_vendor_text().empty() && model.get_copyright_text().empty());
  EXPECT_EQ(std::count(model.get_system().str().begin(), model.get_system().str().end(), u','), 2);
  EXPECT_EQ(meta->get_family().get_id(), 0);
  EXPECT_EQ(meta->get_family().get_descriptor_name().str(), u"KERVO");
  EXPECT_EQ(model.get_descriptor_name().str(), u"KERVO Durnv");

  // The casts make sure that the driver's own classes are in place and not just some object of the
  // platform's base types.
  EXPECT_NE(dynamic_cast<MX_RASTER_Plotter_Class_Factory*>(definition->get_class_factory().get()), nullptr);
  EXPECT_NE(dynamic_cast<MX_RASTER_Plotter_Capabilities*>(definition->get_plotter_capabilities().get()), nullptr);
  EXPECT_NE(dynamic_cast<MX_RASTER_Plotter_Configuration*>(definition->get_plotter_configuration().get()), nullptr);
  auto shoebox = definition->get_shoebox();
  ASSERT_TRUE(shoebox && shoebox->get_vendrak_shoebox());
  EXPECT_EQ(shoebox->get_vendrak_shoebox()->get_output_name().str(), u"c:\\");
  definition.reset();
  EXPECT_EQ(SPMP().count(handler.get()), 1);
}

struct Definition_Failure {
  const char* operation;
  int code;
  // Null means the error names where_rasterpldef, which is filled in when the test runs.
  const char16_t* where;
  const char16_t* detail;
  const char16_t* revision;
};

constexpr const char16_t* meta_routine = u"MX_RASTER_Plotter_Definition::initMetaCaps";
// Compared as a whole, so a changed revision text in the driver has to be changed here too.
constexpr const char16_t* pldef = u"$Workfile: rasterpldef $ $Revision: 24 $";

class Definition_Failures : public Model, public ::testing::WithParamInterface<Definition_Failure> {};

TEST_P(Definition_Failures, GiveNoDefinitionAndLeakNothing) {
  const Definition_Failure& row = GetParam();
  std::size_t before = kervo::morva::object_bytes_in_use();
  kervo::plotcfg::fail_next_create(row.operation);
  try {
    MX_RASTER_Plotter_Definition definition(handler);
    FAIL();
  } catch (const MX_Error& e) {
    std::u16string where = row.where ? row.where : where_rasterpldef;
    expect_driver_error(e, row.code, where, row.detail, row.revision);
  }
  EXPECT_EQ(kervo::morva::object_bytes_in_use(), before);
  // The constructor failed, so no destructor of the definition ran; its reference to the handler
  // must still have been given back.
  EXPECT_EQ(SPMP().count(handler.get()), 1);
}

// The first three rows expect the same detail, so the error does not tell which of the three
// objects was missing. The last row fails inside the default capabilities: their error passes
// through the definition with its own routine and revision, and with no context added.
INSTANTIATE_TEST_SUITE_P(
    Model, Definition_Failures,
    ::testing::Values(
        Definition_Failure{"MV_Create_Meta_Capabilities", 100, meta_routine, u"pmeta_pmodel_pfamily", pldef},
        Definition_Failure{"MV_Create_Model", 100, meta_routine, u"pmeta_pmodel_pfamily", pldef},
        Definition_Failure{"MV_Create_Family", 100, meta_routine, u"pmeta_pmodel_pfamily", pldef},
        Definition_Failure{"MV_Create_Vendrak_Shoebox", 100, nullptr, u"pVendrakShoebox", pldef},
        Definition_Failure{"MV_Create_Shoebox", 100, nullptr, u"pShoebox", pldef},
        Definition_Failure{"MV_Create_Custom_Capabilities", 100,
                           u"MX_RASTER_Plotter_Capabilities::MX_RASTER_Plotter_Capabilities", u"pCustomCaps",
                           u"$Workfile: rasterplcaps $ $Revision: 5 $"}));

// The driver's module handle points at a library copied into a scratch folder for one test, so
// the definition reads the capabilities file written there (the program's own stays untouched).
class Drc_Content : public Model {
 protected:
  void SetUp() override {
    Model::SetUp();
    // Has to be saved before use_driver_in overwrites it, or TearDown would put back the scratch
    // module.
    m_saved = AfxGetStaticModuleState()->m_hCurrentInstanceHandle;
    use_driver_in(m_dir.path());
  }
  void TearDown() override {
    // The handle is put back before the library is freed, so the module state does not point at an
    // unloaded module. m_module is null when loading failed, and then there is nothing to free.
    AfxGetStaticModuleState()->m_hCurrentInstanceHandle = m_saved;
    if (m_module) FreeLibrary(m_module);
    Model::TearDown();
  }
  // The driver's file is "KERVO_Durnv_scratch.mvx" in this folder from now on.
  void use_driver_in(const fs::path& folder) {
    fs::path program = kervo::win32::module_path(kervo::win32::main_program_module());
    fs::create_directories(folder);
    // A copy of the program's resource library serves as the driver file. copy_file throws if the
    // target exists, so each call needs a new folder.
    fs::copy_file(program.parent_path() / (program.filename().string() + "Res.dll"), folder / "KERVO_Durnv_scratch.mvx");
    // On a second call this lets go of the library from the earlier folder, as TearDown frees just
    // the last one.
    if (m_module) FreeLibrary(m_module);
    m_module = LoadLibraryW(u16((folder / "KERVO_Durnv_scratch.mvx").string()).c_str());
    // A failed ASSERT leaves this helper but not the test that called it; m_folder then keeps its
    // earlier value.
    ASSERT_NE(m_module, nullptr);
    AfxGetStaticModuleState()->m_hCurrentInstanceHandle = m_module;
    m_folder = folder;
  }
  // Here the extension is replaced: "KERVO_Durnv_scratch.mvx" goes with "KERVO_Durnv_scratch.DRC",
  // in the language folder if the series has one.
  fs::path drc() const {
    fs::path folder = kervo::series::language_folder ? m_folder / KERVO_TEST_LANGUAGE_FOLDER : m_folder;
    return folder / "KERVO_Durnv_scratch.DRC";
  }
  // Binary mode keeps each line end as the single character given, and trunc drops what an earlier
  // call wrote. The folder is created here because use_driver_in makes just the driver's own.
  void write(const std::string& text) {
    fs::create_directories(drc().parent_path());
    std::ofstream(drc(), std::ios::binary | std::ios::trunc) << text;
  }

 protected:
  Scratch_Dir m_dir{"drc"};
  fs::path m_folder;
  HMODULE m_module = nullptr;
  HINSTANCE m_saved = nullptr;
};

struct Drc_Case {
  const char* name;
  const char* body;  // after the first line
  int code;
  // True when the error names the meta capabilities routine, false when it names
  // where_rasterpldef.
  bool routine_where;
  const char16_t* detail;
};

class Drc_Cases : public Drc_Content, public ::testing::WithParamInterface<Drc_Case> {};

TEST_P(Drc_Cases, FailTheDefinition) {
  const Drc_Case& row = GetParam();
  // The valid first line is put in front of each body, so a row fails through its content and not
  // through its header.
  write(std::string("KERVO capabilities file 1\n") + row.body);
  try {
    MX_RASTER_Plotter_Definition definition(handler);
    FAIL();
  } catch (const MX_Error& e) {
    expect_driver_error(e, row.code, row.routine_where ? meta_routine : where_rasterpldef, row.detail, pldef);
  }
}

// A directory without an entry below it gives code 103, also when an unrelated section follows; a
// file with no directory at all gives code 100 from another place. A descriptor without braces, an
// empty one and a missing info all end in the detail "descriptor".
INSTANTIATE_TEST_SUITE_P(
    Model, Drc_Cases,
    ::testing::Values(
        Drc_Case{"NoPrinterEntry", "[\\DPIA_directory]\nnote = none\n", 103, true, u"node_name"},
        Drc_Case{"EmptyDirectory", "[\\DPIA_directory]\n[\\other\\x]\n", 103, true, u"node_name"},
        Drc_Case{"NoDirectory", "[\\media\\x]\nunits = mm\n", 100, false, u"pIter"},
        Drc_Case{"DescriptorNotCompound", "[\\DPIA_directory\\P]\ndescriptor = KERVO Durnv\ninfo = \"{a}{b}\"\n", 103,
                 true, u"descriptor"},
        Drc_Case{"InfoMissing", "[\\DPIA_directory\\P]\ndescriptor = \"{a}{b}\"\n", 103, true, u"descriptor"},
        Drc_Case{"EmptyDescriptor", "[\\DPIA_directory\\P]\ndescriptor = \"\"\ninfo = \"{a}{b}\"\n", 103, true,
                 u"descriptor"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drc_Content, OnlyThePrinterEntryIsNeededAndItsPartsReachFamilyAndModel) {
  // The first braced part goes to the family and the second to the model. The info text has blanks
  // around its parts, which must not reach the names.
  write("KERVO capabilities file 1\n[\\DPIA_directory\\Other]\ndescriptor = \"{F1}{M1}\"\ninfo = \" {F2} {M2} \"\n");
  MX_RASTER_Plotter_Definition definition(handler);
  auto meta = definition.get_meta_capabilities();
  EXPECT_EQ(meta->get_family().get_descriptor_name().str(), u"F1");
  EXPECT_EQ(meta->get_model().get_descriptor_name().str(), u"M1");
  EXPECT_EQ(meta->get_family().get_info_name().str(), u"F2");
  EXPECT_EQ(meta->get_model().get_info_name().str(), u"M2");
}

TEST_F(Drc_Content, BrokenFileThrowsThePlatformPointerWithTheRoutineText) {
  write("KERVO capabilities file 1\n[\\DPIA_directory\\P]\nthis line is broken\n");
  try {
    MX_RASTER_Plotter_Definition definition(handler);
    FAIL();
  } catch (MX_Exception* e) {
    // This error is thrown as a pointer, unlike the driver's own, so the handler above would not
    // match by reference and the catcher has to delete it.
    std::unique_ptr<MX_Exception> owned(e);
    EXPECT_NE(u8(str(e->m_detail)).find(drc().string() + ":3:"), std::string::npos) << u8(str(e->m_detail));
    ASSERT_EQ(e->m_context_count, 1);
    EXPECT_EQ(str(e->m_context[0]), meta_routine);
  }
  // The handler is told about the broken file as well, once, besides the exception.
  EXPECT_EQ(handler->reports().size(), 1u);
}

TEST_F(Drc_Content, AFolderTooLongToSplitIsDrcFileNotACutPath) {
  fs::path deep = m_dir.path();
  while (deep.string().size() < 300) deep /= "a_rather_long_folder_name";
  // Replaces the driver that SetUp placed in the short folder, and moves drc() along, so the write
  // below goes to the deep one.
  use_driver_in(deep);
  // The content is complete and valid, so the length of the folder is what makes the definition
  // fail.
  write(std::string("KERVO capabilities file 1\n[\\DPIA_directory\\P]\ndescriptor = \"{a}{b}\"\ninfo = \"{c}{d}\"\n"));
  try {
    MX_RASTER_Plotter_Definition definition(handler);
    FAIL();
  } catch (const MX_Error& e) {
    expect_driver_error(e, 103, meta_routine, u"DRC File", pldef);
  }
}

TEST_F(Drc_Content, MissingFileIsDrcFile) {
  // SetUp has placed the driver but written no capabilities file, so the test starts from the
  // missing file without further steps.
  try {
    MX_RASTER_Plotter_Definition definition(handler);
    FAIL();
  } catch (const MX_Error& e) {
    expect_driver_error(e, 103, meta_routine, u"DRC File", pldef);
  }
}

TEST_F(Model, DescriptionFillsOnlyTheFirstPlaceholder) {
  EXPECT_EQ(driver_description(u" - by %s"), u" - by KERVO");
  // Further placeholders, even "%d" and "%n", have to come out as plain text, so the pattern can't
  // simply be handed to a printf-style function.
  EXPECT_EQ(driver_description(u"%s %s %d %n"), u"KERVO %s %d %n");
  EXPECT_EQ(driver_description(u"no placeholder"), u"no placeholder");
  EXPECT_EQ(driver_description(u""), u"");
}

TEST_F(Model, LocaleOfAFileWithoutVersionResourceFails) {
  MX_String locale;
  // The capabilities file serves as a file without version data. The failed call must leave locale
  // empty, and the same variable is then filled by the call that works.
  EXPECT_FALSE(get_driver_locale(u16(drc_path().string()).c_str(), locale));
  EXPECT_TRUE(locale.empty());
  EXPECT_TRUE(get_driver_locale(u16(kervo::win32::module_path(kervo::win32::main_program_module())).c_str(), locale));
  EXPECT_EQ(locale.str(), u"4B00409");
}

TEST_F(Model, HelpFileCarriesTheLanguagePart) {
  MX_RASTER_Plotter_Definition definition(handler);
  // The old content shows that the name is replaced and not appended to.
  MX_String file(u"old"), topic;
  EXPECT_TRUE(definition.get_driver_hints_helpfile(file, topic));
  EXPECT_EQ(file.str(), std::u16string(u"drv_kervo_Durnv_") + kervo_deliverable_language + u".chm");
  EXPECT_EQ(topic.str(), u"html/menu01");
}

// ---- true device colours

struct Colors_Case {
  const char* name;
  int entry_index;  // into entries of colour systems 0, 1, 2
  bool with_rcm_config;
  bool expected;
};

class True_Colors : public Model, public ::testing::WithParamInterface<Colors_Case> {};

TEST_P(True_Colors, SetEntryZeroBlackOnlyForTheBitonalEntry) {
  const Colors_Case& row = GetParam();
  MX_RASTER_Plotter_Definition definition(handler);
  MX_Std_Plotter_Capabilities caps;
  MX_ResColorMem_Capabilities rcm;
  // The order of this list sets the indexes that the rows use: 0 is palette, 1 true colour, 2
  // bitonal.
  for (MX_Color_System system : {MX_Palette_Color_System, MX_True_Color_System, MX_Bitonal_Color_System}) {
    MX_ResColorMem_Entry entry;
    entry.set_color_system(system);
    rcm.add_entry(entry);
  }
  caps.set_res_color_mem_capabilities(&rcm);
  definition.set_plotter_capabilities(caps.clone());
  MX_Std_Plotter_Configuration config;
  MX_ResColorMem_Configuration selection;
  selection.set_entry_index(row.entry_index);
  if (row.with_rcm_config) config.set_res_color_mem_configuration(&selection);
  definition.set_plotter_configuration(config.clone());

  MX_Smart_Pointer<MX_Palette> palette(new MX_Palette);
  uint32_t before = palette->entry(0);
  palette->set_entry(0, 0xFF123456u);
  // Read back after the marker colour was set, so the check below compares with what the palette
  // really holds. A refused call has to leave that marker in place.
  before = palette->entry(0);
  EXPECT_EQ(definition.get_true_device_colors(palette), row.expected);
  EXPECT_EQ(palette->entry(0), row.expected ? 0xFF000000u : before);
  // The call must not keep a reference to the palette it was given.
  EXPECT_EQ(SPMP().count(palette.get()), 1);
  // A null palette is answered with false, even in the bitonal row.
  EXPECT_FALSE(definition.get_true_device_colors(MX_Smart_Pointer<MX_Palette>()));
}

// With three entries the valid indexes are 0 to 2, so 3 and -1 are the nearest values outside. The
// last row has a bitonal entry but no selection, which counts as not bitonal.
INSTANTIATE_TEST_SUITE_P(Model, True_Colors,
                         ::testing::Values(Colors_Case{"Palette", 0, true, false}, Colors_Case{"TrueColor", 1, true, false},
                                           Colors_Case{"Bitonal", 2, true, true},
                                           Colors_Case{"IndexOutside", 3, true, false},
                                           Colors_Case{"NegativeIndex", -1, true, false},
                                           Colors_Case{"NoResColorMemConfiguration", 2, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- capabilities loader

TEST_F(Model, LoaderAddsThePairOncePerSuccessfulLoadAndNeverAfterAFailedOne) {
  MX_Smart_Pointer<MX_Plotter_Definition> definition(new MX_RASTER_Plotter_Definition(handler));
  // Both ways of making a loader work on the same definition, one after the other, so a pair left
  // from the first load would show as {5, 4} twice in the second.
  for (bool with_handler : {true, false}) {
    RASTER_DRC_Caps_Loader loader = with_handler ? RASTER_DRC_Caps_Loader(handler) : RASTER_DRC_Caps_Loader();
    ASSERT_TRUE(loader.Load(definition, MX_Caps_Loader::Load_Capabilities));
    // Fetched again in each pass and not kept from before the load, as the check is about the
    // group the definition holds afterwards.
    auto io = definition->get_plotter_capabilities()->get_io_capabilities();
    EXPECT_EQ(io->value_pairs(), (Pairs{{5, 4}}));
    EXPECT_EQ(definition->get_plotter_capabilities()->get_media_capabilities()->media_sizes().size(), 67u);
  }
  // A definition whose driver has no capabilities file: nothing loads, nothing is added.
  auto io = definition->get_plotter_capabilities()->get_io_capabilities();
  // A copy in which just the driver path is changed, so the missing capabilities file is the one
  // difference for the next load.
  MX_Meta_Capabilities elsewhere = *definition->get_meta_capabilities();
  elsewhere.set_driver_path(u"/nonexistent/folder/driver.mvx");
  definition->set_meta_capabilities(elsewhere.copy());
  RASTER_DRC_Caps_Loader loader(handler);
  EXPECT_FALSE(loader.Load(definition, MX_Caps_Loader::Load_Capabilities));
  // Compares addresses: after a failed load the definition must still hold the same group object,
  // not an equal one.
  EXPECT_EQ(definition->get_plotter_capabilities()->get_io_capabilities().get(), io.get());
  EXPECT_EQ(io->value_pairs(), (Pairs{{5, 4}}));
  EXPECT_EQ(handler->reports().size(), 1u);
  // The loaders, one of them still alive here, must not hold on to the definition.
  EXPECT_EQ(SPMP().count(definition.get()), 1);
}

}  // namespace
