// kervo-plot end to end through the build tree: every deliverable, page geometry and colour
// in each colour system, copies, cancel, and the bad inputs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <regex>
#include <thread>

#include "kervo_deliverables.h"
#include "plot_runner.h"

namespace kervo::test {
namespace {

// The media size names that a language's capabilities file offers, in file order.
std::vector<std::string> media_names(const std::string& language) {
  const std::string text = read_text(fs::path(KERVO_GEN_DIR) / "resources" / language / "KERVO_Durnv.DRC");
  static const std::regex section(R"(\[\\media\\sizes\\([^\]\r\n]+)\])");
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), section), end; it != end; ++it) names.push_back((*it)[1]);
  return names;
}

const fs::path& sample() {
  static const fs::path file = fs::path(KERVO_SOURCE_DIR) / "samples" / "schematic.dxf";
  return file;
}

std::vector<prn::Job> jobs_of(const std::vector<uint8_t>& data) { return prn::parse(data); }

// The temporary files of printer data ("NAME.prn.<8 hex digits>.part") in a folder.
std::vector<std::string> parts_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".part") names.push_back(entry.path().filename().string());
  return names;
}

// ---- every deliverable --------------------------------------------------------------------------

class EveryDeliverable : public ::testing::TestWithParam<Deliverable_Row> {};

