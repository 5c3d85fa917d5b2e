// The rendering-library records as the device fills them, read by the library's own field names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output_fixture.h"
#include "records.h"

namespace {
using namespace kervo::test;
namespace js = kervo::render::job_settings;
namespace ps = kervo::render::paper_settings;
namespace ji = kervo::render::job_identity;
namespace ml = kervo::render::module_list;
namespace pg = kervo::render::page_settings;

// Checks, field by field, the records that device_ fills for the rendering library: job, page,
// paper, identity and module list. The record tests set members of device_, global text or
// environment variables, call a fill method on a local record and read the result back through
// named offsets. Job settings are filled before page settings, since that step also sets
// m_print_mode_row in the device. The last tests turn to the text helpers: cutting UTF-8,
// converting to it and deriving the job name from a file path.
class Records : public Output_Fixture {
 protected:
  Job_Settings job_settings() {
    Job_Settings job;
    device_.fill_job_settings(job);
    return job;
  }
  // Runs the job fill first for its side effect on the device: it sets m_print_mode_row for the
  // current resolution, paper kind and cartridge. Without it the page could be filled against the
  // row left by an earlier call.
  int32_t mode_code() {
    job_settings();
    Page_Settings page;
    device_.fill_page_settings(page);
    return page.i32(pg::kModeCode);
  }
};

// One set of device members with the row and media type expected from it. A dpi of 600 is expected
// to share the row of 720, and kinds 40 and -1 to fall back to row 1 with media type 1.
struct Row_Case {
  int dpi;
  bool color;
  bool cartridge;
  int kind;
  int row;
  int32_t media_type;
};

TEST_F(Records, PrintModeRowFollowsResolutionKindAndCartridge) {
  const Row_Case cases[] = {
      {360, true, false, 3, 6, 334},   {720, true, false, 3, 7, 334},   {600, true, false, 3, 7, 334},
      {360, false, false, 2, 4, 330},  {720, false, true, 0, 17, 281},  {360, true, true, 0, 24, 365},
      {720, true, false, 40, 1, 1},    {720, true, true, 3, 25, 365},   {720, false, false, -1, 1, 1},
  };
  // device_ lives through the whole loop, so each pass has to set the four inputs again.
  for (const Row_Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " dpi, colour " << c.color << ", cartridge " << c.cartridge
                                    << ", kind " << c.kind);
    device_.m_plot_resolution = c.dpi;
    device_.m_color_output = c.color;
    device_.m_cartridge_option = c.cartridge;
    // The kind goes into slot 1 with the cartridge option and slot 0 without it; the other slot
    // keeps what an earlier case put there. Kind 3 at 720 dpi in colour thus expects row 7 from
    // slot 0 and row 25 from slot 1.
    device_.m_page_paper_kind[c.cartridge ? 1 : 0] = c.kind;
    Job_Settings job = job_settings();
    EXPECT_EQ(device_.m_print_mode_row, c.row);
    EXPECT_EQ(job.i32(js::kMediaType), c.media_type);
    EXPECT_EQ(job.i32(js::kResolution), c.dpi == 360 ? 360 : 720);
  }
}

TEST_F(Records, ColourKindOneAt720) {
  device_.m_page_paper_kind[0] = 1;
  device_.m_color_correct_mode = 1;
  for (int both_sides : {0, 1}) {
    // Both-sided processing should alter just the print flags, from 1 to 5, which adds the bit of
    // value 4. The other fields checked keep their values on both passes.
    device_.m_resolution_settings.both_side_process = both_sides;
    Job_Settings job = job_settings();
    const std::pair<size_t, int32_t> fields[] = {
        {js::kPrintMode, 7},        {js::kColourMode, 101},         {js::kResolution, 720},
        {js::kResolutionY, 720},    {js::kOutputResolutionX, 1440}, {js::kOutputResolutionY, 1440},
        {js::kMediaType, 332},      {js::kModeSource, 1},           {js::kPrintFlags, both_sides ? 5 : 1},
        {js::kColourMode2, 101},    {js::kReserved44, 0},           {js::kReserved50, 0}};
    for (auto [offset, value] : fields) EXPECT_EQ(job.i32(offset), value) << std::hex << offset;
    EXPECT_EQ(job.u16(js::kVersion), js::kExpectedVersion);
    EXPECT_EQ(job.u16(js::kReserved5C), 0xFFFF);
    EXPECT_EQ(job.ptr(js::kBorderless), nullptr);
    // Wrapped in std::string so that the texts are compared, not two addresses.
    EXPECT_EQ(std::string(static_cast<const char*>(job.ptr(js::kLibraryPath))),
              std::string(KERVO_HOST_DIR) + "/drv/K_RBN4Q2.DLL");
    EXPECT_EQ(mode_code(), 14);
  }
}

