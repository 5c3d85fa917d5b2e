// Pictures sent through the rendering library to the plotter output, read back with the decoder.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <new>

#include "output_fixture.h"
#include "own_resources.h"
#include "win32_stand_in.h"

namespace {
using namespace kervo::test;

using Cell = std::array<uint8_t, 4>;
// Sends whole pictures through begin_picture and end_picture and decodes the bytes that reach the
// output. A test draws into the page raster between the two calls, then compares the decoded cells
// with what it drew and the library's call trace with the expected order. The bytes in sent_ and
// the trace file carry over from picture to picture, so tests that send several clear them in
// between. Failures come from the environment or from switches on the output, and the state left
// on the device is checked afterwards. The last two tests call the band cell helpers directly.
constexpr Cell white{255, 255, 255, 0};
// Decoded cells hold red, green and blue in that order, then a fourth byte that is 0.
constexpr Cell black{0, 0, 0, 0};

Cell cell_at(const std::vector<std::vector<uint8_t>>& rows, int x, int y) {
  const uint8_t* c = &rows.at(static_cast<size_t>(y)).at(static_cast<size_t>(x) * 4);
  return {c[0], c[1], c[2], c[3]};
}

class Picture_Output : public Output_Fixture {
 protected:
  // Every cell of the page: white but where `dots` says.
  void expect_page(int width, int height, const std::map<std::pair<int, int>, Cell>& dots) {
    // A failed ASSERT leaves just this helper; the calling test carries on with its next
    // statement.
    auto rows = page_rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        auto found = dots.find({x, y});
        ASSERT_EQ(cell_at(rows, x, y), found == dots.end() ? white : found->second) << x << ", " << y;
      }
  }
  std::vector<std::string> bands() {
    std::vector<std::string> lines;
    for (const std::string& line : trace())
      if (call_of(line) == "BandOut") lines.push_back(line);
    return lines;
  }
};

// The page as drawn comes back from the printer data, dot for dot, in every series.
TEST_F(Picture_Output, DotsComeBackWhereTheyWereDrawn) {
  // draw32 takes red in the lowest byte, so 0x000000FF comes back as {255, 0, 0, 0}. Black and
  // white are stored exchanged, which makes an untouched raster of zeros a white page.
  begin();
  draw32(0, 0, 0x00FFFFFF);  // black as the renderer stores it
  draw32(5, 3, 0x000000FF);  // red
  draw32(11, 6, 0x00FF0000);  // blue, last cell of the last row
  // The raster is 9 pixels wider than the row, so this write is valid but must not appear in the
  // data.
  draw32(12, 6, 0x00FFFFFF);  // beyond the row sent
  device_.end_picture();

  auto parsed = jobs();
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].header.print_mode, 7);
  EXPECT_EQ(parsed[0].page.width, 12);
  expect_page(12, 7, {{{0, 0}, black}, {{5, 3}, Cell{255, 0, 0, 0}}, {{11, 6}, Cell{0, 0, 255, 0}}});
  EXPECT_EQ(device_.m_raster.image, nullptr);
  EXPECT_EQ(device_.m_progress, nullptr);
  // Bands take two rows, so 7 rows need four of them: 2 + 2 + 2 + 1.
  EXPECT_EQ(calls(), (std::vector<std::string>{"InitJob", "InitPage", "BandOut", "BandOut", "BandOut", "BandOut",
                                               "TerminatePage", "DestroyJob"}));
}

TEST_F(Picture_Output, OddRowCountEndsWithASingleRowBand) {
  for (int rows : {7, 6}) {
    SCOPED_TRACE(rows);
    set_geometry(12, rows);
    begin();
    draw32(1, 1, 0x00FFFFFF);
    // Drops the previous picture's trace lines so that bands() counts this one alone. On the first
    // pass there may be no file, which remove() accepts.
    std::filesystem::remove(trace_);
    device_.end_picture();
    auto lines = bands();
    ASSERT_EQ(lines.size(), static_cast<size_t>((rows + 1) / 2));
    const std::string& last = lines.back();
    // With 7 rows the last band starts at row 6, ends at 7 and is one row high; with 6 rows it
    // starts at 4, ends at 6 and is two high. The buffer's row size stays 12 x 4 = 48 bytes in
    // both cases.
    EXPECT_EQ(trace_field(last, "Band_Header", "0x0C"), rows % 2 ? "1" : "2");
    EXPECT_EQ(trace_field(last, "Band_Rect", "0x04"), std::to_string(rows % 2 ? rows - 1 : rows - 2));
    EXPECT_EQ(trace_field(last, "Band_Rect", "0x0C"), std::to_string(rows));
    EXPECT_EQ(trace_field(last, "Band_Buffer", "0x00"), "48");
  }
}