TEST_P(EveryDeliverable, PlotsASampleOnAMediaSizeOfItsOwnLanguage) {
  const Deliverable_Row& row = GetParam();
  Scratch_Dir dir(row.name);
  const std::vector<std::string> names = media_names(row.language);
  ASSERT_GT(names.size(), 3u);
  const std::string media = names[3];  // A3 landscape, not the configuration's own size
  const Run_Result r = run(dir.path(), {"--driver", row.name, "--media", media, "--output", (dir / "page.prn").string(),
                                        "--quiet", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> data = read_bytes(dir / "page.prn");
  const std::vector<prn::Job> jobs = jobs_of(data);
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_TRUE(jobs[0].has_page);
  EXPECT_EQ(jobs[0].header.job_name, "schematic.vdk");
  // A3 landscape at 360 dpi: 414.09 mm of printable width.
  EXPECT_NEAR(jobs[0].page.width, 414.09 / 25.4 * 360, 2);
  EXPECT_FALSE(ink_box(page_cells(data, jobs[0])).empty());
}

TEST_P(EveryDeliverable, DescribesItsPrinter) {
  const Deliverable_Row& row = GetParam();
  Scratch_Dir dir(row.name);
  const Run_Result r = run(dir.path(), {"--driver", row.name, "--describe"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("KERVO Durnv"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string(row.name) + ".mvx"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(media_names(row.language).front()), std::string::npos) << r.out;
}

// The shipped configuration holds English names: every deliverable takes them as its own.
TEST_P(EveryDeliverable, PlotsWithTheShippedConfiguration) {
  const Deliverable_Row& row = GetParam();
  Scratch_Dir dir(row.name);
  const Run_Result r =
      run(dir.path(), {"--driver", row.name, "--output", (dir / "page.prn").string(), "--quiet", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<prn::Job> jobs = jobs_of(read_bytes(dir / "page.prn"));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_NEAR(jobs[0].page.width, 204.05 / 25.4 * 360, 2);  // A4 portrait
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EveryDeliverable, ::testing::ValuesIn(deliverable_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- media names and sources -------------------------------------------------------------------

// A media name of another language is the deliverable's size of the same row.
TEST(PlotMedia, ANameOfAnotherLanguageIsTheSizeOfItsRow) {
  const std::pair<const char*, std::string> cases[] = {{"fr", "A3_Roll_Paper_Landscape"},
                                                       {"ko:12", "A3_Roll_Paper_Landscape"},
                                                       {"en", media_names("ge")[3]}};
  for (const auto& [driver, media] : cases) {
    SCOPED_TRACE(std::string(driver) + " " + media);
    Scratch_Dir dir(std::string("foreign_") + driver[0] + driver[1]);
    const Run_Result r = run(dir.path(), {"--driver", driver, "--media", media, "--output",
                                          (dir / "page.prn").string(), "--quiet", sample().string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<prn::Job> jobs = jobs_of(read_bytes(dir / "page.prn"));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NEAR(jobs[0].page.width, 414.09 / 25.4 * 360, 2);  // A3 landscape
  }
}

// A size of the borderless roll or the manual feed is plotted from that source, named or not.
TEST(PlotMedia, TheSourceFollowsTheSizesList) {
  const std::pair<const char*, const char*> cases[] = {{"A2_Roll_Borderless_Landscape", "P2"},
                                                       {"A4_Manual_Feed", "P3"}};
  for (const auto& [media, source] : cases) {
    SCOPED_TRACE(media);
    Scratch_Dir dir(media);
    const Run_Result implied =
        run(dir.path(), {"--media", media, "--output", (dir / "a.prn").string(), "--quiet", sample().string()});
    const Run_Result named = run(dir.path(), {"--media", media, "--source", source, "--output",
                                              (dir / "b.prn").string(), "--quiet", sample().string()});
    ASSERT_EQ(implied.exit_code, 0) << implied.err;
    ASSERT_EQ(named.exit_code, 0) << named.err;
    const prn::Job_Header a = jobs_of(read_bytes(dir / "a.prn")).at(0).header;
    const prn::Job_Header b = jobs_of(read_bytes(dir / "b.prn")).at(0).header;
    EXPECT_EQ(a.media_source, b.media_source);
    EXPECT_EQ(a.paper_code, b.paper_code);
  }
}

// --describe names the configured variant and lists the sizes it offers, each with its source and
// printable area; user sizes go on every variant.
TEST(PlotMedia, DescribeListsTheSizesOfTheConfiguredVariant) {
  struct Case {
    std::vector<std::string> args;
    std::string variant;
    const char* count;
    std::vector<const char*> offered, lacking;
  };
  const std::string device_1 = (host_dir() / "config" / "KERVO_Durnv_Device_1.pcfg").string();
  const Case cases[] = {
      {{}, "Device_ID 0 (", "50 of 67", {"A1_Roll_Paper_Portrait", "ARCH_D_Manual_Feed"},
       {"A1_Roll_Paper_Landscape", "A0_Roll_Paper_Portrait", "A0_Save_Roll_Paper", "ARCH_E_Roll_Borderless_Portrait"}},
      {{"--config", device_1}, "Device_ID 1 (" + device_1, "66 of 67",
       {"A0_Roll_Paper_Portrait", "ARCH_E_Manual_Feed"}, {"ANSI_E_Roll_Paper_Landscape"}},
      {{"--set", "Device_ID=2"}, "Device_ID 2 (", "67 of 67", {"ANSI_E_Roll_Paper_Landscape"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    Scratch_Dir dir("describe");
    std::vector<std::string> args = c.args;
    args.push_back("--describe");
    const Run_Result r = run(dir.path(), args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("variant      " + c.variant), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("media sizes  ") + c.count), std::string::npos) << r.out;
    for (const char* line : {R"(\n  A4_Roll_Paper_Portrait +P0 +204\.05 x 291\.04 mm\n)",
                             R"(\n  A2_Roll_Borderless_Landscape +P2 )", R"(\n  A4_Manual_Feed +P3 )",
                             R"(\n  User-Size_1 +user size)"})
      EXPECT_TRUE(std::regex_search(r.out, std::regex(line))) << line << "\n" << r.out;
    auto listed = [&](const char* name) { return r.out.find(std::string("\n  ") + name + " ") != std::string::npos; };
    for (const char* name : c.offered) EXPECT_TRUE(listed(name)) << name;
    for (const char* name : c.lacking) EXPECT_FALSE(listed(name)) << name;
  }
}

// The sizes a variant has plot with their own paper code, not as user-defined (256).
TEST(PlotMedia, ASizeOfTheVariantPlotsWithItsPaperCode) {
  struct Case {
    std::vector<std::string> args;
    int paper_code;
  };
  const Case cases[] = {
      {{"--config", (host_dir() / "config" / "KERVO_Durnv_Device_1.pcfg").string()}, 605},  // A0 portrait
      {{"--media", "A0_Manual_Feed", "--set", "Device_ID=2"}, 605},
      {{"--media", "ARCH_D_Roll_Paper_Portrait"}, 627},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.at(1));
    Scratch_Dir dir("variant_plots");
    std::vector<std::string> args = c.args;
    for (const std::string& a : {std::string("--quiet"), std::string("--output"), (dir / "page.prn").string(),
                                 sample().string()})
      args.push_back(a);
    const Run_Result r = run(dir.path(), args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(jobs_of(read_bytes(dir / "page.prn")).at(0).header.paper_code, c.paper_code);
  }
}

// A saved configuration may hold a Device_ID of no variant; the driver has no paper-size list for
// it and would write a 0 x 0 paper.
TEST(PlotMedia, AConfiguredVariantOutsideZeroToTwoHasNoSizes) {
  Scratch_Dir dir("variant_7");
  std::string text = read_text(host_dir() / "config" / "KERVO_Durnv_Device_0.pcfg");
  const size_t at = text.find("Device_ID = 0");
  ASSERT_NE(at, std::string::npos);
  const fs::path config = write_file(dir / "variant_7.pcfg", text.replace(at, 13, "Device_ID = 7"));
  const Run_Result plot = run(dir.path(), {"--config", config.string(), "--output", (dir / "page.prn").string(),
                                           "--quiet", sample().string()});
  EXPECT_EQ(plot.exit_code, 2);
  EXPECT_NE(plot.err.find("printer variant Device_ID 7 (" + config.string() + ") is none of"), std::string::npos)
      << plot.err;
  EXPECT_FALSE(fs::exists(dir / "page.prn"));
  const Run_Result describe = run(dir.path(), {"--config", config.string(), "--describe"});
  ASSERT_EQ(describe.exit_code, 0) << describe.err;
  EXPECT_NE(describe.out.find("media sizes  none: Device_ID 7"), std::string::npos) << describe.out;
  EXPECT_EQ(describe.out.find("\n  A4_Roll_Paper_Portrait"), std::string::npos) << describe.out;
}

// ---- page geometry and colour ------------------------------------------------------------------

struct Color_Case {
  const char* color;
  int resolution;
  uint8_t red, green, blue;  // the cell a red fill becomes
};

class PlottedRectangle : public ::testing::TestWithParam<Color_Case> {};

// A red 100 x 50 mm rectangle at 1:1 on A4 portrait: its cells span 100 x 50 mm at the plot
// resolution, at 720 dpi too (a fill is handed over in runs, not as dots of 4 x 4 pixels),
// centred on the printable area, in the colour the colour system gives red.
TEST_P(PlottedRectangle, LandsWhereGeometryAndResolutionSay) {
  const Color_Case& c = GetParam();
  Scratch_Dir dir(std::string(c.color) + std::to_string(c.resolution));
  const fs::path drawing = write_file(dir / "rect.dxf", dxf_text(solid_rectangle(10, 20, 110, 70, 1)));
  const Run_Result r = run(
      dir.path(), {"--color", c.color, "--resolution", std::to_string(c.resolution), "--scale", "1:1", "--output",
                   (dir / "rect.prn").string(), "--preview", (dir / "rect.png").string(), "--quiet", drawing.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> data = read_bytes(dir / "rect.prn");
  const std::vector<prn::Job> jobs = jobs_of(data);
  ASSERT_EQ(jobs.size(), 1u);
  const Page_Cells page = page_cells(data, jobs[0]);
  const double dots_per_mm = c.resolution / 25.4;
  // A4 portrait's printable area: 204.05 x 291.04 mm.
  EXPECT_NEAR(page.width, 204.05 * dots_per_mm, 2);
  EXPECT_NEAR(page.height, 291.04 * dots_per_mm, 2);
  const Box box = ink_box(page);
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR(box.width(), 100 * dots_per_mm, 2);
  EXPECT_NEAR(box.height(), 50 * dots_per_mm, 2);
  EXPECT_NEAR((box.left + box.right) / 2.0, (page.width - 1) / 2.0, 2);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, (page.height - 1) / 2.0, 2);
  const uint8_t* centre = page.at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  EXPECT_EQ(centre[0], c.red);
  EXPECT_EQ(centre[1], c.green);
  EXPECT_EQ(centre[2], c.blue);
  EXPECT_TRUE(fs::file_size(dir / "rect.png") > 8);
}

INSTANTIATE_TEST_SUITE_P(ColourSystems, PlottedRectangle,
                         ::testing::Values(Color_Case{"truecolor", 360, 255, 0, 0},
                                           Color_Case{"truecolor", 720, 255, 0, 0},
                                           Color_Case{"palette", 360, 255, 0, 0}, Color_Case{"grey", 360, 76, 76, 76},
                                           Color_Case{"bitonal", 360, 0, 0, 0}, Color_Case{"bitonal", 720, 0, 0, 0}),
                         [](const auto& info) {
                           return std::string(info.param.color) + std::to_string(info.param.resolution);
                         });

// Fitting keeps the aspect: a 2:1 rectangle fills the printable width of A4 portrait.
TEST(PlotPlacement, FitFillsThePrintableWidthAspectKept) {
  Scratch_Dir dir("fit");
  const fs::path drawing = write_file(dir / "rect.dxf", dxf_text(solid_rectangle(0, 0, 2, 1, 5)));
  const Run_Result r = run(dir.path(), {"--output", (dir / "fit.prn").string(), "--quiet", drawing.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> data = read_bytes(dir / "fit.prn");
  const Page_Cells page = page_cells(data, jobs_of(data).at(0));
  const Box box = ink_box(page);
  EXPECT_NEAR(box.width(), page.width, 3);
  EXPECT_NEAR(box.height(), box.width() / 2.0, 3);
}

// At a scale the drawing may overhang the printable area: a warning says how much is cut.
TEST(PlotPlacement, AScaleThatOverhangsSaysHowMuchIsCut) {
  Scratch_Dir dir("overhang");
  const fs::path wide = write_file(dir / "wide.dxf", dxf_text(solid_rectangle(0, 0, 300, 10, 5)));
  const fs::path narrow = write_file(dir / "narrow.dxf", dxf_text(solid_rectangle(0, 0, 100, 10, 5)));
  const Run_Result cut = run(dir.path(), {"--scale", "1:1", "--output", (dir / "a.prn").string(), wide.string()});
  ASSERT_EQ(cut.exit_code, 0) << cut.err;
  // 300 mm centred on A4 portrait's 204.05 mm: 48 mm beyond each side.
  EXPECT_NE(cut.err.find("cut: 48.0 mm left, 48.0 mm right\n"), std::string::npos) << cut.err;
  const Run_Result whole = run(dir.path(), {"--scale", "1:1", "--output", (dir / "b.prn").string(), narrow.string()});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_EQ(whole.err.find("cut"), std::string::npos) << whole.err;
}

// ---- output, copies and cancel -----------------------------------------------------------------

TEST(PlotOutput, StandardOutputCarriesThePrinterData) {
  Scratch_Dir dir("stdout");
  const Run_Result r = run(dir.path(), {"--output", "-", "--quiet", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> data(r.out.begin(), r.out.end());
  EXPECT_EQ(jobs_of(data).size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // the two capture files
}

// A preview that cannot be written fails the run and says so, with the printer data kept: a
// device that takes no byte (a folder that is not there is found before drawing).
TEST(PlotOutput, AFailedPreviewKeepsThePrinterData) {
  Scratch_Dir dir("preview");
  const Run_Result r = run(dir.path(), {"--output", (dir / "p.prn").string(), "--preview",
                                        "/dev/full", "--quiet", sample().string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("preview /dev/full failed: cannot write /dev/full: No space left on device"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the printer data is kept in " + (dir / "p.prn").string()), std::string::npos) << r.err;
  EXPECT_EQ(jobs_of(read_bytes(dir / "p.prn")).size(), 1u);
}

// The progress line counts from the first row and ends with every copy done.
TEST(PlotOutput, ProgressRunsFromTheFirstRowToTheWholeJob) {
  Scratch_Dir dir("progress");
  fs::create_directories(dir / "printer");
  const Run_Result r =
      run(dir.path(), {"--progress", "--copies", "2", "--output", (dir / "printer").string() + "/", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string first = r.err.substr(r.err.find("\rrows "), 12);
  EXPECT_EQ(first.find("rows 0/"), std::string::npos) << first;
  const std::string line = r.err.substr(r.err.rfind("\rrows "));
  EXPECT_NE(line.find("copies 100%"), std::string::npos) << line;
}

// A drawing of a megabyte, read in many pieces: each step of the plot has its progress line,
// written at its first count, rewritten as it goes and ended with its whole count; without
// --progress (standard error is no terminal here) or with --quiet there is none, and the printer
// data is the same. A failure ends the line before it is said.
TEST(PlotOutput, ProgressRunsFromReadingToTheLastRow) {
  Scratch_Dir dir("progress_steps");
  std::string lines;
  for (int i = 0; i < 20'000; ++i) {
    const std::string x = std::to_string(i % 250), y = std::to_string(i / 250);
    lines += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + ".5\n";
  }
  const fs::path drawing = write_file(dir / "lines.dxf", dxf_text(lines));
  // Megabytes from 1 MB on, else kilobytes; the file is read 64 kB at a time.
  const bool mb = fs::file_size(drawing) >= (1u << 20);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", fs::file_size(drawing) / (mb ? 1048576.0 : 1024.0), mb ? "MB" : "kB");
  const std::string size = text, first_piece = mb ? "0.1/" : "64.0/";
  struct Case {
    std::vector<std::string> options;
    bool progress;
    bool quiet;
  };
  std::vector<uint8_t> first_data;
  for (const Case& c : {Case{{"--progress"}, true, false}, Case{{}, false, false},
                        Case{{"--progress", "--quiet"}, false, true}}) {
    std::vector<std::string> args = c.options;
    for (const std::string& a : {std::string("--output"), (dir / "lines.prn").string(), drawing.string()})
      args.push_back(a);
    const Run_Result r = run(dir.path(), args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<uint8_t> data = read_bytes(dir / "lines.prn");
    if (first_data.empty()) first_data = data;
    EXPECT_EQ(data, first_data) << args.front();
    EXPECT_EQ(r.err.find('\r') != std::string::npos, c.progress) << r.err;
    EXPECT_EQ(r.err.empty(), c.quiet) << r.err;
    if (!c.progress) continue;
    const std::string whole = size.substr(0, size.find(' '));
    const std::vector<std::string> steps{"\rreading " + first_piece + size + "   \r",
                                         "\rreading " + whole + "/" + size + "   \n",
                                         "\rmeasuring 16384 entities   \r",
                                         "\rmeasuring 20000 entities   \n",
                                         "\rdrawing 4096 primitives   \r",
                                         "\rdrawing 20000 primitives   \n",
                                         "\rrows 32/",
                                         "   \n" + drawing.string() + ": "};
    std::size_t at = 0;
    for (const std::string& step : steps) {
      const std::size_t found = r.err.find(step, at);
      ASSERT_NE(found, std::string::npos) << step << " after " << at << " in " << r.err;
      at = found;
    }
  }
  write_file(drawing, dxf_text(lines + "0\nLINE\n10\nten\n"));
  const Run_Result r = run(dir.path(), {"--progress", "--output", (dir / "lines.prn").string(), drawing.string()});
  EXPECT_EQ(r.exit_code, 1);
  const std::size_t error = r.err.find("kervo-plot: ");
  ASSERT_NE(error, std::string::npos) << r.err;
  EXPECT_EQ(r.err.substr(0, 9), "\rreading ");
  EXPECT_EQ(r.err.substr(error - 4, 4), "   \n") << r.err;
  EXPECT_EQ(r.err.find('\r', error), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n', error), r.err.size() - 1) << r.err;  // one line, the last
}

// A long curve is told on the drawing's line while it is flattened, before it is drawn: a spline of
// 20,000 straight spans flattens to 80,001 points, told at the 65,536th.
TEST(PlotOutput, ProgressTellsTheFlatteningOfALongCurve) {
#ifdef KERVO_PLOT_SKIP_LONG_CURVE
  GTEST_SKIP() << "seconds of drawing under the sanitizers; the normal build runs it";
#endif
  Scratch_Dir dir("progress_curve");
  std::string spline = "0\nSPLINE\n8\n0\n70\n8\n71\n1\n72\n20003\n73\n20001\n74\n0\n40\n0\n";
  for (int i = 0; i <= 20'000; ++i) spline += "40\n" + std::to_string(i) + "\n";
  spline += "40\n20000\n";
  for (int i = 0; i <= 20'000; ++i) spline += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2) + "\n";
  const fs::path drawing = write_file(dir / "curve.dxf", dxf_text(spline));
  const Run_Result r = run(dir.path(), {"--progress", "--output", (dir / "curve.prn").string(), drawing.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::size_t measured = r.err.find("\rmeasuring 1 entities   \n");
  ASSERT_NE(measured, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\rdrawing 0 primitives, a curve of 65536 points   \r", measured), std::string::npos) << r.err;
}

// A drawing that asks for more pixels than a plot may draw is refused once it is placed on the page,
// before its first pixel: a block of a page-sized SOLID in 300 x 100 copies on A4 at 360 dpi.
TEST(PlotLimits, ADrawingAskingMorePixelsThanAPlotMayDrawIsRefusedBeforeDrawing) {
  Scratch_Dir dir("page_fills");
  std::string text = dxf_text("0\nINSERT\n8\n0\n2\nPAGE\n10\n0\n20\n0\n70\n300\n71\n100\n");
  const std::size_t entities = text.find("0\nSECTION\n2\nENTITIES\n");
  text.insert(entities, "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nPAGE\n70\n0\n10\n0\n20\n0\n" +
                            solid_rectangle(0, 0, 210, 297, 7) + "0\nENDBLK\n8\n0\n0\nENDSEC\n");
  const std::size_t line = std::count(text.begin(), text.begin() + text.find("0\nINSERT"), '\n') + 1;
  const fs::path drawing = write_file(dir / "fills.dxf", text);
  const Run_Result r = run(dir.path(), {"--media", "A4_Roll_Paper_Portrait", "--resolution", "360", "--output",
                                        (dir / "fills.prn").string(), drawing.string()});
  EXPECT_EQ(r.exit_code, 1);
  const std::string start = "kervo-plot: " + drawing.string() + ":" + std::to_string(line) + ": the drawing asks for ";
  EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" pixels of drawing on this page, more than the 200000000000 a plot may draw\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
  EXPECT_FALSE(fs::exists(dir / "fills.prn"));
  EXPECT_TRUE(parts_in(dir.path()).empty());
}

// Plotted to scale, what lies beyond the page asks for nothing: a solid 16 m square at 1:1 on A4 at
// 720 dpi is drawn as the page it covers, and a long spline tells the points it makes as it is measured.
TEST(PlotLimits, OnlyWhatLandsOnThePageIsCountedAndALongMeasuringIsTold) {
  Scratch_Dir dir("beyond_page");
  const fs::path big = write_file(dir / "big.dxf", dxf_text(solid_rectangle(-8000, -8000, 8000, 8000, 7)));
  const Run_Result r = run(dir.path(), {"--scale", "1:1", "--resolution", "720", "--media", "A4_Roll_Paper_Portrait",
                                        "--quiet", "--output", (dir / "big.prn").string(), big.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string spline = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n68\n73\n64\n74\n0\n";
  for (int k = 0; k < 68; ++k) spline += "40\n" + std::to_string(std::clamp(k - 3, 0, 61)) + "\n";
  for (int i = 0; i < 64; ++i)
    spline += "10\n" + std::to_string(i * 1e6) + "\n20\n" + std::to_string(i * 7919 % 13 * 1e6) + "\n";
  const fs::path curve = write_file(dir / "curve.dxf", dxf_text(spline));
  const Run_Result told = run(dir.path(), {"--progress", "--output", (dir / "curve.prn").string(), curve.string()});
  EXPECT_EQ(told.exit_code, 0) << told.err;
  EXPECT_NE(told.err.find("\rmeasuring 0 entities, a curve of 65536 points   "), std::string::npos) << told.err;
}

TEST(PlotOutput, WithoutOutputTheDataGoesBesideAsDrawingNameDotPrn) {
  Scratch_Dir dir("default");
  const fs::path drawing = write_file(dir / "part.dxf", dxf_text(solid_rectangle(0, 0, 10, 10, 3)));
  const Run_Result r = run(dir.path(), {"--quiet", drawing.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(jobs_of(read_bytes(dir / "part.prn")).size(), 1u);
}

TEST(PlotCopies, ADeviceReceivesEveryCopyAndKeepsTheSpoolFile) {
  Scratch_Dir dir("device");
  fs::create_directories(dir / "printer");
  const Run_Result r =
      run(dir.path(), {"--copies", "3", "--output", (dir / "printer").string() + "/", "--quiet", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> data = read_bytes(dir / "printer" / "schematic.prn");
  const std::vector<prn::Job> jobs = jobs_of(data);
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(page_cells(data, jobs[2]).cells, page_cells(data, jobs[0]).cells);
  EXPECT_TRUE(fs::exists(dir / "printer" / "kervo.cpy"));
  EXPECT_TRUE(parts_in(dir / "printer").empty());
}

TEST(PlotCopies, ANamedFileReceivesOneCopy) {
  Scratch_Dir dir("file");
  const Run_Result r =
      run(dir.path(), {"--copies", "3", "--output", (dir / "one.prn").string(), "--quiet", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(jobs_of(read_bytes(dir / "one.prn")).size(), 1u);
  EXPECT_FALSE(fs::exists(dir / "kervo.cpy"));
}

TEST(PlotCancel, CancelledPlotsLeaveNoPrinterData) {
  for (const char* rows : {"0", "100"}) {
    for (const std::string output : {"file", "device"}) {
      SCOPED_TRACE(std::string(rows) + " rows, " + output);
      Scratch_Dir dir(std::string("cancel") + rows + output);
      fs::create_directories(dir / "printer");
      const std::string target = output == "file" ? (dir / "c.prn").string() : (dir / "printer").string() + "/";
      const Run_Result r = run(
          dir.path(), {"--cancel-after-rows", rows, "--copies", "2", "--output", target, "--quiet", sample().string()});
      EXPECT_EQ(r.exit_code, 3) << r.err;
      EXPECT_NE(r.err.find("cancelled"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(dir / "c.prn"));
      EXPECT_FALSE(fs::exists(dir / "printer" / "schematic.prn"));
      EXPECT_TRUE(parts_in(dir.path()).empty());
      EXPECT_TRUE(parts_in(dir / "printer").empty());
    }
  }
}

// The rendering library sees only the rows before the cancel.
TEST(PlotCancel, StopsTheBandsAfterTheRowsAsked) {
  Scratch_Dir dir("bands");
  const fs::path trace = dir / "trace.jsonl";
  setenv("KERVO_RENDER_TRACE", trace.c_str(), 1);
  const Run_Result r = run(
      dir.path(), {"--cancel-after-rows", "100", "--output", (dir / "c.prn").string(), "--quiet", sample().string()});
  unsetenv("KERVO_RENDER_TRACE");
  EXPECT_EQ(r.exit_code, 3) << r.err;
  const std::string text = read_text(trace);
  size_t bands = 0;
  for (size_t at = text.find("\"BandOut\""); at != std::string::npos; at = text.find("\"BandOut\"", at + 1)) ++bands;
  EXPECT_EQ(bands, 50u);
  EXPECT_NE(text.find("\"DestroyJob\""), std::string::npos);
}

// ---- what a plot leaves behind ------------------------------------------------------------------

// Where a case plots: a named file, or a device folder (the file DRAWING.prn in it).
struct Target {
  bool device;
  fs::path output(const Scratch_Dir& dir) const { return device ? dir / "printer" : dir / "over.prn"; }
  std::string argument(const Scratch_Dir& dir) const {
    return device ? (dir / "printer").string() + "/" : (dir / "over.prn").string();
  }
  fs::path file(const Scratch_Dir& dir) const { return device ? dir / "printer" / "schematic.prn" : dir / "over.prn"; }
  std::vector<std::string> parts(const Scratch_Dir& dir) const { return parts_in(file(dir).parent_path()); }
};

struct Ending_Case {
  const char* name;
  std::vector<std::string> args;
  const char* render_fail;
  int exit_code;
};

class PlotEnding : public ::testing::TestWithParam<Ending_Case> {};

// A plot that does not end well leaves the file of the last good plot as it was.
TEST_P(PlotEnding, LeavesThePreviousFileUntouched) {
  const Ending_Case& c = GetParam();
  for (const Target target : {Target{false}, Target{true}}) {
    SCOPED_TRACE(target.device ? "device" : "file");
    Scratch_Dir dir(std::string(c.name) + (target.device ? "_device" : "_file"));
    fs::create_directories(dir / "printer");
    ASSERT_EQ(run(dir.path(), {"--output", target.argument(dir), "--quiet", sample().string()}).exit_code, 0);
    const std::vector<uint8_t> good = read_bytes(target.file(dir));
    ASSERT_FALSE(good.empty());
    std::vector<std::string> args{"--output", target.argument(dir), "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(sample().string());
    if (*c.render_fail) setenv("KERVO_RENDER_FAIL", c.render_fail, 1);
    const Run_Result r = run(dir.path(), args);
    unsetenv("KERVO_RENDER_FAIL");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(read_bytes(target.file(dir)) == good);
    EXPECT_TRUE(target.parts(dir).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Plot, PlotEnding,
                         ::testing::Values(Ending_Case{"cancelled", {"--cancel-after-rows", "1000"}, "", 3},
                                           Ending_Case{"band_fails", {}, "BandOut@3=-5", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The temporary file is a new one of the plot's own: whatever lies at the name it had once (a link
// to another file, or a FIFO) is never written through, waited on or removed. The plot ends well
// and its file is a file of its own.
TEST(PlotOutput, TemporaryNameIsMadeAnew) {
  for (const Target target : {Target{false}, Target{true}}) {
    for (const bool fifo : {false, true}) {
      SCOPED_TRACE(std::string(target.device ? "device, " : "file, ") + (fifo ? "FIFO" : "link"));
      Scratch_Dir dir(std::string("planted") + (target.device ? "_device" : "_file") + (fifo ? "_fifo" : "_link"));
      fs::create_directories(dir / "printer");
      const fs::path victim = write_file(dir / "victim.txt", "keep me");
      const fs::path planted = target.file(dir).string() + ".part";
      if (fifo)
        ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0);
      else
        fs::create_symlink(victim, planted);
      const Run_Result r = run(dir.path(), {"--output", target.argument(dir), "--quiet", sample().string()});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(read_text(victim), "keep me");
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target.file(dir))));
      EXPECT_EQ(jobs_of(read_bytes(target.file(dir))).size(), 1u);
      EXPECT_EQ(fs::symlink_status(planted).type(), fifo ? fs::file_type::fifo : fs::file_type::symlink);
      EXPECT_EQ(target.parts(dir), std::vector<std::string>{planted.filename().string()});
    }
  }
}

// ---- outputs as their names stand ---------------------------------------------------------------

// /dev/null stays the device and /dev/stdout the link it was, whatever a case did: a program that
// replaced either (as root) is failed here, and the machine's own put back.
void expect_devices_kept(const fs::path& stdout_link) {
  struct stat null_device {};
  if (::lstat("/dev/null", &null_device) != 0 || !S_ISCHR(null_device.st_mode)) {
    ADD_FAILURE() << "/dev/null was replaced";
    ::unlink("/dev/null");
    ::mknod("/dev/null", S_IFCHR | 0666, makedev(1, 3));
    ::chmod("/dev/null", 0666);
  }
  std::error_code ec;
  if (!stdout_link.empty() && !fs::is_symlink("/dev/stdout", ec)) {
    ADD_FAILURE() << "/dev/stdout was replaced";
    fs::remove("/dev/stdout", ec);
    fs::create_symlink(stdout_link, "/dev/stdout", ec);
  }
}

// Reads a FIFO while the program `pid` runs, and what is left once it has ended.
std::string read_fifo_while_running(int fifo, pid_t pid, int& status) {
  std::string got;
  char bytes[65536];
  bool ended = false;
  while (true) {
    ssize_t n;
    while ((n = ::read(fifo, bytes, sizeof bytes)) > 0) got.append(bytes, static_cast<size_t>(n));
    if (ended) return got;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    pollfd ready{fifo, POLLIN, 0};
    if (!ended) poll(&ready, 1, 50);
  }
}

// An output whose name is a character device or a FIFO is written through, never replaced; the
// names of the program's own descriptors are written through them. A link at an output's name is
// still replaced, never followed: root's data goes into no device a link points at.
TEST(PlotOutput, DevicesFifosAndDescriptorsAreWrittenThrough) {
  Scratch_Dir dir("through");
  fs::copy_file(sample(), dir / "d.dxf");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "linked").c_str(), 0600), 0);
  fs::create_symlink(dir / "linked", dir / "link.prn");
  // The link is replaced by a file, and the FIFO it named gets nothing: that file is the reference.
  const int linked = ::open((dir / "linked").c_str(), O_RDONLY | O_NONBLOCK);
  const Run_Result plotted = run(dir.path(), {"--output", "link.prn", "--quiet", "d.dxf"});
  char byte;
  EXPECT_LE(::read(linked, &byte, 1), 0);
  ::close(linked);
  ASSERT_EQ(plotted.exit_code, 0) << plotted.err;
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "link.prn")));
  const std::string reference = read_text(dir / "link.prn");
  ASSERT_EQ(jobs_of(read_bytes(dir / "link.prn")).size(), 1u);
  std::error_code ec;
  const fs::path stdout_link = fs::read_symlink("/dev/stdout", ec);
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* fifo = nullptr;  // read while the program runs: it gets the printer data
    std::string Run_Result::*captured = nullptr;  // the standard output or error that gets it
  } cases[] = {
      {"null_preview", "kervo-plot", {"--output", "/dev/null", "--preview", "/dev/null", "--quiet", "d.dxf"}},
      {"null_picture", "kervo-prn", {"--png", "/dev/null", "link.prn"}},
      {"stdout", "kervo-plot", {"--output", "/dev/stdout", "--quiet", "d.dxf"}, nullptr, &Run_Result::out},
      {"stderr", "kervo-plot", {"--output", "/dev/fd/2", "--quiet", "d.dxf"}, nullptr, &Run_Result::err},
      {"fifo", "kervo-plot", {"--output", "fifo", "--quiet", "d.dxf"}, "fifo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int fifo = c.fifo ? ::open((dir / c.fifo).c_str(), O_RDONLY | O_NONBLOCK) : -1;
    const pid_t pid = start(dir.path(), c.args, host_dir() / c.program);
    ASSERT_GT(pid, 0);
    int status = -1;
    const std::string through = fifo >= 0 ? read_fifo_while_running(fifo, pid, status) : "";
    if (fifo >= 0) ::close(fifo);
    const Run_Result r = fifo >= 0 ? Run_Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                                                read_text(dir / "stdout.txt"), read_text(dir / "stderr.txt")}
                                   : finish(pid, dir.path());
    expect_devices_kept(stdout_link);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    if (c.fifo) {
      EXPECT_TRUE(through == reference) << through.size() << " bytes";
      EXPECT_EQ(fs::symlink_status(dir / c.fifo).type(), fs::file_type::fifo);
    }
    if (c.captured) {
      EXPECT_TRUE(r.*c.captured == reference) << (r.*c.captured).size() << " bytes";
    }
    EXPECT_TRUE(parts_in(dir.path()).empty());
  }
}

// A socket at the name takes no printer data: one line, and the socket stays.
TEST(PlotOutput, ASocketAtTheNameIsRefused) {
  Scratch_Dir dir("socket");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = (dir / "s.prn").string();
  ASSERT_LT(name.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, name.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const Run_Result r = run(dir.path(), {"--output", name, "--quiet", sample().string()});
  ::close(listener);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("cannot create " + name + ": No such device or address"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::socket);
}

// Two plots to one name at once each write a temporary file of their own: both end well, each
// says its own byte count, and the file at the name is a whole plot. The first stops at its
// rendering library's first call (its trace goes to a FIFO nobody reads yet) while the second runs.
TEST(PlotOutput, TwoPlotsToOneNameAtOnceBothEndWhole) {
  Scratch_Dir dir("two_at_once");
  fs::create_directories(dir / "first");
  fs::create_directories(dir / "second");
  fs::copy_file(sample(), dir / "d.dxf");
  ASSERT_EQ(run(dir.path(), {"--output", "ref.prn", "--quiet", "d.dxf"}).exit_code, 0);
  const std::string reference = read_text(dir / "ref.prn");
  const std::string says = std::to_string(reference.size()) + " bytes of printer data";
  const fs::path trace = dir / "trace.fifo";
  ASSERT_EQ(mkfifo(trace.c_str(), 0600), 0);
  setenv("KERVO_RENDER_TRACE", trace.c_str(), 1);
  const pid_t first = start(dir / "first", {"--output", "o.prn", "d.dxf"}, {}, dir.path());
  unsetenv("KERVO_RENDER_TRACE");
  ASSERT_GT(first, 0);
  for (int i = 0; i < 6000 && parts_in(dir.path()).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const Run_Result second = run(dir / "second", {"--output", "o.prn", "d.dxf"}, {}, dir.path());
  const int lines = ::open(trace.c_str(), O_RDONLY | O_NONBLOCK);
  int status = -1;
  read_fifo_while_running(lines, first, status);
  ::close(lines);
  const std::string first_err = read_text(dir / "first" / "stderr.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << first_err;
  EXPECT_NE(first_err.find(says), std::string::npos) << first_err;
  EXPECT_EQ(second.exit_code, 0) << second.err;
  EXPECT_NE(second.err.find(says), std::string::npos) << second.err;
  EXPECT_TRUE(read_text(dir / "o.prn") == reference);
  EXPECT_TRUE(parts_in(dir.path()).empty());
}

// Printer data keeps the mode of the file it replaces, and its owner and group where the user may
// set them (root: another user's private file stays theirs), in a named file and a device folder.
TEST(PlotOutput, PrinterDataKeepsWhatTheFileItReplacesKeeps) {
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  for (const Target target : {Target{false}, Target{true}}) {
    SCOPED_TRACE(target.device ? "device" : "file");
    Scratch_Dir dir(target.device ? "kept_device" : "kept_file");
    fs::create_directories(dir / "printer");
    write_file(target.file(dir), "old");
    ASSERT_EQ(::chown(target.file(dir).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(target.file(dir).c_str(), 0600), 0);
    const mode_t mask = ::umask(022);
    const Run_Result r = run(dir.path(), {"--output", target.argument(dir), "--quiet", sample().string()});
    ::umask(mask);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    struct stat after {};
    ASSERT_EQ(::lstat(target.file(dir).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(jobs_of(read_bytes(target.file(dir))).size(), 1u);
  }
}

// A hard link planted at the spool name keeps the file it shares: no spool file, one copy, and
// a line that says so.
TEST(PlotCopies, ALinkAtTheSpoolNameIsNotWrittenThrough) {
  Scratch_Dir dir("spool_link");
  fs::create_directories(dir / "printer");
  const fs::path victim = write_file(dir / "victim.txt", "keep me");
  fs::create_hard_link(victim, dir / "printer" / "kervo.cpy");
  const Run_Result r = run(dir.path(), {"--copies", "3", "--output", (dir / "printer").string() + "/", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_text(victim), "keep me");
  EXPECT_EQ(jobs_of(read_bytes(dir / "printer" / "schematic.prn")).size(), 1u);
  EXPECT_NE(r.err.find("1 copy written of the 3 asked for"), std::string::npos) << r.err;
}

// The copies summary says what was written.
TEST(PlotCopies, SummarySaysHowManyCopiesWereWritten) {
  Scratch_Dir dir("summary");
  fs::create_directories(dir / "printer");
  const struct {
    std::string output;
    const char* says;
  } cases[] = {{(dir / "one.prn").string(), "(1 copy: a file output takes one)"},
               {(dir / "printer").string() + "/", "(2 copies)"}};
  for (const auto& c : cases) {
    const Run_Result r = run(dir.path(), {"--copies", "2", "--output", c.output, sample().string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// SIGTERM, SIGINT and SIGHUP (the terminal closed) end a plot without its temporaries. The rendering
// library's trace goes to a FIFO nobody reads, so the plot stops at its first call with its
// temporaries made.
TEST(PlotInterrupted, LeavesNoTemporaries) {
  const struct {
    const char* name;
    int signal_number;
    const char* output;  // "file", "device" or "-"
    bool preview;
  } cases[] = {{"term_file", SIGTERM, "file", false},
               {"int_device", SIGINT, "device", false},
               {"term_stdout", SIGTERM, "-", false},
               {"hup_file_preview", SIGHUP, "file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch_Dir dir(c.name);
    fs::create_directories(dir / "printer");
    fs::create_directories(dir / "temp");
    const fs::path fifo = dir / "trace.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string output = std::string(c.output) == "file"     ? (dir / "i.prn").string()
                               : std::string(c.output) == "device" ? (dir / "printer").string() + "/"
                                                                   : "-";
    const fs::path part_folder = std::string(c.output) == "file" ? dir.path() : dir / "printer";
    std::vector<std::string> args{"--copies", "2", "--output", output, "--quiet", sample().string()};
    if (c.preview) args.insert(args.begin(), {"--preview", (dir / "p.png").string()});
    setenv("KERVO_RENDER_TRACE", fifo.c_str(), 1);
    setenv("KERVO_TEMP_DIR", (dir / "temp").c_str(), 1);
    const pid_t pid = start(dir.path(), args);
    unsetenv("KERVO_RENDER_TRACE");
    unsetenv("KERVO_TEMP_DIR");
    ASSERT_GT(pid, 0);
    auto made = [&] { return output == "-" ? !fs::is_empty(dir / "temp") : !parts_in(part_folder).empty(); };
    for (int i = 0; i < 6000 && !made(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(made()) << "the plot made no temporaries";
    kill(pid, c.signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
    EXPECT_TRUE(parts_in(part_folder).empty());
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"printer", "stderr.txt", "stdout.txt", "temp", "trace.fifo"}));
  }
}

// SIGINT while the preview of a plot to standard output is written removes the picture's temporary
// file and the spool folder. The signal goes as soon as the picture's temporary file is made; a
// plot that ended well before it came is run again.
TEST(PlotInterrupted, WhileThePreviewOfStandardOutputIsWritten) {
  Scratch_Dir dir("preview");
  fs::create_directories(dir / "pictures");
  fs::create_directories(dir / "temp");
  int status = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    fs::remove_all(dir / "pictures" / "p.png");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir / "pictures").c_str(), IN_CREATE), 0);
    setenv("KERVO_TEMP_DIR", (dir / "temp").c_str(), 1);
    const pid_t pid = start(dir.path(), {"--output", "-", "--preview", (dir / "pictures" / "p.png").string(),
                                         "--quiet", sample().string()});
    unsetenv("KERVO_TEMP_DIR");
    ASSERT_GT(pid, 0);
    pollfd created{watch, POLLIN, 0};
    EXPECT_EQ(poll(&created, 1, 120000), 1) << "no picture made";
    kill(pid, SIGINT);
    close(watch);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_TRUE(fs::is_empty(dir / "pictures"));
  EXPECT_TRUE(fs::is_empty(dir / "temp"));
}

// A reader of standard output that stops early (`| head -c 100`): SIGPIPE ends the plot as it would
// have, saying nothing, and leaves nothing. Where SIGPIPE was ignored when the plot started, the
// write fails instead: one line, status 1, nothing left.
TEST(PlotInterrupted, AReaderThatStopsEarlyLeavesNothing) {
  const struct {
    const char* name;
    int ignored;
    int exit_code;
    long lines;
  } cases[] = {{"reader_gone", 0, 128 + SIGPIPE, 0}, {"reader_gone_sigpipe_ignored", SIGPIPE, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch_Dir dir(c.name);
    fs::create_directories(dir / "temp");
    // Standard output is a pipe whose reader is there before the program opens it, with room for
    // little, so that the plot writes past it.
    ASSERT_EQ(mkfifo((dir / "stdout.txt").c_str(), 0600), 0);
    const int reader = open((dir / "stdout.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    setenv("KERVO_TEMP_DIR", (dir / "temp").c_str(), 1);
    const pid_t pid = start(dir.path(), {"--output", "-", "--quiet", sample().string()}, {}, {}, c.ignored);
    unsetenv("KERVO_TEMP_DIR");
    ASSERT_GT(pid, 0);
    fcntl(reader, F_SETFL, 0);
    char head[100];
    size_t got = 0;
    for (ssize_t n; got < sizeof head && (n = read(reader, head + got, sizeof head - got)) > 0;)
      got += static_cast<size_t>(n);
    EXPECT_EQ(got, sizeof head);
    close(reader);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.exit_code) << status;
    const std::string err = read_text(dir / "stderr.txt");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << err;
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
  }
}

// A signal ignored when the plot started (a script's background job, `trap '' INT`) stays ignored:
// the plot goes on to its end. The other one still ends it, its temporaries removed.
TEST(PlotInterrupted, ASignalIgnoredAtStartStaysIgnored) {
  const struct {
    const char* name;
    int ignored, sent;
  } cases[] = {{"int_ignored", SIGINT, SIGINT}, {"term_ignored", SIGTERM, SIGTERM}, {"int_ignored_term_sent", SIGINT, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch_Dir dir(c.name);
    const fs::path fifo = dir / "trace.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("KERVO_RENDER_TRACE", fifo.c_str(), 1);
    const pid_t pid =
        start(dir.path(), {"--output", (dir / "i.prn").string(), "--quiet", sample().string()}, {}, {}, c.ignored);
    unsetenv("KERVO_RENDER_TRACE");
    ASSERT_GT(pid, 0);
    // The plot stops at its first trace line, its temporary file made and its handlers set.
    for (int i = 0; i < 6000 && parts_in(dir.path()).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(parts_in(dir.path()).empty()) << "the plot made no temporary file";
    kill(pid, c.sent);
    // From now on the trace is read, so the plot goes on.
    const int trace = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      char lines[65536];
      while (read(trace, lines, sizeof lines) > 0) {
      }
      pollfd ready{trace, POLLIN, 0};
      poll(&ready, 1, 50);
    }
    close(trace);
    if (c.ignored == c.sent) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << read_text(dir / "stderr.txt");
      EXPECT_NO_THROW(EXPECT_EQ(jobs_of(read_bytes(dir / "i.prn")).size(), 1u));
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sent) << status;
      EXPECT_FALSE(fs::exists(dir / "i.prn"));
    }
    EXPECT_TRUE(parts_in(dir.path()).empty());
  }
}

// Past a file-size limit (`ulimit -f`) a write fails: the program says why in one line and ends
// with status 1, no temporary file left, instead of being ended by SIGXFSZ.
TEST(PlotOutput, AFileSizeLimitFailsTheWriteCleanly) {
  Scratch_Dir dir("file_size_limit");
  fs::create_directories(dir / "printer");
  fs::create_directories(dir / "temp");
  ASSERT_EQ(run(dir.path(), {"--output", (dir / "in.prn").string(), "--quiet", sample().string()}).exit_code, 0);
  const struct {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {"file", "kervo-plot", {"--output", (dir / "c.prn").string()}, (dir / "c.prn").string() + ": File too large"},
      {"device", "kervo-plot", {"--output", (dir / "printer").string() + "/"}, "File too large"},
      {"stdout", "kervo-plot", {"--output", "-"}, "File too large"},  // a file under the limit too
      {"picture", "kervo-prn", {"--png", (dir / "q.png").string(), (dir / "in.prn").string()}, "q.png: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    if (std::string(c.program) == "kervo-plot") args.insert(args.end(), {"--quiet", sample().string()});
    setenv("KERVO_TEMP_DIR", (dir / "temp").c_str(), 1);
    const Run_Result r = run_with_file_size_limit(1000, dir.path(), args, host_dir() / c.program);
    unsetenv("KERVO_TEMP_DIR");
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.prn", "printer", "stderr.txt", "stdout.txt", "temp"}));
    EXPECT_TRUE(fs::is_empty(dir / "printer"));
    EXPECT_TRUE(fs::is_empty(dir / "temp"));
  }
}

// ---- bad input ---------------------------------------------------------------------------------

struct Bad_Case {
  const char* name;
  std::vector<std::string> args;  // after "--output out.prn", before the drawing
  std::string drawing;            // text of the drawing written to bad.dxf; empty: no file
  int exit_code;
  const char* says;              // a piece of the error line
  const char* render_fail = "";  // KERVO_RENDER_FAIL for the run
};

class BadInput : public ::testing::TestWithParam<Bad_Case> {};

TEST_P(BadInput, FailsWithOneClearLineAndLeavesNoOutput) {
  const Bad_Case& c = GetParam();
  Scratch_Dir dir(c.name);
  const fs::path drawing = dir / "bad.dxf";
  if (!c.drawing.empty()) write_file(drawing, c.drawing);
  std::vector<std::string> args{"--output", (dir / "out.prn").string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(drawing.string());
  if (*c.render_fail) setenv("KERVO_RENDER_FAIL", c.render_fail, 1);
  const Run_Result r = run(dir.path(), args);
  unsetenv("KERVO_RENDER_FAIL");
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(dir / "out.prn"));
  EXPECT_TRUE(parts_in(dir.path()).empty());
}

const std::string good_drawing = dxf_text(solid_rectangle(0, 0, 10, 10, 1));

INSTANTIATE_TEST_SUITE_P(
    Plot, BadInput,
    ::testing::Values(
        Bad_Case{"missing_drawing", {}, "", 1, "bad.dxf"},
        Bad_Case{"not_a_drawing", {}, "this is no drawing\n", 1, "bad.dxf"},
        Bad_Case{
            "unknown_version", {}, "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC9999\n0\nENDSEC\n0\nEOF\n", 1, "bad.dxf"},
        Bad_Case{"broken_structure", {}, "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n", 1, "bad.dxf"},
        Bad_Case{"empty_drawing", {}, dxf_text(""), 1, "nothing to plot"},
        // A SOLID whose corners are one point draws nothing, and is no plot of empty printer data.
        Bad_Case{"drawing_of_nothing", {},
                 dxf_text("0\nSOLID\n8\n0\n10\n1\n20\n1\n11\n1\n21\n1\n12\n1\n22\n1\n13\n1\n23\n1\n"), 1,
                 "bad.dxf: nothing to plot"},
        // At full size the page shows the middle of the drawing, where nothing is.
        Bad_Case{"drawing_beside_the_page", {"--scale", "1:1", "--quiet"},
                 dxf_text("0\nLINE\n8\n0\n10\n-5000\n20\n0\n11\n-4999\n21\n0\n"
                          "0\nLINE\n8\n0\n10\n5000\n20\n0\n11\n5001\n21\n0\n"),
                 1, "bad.dxf: nothing to plot"},
        Bad_Case{"unknown_media", {"--media", "A9_Napkin"}, good_drawing, 1, "A9_Napkin"},
        Bad_Case{"misspelt_media", {"--media", "A3_Rol_Paper_Landscape"}, good_drawing, 1, "A3_Roll_Paper_Landscape"},
        Bad_Case{"source_contradicts_media",
                 {"--media", "A4_Manual_Feed", "--source", "P0"},
                 good_drawing,
                 2,
                 "\"A4_Manual_Feed\" is a size of P3 (manual feed), not of --source P0"},
        Bad_Case{"source_contradicts_configured_media", {"--source", "P1"}, good_drawing, 2,
                 "\"A4_Roll_Paper_Portrait\" is a size of P0 (roll), not of --source P1"},
        // The driver would plot a size its printer variant lacks as a user-defined size.
        Bad_Case{"size_the_variant_lacks", {"--media", "A0_Roll_Paper_Portrait"}, good_drawing, 2,
                 "\"A0_Roll_Paper_Portrait\" is not offered by printer variant Device_ID 0 ("},
        Bad_Case{"size_the_variant_lacks_in_another_language", {"--driver", "fr", "--media", "A0_Manual_Feed"},
                 good_drawing, 2, "\"A0_Alim_manuelle\" is not offered by printer variant Device_ID 0"},
        Bad_Case{"size_the_set_variant_lacks", {"--media", "ANSI_E_Roll_Paper_Landscape", "--set", "Device_ID=1"},
                 good_drawing, 2, "printer variant Device_ID 1 (--set Device_ID=1)"},
        Bad_Case{"configured_size_the_set_variant_lacks",
                 {"--config", (host_dir() / "config" / "KERVO_Durnv_Device_1.pcfg").string(), "--set", "Device_ID=0"},
                 good_drawing, 2, "\"A0_Roll_Paper_Portrait\" is not offered by printer variant Device_ID 0"},
        Bad_Case{"ink_density_out_of_range", {"--set", "InkDensity_360=500"}, good_drawing, 2, "-50 to 50"},
        Bad_Case{"feed_offset_out_of_range", {"--set", "FeedOffset_720=-71"}, good_drawing, 2, "-70 to 70"},
        Bad_Case{"device_id_out_of_range", {"--set", "Device_ID=7"}, good_drawing, 2, "Device_ID takes 0 to 2"},
        Bad_Case{"range_before_drawing", {"--set", "Device_ID=0x10"}, "", 2, "Device_ID"},
        Bad_Case{"scale_not_a_number", {"--scale", "nan:1"}, good_drawing, 2, "--scale"},
        Bad_Case{"output_folder_missing",
                 {"--output", "/nonexistent/nope/x.prn"},
                 good_drawing,
                 1,
                 "cannot create /nonexistent/nope/x.prn: No such file or directory"},
        Bad_Case{"unknown_item", {"--set", "NoSuchItem=1"}, good_drawing, 1, "NoSuchItem"},
        Bad_Case{"bad_item_value", {"--set", "RASTER_ChangeColor=maybe"}, good_drawing, 1, "RASTER_ChangeColor"},
        Bad_Case{"missing_config", {"--config", "/nonexistent/plotter.pcfg"}, good_drawing, 1, "plotter.pcfg"},
        Bad_Case{"unknown_driver", {"--driver", "KERVO_Durnv_xx_64_14"}, good_drawing, 2, "KERVO_Durnv_xx_64_14"},
        Bad_Case{"unknown_option", {"--colour", "red"}, good_drawing, 2, "--colour"},
        Bad_Case{"bad_copies", {"--copies", "0"}, good_drawing, 2, "--copies"},
        Bad_Case{"output_is_a_folder", {"--output", "/usr"}, good_drawing, 1, "/usr: a folder"},
        Bad_Case{"preview_folder_missing",
                 {"--preview", "/nonexistent/nope/p.png"},
                 good_drawing,
                 1,
                 "cannot write /nonexistent/nope/p.png: No such file or directory"},
        Bad_Case{"no_device_folder", {"--output", "/nonexistent/printer/"}, good_drawing, 1, "/nonexistent/printer/"},
        Bad_Case{"render_failure", {}, good_drawing, 1, "Spooler Error", "InitJob=-15"}),
    [](const auto& info) { return std::string(info.param.name); });

// A slip of the hand that names a file read as one to write is refused before anything is read or
// written: one line, status 2, every file as it was.
TEST(Programs, AFileReadIsNeverWrittenOver) {
  Scratch_Dir dir("one_file");
  fs::copy_file(sample(), dir / "d.dxf");
  write_file(dir / "in.prn", "printer data");
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* says;
    const char* input = nullptr;  // standard input, else the test's own
  } cases[] = {
      {"kervo-plot", {"--output", "o.prn", "--preview", "d.dxf", "d.dxf"}, "kervo-plot: --preview d.dxf is the drawing d.dxf"},
      {"kervo-plot", {"--output", "o.prn", "--preview", "./o.prn", "d.dxf"}, "kervo-plot: --preview ./o.prn is --output o.prn"},
      {"kervo-prn", {"--png", "in.prn", "in.prn"}, "kervo-prn: --png in.prn is the input in.prn"},
      {"kervo-prn", {"--png", (dir / "in.prn").string(), "./in.prn"}, "kervo-prn: --png "},
      {"kervo-prn", {"--png", "in.prn", "-"}, "kervo-prn: --png in.prn is the input standard input", "in.prn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The program takes this process's standard input.
    const int own_input = c.input ? ::dup(STDIN_FILENO) : -1;
    if (c.input) {
      const int input = ::open((dir / c.input).c_str(), O_RDONLY);
      ::dup2(input, STDIN_FILENO);
      ::close(input);
    }
    const Run_Result r = run(dir.path(), c.args, host_dir() / c.program);
    if (c.input) {
      ::dup2(own_input, STDIN_FILENO);
      ::close(own_input);
    }
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_TRUE(r.err.starts_with(c.says)) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(read_text(dir / "d.dxf"), read_text(sample()));
    EXPECT_EQ(read_text(dir / "in.prn"), "printer data");
    EXPECT_FALSE(fs::exists(dir / "o.prn"));
  }
}

// Without --config the plot reads the configuration shipped beside the program: an --output that
// names it is refused as one that names the --config file. (A copy of the program in a folder of
// its own, so that the build tree's configuration is never at stake.)
TEST(Programs, TheShippedConfigurationIsNeverWrittenOver) {
  Scratch_Dir dir("shipped");
  fs::create_directories(dir / "host" / "config");
  fs::copy_file(host_dir() / "kervo-plot-14", dir / "host" / "kervo-plot-14");
  const fs::path shipped = dir / "host" / "config" / "KERVO_Durnv_Device_0.pcfg";
  fs::copy_file(host_dir() / "config" / "KERVO_Durnv_Device_0.pcfg", shipped);
  const std::string before = read_text(shipped);
  fs::copy_file(sample(), dir / "d.dxf");
  const Run_Result r = run(dir.path(), {"--output", shipped.string(), "d.dxf"}, dir / "host" / "kervo-plot-14");
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_TRUE(r.err.starts_with("kervo-plot: --output " + shipped.string() + " is the configuration ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(read_text(shipped), before);
}

// A preview named through a bind mount of the output's folder is the printer data once that is
// written, though no path said so at the start: found just before the picture is written, and the
// printer data kept. (Root, in a mount namespace of its own.)
TEST(Programs, APreviewThatHasBecomeThePrinterDataIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "a bind mount takes root";
  Scratch_Dir dir("bind_mount");
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "view");
  fs::copy_file(sample(), dir / "d.dxf");
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((dir / "out").c_str(), (dir / "view").c_str(), nullptr, MS_BIND, nullptr) != 0)
      ::_exit(77);
    const Run_Result r = run(dir.path(), {"--output", "out/o.prn", "--preview", "view/o.prn", "--quiet", "d.dxf"});
    ::_exit(r.exit_code);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  const std::string err = read_text(dir / "stderr.txt");
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("--preview view/o.prn is the printer data "), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(jobs_of(read_bytes(dir / "out" / "o.prn")).size(), 1u);
}

// Every program answers --help and --version on standard output, with status 0.
TEST(Programs, HelpAndVersion) {
  Scratch_Dir dir("programs");
  for (const char* program : {"kervo-plot", "kervo-prn", "kervo-drivers"}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const Run_Result r = run(dir.path(), {option}, host_dir() / program);
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(r.err.empty()) << r.err;
      EXPECT_NE(r.out.find(std::string(option) == "--help" ? "Usage: " + std::string(program)
                                                           : std::string(program) + " "),
                std::string::npos)
          << r.out;
    }
  }
}

// kervo-prn with a file alone shows its header.
TEST(Programs, PrinterDataReaderShowsTheHeaderByDefault) {
  Scratch_Dir dir("prn");
  ASSERT_EQ(run(dir.path(), {"--output", (dir / "p.prn").string(), "--quiet", sample().string()}).exit_code, 0);
  const Run_Result r = run(dir.path(), {(dir / "p.prn").string()}, host_dir() / "kervo-prn");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("{\"jobs\":1,")) << r.out;
}

// An installation with a part missing: the plot program copied into a folder of its own, with
// whatever parts of the build tree a case links in beside it.
class BrokenInstallation : public ::testing::Test {
 protected:
  BrokenInstallation() : dir_("installation") {
    fs::create_directories(dir_ / "host" / "Drivers" / "en-US");
    fs::copy_file(host_dir() / "kervo-plot-14", dir_ / "host" / "kervo-plot-14");
    write_file(dir_ / "rect.dxf", dxf_text(solid_rectangle(0, 0, 10, 10, 1)));
  }
  Run_Result plot(const std::vector<std::string>& more) {
    std::vector<std::string> args{"--config", (host_dir() / "config" / "KERVO_Durnv_Device_0.pcfg").string(),
                                  "--output", (dir_ / "out.prn").string()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back((dir_ / "rect.dxf").string());
    return run(dir_.path(), args, dir_ / "host" / "kervo-plot-14");
  }
  fs::path own_driver() const { return dir_ / "host" / "Drivers" / "KERVO_Durnv_en18_64_14.mvx"; }
  void copy_driver_and_resources() {
    fs::copy_file(driver_dir() / "KERVO_Durnv_en18_64_14.mvx", own_driver());
    fs::copy_file(driver_dir() / "en-US" / "KERVO_Durnv_en18_64_14Res.dll",
                  dir_ / "host" / "Drivers" / "en-US" / "KERVO_Durnv_en18_64_14Res.dll");
  }
  void expect_failure(const Run_Result& r, const std::string& says) {
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.prn"));
    EXPECT_TRUE(parts_in(dir_.path()).empty());
  }
  Scratch_Dir dir_;
};

TEST_F(BrokenInstallation, ADeliverableThatDoesNotLoad) {
  write_file(own_driver(), "not a library");
  expect_failure(plot({"--driver", own_driver().string()}), "cannot load");
}

TEST_F(BrokenInstallation, AMissingCapabilitiesFile) {
  copy_driver_and_resources();
  expect_failure(plot({"--driver", own_driver().string()}), "KERVO_Durnv_en18_64_14");
}

TEST_F(BrokenInstallation, AMissingRenderingLibrary) {
  copy_driver_and_resources();
  fs::copy_file(driver_dir() / "en-US" / "KERVO_Durnv_en18_64_14.DRC",
                dir_ / "host" / "Drivers" / "en-US" / "KERVO_Durnv_en18_64_14.DRC");
  expect_failure(plot({"--driver", own_driver().string()}), "K_RBN4Q2.DLL");
}

}  // namespace
}  // namespace kervo::test
