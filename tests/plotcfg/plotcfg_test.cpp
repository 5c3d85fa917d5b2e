// The plot configuration stand-in: shared ownership, exceptions, the saved plotter configuration.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "kervo_plotcfg.h"
#include "planted.h"
#include "test_support.h"

namespace {
using namespace kervo::test;

// Keeps one count of live objects for the whole type, so a test can see when the last one is
// deleted. The destructor is an override, so deleting through an MX_Object pointer lowers the
// count too.
struct Counted : MX_Object {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};

// The count for the one object runs 3, 2, 3, 2 inside the block, and the pointers still alive at
// its end take it to zero. SPMP() is asked with the raw pointer, so it sees the same count that
// the smart pointers change.
TEST(Smart_Pointer, CountsHoldersAndTheLastDeletes) {
  auto* object = new Counted;
  {
    MX_Smart_Pointer<Counted> a(object);
    MX_Smart_Pointer<Counted> b = a;
    // A pointer to the base type must join the count of the derived object. With a count of its
    // own, the object would be deleted twice.
    MX_Smart_Pointer<MX_Object> c(b);
    EXPECT_EQ(SPMP().count(object), 3);
    b.reset();
    EXPECT_EQ(SPMP().count(object), 2);
    SPMP().add(object);  // a holder outside any smart pointer
    // release() returns the holders that are left: add() made it 3, so 2 remain, a and c.
    EXPECT_EQ(SPMP().release(object), 2);
  }
  // Only a and c were left holding the object; leaving the block destroyed both, and the second of
  // them deleted it.
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_EQ(SPMP().release(object), 0);  // unknown now; nothing happens
}

TEST(Exception, CopiesOwnEveryTextAndKeepTheirClass) {
  std::u16string detail = u"detail text";
  auto original = std::make_unique<MX_Severe_Error>(nullptr, 102, u"where", 5, detail.c_str(), u"$Revision$");
  original->append_context(u"routine");
  detail[0] = u'X';  // the exception holds its own copy
  MX_Severe_Error copy(*original);
  // The original goes before its copy is read, so a copy that merely shared the text pointers
  // would now read freed memory.
  original.reset();
  EXPECT_EQ(std::u16string(copy.m_detail), u"detail text");
  EXPECT_EQ(std::u16string(copy.m_context[0]), u"routine");
  EXPECT_EQ(copy.m_value, 5);
  EXPECT_EQ(copy.get_kind(), 4);
  EXPECT_EQ(MX_Error(nullptr, 1, nullptr, 0, nullptr, nullptr).get_kind(), 2);
  // An exception made without a detail keeps a null pointer rather than an empty text, so code
  // that reads m_detail has to allow for null.
  EXPECT_EQ(MX_Error(nullptr, 1, nullptr, 0, nullptr, nullptr).m_detail, nullptr);
  const MX_Exception& base = copy;
  // The call goes through a base reference, yet the thrown object must have the derived class. A
  // plain throw of the reference would slice it to MX_Exception and miss handlers for
  // MX_Severe_Error.
  EXPECT_THROW(base.raise(), MX_Severe_Error);
}

// The loop adds 31 texts, the next call fills the last place at index 31, and the 33rd text is
// refused with false while the count stays at 32.
TEST(Exception, ContextListHoldsThirtyTwoTexts) {
  MX_Error e(nullptr, 1, u"w", 0, u"d", nullptr);
  for (int i = 0; i < 31; ++i) EXPECT_TRUE(e.append_context(u"c"));
  EXPECT_TRUE(e.append_context(u"last"));
  EXPECT_FALSE(e.append_context(u"more"));
  EXPECT_EQ(e.m_context_count, 32);
  EXPECT_EQ(std::u16string(e.m_context[31]), u"last");
  MX_Error assigned(nullptr, 2, nullptr, 0, nullptr, nullptr);
  assigned = e;
  EXPECT_EQ(assigned.m_context_count, 32);
  // Assignment has to carry over the context texts as well as their count, and what() has to
  // include them, down to the last one.
  EXPECT_NE(std::string(assigned.what()).find("last"), std::string::npos);
}

TEST(Factory, TestSwitchMakesTheNamedCreationFailOnce) {
  MX_Std_Plotter_Class_Factory factory;
  // The number is how many creations succeed before the failing one: with 1, the first call
  // passes, the second returns null and the third passes again.
  kervo::plotcfg::fail_next_create("MV_Create_Model", 1);
  // The declarators of one declaration are initialised from left to right, so first, second and
  // third are created in that order.
  std::unique_ptr<MX_Model> first(factory.MV_Create_Model()), second(factory.MV_Create_Model()),
      third(factory.MV_Create_Model());
  EXPECT_TRUE(first && !second && third);
  EXPECT_EQ(factory.MV_Create_Caps_Loader(nullptr), nullptr);
}

// Two separate copies are checked here: set_custom_configuration() must copy the caller's object,
// and clone() must copy the items themselves rather than share them.
TEST(Configuration, CloneIsDeepAndSettersCopy) {
  MX_Std_Plotter_Configuration config;
  MX_Custom_Configurations custom;
  custom.add(u"Device_ID", MX_Std_Long_Custom_Data(1));
  config.set_custom_configuration(&custom);
  custom.add(u"Device_ID", MX_Std_Long_Custom_Data(2));  // the configuration keeps its own copy
  std::unique_ptr<MX_Plotter_Configuration> clone(config.clone());
  auto item = config.get_custom_configuration()->find(u"Device_ID");
  ASSERT_TRUE(item);
  MX_Std_Long_Custom_Data five(5);
  // item refers to the entry inside config, so this changes config after the clone was made. The
  // clone must still give 1, while config gives 5.
  item->set_data(&five);
  auto cloned = clone->get_custom_configuration()->find(u"Device_ID");
  EXPECT_EQ(static_cast<const MX_Std_Long_Custom_Data*>(cloned->get_data())->get_value(), 1);
  EXPECT_EQ(static_cast<const MX_Std_Long_Custom_Data*>(item->get_data())->get_value(), 5);
  // Looking up an unknown name gives an empty result that tests as false; nothing is thrown and no
  // entry is made.
  EXPECT_FALSE(config.get_custom_configuration()->find(u"absent"));
}

// ---- saved configuration

fs::path samples() { return fs::path(KERVO_SOURCE_DIR) / "samples" / "config"; }

// Returns the value of a long item, or -99999 when the name is unknown, so a missing item fails
// the comparison in the calling test instead of crashing. The cast is unchecked: name only items
// of the long type, and only on a configuration whose custom part is set.
int32_t long_item(const MX_Plotter_Configuration& config, const char16_t* name) {
  auto item = config.get_custom_configuration()->find(name);
  return item ? static_cast<const MX_Std_Long_Custom_Data*>(item->get_data())->get_value() : -99999;
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller goes on. An existing file is replaced.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// Reads the bytes unchanged. A file that can't be opened gives an empty string, so a test
// comparing contents should expect some text.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because a directory iterator has no set order. Every entry is listed, hidden ones too, so
// comparing the whole list also shows a temporary file left behind by a save.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each sample's number is also its Device_ID, so loading the wrong file would show up in the
// value.
TEST(Saved_Configuration, ShippedSamplesLoadForEachPrinterVariant) {
  for (int device = 0; device < 3; ++device) {
    MX_Std_Plotter_Configuration config;
    kervo::plotcfg::read_configuration((samples() / ("KERVO_Durnv_Device_" + std::to_string(device) + ".pcfg")).string(),
                                       config);
    EXPECT_EQ(long_item(config, u"Device_ID"), device);
    EXPECT_EQ(config.get_custom_configuration()->items().size(), 38u);
    EXPECT_FALSE(config.get_media_configuration()->get_media_size_name().empty());
  }
}

// Reads a sample, changes two media values, saves and reads again. The changed values show that
// the writer stores new data, and the others, such as copies and area, that untouched values
// survive the trip.
TEST(Saved_Configuration, WritesWhatItReads) {
  Scratch_Dir dir("saved");
  MX_Std_Plotter_Configuration config;
  kervo::plotcfg::read_configuration((samples() / "KERVO_Durnv_Device_1.pcfg").string(), config);
  MX_Media_Configuration media = *config.get_media_configuration();
  // A quote or a backslash written unescaped would end or alter the quoted text in the file, and
  // the accented letter checks the conversion between UTF-16 and the file's bytes.
  media.set_media_size_name(u"Name with \"quotes\" and \\ and é");
  media.media_flag().set_value(1);
  config.set_media_configuration(&media);
  kervo::plotcfg::write_configuration((dir / "saved.pcfg").string(), config);
  MX_Std_Plotter_Configuration again;
  kervo::plotcfg::read_configuration((dir / "saved.pcfg").string(), again);
  auto m = again.get_media_configuration();
  EXPECT_EQ(m->get_media_size_name().str(), u"Name with \"quotes\" and \\ and é");
  EXPECT_EQ(m->get_copies(), 2);
  EXPECT_EQ(m->get_media_flag().get_value(), 1);
  EXPECT_FLOAT_EQ(m->get_area().x_max, 835.1f);
  auto r = again.get_res_color_mem_configuration();
  EXPECT_EQ(r->get_sub_entry_index(), 1);
  EXPECT_FLOAT_EQ(r->get_color_depth().get_resolution().x, 720.0f);
  EXPECT_EQ(long_item(again, u"PaperKindMode_mk_color"), 3);
  auto flag = again.get_custom_configuration()->find(u"RASTER_ChangeColor");
  EXPECT_TRUE(static_cast<const MX_Std_Boolean_Custom_Data*>(flag->get_data())->get_value());
  // The saved file must be the only entry, so nothing the writer used on the way may stay in the
  // folder.
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"saved.pcfg"});
}