TEST_F(Picture_Output, BorderlessRollSendsOneRowFewerEveryPicture) {
  configure(4, u"P2");
  set_geometry(12, 8);
  for (int picture = 0; picture < 2; ++picture) {
    sent_.clear();
    std::filesystem::remove(trace_);
    begin();
    draw32(2, 6, 0x00FFFFFF);
    device_.end_picture();
    // The row is taken off for the output alone. Were the member itself reduced, the second
    // picture would send 6 rows.
    EXPECT_EQ(device_.m_raster_max_y, 8);
    expect_page(12, 7, {{{2, 6}, black}});
    std::string init_job = trace().at(0);
    EXPECT_EQ(trace_field(init_job, "Job_Settings", "0x70"), "Borderless_Settings");
    EXPECT_EQ(trace_field(init_job, "Borderless_Settings", "0x00"), "131073");
  }
}

TEST_F(Picture_Output, APageWithoutDrawingSendsNothingToTheOutput) {
  begin();
  device_.end_picture();
  EXPECT_TRUE(sent_.empty());
  // InitJob, InitPage, four bands, TerminatePage and DestroyJob. The picture skips draw32, so the
  // device was not marked active and the delivered bytes go nowhere.
  EXPECT_EQ(calls().size(), 8u);  // the library still ran the whole job
}

TEST_F(Picture_Output, CancelAtTheStartSendsNothingAndLeavesTheOutputOpen) {
  begin();
  draw32(1, 1, 0x00FFFFFF);
  // The cancel is in place before end_picture makes its first query, so no library call is made.
  progress_.cancel();
  device_.end_picture();
  EXPECT_TRUE(trace().empty());
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(device_.m_raster.image, nullptr);
  EXPECT_EQ(device_.m_progress, nullptr);
  EXPECT_TRUE(device_.m_plotter_io->is_ready());  // not ended
}

TEST_F(Picture_Output, CancelDuringTheBandsStillEndsPageAndJob) {
  set_geometry(12, 9);
  begin();
  draw32(1, 1, 0x00FFFFFF);
  // The first query is end_picture's own; then one per row: the fourth row sees the cancel.
  progress_.cancel_from = progress_.queries + 5;
  device_.end_picture();
  EXPECT_EQ(calls(), (std::vector<std::string>{"InitJob", "InitPage", "BandOut", "TerminatePage", "DestroyJob"}));
  auto parsed = jobs();
  ASSERT_EQ(parsed.size(), 1u);
  // Rows 0 and 1 went out as the first band. The cancel is seen at the fourth row, before the
  // second band is complete, so the page ends at 2 rows instead of 9.
  EXPECT_EQ(parsed[0].page.height, 2);
  EXPECT_FALSE(device_.m_plotter_io->is_ready());  // ended
}

// Rows are read ahead of the bands being sent: a page many times taller than what is read ahead
// comes back row for row, and a cancel or a failing band deep in it stops the reading cleanly.
TEST_F(Picture_Output, TallPagesComeBackRowForRowAndStopCleanly) {
  const int width = 40, rows = 301;
  std::map<std::pair<int, int>, Cell> dots;
  // The column moves with the row and wraps at 40, so a row lost, repeated or out of order among
  // its neighbours would put a dot in the wrong place.
  auto draw_diagonal = [&] {
    set_geometry(width, rows);
    begin();
    for (int y = 0; y < rows; ++y) draw32(y % width, y, 0x00FFFFFF);
  };
  for (int y = 0; y < rows; ++y) dots[{y % width, y}] = black;
  draw_diagonal();
  device_.end_picture();
  expect_page(width, rows, dots);
  EXPECT_EQ(bands().size(), static_cast<size_t>((rows + 1) / 2));

  sent_.clear();
  std::filesystem::remove(trace_);
  draw_diagonal();
  // The value names a call, the occurrence that is to fail and the result it returns: here the
  // 90th BandOut gives -5. Exactly 90 bands in the trace show that none follows the failure.
  setenv("KERVO_RENDER_FAIL", "BandOut@90=-5", 1);
  EXPECT_THROW(device_.end_picture(), MX_Error);
  unsetenv("KERVO_RENDER_FAIL");
  EXPECT_EQ(bands().size(), 90u);
  EXPECT_EQ(device_.m_raster.image, nullptr);

  sent_.clear();
  std::filesystem::remove(trace_);
  draw_diagonal();
  // The first query is end_picture's own, so the cancel is seen around the 199th of 301 rows, well
  // beyond the first bands.
  progress_.cancel_from = progress_.queries + 200;
  device_.end_picture();
  ASSERT_EQ(jobs().size(), 1u);
  EXPECT_LT(jobs()[0].page.height, rows);
  EXPECT_EQ(device_.m_raster.image, nullptr);
}

