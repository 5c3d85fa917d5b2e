// Property files, compound texts and the capabilities loader on good, broken and shipped files.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <algorithm>
#include <set>

#include "kervo_plotcfg.h"
#include "mxhost.h"
#include "pm_object.h"
#include "test_support.h"

namespace {
using namespace kervo::test;

// Each line covers a rule the tests rely on: a comment may stand before the header line,
// descriptor carries escaped quotes, info ends in two spaces, and Child names its parent through
// its full path. Second follows Child, so a walk over Printer must stop before it.
constexpr char sample[] =
    "; comment\n"
    "KERVO capabilities file 1\n"
    "[\\DPIA_directory\\Printer]\n"
    "descriptor = \"{Family}{Model \\\"X\\\"}\"\n"
    "info = bare text  \n"
    "[\\DPIA_directory\\Printer\\Child]\n"
    "[\\DPIA_directory\\Second]\n";

class Property_File : public ::testing::Test {
 protected:
  // Declaration order matters: file is built from dir, and object is given the handler's raw
  // pointer, so handler has to be constructed before object and destroyed after it.
  Scratch_Dir dir{"pm"};
  fs::path file = dir / "x.DRC";
  MX_Smart_Pointer<MX_Error_Handler> handler{new MX_Error_Handler};
  PM_Object object{handler.get()};
  void load(const std::string& text, const char16_t* root = u"\\") {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before object.load opens the file.
    std::ofstream(file, std::ios::binary) << text;
    object.load(u16(file.string()).c_str(), PM_Object::capabilities_file, root);
  }
};

TEST_F(Property_File, IteratesChildrenInFileOrderWithTheirTypes) {
  load(sample);
  // newIterator hands over a heap object that the caller must delete, hence the unique_ptr.
  std::unique_ptr<PM_Iterator> it(object.newIterator(u"\\DPIA_directory\\Printer", 1));
  ASSERT_TRUE(it);
  std::vector<std::pair<std::u16string, int>> seen;
  int type = 0;
  while (const char16_t* name = it->nextNode(type)) seen.emplace_back(name, type);
  // The type tells the entries apart: 3 for the two properties, 1 for the child node. Properties
  // and child come in one walk, in the order of their lines.
  EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, int>>{{u"descriptor", 3}, {u"info", 3}, {u"Child", 1}}));
  // An unknown path gives null, not an iterator without entries, so callers must check before
  // using it.
  EXPECT_EQ(object.newIterator(u"\\nothing", 1), nullptr);
}

TEST_F(Property_File, PropertiesCopyOnlyIntoABufferThatHoldsThem) {
  load(sample);
  const char16_t* path = u"\\DPIA_directory\\Printer\\info";
  int size = object.getPropertySize(path, -1);
  // Sizes are in bytes and include the terminator: nine characters plus one, times two, is 20. The
  // two trailing spaces of the line are not counted, so the reader has trimmed them.
  EXPECT_EQ(size, static_cast<int>(sizeof(u"bare text")));
  char16_t buffer[16];
  // The filler shows which characters a call has written.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // 18 bytes would hold the text but not its terminator. The call must refuse and leave the buffer
  // alone instead of copying a cut text.
  EXPECT_FALSE(object.GetProperty(path, buffer, size - 2, -1));
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_TRUE(object.GetProperty(path, buffer, size, -1));
  EXPECT_EQ(std::u16string(buffer), u"bare text");
  // Index 20 / 2 = 10 is the first character after the terminator, so an exact-size copy must not
  // have reached it.
  EXPECT_EQ(buffer[size / 2], u'#');
  EXPECT_EQ(object.getPropertySize(u"\\DPIA_directory\\Printer\\none", -1), 0);
  // The path is the one that gave 20 bytes with -1. With 0 the same property answers 0, so the
  // second argument takes part in the lookup.
  EXPECT_EQ(object.getPropertySize(path, 0), 0);
  // 32 bytes is the whole buffer, so this failure comes from the missing property and not from a
  // lack of room.
  EXPECT_FALSE(object.GetProperty(u"\\DPIA_directory\\Printer\\none", buffer, 32, -1));
}