TEST(Saved_Configuration, AFailedWriteKeepsNothingHalfDone) {
  Scratch_Dir dir("unwritable");
  MX_Std_Plotter_Configuration config;
  kervo::plotcfg::read_configuration((samples() / "KERVO_Durnv_Device_0.pcfg").string(), config);
  try {
    // The parent folder doesn't exist. The writer must report this as an MX_Error naming itself in
    // m_where, and must not create the folder.
    kervo::plotcfg::write_configuration((dir / "no_folder" / "x.pcfg").string(), config);
    ADD_FAILURE() << "written";
  } catch (const MX_Error& e) {
    EXPECT_EQ(u8(e.m_where), "kervo::plotcfg::write_configuration");
  }
  EXPECT_FALSE(fs::exists(dir / "no_folder"));
  // Nothing has been set on this configuration, so there is nothing complete to save. The writer
  // has to throw without leaving even an empty file.
  MX_Std_Plotter_Configuration empty;
  EXPECT_THROW(kervo::plotcfg::write_configuration((dir / "empty.pcfg").string(), empty), MX_Error);
  EXPECT_FALSE(fs::exists(dir / "empty.pcfg"));
}

// Whatever lies beside the configuration at the old fixed temporary name is never written through,
// emptied or taken by a save.
TEST(Saved_Configuration, SaveLeavesWhatLiesBesideTheFileAlone) {
  Scratch_Dir dir("beside");
  MX_Std_Plotter_Configuration config;
  kervo::plotcfg::read_configuration((samples() / "KERVO_Durnv_Device_0.pcfg").string(), config);
  const fs::path target = dir / "c.pcfg", beside = dir / "c.pcfg.tmp", victim = dir / "victim";
  write_file(victim, "victim");
  // Each case puts a different kind of thing at the neighbouring name, some of which may lead to
  // victim. The checks after the save are the same for all.
  for (const Planted& c : things_planted_at(beside, victim)) {
    SCOPED_TRACE(c.what);
    // The previous round may have left something other than a plain file, so remove_all() is used;
    // it removes a link itself, not what the link names. Removing target as well makes every round
    // save a new file.
    fs::remove_all(beside);
    fs::remove(target);
    c.plant();
    // symlink_status() looks at the entry itself, where status() would follow a link and report
    // the type of what it names.
    const fs::file_type type = fs::symlink_status(beside).type();
    // Bytes are read only from a regular file: opening a FIFO here could wait forever, and a link
    // would give the contents of another file.
    const std::string bytes = type == fs::file_type::regular ? read_text(beside) : "";
    kervo::plotcfg::write_configuration(target.string(), config);
    EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
    // Searching backwards from position 0 can match only at the start, so 0 means the file begins
    // with the header.
    EXPECT_EQ(read_text(target).rfind("KERVO plotter configuration 1\n", 0), 0u);
    EXPECT_EQ(fs::symlink_status(beside).type(), type);
    if (type == fs::file_type::regular) {
      EXPECT_EQ(read_text(beside), bytes);
    }
    EXPECT_EQ(read_text(victim), "victim");
    // Exactly these three names may exist; a fourth would be a temporary file the save left
    // behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"c.pcfg", "c.pcfg.tmp", "victim"}));
  }
}