TEST_F(Picture_Output, TrueColourCellsSwapBlackAndWhiteOnly) {
  begin();
  draw32(0, 0, 0x00000000);  // drawn white... stored as 0: prints white
  draw32(1, 0, 0x00FEFEFE);
  draw32(2, 0, 0x00FFFFFF);
  draw32(3, 0, 0x0080FF00);
  device_.end_picture();
  // 0x00FEFEFE is one step from full and passes unchanged, since the exchange applies to exact
  // black and exact white. 0x0080FF00 gives red 0, green 255 and blue 128.
  expect_page(12, 7, {{{1, 0}, Cell{254, 254, 254, 0}}, {{2, 0}, black}, {{3, 0}, Cell{0, 255, 128, 0}}});
}

TEST_F(Picture_Output, GreyOutputOfATrueColourPage) {
  // A negative depth code turns colour output off. It has to be set before begin(), after which
  // Grey_Output is expected to be on.
  configure(-4, u"P0");
  begin();
  EXPECT_TRUE(Grey_Output);
  draw32(0, 0, 0x000000FF);  // red
  draw32(1, 0, 0x00FFFFFF);  // black stays black
  draw32(2, 0, 0x00404040);
  device_.end_picture();
  // Red becomes 76, about 0.3 x 255, while a cell with equal parts such as 64 keeps its value.
  expect_page(12, 7, {{{0, 0}, Cell{76, 76, 76, 0}}, {{1, 0}, black}, {{2, 0}, Cell{64, 64, 64, 0}}});
  EXPECT_EQ(trace_field(trace().at(0), "Job_Settings", "0x08"), "0");
}

TEST_F(Picture_Output, BitonalPageSetsABitForInk) {
  device_.m_color_system = 2;
  begin();
  // put1 writes straight to the raster, so the test marks the device active itself, as draw32
  // does. Without that the output would receive nothing.
  device_.set_active_driver(&device_);
  device_.m_raster.context->put1(0, 0, 1);
  device_.m_raster.context->put1(9, 2, 1);
  device_.end_picture();
  expect_page(12, 7, {{{0, 0}, black}, {{9, 2}, black}});
  EXPECT_EQ(trace_field(trace().at(0), "Job_Settings", "0x08"), "0");
}

TEST_F(Picture_Output, PalettePageCellsComeFromThePaletteTable) {
  device_.m_color_system = 0;
  // Palette entries hold red in the high byte, the reverse of the values given to draw32. The
  // entry is set before begin() because the RGB table is checked right after it.
  device_.m_palette.set_entry(7, 0x00102030);
  begin();
  EXPECT_EQ(Palette_RGB_Table[7][0], 0x10);
  device_.set_active_driver(&device_);
  device_.m_raster.context->put8(3, 4, 7);
  device_.end_picture();
  // Cells without drawing hold index 0 and print in that entry's colour, so the expected paper is
  // taken from the palette and not from the white constant.
  const uint32_t background = device_.m_palette.entry(0);
  const Cell paper{static_cast<uint8_t>(background >> 16), static_cast<uint8_t>(background >> 8),
                   static_cast<uint8_t>(background), 0};
  auto rows = page_rows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(cell_at(rows, 3, 4), (Cell{0x10, 0x20, 0x30, 0}));
  EXPECT_EQ(cell_at(rows, 4, 4), paper);
  EXPECT_EQ(trace_field(trace().at(0), "Job_Settings", "0x08"), "101");
}