TEST_F(Records, ModeCodeOfColourAndMonochromePages) {
  struct Case {
    bool color, cartridge;
    int kind, correction;
    int32_t mode;
  } cases[] = {
      {true, false, 0, 1, 12},   // column 9 is 2: the colour correction decides
      {true, false, 0, 0, 0},
      {true, false, 0, 9, 0},    // beyond the list: its first row
      {true, true, 0, 1, 12},    // second cartridge: always the colour correction
      {false, false, 0, 1, 13},
      {false, true, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.color << c.cartridge << " kind " << c.kind << " correction " << c.correction);
    device_.m_color_output = c.color;
    device_.m_cartridge_option = c.cartridge;
    device_.m_page_paper_kind[c.cartridge ? 1 : 0] = c.kind;
    device_.m_color_correct_mode = c.correction;
    // mode_code() refills the job settings, so the row matches this case's kind and cartridge
    // before the mode is read.
    EXPECT_EQ(mode_code(), c.mode);
  }
}

TEST_F(Records, PageSettingsGammaAndConstants) {
  // Mode 5 expects 180, the same code as mode 0.
  for (auto [gamma_mode, code] : {std::pair{0, 180}, {1, 220}, {5, 180}}) {
    device_.m_resolution_settings.gamma_mode = gamma_mode;
    job_settings();
    Page_Settings page;
    // A non-zero pattern, so that a field the fill method skips shows up as 0xAB bytes instead of
    // passing as zero.
    std::memset(page.bytes, 0xAB, sizeof page.bytes);
    device_.fill_page_settings(page);
    EXPECT_EQ(page.i32(pg::kGamma), code);
    EXPECT_EQ(page.u16(pg::kVersion), pg::kExpectedVersion);
    EXPECT_EQ(page.i32(pg::kReserved0C), 3);
    EXPECT_EQ(page.i32(pg::kReserved08), 0);
    EXPECT_EQ(page.i32(pg::kReserved2C), 0);
    // Goes byte by byte and stops short of kGamma, whose value is not zero.
    for (size_t offset = pg::kReserved10; offset < pg::kGamma; ++offset) EXPECT_EQ(page.bytes[offset], 0) << offset;
    for (size_t offset = pg::kZeroBlock; offset < pg::kZeroBlock + kervo::render::kZeroBlockBytes; ++offset)
      EXPECT_EQ(page.bytes[offset], 0) << offset;
  }
}

TEST_F(Records, PaperSettings) {
  struct Case {
    int ink, vacuum, feed, platen, tension;
    int32_t scale;
    uint16_t suction, feed_bytes, platen_code, tension_code;
  } cases[] = {
      {-50, 0, 0, 0, 0, 512, 100, 0, 0, 0},
      {0, 4, -70, 3, 2, 1024, 34, static_cast<uint16_t>(-70), 3, 2},
      {50, 2, 70, 4, 3, 1536, 66, 70, 4, 3},
      {7, 5, 0, 11, -1, 1095, 0, 0, 0, 0},  // outside the tables: suction unwritten, first rows' codes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ink);
    Resolution_Settings& s = device_.m_resolution_settings;
    // Clears what the previous case set, so that a case depends on nothing but the values assigned
    // below.
    s = {};
    s.ink_density = c.ink;
    s.vacuum_index = c.vacuum;
    s.feed_offset = c.feed;
    s.platen_gap_mode = c.platen;
    s.roll_tension_mode = c.tension;
    s.paper_thick = 5;
    s.page_drying_time = 30;
    // A new record for each case: with vacuum index 5 the suction is not written, and the expected
    // 0 is what the fresh record holds.
    Paper_Settings paper;
    device_.fill_paper_settings(paper);
    EXPECT_EQ(paper.u16(ps::kVersion), ps::kExpectedVersion);
    EXPECT_EQ(paper.i32(ps::kPaperId), 1759);
    // The expected scale is 1024 * (100 + ink) / 100 with the fraction dropped: 50 gives 1536, and
    // 7 gives 1095.68, so 1095.
    EXPECT_EQ(paper.i32(ps::kInkDensity), c.scale);
    // A negative offset is stored in 16-bit two's complement, so -70 reads back as 65466.
    EXPECT_EQ(paper.u16(ps::kFeedOffset), c.feed_bytes);
    EXPECT_EQ(paper.u16(ps::kThickness), 5);
    EXPECT_EQ(paper.u16(ps::kSuction), c.suction);
    EXPECT_EQ(paper.u16(ps::kDryingTime), 30);
    EXPECT_EQ(paper.u16(ps::kPlatenGap), c.platen_code);
    EXPECT_EQ(paper.u16(ps::kRollTension), c.tension_code);
  }
}