TEST_F(Property_File, MountsTheFileAtTheRootGiven) {
  // The root is put in front of the paths written in the file, so the property answers under
  // \files\printer and no longer under its bare path.
  load(sample, u"\\files\\printer");
  EXPECT_GT(object.getPropertySize(u"\\files\\printer\\DPIA_directory\\Printer\\info", -1), 0);
  EXPECT_EQ(object.getPropertySize(u"\\DPIA_directory\\Printer\\info", -1), 0);
}

struct Broken_Drc {
  const char* name;
  const char* text;
  // 0 stands for an error that belongs to the file as a whole; the message then has no line
  // number.
  int line;
};

class Broken_Property_File : public Property_File, public ::testing::WithParamInterface<Broken_Drc> {};

TEST_P(Broken_Property_File, ThrowsAPlatformExceptionNamingFileAndLine) {
  try {
    load(GetParam().text);
    FAIL() << "accepted";
  } catch (MX_Exception* e) {
    // The exception is thrown as a pointer, so the handler that catches it has to delete it.
    std::unique_ptr<MX_Exception> owned(e);
    std::string where = file.string() + (GetParam().line ? ":" + std::to_string(GetParam().line) : "") + ":";
    EXPECT_EQ(u8(e->m_detail).rfind(where, 0), 0u) << u8(e->m_detail);
  }
  // A failed load both throws and reports, and the report must not be repeated on the way out.
  EXPECT_EQ(handler->reports().size(), 1u);
  EXPECT_EQ(object.getPropertySize(u"\\a\\b", -1), 0);  // nothing of the broken file is kept
}