TEST_F(Picture_Output, GreyPaletteTurnsColoursGrey) {
  device_.m_color_system = 0;
  device_.m_palette.set_entry(7, 0x00FF0000);
  device_.m_palette.set_entry(8, 0x00505050);
  configure(-256, u"P0");
  begin();
  EXPECT_TRUE(Grey_Palette);
  // Pure red turns into 76 in the table itself, while entry 8, already grey, stays at 0x50.
  EXPECT_EQ(Palette_RGB_Table[7][0], 76);
  EXPECT_EQ(Palette_RGB_Table[7][2], 76);
  EXPECT_EQ(Palette_RGB_Table[8][1], 0x50);
  device_.set_active_driver(&device_);
  device_.end_picture();
  EXPECT_EQ(trace_field(trace().at(0), "Job_Settings", "0x08"), "0");
}

TEST_F(Picture_Output, ShortWriteIsReportedOnceAndTheRestDropped) {
  begin();
  draw32(1, 1, 0x00FFFFFF);
  kervo::plotcfg::make_output_short_after(20);
  device_.end_picture();
  // A short write raises no exception: the failure goes to the progress object once, although
  // later bands also have data to deliver, and the library runs on to DestroyJob.
  EXPECT_EQ(progress_.failures(), 1);
  EXPECT_EQ(sent_.size(), 20u);
  EXPECT_EQ(calls().back(), "DestroyJob");
}

// The deliverable's own texts; the English ones are checked word for word where the test program
// carries English resources.
std::u16string printer_message(size_t index, const char16_t* english) {
  // Entries 0 to 5 are the texts for library results, 6 and 7 the message box's text and caption.
  // The wording is compared when entry 5 shows that the table is English; in another language the
  // table's own text is returned as the expected value.
  auto texts = own_text_table(u"PrinterMessages");
  if (texts.size() != 8) return u"<no PrinterMessages table>";
  if (std::u16string(texts[5]) == u"Other Error") {
    EXPECT_EQ(std::u16string(texts[index]), english);
  }
  return texts[index];
}

// A failure setting, the index of its text, the English wording and the calls expected in the
// trace.
struct Result_Case {
  const char* fail;
  size_t message;
  const char16_t* detail;
  std::vector<std::string> calls;
};

TEST_F(Picture_Output, LibraryResultsEndThePictureWithTheirText) {
  // Clean-up matches what was opened. A failed InitJob is followed by nothing, a failed InitPage
  // by DestroyJob alone, and a failed band by TerminatePage and DestroyJob. A setting without an
  // occurrence number takes effect at the first such call.
  const Result_Case cases[] = {
      {"InitJob=-15", 4, u"Spooler Error", {"InitJob"}},
      {"InitJob=-3", 5, u"Other Error", {"InitJob"}},
      {"InitPage=-2", 0, u"API Call Procedure Violation", {"InitJob", "InitPage", "DestroyJob"}},
      {"InitPage=-4", 1, u"Failed to write to memory.", {"InitJob", "InitPage", "DestroyJob"}},
      {"BandOut@2=-5", 2, u"Incorrect handle used.",
       {"InitJob", "InitPage", "BandOut", "BandOut", "TerminatePage", "DestroyJob"}},
      {"BandOut=-10", 3, u"An error has occurred. The cause cannot be identified.",
       {"InitJob", "InitPage", "BandOut", "TerminatePage", "DestroyJob"}},
  };
  for (const Result_Case& c : cases) {
    SCOPED_TRACE(c.fail);
    std::filesystem::remove(trace_);
    sent_.clear();
    begin();
    draw32(1, 1, 0x00FFFFFF);
    setenv("KERVO_RENDER_FAIL", c.fail, 1);
    try {
      device_.end_picture();
      ADD_FAILURE() << "no exception";
    } catch (const MX_Error& e) {
      EXPECT_EQ(e.m_code, 104);
      EXPECT_EQ(std::u16string(e.m_detail), printer_message(c.message, c.detail));
      EXPECT_EQ(std::u16string(e.m_where), u"RASTER_Driver::end_picture");
    }
    unsetenv("KERVO_RENDER_FAIL");
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(device_.m_raster.image, nullptr);
    EXPECT_EQ(device_.m_progress, nullptr);
    EXPECT_FALSE(device_.m_plotter_io->is_ready());
    // What the library delivered after the failure was dropped, so the job never ends in the data.
    if (!sent_.empty()) {
      // Bytes sent before the failure form an incomplete job, which the decoder has to refuse.
      EXPECT_THROW(jobs(), kervo::prn::Format_Error);
    }
  }
}