// Lets tests supply the user name, computer name and system version through environment variables.
// These belong to the process, so they are removed after each test lest they leak into the next
// one.
class Identity : public Records {
 protected:
  void TearDown() override {
    unsetenv("KERVO_USER_NAME");
    unsetenv("KERVO_COMPUTER_NAME");
    unsetenv("KERVO_OS_VERSION");
    Records::TearDown();
  }
  // Reads a text through its pointer and checks the length stored kLengthAfter bytes past the
  // start of that pointer field. The length counts bytes without the terminating null, so an
  // accented letter in UTF-8 adds two.
  std::string text(const Job_Identity& identity, size_t offset) {
    std::string t = static_cast<const char*>(identity.ptr(offset));
    EXPECT_EQ(identity.i32(offset + ji::kLengthAfter), static_cast<int32_t>(t.size()));
    return t;
  }
};

// The limit is 48 bytes, not characters: 47 letters plus a two-byte letter make 49, and a cut at
// 48 would leave half a character, so 47 bytes remain. 70 letters expect an empty name rather than
// a shortened one.
TEST_F(Identity, NamesAreCutOnCharacterBoundaries) {
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    std::string user, expected;
  } cases[] = {
      {std::string(60, 'u'), std::string(48, 'u')},
      {std::string(47, 'u') + e_acute, std::string(47, 'u')},  // the 48th character takes two bytes in UTF-8
      {"h" + e_acute + "l" + e_acute + "ne", "h" + e_acute + "l" + e_acute + "ne"},
      {std::string(70, 'u'), ""},  // beyond the query's room: no name
  };
  for (const Case& c : cases) {
    setenv("KERVO_USER_NAME", c.user.c_str(), 1);
    setenv("KERVO_COMPUTER_NAME", (std::string(15, 'c')).c_str(), 1);
    Job_Identity identity;
    device_.fill_job_identity(identity);
    EXPECT_EQ(text(identity, ji::kUserName), c.expected);
    EXPECT_EQ(text(identity, ji::kComputerName), std::string(15, 'c'));
  }
}

TEST_F(Identity, SystemTextAndConstants) {
  struct Case {
    const char* version;
    const char* text;
  } cases[] = {{"2,6,1", "WinNT.6.1"}, {"2,5,2", "WinNT.5.2"}, {"2,10,0", "WinNT."}, {"1,4,0", "WinNT."}};
  // Puts the name straight into the global that the identity takes it from, so no job has to be
  // begun.
  std::strcpy(Job_Name_Text, "site.vdk");
  for (const Case& c : cases) {
    setenv("KERVO_OS_VERSION", c.version, 1);
    Job_Identity identity;
    // The pattern makes untouched bytes visible: kReserved08 must still hold it, while the
    // constants checked below must have been overwritten.
    std::memset(identity.bytes, 0xAB, sizeof identity.bytes);
    device_.fill_job_identity(identity);
    EXPECT_EQ(text(identity, ji::kOsText), c.text);
    EXPECT_EQ(text(identity, ji::kDriverName), "KERVO MVX 1.00");
    EXPECT_EQ(text(identity, ji::kJobName), "site.vdk");
    EXPECT_EQ(identity.u16(ji::kVersion), ji::kExpectedVersion);
    EXPECT_EQ(identity.u64(ji::kReserved08), 0xABABABABABABABABull);  // written only with Color4Mode
    for (size_t offset : {ji::kReserved10, ji::kReserved44, ji::kReserved48, ji::kReserved78, ji::kReserved88})
      EXPECT_EQ(identity.i32(offset), 0);
    EXPECT_EQ(identity.ptr(ji::kReserved70), nullptr);
    EXPECT_EQ(identity.ptr(ji::kReserved80), nullptr);
  }
  device_.m_color4_mode = 1;
  Job_Identity identity;
  // Set to the pattern again, so that the zero read below proves a write and not a record that was
  // zero from the start.
  std::memset(identity.bytes, 0xAB, sizeof identity.bytes);
  device_.fill_job_identity(identity);
  EXPECT_EQ(identity.u64(ji::kReserved08), 0u);
}