// Lines count from 1 with the header as the first. A duplicate is reported at its second
// occurrence, an open quote or node at the line where it begins. EmptyName has two backslashes in
// a row in the file, which leaves a name of no characters between them; BadEscape has a backslash
// followed by the letter n inside the quotes.
INSTANTIATE_TEST_SUITE_P(
    Property_File, Broken_Property_File,
    ::testing::Values(Broken_Drc{"Empty", "", 0}, Broken_Drc{"NoMagic", "[\\a]\nb = 1\n", 1},
                      Broken_Drc{"PropertyOutsideNode", "KERVO capabilities file 1\nb = 1\n", 2},
                      Broken_Drc{"NoEquals", "KERVO capabilities file 1\n[\\a]\njust words\n", 3},
                      Broken_Drc{"UnclosedNode", "KERVO capabilities file 1\n[\\a\n", 2},
                      Broken_Drc{"EmptyName", "KERVO capabilities file 1\n[\\a\\\\b]\n", 2},
                      Broken_Drc{"NodeTwice", "KERVO capabilities file 1\n[\\a]\n[\\a]\n", 3},
                      Broken_Drc{"PropertyTwice", "KERVO capabilities file 1\n[\\a]\nb = 1\nb = 2\n", 4},
                      Broken_Drc{"OpenQuote", "KERVO capabilities file 1\n[\\a]\nb = \"x\n", 3},
                      Broken_Drc{"BadEscape", "KERVO capabilities file 1\n[\\a]\nb = \"\\n\"\n", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Property_File, OtherFileTypesAndMissingFilesThrow) {
  // The content is valid, so the two loads below can fail only because of the type they pass.
  std::ofstream(file) << sample;
  for (int type : {4, 6}) {
    try {
      object.load(u16(file.string()).c_str(), type, u"\\");
      FAIL();
    } catch (MX_Exception* e) {
      delete e;
    }
  }
  try {
    object.load(u16((dir / "missing.DRC").string()).c_str(), PM_Object::capabilities_file, u"\\");
    FAIL();
  } catch (MX_Exception* e) {
    std::unique_ptr<MX_Exception> owned(e);
    EXPECT_NE(u8(e->m_detail).find("cannot be opened"), std::string::npos);
  }
}

// When ok is false, first and second are not compared; the test then expects the outputs as they
// were before the call.
struct Compound {
  const char16_t* text;
  bool ok;
  const char16_t* first;
  const char16_t* second;
};

TEST(Compound_Text, SplitsIntoTwoParts) {
  // Exactly two brace groups are accepted. Spaces around them are skipped and a part may be empty,
  // but a lone group, a third group, text after a group, nested braces, an empty text and null all
  // answer false.
  for (const Compound& c : {Compound{u"{KERVO}{Durnv}", true, u"KERVO", u"Durnv"},
                            Compound{u"  {a b} {}  ", true, u"a b", u""}, Compound{u"{a}", false, u"", u""},
                            Compound{u"{a}{b}{c}", false, u"", u""}, Compound{u"{a}b", false, u"", u""},
                            Compound{u"{a{b}}{c}", false, u"", u""}, Compound{u"", false, u"", u""},
                            Compound{nullptr, false, u"", u""}}) {
    // The preset value proves that a refused text leaves both outputs unchanged, even where the
    // first group was readable, as in "{a}b".
    MX_String first(u"keep"), second(u"keep");
    EXPECT_EQ(extract_compound_str_ex(c.text, first, second), c.ok) << (c.text ? u8(c.text) : "null");
    EXPECT_EQ(first.str(), c.ok ? c.first : u"keep");
    EXPECT_EQ(second.str(), c.ok ? c.second : u"keep");
  }
}

// ---- the capabilities loader

class Caps_Loader : public ::testing::Test {
 protected:
  Scratch_Dir dir{"loader"};
  MX_Smart_Pointer<MX_Error_Handler> handler{new MX_Error_Handler};
  // The definition is constructed from handler, which therefore has to be declared above it.
  MX_Smart_Pointer<MX_Plotter_Definition> definition{new MX_Std_Plotter_Definition(handler)};
  // The host language is not part of the fixture and would carry over into the next test, so it is
  // put back even for tests that never change it.
  void TearDown() override { kervo::mxhost::set_language(u"en-US"); }
  // A definition whose meta capabilities name a driver in the scratch folder.
  void name_driver(const std::string& name) {
    auto* meta = new MX_Meta_Capabilities;
    // No .mvx file is ever created. The path only tells the loader where to look: for driver.mvx
    // it reads driver.DRC in the same folder or in a language folder below it.
    meta->set_driver_path(u16((dir / (name + ".mvx")).string()));
    definition->set_meta_capabilities(meta);
  }
  void place(const fs::path& where, const std::string& text) {
    // Needed for files in a language folder such as fr-FR, which the scratch folder does not have
    // yet.
    fs::create_directories(where.parent_path());
    std::ofstream(where, std::ios::binary) << text;
  }
  // A file that cannot be opened gives an empty string without a failure here; it shows up later,
  // when a load or a text search on it fails.
  static std::string shipped(const std::string& lang) {
    std::ifstream in(fs::path(KERVO_GEN_DIR) / "resources" / lang / "KERVO_Durnv.DRC", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Only the names differ between languages. The counts, sizes and codes in the test body are
// shared, so a change to one shipped file must be made in all of them.
struct Language_Row {
  const char* lang;
  const char16_t* a4_roll_portrait;
  const char16_t* borderless_a2;
};

class Shipped_Files : public Caps_Loader, public ::testing::WithParamInterface<Language_Row> {};

TEST_P(Shipped_Files, LoadWithTheLanguagesMediaNamesAndEveryGroup) {
  const Language_Row& row = GetParam();
  name_driver("driver");
  place(dir / "driver.DRC", shipped(row.lang));
  PM_DRC_Caps_Loader loader(handler);
  // The streamed report is evaluated only when the assertion fails, so front() is not called on
  // the empty list that a good load leaves.
  ASSERT_TRUE(loader.Load(definition, MX_Caps_Loader::Load_Capabilities_And_Defaults)) << handler->reports().front();
  auto caps = definition->get_plotter_capabilities();
  auto media = caps->get_media_capabilities();
  ASSERT_EQ(media->media_sizes().size(), 67u);
  // The first size is also the default one: the same name is expected again in the configuration
  // below.
  EXPECT_EQ(media->media_sizes().front().get_name().str(), row.a4_roll_portrait);
  EXPECT_NE(media->get_media_size(row.borderless_a2), nullptr);
  EXPECT_NE(media->get_media_size(u"User-Size_1"), nullptr);
  EXPECT_EQ(media->media_sources().size(), 4u);
  const MX_Media_Description* a4 = media->get_media_descriptions().find(row.a4_roll_portrait);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->get_units(), MX_Media_Description::units_mm);
  // An area line lists x from, x to, y from, y to: "area = 0 204.05 0 291.04" yields these two
  // maxima.
  EXPECT_FLOAT_EQ(a4->get_printable_area().x_max, 204.05f);
  EXPECT_FLOAT_EQ(a4->get_printable_area().y_max, 291.04f);

  auto rcm = caps->get_res_color_mem_capabilities();
  ASSERT_EQ(rcm->entry_count(), 5);
  // Five entries share three colour systems, so a set is compared and the order of the entries
  // does not matter.
  std::set<int> systems;
  for (int i = 0; i < rcm->entry_count(); ++i) {
    systems.insert(rcm->get_entry(i)->get_color_system());
    // Resolutions are read in pairs and counted from 0: "360 360 720 720" makes sub-entry 0 360 by
    // 360 and sub-entry 1 720 by 720.
    EXPECT_FLOAT_EQ(rcm->get_entry(i)->get_sub_entry(1)->get_resolution().x, 720.0f);
  }
  EXPECT_EQ(systems, (std::set<int>{0, 1, 2}));
  auto custom = caps->get_custom_capabilities();
  EXPECT_EQ(custom->capabilities().size(), 41u);
  EXPECT_EQ(custom->find(u"RASTER_IE_Module_Name")->get_value().str(), u"K_RBN4Q2.DLL");
  EXPECT_EQ(caps->get_io_capabilities()->find_value(u"port")->str(), u"FILE:");

  auto config = definition->get_plotter_configuration();
  ASSERT_TRUE(config);
  EXPECT_EQ(config->get_media_configuration()->get_media_size_name().str(), row.a4_roll_portrait);
  EXPECT_EQ(config->get_media_configuration()->get_media_source_name().str(), u"P0");
  EXPECT_EQ(config->get_res_color_mem_configuration()->get_color_depth().get_depth_code(), 4);
  // Fewer than the 41 custom capabilities above: not every capability gets an item in the
  // configuration.
  EXPECT_EQ(config->get_custom_configuration()->items().size(), 38u);
  EXPECT_TRUE(handler->reports().empty());
}

// The Spanish, Chinese and Korean rows hold characters outside ASCII, so they also check that the
// file's text is decoded properly.
INSTANTIATE_TEST_SUITE_P(
    Caps_Loader, Shipped_Files,
    ::testing::Values(Language_Row{"en", u"A4_Roll_Paper_Portrait", u"A2_Roll_Borderless_Landscape"},
                      Language_Row{"tc", u"A4_Roll_Paper_Portrait", u"A2_Roll_Borderless_Landscape"},
                      Language_Row{"fr", u"A4_Portrait_Papier_roul.", u"A2_Paysage_roul._sans_marges"},
                      Language_Row{"ge", u"A4-Rollenpapier_Hochformat", u"A2-Rollenpapier_(randlos)_Querformat"},
                      Language_Row{"it", u"A4_Rotolo_lunghezza", u"A2_Rotolo_larghezza_senza_margini"},
                      Language_Row{"sp", u"A4_Vertical_Rollo_Papel", u"A2_Horiz._Rollo_Sin_Márgenes"},
                      Language_Row{"sc", u"A4_卷纸_纵向_", u"无边距A2_卷纸_横向_"},
                      Language_Row{"ko", u"A4_롤_용지(세로)", u"A2_롤_용지(가로_여백없음)"}),
    [](const auto& info) { return std::string(info.param.lang); });

TEST_F(Caps_Loader, PrefersTheHostLanguageFolder) {
  kervo::mxhost::set_language(u"fr-FR");
  name_driver("driver");
  // Both places hold a valid file, and the name of the first media size tells which one was read.
  place(dir / "driver.DRC", shipped("en"));
  place(dir / "fr-FR" / "driver.DRC", shipped("fr"));
  ASSERT_TRUE(PM_DRC_Caps_Loader().Load(definition, MX_Caps_Loader::Load_Capabilities));
  EXPECT_EQ(definition->get_plotter_capabilities()->get_media_capabilities()->media_sizes().front().get_name().str(),
            u"A4_Portrait_Papier_roul.");
  EXPECT_FALSE(definition->get_plotter_configuration());  // capabilities only
}

TEST_F(Caps_Loader, MissingFileOrDriverAnswersFalseAndTellsTheHandler) {
  PM_DRC_Caps_Loader loader(handler);
  EXPECT_FALSE(loader.Load(definition, MX_Caps_Loader::Load_Capabilities));  // no meta capabilities
  // The driver is named but no .DRC file is placed, so this call fails for another reason than the
  // one before.
  name_driver("driver");
  EXPECT_FALSE(loader.Load(definition, MX_Caps_Loader::Load_Capabilities));
  EXPECT_FALSE(loader.Load(nullptr, MX_Caps_Loader::Load_Capabilities));
  // One report for each of the three failures, the null definition included.
  EXPECT_EQ(handler->reports().size(), 3u);
  EXPECT_FALSE(definition->get_plotter_capabilities());
  // Without a handler the answer is still false; there is just nobody to tell.
  EXPECT_FALSE(PM_DRC_Caps_Loader().Load(definition, MX_Caps_Loader::Load_Capabilities));
}

struct Bad_Content {
  const char* name;
  const char* from;  // replaced in the shipped English file
  const char* to;
  // Mostly 0. NoSources needs -1: a missing property has no line of its own, so the error names
  // the line above the changed one.
  int line_offset;      // the error's line, from the changed line
  const char* message;  // what follows "<file>:<line>: "
};

class Bad_Capabilities : public Caps_Loader, public ::testing::WithParamInterface<Bad_Content> {};

TEST_P(Bad_Capabilities, ThrowNamingFileAndLineAndSetNothing) {
  std::string text = shipped("en");
  // Only the first occurrence is changed, so each pattern must first appear at the place the case
  // is about.
  size_t at = text.find(GetParam().from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string(GetParam().from).size(), GetParam().to);
  name_driver("driver");
  place(dir / "driver.DRC", text);
  // The loader throws its error as an object, unlike PM_Object::load, so there is nothing to
  // delete.
  try {
    PM_DRC_Caps_Loader(handler).Load(definition, MX_Caps_Loader::Load_Capabilities_And_Defaults);
    FAIL() << "accepted";
  } catch (const MX_Error& e) {
    int line = static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')) + 1 + GetParam().line_offset;
    std::string expected = (dir / "driver.DRC").string() + ":" + std::to_string(line) + ": " + GetParam().message;
    EXPECT_EQ(u8(e.m_detail).rfind(expected, 0), 0u) << u8(e.m_detail) << "\nexpected " << expected;
  }
  // Holds even when only the default is wrong: capabilities that were read without error are not
  // set on their own.
  EXPECT_FALSE(definition->get_plotter_capabilities());
  EXPECT_FALSE(definition->get_plotter_configuration());
  EXPECT_EQ(handler->reports().size(), 1u);
}

// OddResolutions includes the blank line in its pattern, so it cannot match the start of a longer
// list; what remains is one number without its partner.
INSTANTIATE_TEST_SUITE_P(
    Caps_Loader, Bad_Capabilities,
    ::testing::Values(Bad_Content{"BadNumber", "size = 209.97 296.97", "size = 209.97 wide", 0, "size"},
                      Bad_Content{"ThreeAreaNumbers", "area = 0 204.05 0 291.04", "area = 0 204.05 0", 0, "area"},
                      Bad_Content{"Units", "units = mm", "units = cm", 0, "units"},
                      Bad_Content{"ColorSystem", "color_system = 2", "color_system = 3", 0, "color_system"},
                      Bad_Content{"OddResolutions", "resolutions = 360 360 720 720\n\n", "resolutions = 360\n\n", 0,
                                  "resolutions"},
                      Bad_Content{"CustomType", "Device_ID = long 0", "Device_ID = int 0", 0, "Device_ID: type"},
                      Bad_Content{"CustomLong", "Device_ID = long 0", "Device_ID = long zero", 0, "Device_ID: long"},
                      Bad_Content{"NoSources", "sources = P0 P1 P2 P3", "source = P0", -1, "node media lacks"},
                      Bad_Content{"DefaultUnknown", "default = A4_Roll_Paper_Portrait", "default = A9", 0, "default"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
