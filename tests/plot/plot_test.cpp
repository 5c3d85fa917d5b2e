// kervo-plot end to end through the build tree: every deliverable, page geometry and colour
// in each colour system, copies, cancel, and the bad inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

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

INSTANTIATE_TEST_SUITE_P(Deliverables, EveryDeliverable, ::testing::ValuesIn(deliverable_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- page geometry and colour ------------------------------------------------------------------

struct Color_Case {
  const char* color;
  int resolution;
  uint8_t red, green, blue;  // the cell a red fill becomes
  int dot = 1;               // edge of the pixel block a dot becomes (above 600 dpi, 4)
};

class PlottedRectangle : public ::testing::TestWithParam<Color_Case> {};

// A red 100 x 50 mm rectangle at 1:1 on A4 portrait: its cells span 100 x 50 mm at the plot
// resolution (and the block of the last dot), centred on the printable area, in the colour the
// colour system gives red.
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
  EXPECT_NEAR(box.width(), 100 * dots_per_mm + c.dot - 1, 2);
  EXPECT_NEAR(box.height(), 50 * dots_per_mm + c.dot - 1, 2);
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
                                           Color_Case{"truecolor", 720, 255, 0, 0, 4},
                                           Color_Case{"palette", 360, 255, 0, 0}, Color_Case{"grey", 360, 76, 76, 76},
                                           Color_Case{"bitonal", 360, 0, 0, 0}, Color_Case{"bitonal", 720, 0, 0, 0, 4}),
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

// ---- output, copies and cancel -----------------------------------------------------------------

TEST(PlotOutput, StandardOutputCarriesThePrinterData) {
  Scratch_Dir dir("stdout");
  const Run_Result r = run(dir.path(), {"--output", "-", "--quiet", sample().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<uint8_t> data(r.out.begin(), r.out.end());
  EXPECT_EQ(jobs_of(data).size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // the two capture files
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
  EXPECT_FALSE(fs::exists(dir / "printer" / "schematic.prn.part"));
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
      EXPECT_FALSE(fs::exists(dir / "c.prn.part"));
      EXPECT_FALSE(fs::exists(dir / "printer" / "schematic.prn"));
      EXPECT_FALSE(fs::exists(dir / "printer" / "schematic.prn.part"));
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
  EXPECT_FALSE(fs::exists(dir / "out.prn.part"));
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
        Bad_Case{"unknown_media", {"--media", "A9_Napkin"}, good_drawing, 1, "A9_Napkin"},
        Bad_Case{"foreign_media",
                 {"--driver", "KERVO_Durnv_fr18_64_14", "--media", "A3_Roll_Paper_Landscape"},
                 good_drawing,
                 1,
                 "A3_Roll_Paper_Landscape"},
        Bad_Case{"unknown_item", {"--set", "NoSuchItem=1"}, good_drawing, 1, "NoSuchItem"},
        Bad_Case{"bad_item_value", {"--set", "RASTER_ChangeColor=maybe"}, good_drawing, 1, "RASTER_ChangeColor"},
        Bad_Case{"missing_config", {"--config", "/nonexistent/plotter.pcfg"}, good_drawing, 1, "plotter.pcfg"},
        Bad_Case{"unknown_driver", {"--driver", "KERVO_Durnv_xx_64_14"}, good_drawing, 2, "KERVO_Durnv_xx_64_14"},
        Bad_Case{"unknown_option", {"--colour", "red"}, good_drawing, 2, "--colour"},
        Bad_Case{"bad_copies", {"--copies", "0"}, good_drawing, 2, "--copies"},
        Bad_Case{"output_is_a_folder", {"--output", "/usr"}, good_drawing, 1, "/usr: a folder"},
        Bad_Case{"no_device_folder", {"--output", "/nonexistent/printer/"}, good_drawing, 1, "/nonexistent/printer/"},
        Bad_Case{"render_failure", {}, good_drawing, 1, "Spooler Error", "InitJob=-15"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_FALSE(fs::exists(dir_ / "out.prn.part"));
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