TEST_F(Records, ModuleListNamesTheFourthLibraryOnlyWithColor4Mode) {
  const std::string drv = std::string(KERVO_HOST_DIR) + "/drv/";
  for (int color4 : {0, 1}) {
    device_.m_color4_mode = color4;
    Module_List modules;
    device_.fill_module_list(modules);
    EXPECT_EQ(std::string(static_cast<const char*>(modules.ptr(ml::kFirstPath))), drv + "K_RBT8D1.DLL");
    EXPECT_EQ(std::string(static_cast<const char*>(modules.ptr(ml::kSecondPath))), drv + "K_RUPY3C.DLL");
    auto* list = static_cast<const char* const*>(modules.ptr(ml::kPathList));
    // Without the mode the first entry is the bare driver folder, not null. The count is the same
    // in both cases, so it does not tell whether the fourth library is named.
    EXPECT_EQ(std::string(list[0]), color4 ? drv + "K_FZL5MV.DLL" : drv);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(modules.i32(ml::kCount), ml::kExpectedCount);
    EXPECT_EQ(modules.ptr(ml::kCallback), reinterpret_cast<const void*>(&spool_write_callback));
    EXPECT_EQ(modules.u64(ml::kReserved28), 0u);
  }
}

TEST_F(Records, PathsThatDoNotFitTheirBuffersAreLeftEmpty) {
  // This folder has 1014 characters and the one further down 1009, before a library name such as
  // K_RBN4Q2.DLL adds its twelve. The limit lies between the two.
  set_maker_folder(u"C:\\" + std::u16string(1010, u'f') + u"\\");
  EXPECT_FALSE(maker_library_paths_fit());
  Job_Settings job = job_settings();
  EXPECT_STREQ(static_cast<const char*>(job.ptr(js::kLibraryPath)), "");
  set_maker_folder(u"C:\\" + std::u16string(1005, u'f') + u"\\");
  EXPECT_TRUE(maker_library_paths_fit());
}

TEST_F(Records, TruncateUtf8KeepsWholeCharacters) {
  struct Case {
    std::string text;
    int limit;
    std::string expected;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"abc", 4, "abc"},
      {"ab\xc3\xa9x", 3, "ab"},              // lead byte at the limit
      {"ab\xc3\xa9x", 4, "ab\xc3\xa9"},      // the character ends at the limit
      {"a\xe2\x82\xac" "b", 3, "a"},         // a three-byte character crosses the limit
      {"\xe2\x82\xac\xe2\x82\xac", 5, "\xe2\x82\xac"},
  };
  for (const Case& c : cases) {
    // A copy, because truncate_utf8 works in place and the original text is still needed for the
    // failure message.
    std::string buffer = c.text;
    device_.truncate_utf8(buffer.data(), static_cast<int>(buffer.size()), c.limit);
    // Read up to the first null, since the string object keeps its old size after the cut.
    EXPECT_EQ(std::string(buffer.c_str()), c.expected) << c.text << " / " << c.limit;
  }
}

TEST_F(Records, ConvertToUtf8LeavesNoEarlierText) {
  device_.convert_to_utf8("short");
  EXPECT_STREQ(Utf8_Scratch, "short");
  // 200 characters of code page 1252 above 0x7F need 400 bytes in UTF-8: cut, never stale.
  std::string wide_chars(200, '\xe9');
  // Converted over the shorter text in the same global buffer.
  device_.convert_to_utf8(wide_chars.c_str());
  std::string expected;
  // 129 two-byte characters make 258 bytes, and the text must end on a whole character.
  for (int i = 0; i < 129; ++i) expected += "\xc3\xa9";
  EXPECT_EQ(std::string(Utf8_Scratch), expected);
}

TEST_F(Records, JobNameIsCutBeforeAndAfterConversion) {
  const std::string e_acute = "\xc3\xa9";
  struct Case {
    std::u16string file;
    std::string expected;
  } cases[] = {
      {u"site", "site.vdk"},
      {std::u16string(100, u'n'), std::string(96, 'n')},
      {std::u16string(90, u'\u00e9'), [] {
         // 90 accented letters would take 180 bytes. The 48 kept here fill 96 bytes, the same
         // limit as for the plain letters above, and the extension is cut away with the rest.
         std::string s;
         for (int i = 0; i < 48; ++i) s += "\xc3\xa9";
         return s;
       }()},
      {u"", ".vdk"},
  };
  for (const Case& c : cases) {
    // The job name comes from the last part of the path, with .vdk in place of .dxf. An empty base
    // name leaves just the extension, and 100 letters are cut to 96 with no room for it.
    begin((u"D:\\drawings\\" + c.file + u".dxf").c_str());
    EXPECT_EQ(std::string(Job_Name_Text), c.expected);
  }
}

}  // namespace