// A save keeps the file's permissions, refuses a read-only file and follows a link to the file it
// names; a link to nothing is refused.
TEST(Saved_Configuration, SaveKeepsTheModeRefusesReadOnlyAndFollowsALink) {
  Scratch_Dir dir("modes");
  MX_Std_Plotter_Configuration config;
  kervo::plotcfg::read_configuration((samples() / "KERVO_Durnv_Device_0.pcfg").string(), config);
  const fs::path own = dir / "own.pcfg", shared = dir / "shared.pcfg", fixed = dir / "fixed.pcfg";
  write_file(own, "old");
  // Owner-only access is narrower than the mode a new file usually gets, so a save that replaced
  // the file without copying its mode would be noticed.
  fs::permissions(own, fs::perms::owner_read | fs::perms::owner_write);
  kervo::plotcfg::write_configuration(own.string(), config);
  EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(read_text(own), "old");

  write_file(fixed, "old");
  // No write bit is set for anyone. Root can open such a file for writing all the same, so the
  // refusal can't depend on a failed open alone.
  fs::permissions(fixed, fs::perms::owner_read | fs::perms::group_read);
  try {
    kervo::plotcfg::write_configuration(fixed.string(), config);
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const MX_Error& e) {
    EXPECT_NE(u8(e.m_detail).find("read-only"), std::string::npos) << u8(e.m_detail);
  }
  EXPECT_EQ(read_text(fixed), "old");

  write_file(shared, "old");
  // The link's target is relative and is resolved from the folder holding the link, not from the
  // working directory of the test.
  fs::create_symlink("shared.pcfg", dir / "link.pcfg");
  kervo::plotcfg::write_configuration((dir / "link.pcfg").string(), config);
  EXPECT_TRUE(fs::is_symlink(dir / "link.pcfg"));
  // Both files were saved from the same configuration, so equal bytes show that the save through
  // the link reached shared.pcfg.
  EXPECT_EQ(read_text(shared), read_text(own));

  fs::create_symlink("nothing.pcfg", dir / "dangling.pcfg");
  EXPECT_THROW(kervo::plotcfg::write_configuration((dir / "dangling.pcfg").string(), config), MX_Error);
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.pcfg"));
  // nothing.pcfg is absent from the list: the refused save neither created the link's target nor
  // left a temporary file.
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"dangling.pcfg", "fixed.pcfg", "link.pcfg", "own.pcfg", "shared.pcfg"}));
}