TEST_F(Picture_Output, OutputNotReady) {
  begin();
  // Switched on after begin(), so it is end_picture that finds the output not ready, before any
  // library call. The fixture's TearDown clears it.
  kervo::plotcfg::make_output_not_ready(true);
  try {
    device_.end_picture();
    ADD_FAILURE() << "no exception";
  } catch (const MX_Error& e) {
    EXPECT_EQ(e.m_code, 104);
    EXPECT_EQ(std::u16string(e.m_detail), u"m_plotter_io");
  }
  EXPECT_EQ(device_.m_raster.image, nullptr);
  EXPECT_TRUE(trace().empty());
}

TEST_F(Picture_Output, MissingLibraryAtTheStartShowsTheMessageBox) {
  // The list is shared between tests, so it is emptied before the single box is counted.
  kervo::win32::clear_message_boxes();
  set_maker_folder(u16(scratch_.path().string() + "/"));
  try {
    begin();
    ADD_FAILURE() << "no exception";
  } catch (const MX_Severe_Error& e) {
    EXPECT_EQ(e.m_code, 102);
    EXPECT_EQ(std::u16string(e.m_where), u"RASTER_Driver::begin_picture");
  }
  ASSERT_EQ(kervo::win32::message_boxes().size(), 1u);
  const auto& box = kervo::win32::message_boxes()[0];
  EXPECT_EQ(box.text, printer_message(6, u"K_RBN4Q2.DLL has not been installed."));
  EXPECT_EQ(box.caption, printer_message(7, u"Serious Vendrak error"));
  // The bits under 0xF0 hold the icon part of a message box style; buttons and other flags are not
  // compared.
  EXPECT_EQ(box.style & 0xF0, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(device_.m_raster.image, nullptr);
}

TEST_F(Picture_Output, LibraryGoneOrPathTooLongAtTheEndCallsNothing) {
  // The first folder has no library in it. The second is 1014 characters long before the library's
  // name is added.
  for (const std::u16string& folder :
       {u16(scratch_.path().string() + "/"), u"C:\\" + std::u16string(1010, u'f') + u"\\"}) {
    begin();
    draw32(1, 1, 0x00FFFFFF);
    // Changed after begin(), which needs the library itself and would otherwise fail first. The
    // good folder is put back at the end of the pass for the next begin().
    set_maker_folder(folder);
    EXPECT_THROW(device_.end_picture(), MX_Error);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(device_.m_raster.image, nullptr);
    set_maker_folder(u16(std::string(KERVO_HOST_DIR) + "/drv/"));
  }
}

TEST_F(Picture_Output, EndWithoutAPageRasterSendsNothing) {
  begin();
  device_.m_raster.release();  // as a drawing action does on a cancel
  device_.end_picture();
  EXPECT_TRUE(trace().empty());
  // The output is ended here although nothing was sent, unlike a cancel at the start, which leaves
  // it ready.
  EXPECT_FALSE(device_.m_plotter_io->is_ready());
}

// Each picture takes the next strip stamp, wrapping as an unsigned count does and never 0.
TEST_F(Picture_Output, EachPictureStepsTheStripStampPastZero) {
  // INT32_MAX steps to INT32_MIN as an unsigned count would. After -1 comes 0, which is skipped,
  // so the result is 1.
  const std::pair<int32_t, int32_t> cases[] = {{1, 2}, {INT32_MAX, INT32_MIN}, {-1, 1}};
  for (const auto& [before, after] : cases) {
    device_.m_strip_stamp = before;
    begin();
    EXPECT_EQ(device_.m_strip_stamp, after) << before;
    // No end_picture follows in this loop, so the page raster is released by hand before the next
    // begin().
    device_.m_raster.release();
  }
}

// A configuration whose media group cannot be read once armed, as when memory runs out.
class Failing_Configuration : public MX_Std_Plotter_Configuration {
 public:
  MX_Smart_Pointer<MX_Media_Configuration> get_media_configuration() const override {
    // Throws in place of returning the group, so a test can choose the moment at which reading the
    // configuration fails.
    if (armed) throw std::bad_alloc();
    return MX_Std_Plotter_Configuration::get_media_configuration();
  }
  bool armed = false;
};

// Counts the entries in the process's descriptor folder, which exists on Linux. The descriptor
// used for the listing may be counted too, but equally in both calls, so comparing two results
// still works.
size_t open_files() {
  return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(Picture_Output, ARecordThatCannotBeFilledReleasesLibrarySpoolFileAndPage) {
  auto* config = new Failing_Configuration;
  // Copied from the current configuration before set_plotter_configuration() replaces it.
  MX_Media_Configuration media = *definition_->get_plotter_configuration()->get_media_configuration();
  config->set_media_configuration(&media);
  config->set_res_color_mem_configuration(definition_->get_plotter_configuration()->get_res_color_mem_configuration().get());
  definition_->set_plotter_configuration(config);
  MX_Vendrak_Shoebox host;
  host.set_progress(&progress_);
  host.set_output_name(u16(scratch_.path().string() + "/"));  // a device: further copies are spooled
  MX_Shoebox shoebox;
  shoebox.set_vendrak_shoebox(&host);
  definition_->set_shoebox(&shoebox);
  device_.m_copies = 3;
  // Taken before begin(), so a file opened at any point of the picture and left open shows in the
  // later count.
  const size_t files_before = open_files();

  begin();
  draw32(1, 1, 0x00FFFFFF);
  // The pointer still refers to the object the definition now uses. Arming it after begin() moves
  // the failure into end_picture, while it fills the library's records.
  config->armed = true;
  EXPECT_THROW(device_.end_picture(), std::bad_alloc);
  config->armed = false;
  // A null handle shows that the library was unloaded on the way out of the exception.
  EXPECT_EQ(GetModuleHandleW(rendering_library_name), nullptr);
  EXPECT_EQ(open_files(), files_before) << "the spool file is still open";
  EXPECT_EQ(device_.m_raster.image, nullptr);
  EXPECT_EQ(device_.m_progress, nullptr);
  EXPECT_FALSE(device_.m_plotter_io->is_ready());
  // The exception came before the first library call, so there was no job to destroy.
  EXPECT_TRUE(trace().empty());
}

TEST(Band_Cells, SwapBlackWhite) {
  struct Case {
    // Pure red and cyan stay as they are: the exchange needs all three parts at 0 or all three at
    // 255, and is not a per-channel inversion.
    uint8_t in[3], out[3];
  } cases[] = {{{255, 255, 255}, {0, 0, 0}},
               {{0, 0, 0}, {255, 255, 255}},
               {{254, 254, 254}, {254, 254, 254}},
               {{255, 0, 0}, {255, 0, 0}},
               {{0, 255, 255}, {0, 255, 255}}};
  for (const Case& c : cases) {
    uint8_t r = c.in[0], g = c.in[1], b = c.in[2];
    // Changes the three variables in place, so they are compared afterwards.
    swap_black_white(r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{c.out[0], c.out[1], c.out[2]}));
  }
}

TEST(Band_Cells, OneBitRowMostSignificantBitFirst) {
  Pixa::DataModel model(3, 0, 1);
  Pixa::ImagePixel zero(model.pixelType());
  Pixa::Image image({16, 1}, model, zero, 5);
  Pixa::ImageContext context(image, 1, 4);
  // 0x80 sets just the leftmost of the eight pixels. That one becomes a black cell and the seven
  // others white.
  context.putRow(0, 0, 8, std::array<uint8_t, 1>{0x80}.data());
  std::unique_ptr<Pixa::RowReader> reader(image.createRowReader({16, 1}, {0, 0}));
  Pixa::DataBuffer row(64);
  std::vector<uint8_t> cells(8 * 4);
  ASSERT_TRUE(fetch_band_row(*reader, row, 1, false, 8, cells.data()));
  EXPECT_EQ(std::vector<uint8_t>(cells.begin(), cells.begin() + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  for (int x = 1; x < 8; ++x) EXPECT_EQ(cells[x * 4], 255) << x;
  // The image has a single row, so a second fetch from the same reader has nothing left and
  // returns false.
  EXPECT_FALSE(fetch_band_row(*reader, row, 1, false, 8, cells.data()));
}

}  // namespace
