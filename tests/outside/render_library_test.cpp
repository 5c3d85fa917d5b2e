/*
 * Drives the rendering library through its own calls and checks the answers, the data it hands out
 * and its two environment switches. A page takes init_job, init_page, band_out from row 0 down,
 * terminate_page and destroy_job, in that order. What comes out gathers in the shared `delivered`,
 * which prn::parse and Row_Reader turn back into headers and rows. Records and bands are blocks of
 * bytes that a test first builds valid and then changes in place with put. SetUp clears delivered
 * and both switches, so no test sees those of another.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "job_records.h"
#include "kervo_prn.h"

namespace kervo::test {
namespace {

namespace fs = std::filesystem;

using Cells = std::vector<uint8_t>;

// Each cell becomes 255, 255, 255, 0: the loop starts at byte 3 and clears every fourth byte.
Cells blank_page(int32_t width, int32_t height) {
  Cells cells(static_cast<size_t>(width) * height * 4, 255);
  for (size_t i = 3; i < cells.size(); i += 4) cells[i] = 0;
  return cells;
}

// The seed is fixed, so a given size yields the same bytes each time, the fourth of each cell
// included. Equal neighbours are rare, which leaves hardly a run to compress.
Cells noise_page(int32_t width, int32_t height) {
  Cells cells(static_cast<size_t>(width) * height * 4);
  std::mt19937 random(7);
  for (auto& c : cells) c = static_cast<uint8_t>(random());
  return cells;
}

// Blank with lines, dots and a noisy block: runs and literals of every length side by side.
Cells drawing_page(int32_t width, int32_t height) {
  Cells cells = blank_page(width, height);
  // x has to lie in 0 to width - 1, or the cell lands in another row. The cast comes before the
  // multiplication, so a large page does not overflow an int.
  auto set = [&](int32_t x, int32_t y, uint32_t v) { std::memcpy(&cells[(size_t(y) * width + x) * 4], &v, 4); };
  for (int32_t y = 0; y < height; ++y) {
    set(y % width, y, 0x00000000);
    if (y % 3 == 0)
      for (int32_t x = 0; x < width / 2; ++x) set(x, y, 0x00FF0000);
    // Neighbouring values differ, because x + y does, so the row ends without a run. The page must
    // be at least five cells wide; at exactly five, as in the trace test, this block covers the
    // whole row.
    for (int32_t x = width - 5; x < width; ++x) set(x, y, 0x01020304u * static_cast<uint32_t>(x + y));
  }
  return cells;
}

class Rendering_Library_Test : public ::testing::Test {
 protected:
  // One library serves a whole suite. The suites derived from this fixture inherit both functions,
  // so gtest makes a new one for each of them.
  static void SetUpTestSuite() { library = new Rendering_Library; }
  static void TearDownTestSuite() { delete library; }

  void SetUp() override {
    ASSERT_TRUE(library->loaded()) << dlerror();
    // The switches live in the environment of this very process, where a value from the shell
    // would change the results.
    unsetenv("KERVO_RENDER_TRACE");
    unsetenv("KERVO_RENDER_FAIL");
    delivered = {};
  }
  void TearDown() override {
    unsetenv("KERVO_RENDER_TRACE");
    unsetenv("KERVO_RENDER_FAIL");
  }

  void* start(Job_Records& records) {
    void* job = nullptr;
    EXPECT_EQ(library->init_job(&job, records.job_settings.data(), records.module_list.data()), 0);
    return job;
  }

  void* start_page(Job_Records& records) {
    void* job = start(records);
    EXPECT_EQ(library->init_page(job, records.page_settings.data()), 0);
    return job;
  }

  // The band loop of a page: two rows at a time, a final single row when the count is odd.
  int send_rows(void* job, const Cells& cells, int32_t width, int32_t height) {
    for (int32_t top = 0; top < height; top += 2) {
      // For nine rows the tops are 0, 2, 4, 6 and 8, and the last band has min(2, 9 - 8) = 1 row.
      // The band points at its first cell inside cells, and the first refusal ends the loop with
      // its code.
      Band band(top, std::min(2, height - top), width, &cells[size_t(top) * width * 4]);
      if (int result = library->band_out(job, band)) return result;
    }
    return 0;
  }

  // Takes one job through its whole life. The data in delivered is complete only after
  // destroy_job, since that call adds to it as well.
  void print_page(Job_Records& records, const Cells& cells, int32_t width, int32_t height) {
    void* job = start_page(records);
    EXPECT_EQ(send_rows(job, cells, width, height), 0);
    EXPECT_EQ(library->terminate_page(job), 0);
    EXPECT_EQ(library->destroy_job(job), 0);
  }

  static Rendering_Library* library;
};
Rendering_Library* Rendering_Library_Test::library = nullptr;

// ---- A good job round-trips through the decoder ----

struct Page_Case {
  const char* name;
  int32_t width;
  int32_t height;
  Cells (*make)(int32_t, int32_t);
};
void PrintTo(const Page_Case& c, std::ostream* os) { *os << c.name; }


// WithParamInterface, because Rendering_Library_Test is already a ::testing::Test and
// TestWithParam would bring in a second one.
class Round_Trip : public Rendering_Library_Test, public ::testing::WithParamInterface<Page_Case> {};

TEST_P(Round_Trip, DecoderGivesBackEveryCellSent) {
  const Page_Case& c = GetParam();
  Cells cells = c.make(c.width, c.height);
  Job_Records records;
  print_page(records, cells, c.width, c.height);

  std::vector<prn::Job> jobs = prn::parse(delivered.bytes);
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(jobs[0].has_page);
  const prn::Page& page = jobs[0].page;
  EXPECT_EQ(page.width, c.width);
  EXPECT_EQ(page.height, c.height);
  prn::Row_Reader rows(delivered.bytes, page);
  for (int32_t y = 0; y < c.height; ++y) {
    const uint8_t* row = rows.next();
    ASSERT_NE(row, nullptr) << "row " << y;
    // Every byte counts, the fourth of each cell included. ASSERT ends the test at the first row
    // that differs instead of reporting all that follow.
    ASSERT_EQ(std::memcmp(row, &cells[size_t(y) * c.width * 4], size_t(c.width) * 4), 0) << "row " << y;
  }
  EXPECT_EQ(rows.next(), nullptr);
  // WiderThanABlock puts this limit to the test: 40000 random cells are 160000 bytes a row, so
  // even a single row has to leave in several blocks of at most 65536.
  EXPECT_LE(delivered.largest_block, 64u * 1024);
}

INSTANTIATE_TEST_SUITE_P(Pages, Round_Trip,
                         ::testing::Values(Page_Case{"Blank", 300, 8, blank_page},
                                           Page_Case{"DrawingOddRows", 257, 9, drawing_page},
                                           Page_Case{"Noise", 61, 4, noise_page},
                                           Page_Case{"OneCellWide", 1, 5, noise_page},
                                           Page_Case{"WiderThanABlock", 40000, 3, noise_page},
                                           Page_Case{"WideDrawing", 5000, 7, drawing_page}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Rendering_Library_Test, HeaderCarriesTheSettingsReceived) {
  Job_Records records;
  records.set_borderless();
  print_page(records, blank_page(4, 2), 4, 2);

  std::vector<prn::Job> jobs = prn::parse(delivered.bytes);
  ASSERT_EQ(jobs.size(), 1u);
  const prn::Job_Header& h = jobs[0].header;
  EXPECT_EQ(h.print_mode, 7);
  EXPECT_EQ(h.colour_mode, 101);
  EXPECT_EQ(h.resolution_x, 720);
  EXPECT_EQ(h.output_resolution_y, 1440);
  EXPECT_EQ(h.paper_width, 16838);
  EXPECT_EQ(h.paper_length, 23811);
  EXPECT_EQ(h.printable_width, 16670);
  EXPECT_EQ(h.margin, 84);
  EXPECT_EQ(h.media_type, 332);
  EXPECT_EQ(h.print_flags & prn::kBidirectionalFlag, prn::kBidirectionalFlag);
  // The field is signed and its top bit is set, so it is compared as unsigned; the trace test
  // meets the same value as -2147481599.
  EXPECT_EQ(static_cast<uint32_t>(h.media_flags), 0x80000801u);
  EXPECT_EQ(h.paper_code, 257);
  EXPECT_EQ(h.borderless, 1);
  EXPECT_EQ(h.borderless_settings, 0x20001);
  EXPECT_EQ(h.ink_density_scale, 1536);
  EXPECT_EQ(h.feed_offset, -70);
  EXPECT_EQ(h.thickness, 5);
  EXPECT_EQ(h.suction, 84);
  EXPECT_EQ(h.drying_time, 30);
  EXPECT_EQ(h.platen_gap, 3);
  EXPECT_EQ(h.roll_tension, 2);
  EXPECT_EQ(h.user_name, records.user);
  EXPECT_EQ(h.job_name, records.job);
  EXPECT_EQ(h.computer_name, "DRAFT-07");
  EXPECT_EQ(h.driver_name, "KERVO MVX 1.00");
  EXPECT_EQ(h.os_text, "WinNT.6.1");
  EXPECT_EQ(jobs[0].page.header.mode_code, 14);
  EXPECT_EQ(jobs[0].page.header.gamma, 220);
}

TEST_F(Rendering_Library_Test, TextIsCutAtItsLengthField) {
  Job_Records records;
  // Called before the length is overwritten, so that nothing it does can undo the change.
  records.link();
  put<int32_t>(records.job_identity, ji::kUserName + ji::kLengthAfter, 1);  // user name "h..." sent with length 1
  print_page(records, blank_page(2, 1), 2, 1);
  EXPECT_EQ(prn::parse(delivered.bytes)[0].header.user_name, "h");
}

TEST_F(Rendering_Library_Test, EachCallDeliversItsDataBeforeItReturns) {
  Job_Records records;
  Cells cells = drawing_page(50, 4);
  void* job = start(records);
  ASSERT_GE(delivered.bytes.size(), 8u);
  EXPECT_EQ(std::string(delivered.bytes.begin(), delivered.bytes.begin() + 8), "KERVOPRN");
  size_t before = delivered.bytes.size();
  // Tells whether data has come since the last look and moves the mark, so each use covers just
  // the one call before it.
  auto grew = [&] {
    bool g = delivered.bytes.size() > before;
    before = delivered.bytes.size();
    return g;
  };
  ASSERT_EQ(library->init_page(job, records.page_settings.data()), 0);
  EXPECT_TRUE(grew());
  Band band(0, 2, 50, cells.data());
  ASSERT_EQ(library->band_out(job, band), 0);
  EXPECT_TRUE(grew());
  ASSERT_EQ(library->terminate_page(job), 0);
  EXPECT_TRUE(grew());
  ASSERT_EQ(library->destroy_job(job), 0);
  EXPECT_TRUE(grew());
}

TEST_F(Rendering_Library_Test, ResetAndTerminatePageExEndThePage) {
  Job_Records records;
  for (auto end_page : {library->reset_job, library->terminate_page_ex}) {
    // SetUp clears this only before the first pass; left as it was, jobs[0] would still be the
    // first pass's job in the second.
    delivered = {};
    void* job = start_page(records);
    Cells cells = blank_page(3, 2);
    ASSERT_EQ(send_rows(job, cells, 3, 2), 0);
    EXPECT_EQ(end_page(job), 0);
    EXPECT_EQ(library->destroy_job(job), 0);
    std::vector<prn::Job> jobs = prn::parse(delivered.bytes);
    EXPECT_EQ(jobs[0].page.height, 2);
  }
}

// ---- Every misuse answers its code ----

struct Misuse_Case {
  const char* name;
  int expected;
  // Does the steps that must succeed as well, and answers the result of its last call alone.
  std::function<int(Rendering_Library&, Job_Records&)> act;
};
void PrintTo(const Misuse_Case& c, std::ostream* os) { *os << c.name; }


void* started(Rendering_Library& lib, Job_Records& r) {
  void* job = nullptr;
  EXPECT_EQ(lib.init_job(&job, r.job_settings.data(), r.module_list.data()), 0);
  return job;
}

void* paged(Rendering_Library& lib, Job_Records& r) {
  void* job = started(lib, r);
  EXPECT_EQ(lib.init_page(job, r.page_settings.data()), 0);
  return job;
}

int init_job(Rendering_Library& lib, Job_Records& r) {
  // Starts as something other than null, so a null afterwards proves that the refusing call
  // cleared it.
  void* job = reinterpret_cast<void*>(1);
  int result = lib.init_job(&job, r.job_settings.data(), r.module_list.data());
  if (result != 0) {
    EXPECT_EQ(job, nullptr);
  }
  return result;
}

// A band of `cells` after `bands_before` good two-row bands of the same width.
int band_after(Rendering_Library& lib, Job_Records& r, int bands_before, const std::function<void(Band&)>& spoil) {
  // All bands show the same two blank rows, since these cases are about a band's position and
  // shape, not its cells.
  static Cells cells = blank_page(8, 2);
  void* job = paged(lib, r);
  for (int k = 0; k < bands_before; ++k) {
    Band good(2 * k, 2, 8, cells.data());
    EXPECT_EQ(lib.band_out(job, good), 0);
  }
  // With bands_before at 1 the good band covers rows 0 and 1 and this one starts at row 2, as is
  // due. spoil then changes a band that would have been accepted, so a refusal comes from that
  // change.
  Band band(2 * bands_before, 2, 8, cells.data());
  spoil(band);
  return lib.band_out(job, band);
}

// The codes by cause: -2 for a call out of order, -4 for no room for the handle, -5 for a handle
// that is unknown or gone, -10 for a record, band or companion that is missing or wrong, and -15
// for no write callback.
const Misuse_Case kMisuses[] = {
    {"InitJobWithoutHandleRoom", -4,
     [](auto& lib, auto& r) { return lib.init_job(nullptr, r.job_settings.data(), r.module_list.data()); }},
    {"JobSettingsVersion", -10,
     [](auto& lib, auto& r) {
       put<uint16_t>(r.job_settings, js::kVersion, 7);
       return init_job(lib, r);
     }},
    {"PaperSettingsVersion", -10,
     [](auto& lib, auto& r) { put<uint16_t>(r.paper_settings, ps::kVersion, 2); return init_job(lib, r); }},
    {"JobIdentityVersion", -10,
     [](auto& lib, auto& r) { put<uint16_t>(r.job_identity, ji::kVersion, 4); return init_job(lib, r); }},
    {"NoPaperSettings", -10,
     [](auto& lib, auto& r) { put<const void*>(r.job_settings, js::kPaper, nullptr); return init_job(lib, r); }},
    {"NoJobIdentity", -10,
     [](auto& lib, auto& r) { put<const void*>(r.job_settings, js::kIdentity, nullptr); return init_job(lib, r); }},
    {"NoModuleList", -10,
     [](auto& lib, auto& r) {
       void* job;
       return lib.init_job(&job, r.job_settings.data(), nullptr);
     }},
    {"ModuleCountNotOne", -10,
     [](auto& lib, auto& r) {
       put<int32_t>(r.module_list, ml::kCount, 2);
       return init_job(lib, r);
     }},
    {"NoWriteCallback", -15,
     [](auto& lib, auto& r) { put<const void*>(r.module_list, ml::kCallback, nullptr); return init_job(lib, r); }},
    {"MissingCompanion", -10,
     [](auto& lib, auto& r) {
       // The name changes first and link() follows, so that init_job gets records made with the
       // new name.
       r.second = drv_path("K_NONE00.DLL");
       r.link();
       return init_job(lib, r);
     }},
    {"MissingFourthCompanion", -10,
     [](auto& lib, auto& r) {
       // The file's name is the usual one and only its folder is missing, so the whole path has to
       // be looked at, not just the last part.
       r.fourth = drv_path("nowhere\\K_FZL5MV.DLL");
       r.link();
       return init_job(lib, r);
     }},
    {"MissingLibraryPath", -10,
     [](auto& lib, auto& r) {
       put<const char*>(r.job_settings, js::kLibraryPath, nullptr);
       return init_job(lib, r);
     }},
    {"InitPageUnknownHandle", -5,
     [](auto& lib, auto& r) { return lib.init_page(reinterpret_cast<void*>(0x7777), r.page_settings.data()); }},
    {"BandOutNullHandle", -5,
     [](auto& lib, auto& r) {
       Cells cells = blank_page(2, 2);
       Band band(0, 2, 2, cells.data());
       return lib.band_out(nullptr, band);
     }},
    {"HandleOfDestroyedJob", -5,
     [](auto& lib, auto& r) {
       // This was a good handle a moment ago, so the library has to know which jobs are still
       // alive.
       void* job = started(lib, r);
       EXPECT_EQ(lib.destroy_job(job), 0);
       return lib.init_page(job, r.page_settings.data());
     }},
    {"BandOutBeforeInitPage", -2,
     [](auto& lib, auto& r) {
       Cells cells = blank_page(2, 2);
       Band band(0, 2, 2, cells.data());
       return lib.band_out(started(lib, r), band);
     }},
    {"TerminatePageBeforeInitPage", -2, [](auto& lib, auto& r) { return lib.terminate_page(started(lib, r)); }},
    {"InitPageTwice", -2, [](auto& lib, auto& r) { return lib.init_page(paged(lib, r), r.page_settings.data()); }},
    {"SecondPage", -2,
     [](auto& lib, auto& r) {
       // A job takes one page: even after a proper terminate_page, a second init_page is out of
       // order.
       void* job = paged(lib, r);
       EXPECT_EQ(lib.terminate_page(job), 0);
       return lib.init_page(job, r.page_settings.data());
     }},
    {"DestroyJobInsidePage", -2, [](auto& lib, auto& r) { return lib.destroy_job(paged(lib, r)); }},
    {"DestroyedInsidePageIsGone", -5,
     [](auto& lib, auto& r) {
       // The -2 ends the job all the same: the next call finds the handle unknown, so a caller
       // cannot close the page afterwards and try again.
       void* job = paged(lib, r);
       EXPECT_EQ(lib.destroy_job(job), -2);
       return lib.terminate_page(job);
     }},
    {"PageSettingsVersion", -10,
     [](auto& lib, auto& r) {
       put<uint16_t>(r.page_settings, pg::kVersion, 2);
       return lib.init_page(started(lib, r), r.page_settings.data());
     }},
    {"NoPageSettings", -10, [](auto& lib, auto& r) { return lib.init_page(started(lib, r), nullptr); }},
    {"BandOfThreeRows", -10,
     [](auto& lib, auto& r) {
       return band_after(lib, r, 0, [](Band& b) { put<int32_t>(b.header, band::kHeaderRows, 3); });
     }},
    {"BandOfNoRows", -10,
     [](auto& lib, auto& r) {
       return band_after(lib, r, 0, [](Band& b) { put<int32_t>(b.header, band::kHeaderRows, 0); });
     }},
    {"RowLengthNotFourTimesWidth", -10,
     [](auto& lib, auto& r) {
       // A row of 8 cells takes 8 * 4 = 32 bytes, so 24 contradicts the width.
       return band_after(lib, r, 0, [](Band& b) { put<int32_t>(b.buffer, band::kBufferRowBytes, 8 * 3); });
     }},
    {"NoCells", -10,
     [](auto& lib, auto& r) {
       return band_after(lib, r, 0, [](Band& b) { put<const void*>(b.buffer, band::kBufferCells, nullptr); });
     }},
    {"TopSkipsARow", -10,
     [](auto& lib, auto& r) {
       // Row 2 is due. The rectangle from 3 to 5 still spans two rows, so the gap alone is wrong.
       return band_after(lib, r, 1, [](Band& b) {
         put<int32_t>(b.rect, band::kRectTop, 3);
         put<int32_t>(b.rect, band::kRectBottom, 5);
       });
     }},
    {"TopRepeated", -10,
     [](auto& lib, auto& r) {
       // The rectangle agrees with the two rows of the band, but rows 0 and 1 were already taken;
       // repeated rows are refused, not ignored.
       return band_after(lib, r, 1, [](Band& b) {
         put<int32_t>(b.rect, band::kRectTop, 0);
         put<int32_t>(b.rect, band::kRectBottom, 2);
       });
     }},
    {"BottomNotTopPlusRows", -10,
     [](auto& lib, auto& r) {
       return band_after(lib, r, 0, [](Band& b) { put<int32_t>(b.rect, band::kRectBottom, 1); });
     }},
    {"RightNotWidth", -10,
     [](auto& lib, auto& r) {
       return band_after(lib, r, 0, [](Band& b) { put<int32_t>(b.rect, band::kRectRight, 7); });
     }},
    {"LeftNotZero", -10,
     [](auto& lib, auto& r) {
       return band_after(lib, r, 0, [](Band& b) { put<int32_t>(b.rect, band::kRectLeft, 1); });
     }},
    {"WidthChangesInPage", -10,
     [](auto& lib, auto& r) {
       // Width, row length (4 * 4 = 16) and right edge change together, so the band is sound by
       // itself and only the width of 8 from the band before stands against it.
       return band_after(lib, r, 1, [](Band& b) {
         put<int32_t>(b.header, band::kHeaderWidth, 4);
         put<int32_t>(b.buffer, band::kBufferRowBytes, 16);
         put<int32_t>(b.rect, band::kRectRight, 4);
       });
     }},
    {"NoBandRect", -10,
     [](auto& lib, auto& r) {
       // band_out_call takes each record separately, which lets a case leave one out; band_out
       // takes a whole Band.
       Cells cells = blank_page(2, 2);
       Band b(0, 2, 2, cells.data());
       return lib.band_out_call(paged(lib, r), b.header.data(), b.buffer.data(), nullptr, nullptr, b.result.data());
     }},
    {"NoBandResult", -10,
     [](auto& lib, auto& r) {
       Cells cells = blank_page(2, 2);
       Band b(0, 2, 2, cells.data());
       return lib.band_out_call(paged(lib, r), b.header.data(), b.buffer.data(), nullptr, b.rect.data(), nullptr);
     }},
};

class Misuse : public Rendering_Library_Test, public ::testing::WithParamInterface<Misuse_Case> {};

TEST_P(Misuse, AnswersItsCode) {
  Job_Records records;
  EXPECT_EQ(GetParam().act(*library, records), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Calls, Misuse, ::testing::ValuesIn(kMisuses), [](const auto& info) { return info.param.name; });

TEST_F(Rendering_Library_Test, RefusedBandLeavesThePageAsItWas) {
  Job_Records records;
  Cells cells = drawing_page(8, 4);
  void* job = start_page(records);
  Band late(2, 2, 8, &cells[8 * 2 * 4]);
  EXPECT_EQ(library->band_out(job, late), -10);
  // Sends the page again from row 0. A height of 4 at the end shows that the refused rows were
  // neither counted nor delivered.
  ASSERT_EQ(send_rows(job, cells, 8, 4), 0);
  ASSERT_EQ(library->terminate_page(job), 0);
  ASSERT_EQ(library->destroy_job(job), 0);
  EXPECT_EQ(prn::parse(delivered.bytes)[0].page.height, 4);
}

// ---- Trace switch ----

std::vector<std::string> read_lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// FNV-1a: each byte goes in by exclusive or before the multiplication, which wraps at 64 bits. The
// result has sixteen hex digits with leading zeros. It is worked out here so that the sum in the
// trace is checked against a second one.
std::string fnv1a64_hex(const uint8_t* bytes, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

class Trace_Test : public Rendering_Library_Test {
 protected:
  void SetUp() override {
    // The base goes first because it removes KERVO_RENDER_TRACE; a path set before it would be
    // lost. An old file is removed so that the lines counted are this test's own.
    Rendering_Library_Test::SetUp();
    path_ = fs::path(KERVO_TEST_DIR) / ("render_trace_" + std::to_string(::getpid()) + ".jsonl");
    fs::remove(path_);
    setenv("KERVO_RENDER_TRACE", path_.c_str(), 1);
  }
  void TearDown() override {
    Rendering_Library_Test::TearDown();
    fs::remove(path_);
  }
  fs::path path_;
};

TEST_F(Trace_Test, OneLinePerCallWithEveryField) {
  Job_Records records;
  records.set_borderless();
  Cells cells = drawing_page(5, 3);
  print_page(records, cells, 5, 3);

  std::vector<std::string> lines = read_lines(path_);
  // Three rows make two bands, so the job takes six calls and leaves a line for each.
  ASSERT_EQ(lines.size(), 6u);
  const char* calls[] = {"InitJob", "InitPage", "BandOut", "BandOut", "TerminatePage", "DestroyJob"};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(lines[k].rfind(std::string("{\"call\":\"") + calls[k] + "\"", 0), 0u) << lines[k];
    EXPECT_NE(lines[k].find("\"result\":0}"), std::string::npos) << lines[k];
  }
  const std::string& init_job = lines[0];
  // The four backslashes of the literal are two in the string, which is how JSON writes the single
  // one in the path.
  const std::string drv = std::string(KERVO_HOST_DIR) + "/drv\\\\";
  // Numbers appear as their fields hold them: 65466 at 0x0C of Paper_Settings is the feed offset
  // -70 in 16 unsigned bits, 65536 - 70, and 131073 is 0x20001. Text lengths count bytes, so the
  // six letters of the user name give 8, two of them taking two bytes each. The tab in the job
  // name comes out as an escape of four digits, 0009, with the name's own 2 right after it.
  for (const std::string& expected : std::vector<std::string>{
           "\"Job_Settings\":{\"0x00\":8,\"0x04\":7,\"0x08\":101,\"0x0C\":720,", "\"0x1C\":16838,", "\"0x38\":84,",
        "\"0x4C\":-2147481599,", "\"0x5C\":65535,\"0x60\":0,\"0x68\":101,\"0x70\":\"Borderless_Settings\",",
        "\"0x88\":\"Paper_Settings\",\"0x90\":\"Job_Identity\",", "\"0xB8\":\"" + drv + "K_RBN4Q2.DLL\"}",
        "\"Borderless_Settings\":{\"0x00\":131073,\"0x04\":0,\"0x08\":0}",
        "\"Paper_Settings\":{\"0x00\":3,\"0x04\":1759,\"0x08\":1536,\"0x0C\":65466,\"0x0E\":0,\"0x10\":5,\"0x12\":84,"
        "\"0x18\":30,\"0x1A\":3,\"0x1E\":0,\"0x20\":2}",
        "\"Job_Identity\":{\"0x00\":5,\"0x08\":0,\"0x10\":0,\"0x18\":\"h\xc3\xa9l\xc3\xa8ne\",\"0x20\":8,"
        "\"0x28\":\"plan \\\"A\\\"\\u00092.vdk\",\"0x30\":14,\"0x38\":\"DRAFT-07\",\"0x40\":8,",
        "\"0x50\":\"KERVO MVX 1.00\",\"0x58\":14,\"0x60\":\"WinNT.6.1\",\"0x68\":9,\"0x70\":null,\"0x78\":0,"
        "\"0x80\":null,\"0x88\":0}",
        "\"Module_List\":{\"0x00\":\"" + drv + "K_RBT8D1.DLL\",\"0x08\":\"" + drv + "K_RUPY3C.DLL\",\"0x10\":[\"" +
            drv + "K_FZL5MV.DLL\",null],\"0x18\":1,\"0x20\":true,\"0x28\":0}",
        "\"handle\":"})
    EXPECT_NE(init_job.find(expected), std::string::npos) << expected << "\nin " << init_job;
  EXPECT_NE(lines[1].find("\"Page_Settings\":{\"0x00\":3,\"0x04\":14,\"0x08\":0,\"0x0C\":3,"), std::string::npos);
  EXPECT_NE(lines[1].find("\"0x28\":220,\"0x2C\":0,\"0x30\":\"" + std::string(96, '0') + "\"}"), std::string::npos)
      << lines[1];
  // The second band holds row 2 alone: top 2, bottom 3 and 5 * 4 = 20 bytes. Its cells stand in
  // the trace as a count and a sum, taken here over the 20 bytes from 2 * 5 * 4 = 40 on.
  for (const std::string& expected : std::vector<std::string>{
           std::string("\"Band_Header\":{\"0x00\":0,\"0x08\":5,\"0x0C\":1}"),
        std::string("\"Band_Buffer\":{\"0x00\":20,\"0x08\":true},\"reserved\":null"),
        std::string("\"Band_Rect\":{\"0x00\":0,\"0x04\":2,\"0x08\":5,\"0x0C\":3}"),
        std::string("\"Band_Result\":{\"0x00\":0,\"0x08\":0}"),
        "\"cells\":{\"bytes\":20,\"fnv1a64\":\"" + fnv1a64_hex(&cells[2 * 5 * 4], 20) + "\"}"})
    EXPECT_NE(lines[3].find(expected), std::string::npos) << expected << "\nin " << lines[3];
}

TEST_F(Trace_Test, RefusedCallsAreTracedWithTheirResult) {
  Job_Records records;
  put<const void*>(records.job_settings, js::kIdentity, nullptr);
  void* job = nullptr;
  EXPECT_EQ(library->init_job(&job, records.job_settings.data(), nullptr), -10);
  EXPECT_EQ(library->terminate_page(reinterpret_cast<void*>(0x7777)), -5);
  std::vector<std::string> lines = read_lines(path_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"0x90\":null,"), std::string::npos) << lines[0];
  // A null pointer inside Job_Settings shows as null at its place and brings no object of its own,
  // so tracing a refused call must not follow it.
  EXPECT_EQ(lines[0].find("\"Job_Identity\":"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"Module_List\":null,\"result\":-10}"), std::string::npos) << lines[0];
  // Compared whole, so no other field may appear; 30583 is 0x7777 in decimal.
  EXPECT_EQ(lines[1], "{\"call\":\"TerminatePage\",\"handle\":30583,\"result\":-5}");
}

// ---- Failure switch ----

TEST_F(Rendering_Library_Test, FailSwitchAnswersTheNamedCall) {
  Job_Records records;
  // An entry is a call's name, an equals sign and the result to give. The records are good, so the
  // -15 can come only from the switch, and the handle is cleared as in a real refusal.
  setenv("KERVO_RENDER_FAIL", "InitJob=-15", 1);
  void* job = reinterpret_cast<void*>(1);
  EXPECT_EQ(library->init_job(&job, records.job_settings.data(), records.module_list.data()), -15);
  EXPECT_EQ(job, nullptr);
  EXPECT_TRUE(delivered.bytes.empty());
}

TEST_F(Rendering_Library_Test, FailSwitchCountsBandsOfTheJob) {
  Job_Records records;
  Cells cells = blank_page(4, 6);
  // @2 picks the second call of that name in the job. The page is ended only once, so the entry
  // for TerminatePage does not act, and the blank after the comma does no harm.
  setenv("KERVO_RENDER_FAIL", "TerminatePage@2=-4, BandOut@2=-5,DestroyJob=-10", 1);
  void* job = start_page(records);
  Band first(0, 2, 4, cells.data());
  Band second(2, 2, 4, &cells[2 * 4 * 4]);
  EXPECT_EQ(library->band_out(job, first), 0);
  EXPECT_EQ(library->band_out(job, second), -5);
  EXPECT_EQ(library->band_out(job, second), 0);  // the forced failure took nothing in
  EXPECT_EQ(library->terminate_page(job), 0);
  EXPECT_EQ(library->destroy_job(job), -10);
  setenv("KERVO_RENDER_FAIL", "", 1);
  // The handle still works after the forced -10, so the forced result did not take the job away,
  // unlike the -2 of a job destroyed inside its page.
  EXPECT_EQ(library->destroy_job(job), 0);
}

TEST_F(Trace_Test, ForcedResultIsMarked) {
  Job_Records records;
  setenv("KERVO_RENDER_FAIL", "InitPage=-2", 1);
  void* job = start(records);
  EXPECT_EQ(library->init_page(job, records.page_settings.data()), -2);
  unsetenv("KERVO_RENDER_FAIL");
  // The 0 shows that the forced InitPage opened no page: inside one, destroy_job would answer -2.
  EXPECT_EQ(library->destroy_job(job), 0);
  std::vector<std::string> lines = read_lines(path_);
  ASSERT_EQ(lines.size(), 3u);
  // A real -2 and a forced one are the same number; the added field tells them apart in the trace.
  EXPECT_NE(lines[1].find("\"result\":-2,\"forced\":true}"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace kervo::test