// Root saving a user's configuration leaves it the user's, with its mode.
TEST(Saved_Configuration, SaveKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  Scratch_Dir dir("owner");
  MX_Std_Plotter_Configuration config;
  kervo::plotcfg::read_configuration((samples() / "KERVO_Durnv_Device_0.pcfg").string(), config);
  const fs::path file = dir / "users.pcfg";
  write_file(file, "old");
  // The ids needn't belong to existing accounts. They differ from root's, so a replacement file
  // still owned by root would fail the checks below.
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  kervo::plotcfg::write_configuration(file.string(), config);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
  // st_mode also holds the file type, and the mask leaves only the permission and special bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_NE(read_text(file), "old");
}

// A configuration whose name is near the longest a name may be is saved as it is read.
TEST(Saved_Configuration, ANameNearTheLongestIsSaved) {
  Scratch_Dir dir("long");
  MX_Std_Plotter_Configuration config;
  kervo::plotcfg::read_configuration((samples() / "KERVO_Durnv_Device_1.pcfg").string(), config);
  // 255 bytes is the usual limit for one name on Linux. A temporary name made by adding more than
  // 12 characters would already fail at 243, and adding even one would fail at 255.
  for (const size_t length : {243, 255}) {
    SCOPED_TRACE(length);
    // The suffix takes 5 characters, so the whole name has exactly the given length: 238 + 5 = 243
    // and 250 + 5 = 255.
    const fs::path file = dir / (std::string(length - 5, 'c') + ".pcfg");
    kervo::plotcfg::write_configuration(file.string(), config);
    MX_Std_Plotter_Configuration again;
    kervo::plotcfg::read_configuration(file.string(), again);
    EXPECT_EQ(long_item(again, u"Device_ID"), 1);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{file.filename().string()});
    // Removed so that the next round again expects a single name in the folder.
    fs::remove(file);
  }
}

// Only a regular file of at most a few megabytes is read, without waiting on a FIFO; an error line
// quotes a long word cut.
TEST(Saved_Configuration, OnlyABoundedRegularFileIsReadAndLongWordsAreCut) {
  Scratch_Dir dir("unusual");
  fs::create_directory(dir / "folder");
  // Nobody opens the writing end, so an ordinary blocking open for reading would hang the test
  // here.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // The filler alone is as long as the limit, so the header line takes the file past it. The
  // filler is one comment line, which leaves the size as the only reason to refuse it.
  write_file(dir / "big", "KERVO plotter configuration 1\n" + std::string(kervo::plotcfg::max_configuration_size, '#'));
  write_file(dir / "word", "KERVO plotter configuration 1\n" + std::string(1 << 20, 'k') + " = 1\n");
  struct Case {
    std::string path;
    const char* message;
  };
  // /dev/zero never ends, so it has to be turned away by its type; reading on until the size limit
  // would give a different message.
  const Case cases[] = {
      {(dir / "folder").string(), ": is a folder"},
      {(dir / "big").string(), ": is longer than 4194304 bytes"},
      {(dir / "word").string(), ":2: unknown key 'kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...'"},
      {(dir / "fifo").string(), ": is no regular file"},
      {"/dev/zero", ": is no regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    MX_Std_Plotter_Configuration config;
    try {
      kervo::plotcfg::read_configuration(c.path, config);
      ADD_FAILURE() << "accepted";
    } catch (const MX_Error& e) {
      // Position 0 means that the detail starts with the path, directly followed by the message.
      EXPECT_EQ(u8(e.m_detail).find(c.path + c.message), 0u) << u8(e.m_detail);
      // The whole message may be only a little longer than the path, which fails if the long word
      // is quoted in full.
      EXPECT_LT(u8(e.m_detail).size(), c.path.size() + 100);
    }
  }
}

// One case of bad input. A null text means that the file is never created, while an empty text
// creates an empty file. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores.
struct Broken_File {
  const char* name;
  const char* text;
  const char* message;  // part of the detail: "<file>:<line>: ..." or "<file>: ..."
};

class Broken_Configuration : public ::testing::TestWithParam<Broken_File> {};

constexpr char good_body[] =
    "media_size = \"A\"\nmedia_source = \"P0\"\ncopies = 1\narea = 0 1 0 1\nresolution = 0 0\ncolor_depth = 4\ndpi = 360 360\n";

TEST_P(Broken_Configuration, IsAnErrorNamingFileAndLineAndChangesNothing) {
  Scratch_Dir dir("broken");
  fs::path file = dir / "broken.pcfg";
  if (GetParam().text) std::ofstream(file) << GetParam().text;
  MX_Std_Plotter_Configuration config;
  MX_Media_Configuration media;
  // Gives the configuration a known state before the read. The custom part stays unset on purpose,
  // so both a changed and a newly added part can be noticed.
  media.set_media_size_name(u"kept");
  config.set_media_configuration(&media);
  try {
    kervo::plotcfg::read_configuration(file.string(), config);
    FAIL() << "accepted";
  } catch (const MX_Error& e) {
    EXPECT_EQ(e.m_code, kervo::plotcfg::file_error_code);
    // The file's path stands directly before the expected message, so the line number in the
    // message is checked along with the wording.
    EXPECT_NE(u8(e.m_detail).find(file.string() + GetParam().message), std::string::npos) << u8(e.m_detail);
  }
  // Some cases fail only after valid lines, as MissingKey does after copies = 1. The reader must
  // therefore hand nothing to config until the whole file has been accepted.
  EXPECT_EQ(config.get_media_configuration()->get_media_size_name().str(), u"kept");
  EXPECT_FALSE(config.get_custom_configuration());
}

INSTANTIATE_TEST_SUITE_P(
    Saved_Configuration, Broken_Configuration,
    ::testing::Values(
        Broken_File{"Empty", "", ": empty file"},
        Broken_File{"NoHeader", "# c\nmedia_size = \"A\"\n", ":2: first line"},
        Broken_File{"UnknownKey", "KERVO plotter configuration 1\ncolour = 1\n", ":2: unknown key"},
        Broken_File{"TwiceGiven", "KERVO plotter configuration 1\ncopies = 1\ncopies = 2\n", ":3: key 'copies' given twice"},
        Broken_File{"NoCopies", "KERVO plotter configuration 1\ncopies = 0\n", ":2: bad value"},
        Broken_File{"ShortArea", "KERVO plotter configuration 1\narea = 0 1 2\n", ":2: bad value"},
        Broken_File{"NanArea", "KERVO plotter configuration 1\narea = 0 nan 0 1\n", ":2: bad value for 'area': every coordinate"},
        Broken_File{"InfiniteArea", "KERVO plotter configuration 1\narea = 0 inf 0 1\n", ":2: bad value for 'area': every coordinate"},
        Broken_File{"NegativeArea", "# c\nKERVO plotter configuration 1\narea = 0 -204.05 0 -291.04\n", ":3: bad value for 'area': every coordinate"},
        Broken_File{"InvertedArea", "KERVO plotter configuration 1\narea = 200 100 0 1\n", ":2: bad value for 'area': x minimum must be below"},
        Broken_File{"FlatArea", "KERVO plotter configuration 1\narea = 0 1 5 5\n", ":2: bad value for 'area': y minimum must be below"},
        Broken_File{"HugeArea", "KERVO plotter configuration 1\narea = 0 1e30 0 1\n", ":2: bad value for 'area': every coordinate"},
        Broken_File{"ZeroDpi", "KERVO plotter configuration 1\ndpi = 0 0\n", ":2: bad value for 'dpi': each resolution"},
        Broken_File{"DpiBeyondAnInt", "KERVO plotter configuration 1\ndpi = 1e9 1e9\n", ":2: bad value for 'dpi': each resolution"},
        Broken_File{"NanDpi", "KERVO plotter configuration 1\ndpi = 720 nan\n", ":2: bad value for 'dpi': each resolution"},
        Broken_File{"DpiBeyondAPrinter", "KERVO plotter configuration 1\ndpi = 20000 20000\n", ":2: bad value for 'dpi': each resolution"},
        Broken_File{"AreaBeyondARoll", "KERVO plotter configuration 1\narea = 0 100001 0 1\n", ":2: bad value for 'area': every coordinate"},
        Broken_File{"NegativeDpi", "KERVO plotter configuration 1\ndpi = -720 720\n", ":2: bad value for 'dpi': each resolution"},
        Broken_File{"TrailingText", "KERVO plotter configuration 1\ncolor_depth = 4 x\n", ":2: bad value"},
        Broken_File{"OpenQuote", "KERVO plotter configuration 1\nmedia_size = \"A\n", ":2: bad value"},
        Broken_File{"LongTooBig", "KERVO plotter configuration 1\ncustom long X = 2147483648\n", ":2: custom long X"},
        Broken_File{"BooleanYes", "KERVO plotter configuration 1\ncustom boolean X = yes\n", ":2: custom boolean X"},
        Broken_File{"TextItem", "KERVO plotter configuration 1\ncustom text X = a\n", ":2: custom item type"},
        Broken_File{"ItemTwice", "KERVO plotter configuration 1\ncustom long X = 1\ncustom long X = 2\n", ":3: custom item X given twice"},
        Broken_File{"MissingKey", "KERVO plotter configuration 1\ncopies = 1\n", ": missing key"},
        Broken_File{"NoFile", nullptr, ": cannot be opened"}),
    [](const auto& info) { return std::string(info.param.name); });

// A configuration of many items keeps their order and finds each by its name, and a name given twice is
// refused however far apart the two are.
TEST(Saved_Configuration, ManyCustomItemsKeepOrderAndNames) {
  Scratch_Dir dir("many");
  constexpr int count = 3000;
  std::string text = "KERVO plotter configuration 1\n" + std::string(good_body);
  for (int i = 0; i < count; ++i) text += "custom long Item_" + std::to_string(i) + " = " + std::to_string(i * 7) + "\n";
  write_file(dir / "many.pcfg", text);
  MX_Std_Plotter_Configuration config;
  kervo::plotcfg::read_configuration((dir / "many.pcfg").string(), config);
  const auto& items = config.get_custom_configuration()->items();
  ASSERT_EQ(items.size(), std::size_t{count});
  // Samples the first two, the middle and the last item: by position for the order, and by name
  // for the lookup.
  for (int i : {0, 1, count / 2, count - 1}) {
    const std::u16string name = u"Item_" + kervo::win32::from_utf8(std::to_string(i));
    EXPECT_EQ(items[i]->get_name().str(), name);
    EXPECT_EQ(long_item(config, name.c_str()), i * 7);
  }
  // The second Item_0 is boolean while the first is long, so a name must be unique across item
  // types and not just within one.
  write_file(dir / "twice.pcfg", text + "custom boolean Item_0 = on\n");
  try {
    kervo::plotcfg::read_configuration((dir / "twice.pcfg").string(), config);
    ADD_FAILURE() << "a name given twice was read";
  } catch (const MX_Exception& e) {
    EXPECT_NE(u8(e.m_detail).find(":" + std::to_string(count + 9) + ": custom item Item_0 given twice"), std::string::npos)
        << u8(e.m_detail);
  }
}

// Shows that the shared body is valid by itself, so the test with many items can blame a failure
// on the items it adds.
TEST(Saved_Configuration, GoodBodyIsAccepted) {
  Scratch_Dir dir("good");
  std::ofstream(dir / "good.pcfg") << "KERVO plotter configuration 1\n" << good_body;
  MX_Std_Plotter_Configuration config;
  EXPECT_NO_THROW(kervo::plotcfg::read_configuration((dir / "good.pcfg").string(), config));
  // After a successful read the custom part exists even when the file names no items: it is an
  // empty list, not an unset pointer.
  EXPECT_TRUE(config.get_custom_configuration()->items().empty());
}

}  // namespace
