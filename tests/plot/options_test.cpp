// The command line of kervo-plot: what each option sets, and the lines it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "deliverable_lookup.h"
#include "plot_options.h"
#include "test_support.h"

namespace kervo::plot {
namespace {

// Feeds argument lists to parse_options and checks either the Plot_Options it returns or the text
// of the Usage_Error it throws. Most refusals need only the arguments, but the check against
// overwriting an input depends on real files and links, so that test builds a scratch folder and
// makes it the current directory. The remaining tests cover find_deliverable, which turns a name,
// path or short form into a table row, and device_file_name, which derives the output's name from
// the drawing.
TEST(PlotOptions, EveryOptionReachesItsField) {
  const Plot_Options o = parse_options({"--driver",
                                        "KERVO_Durnv_fr18_64_14",
                                        "--config",
                                        "my.pcfg",
                                        "--set",
                                        "Device_ID=1",
                                        "--set=RASTER_ChangeColor=on",
                                        "--media",
                                        "A4_Manual_Feed",
                                        "--source",
                                        "P3",
                                        "--resolution",
                                        "720",
                                        "--color",
                                        "grey",
                                        "--copies",
                                        "3",
                                        "--output",
                                        "dev/",
                                        "--preview",
                                        "p.png",
                                        "--cancel-after-rows",
                                        "12",
                                        "--scale",
                                        "1:50",
                                        "--rotate",
                                        "--progress",
                                        "--quiet",
                                        "plan.dxf"});
  EXPECT_EQ(o.driver, "KERVO_Durnv_fr18_64_14");
  EXPECT_EQ(o.config, "my.pcfg");
  ASSERT_EQ(o.settings.size(), 2u);
  // Given as two arguments, while the next one is joined as "--set=ITEM=VALUE". There the first
  // equals sign ends the option and the second splits item from value. Settings keep the order of
  // the command line.
  EXPECT_EQ(o.settings[0], std::make_pair(std::string("Device_ID"), std::string("1")));
  EXPECT_EQ(o.settings[1], std::make_pair(std::string("RASTER_ChangeColor"), std::string("on")));
  EXPECT_EQ(o.media, "A4_Manual_Feed");
  EXPECT_EQ(o.source, "P3");
  EXPECT_EQ(o.resolution, 720);
  EXPECT_EQ(o.color, Color_Choice::grey);
  EXPECT_EQ(o.copies, 3);
  EXPECT_EQ(o.output, "dev/");
  EXPECT_EQ(o.preview, "p.png");
  EXPECT_EQ(o.cancel_after_rows, 12);
  // "1:50" is paper to units, so the value is 50 / 1.
  EXPECT_DOUBLE_EQ(*o.units_per_mm, 50);
  EXPECT_TRUE(o.rotate && o.progress && o.quiet);
  EXPECT_FALSE(o.describe);
  EXPECT_EQ(o.drawing, "plan.dxf");
}

// An empty command line is refused with "no drawing"; either of these options alone lifts that
// demand.
TEST(PlotOptions, DescribeAndHelpNeedNoDrawing) {
  EXPECT_TRUE(parse_options({"--describe"}).describe);
  EXPECT_TRUE(parse_options({"--help"}).help);
}

struct Refused {
  std::vector<std::string> args;
  // A piece the message must contain, mostly the offending option or value, so the rest of the
  // wording can change freely.
  const char* says;
};

class PlotOptionsRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(PlotOptionsRefused, WithAReason) {
  try {
    parse_options(GetParam().args);
    // FAIL records the failure and returns from the test. An exception of another type is not
    // caught below, and the test fails on it too.
    FAIL() << "accepted";
  } catch (const Usage_Error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

// Covers a missing value, an unknown word, a number out of range and trailing characters as in
// "2x". "nan" and "inf" are listed because common number parsers accept them, and "0:1" because
// units per paper length would divide by zero.
INSTANTIATE_TEST_SUITE_P(
    Lines, PlotOptionsRefused,
    ::testing::Values(Refused{{}, "no drawing"}, Refused{{"a.dxf", "b.dxf"}, "b.dxf"},
                      Refused{{"--colour", "red", "a.dxf"}, "--colour"}, Refused{{"a.dxf", "--media"}, "--media needs"},
                      Refused{{"--source", "P4", "a.dxf"}, "P4"}, Refused{{"--resolution", "600", "a.dxf"}, "600"},
                      Refused{{"--color", "sepia", "a.dxf"}, "sepia"}, Refused{{"--copies", "0", "a.dxf"}, "--copies"},
                      Refused{{"--copies", "2x", "a.dxf"}, "2x"}, Refused{{"--cancel-after-rows", "-1", "a.dxf"}, "-1"},
                      Refused{{"--scale", "50", "a.dxf"}, "PAPER:UNITS"},
                      Refused{{"--scale", "0:1", "a.dxf"}, "--scale"}, Refused{{"--scale", "nan:1", "a.dxf"}, "nan"},
                      Refused{{"--scale", "1:inf", "a.dxf"}, "inf"}, Refused{{"--scale", "-1:50", "a.dxf"}, "-1"},
                      Refused{{"--set", "=1", "a.dxf"}, "ITEM=VALUE"},
                      Refused{{"--set", "Device_ID", "a.dxf"}, "ITEM=VALUE"}));

// A file the plot would write over one it reads (or the preview over the printer data) is refused
// before anything is read: the same file by its identity, or by its path when it is not there yet.
TEST(PlotOptions, AFileWrittenIsNoFileRead) {
  namespace fs = std::filesystem;
  test::Scratch_Dir dir("one_file");
  std::ofstream(dir / "d.dxf") << "0\nEOF\n";
  std::ofstream(dir / "my.pcfg") << "settings";
  fs::create_directory(dir / "dev");
  // The target is relative to the link's own folder, so the link resolves whatever the current
  // directory is.
  fs::create_symlink("d.dxf", dir / "link.dxf");
  fs::create_hard_link(dir / "d.dxf", dir / "hard.dxf");
  // Leads back to the scratch folder itself, so here/new.prn and new.prn are one path in two
  // spellings, even while no such file exists.
  fs::create_directory_symlink(".", dir / "here");
  const struct {
    std::vector<std::string> args;
    // The message must start with this text; what follows it is left open.
    std::optional<std::string> says;  // none: accepted
  } cases[] = {
      {{"--output", "o.prn", "--preview", "d.dxf", "d.dxf"}, "--preview d.dxf is the drawing d.dxf, which it would replace"},
      {{"--output", "d.dxf", "d.dxf"}, "--output d.dxf is the drawing d.dxf"},
      {{"--output", "a.prn", "--preview", "./a.prn", "d.dxf"}, "--preview ./a.prn is --output a.prn"},
      {{"--output", "here/new.prn", "--preview", "new.prn", "d.dxf"}, "--preview new.prn is --output here/new.prn"},
      {{"x.prn"}, "the printer data x.prn is the drawing x.prn"},
      {{"--output", "./", "x.prn"}, "the printer data ./x.prn is the drawing x.prn"},
      {{"--output", "dev/", "--preview", "dev/d.prn", "d.dxf"}, "--preview dev/d.prn is the printer data dev/d.prn"},
      {{"--output", "link.dxf", "d.dxf"}, "--output link.dxf is the drawing d.dxf"},
      {{"--output", "hard.dxf", "d.dxf"}, "--output hard.dxf is the drawing d.dxf"},
      {{"--output", "x", "x.part"}, std::nullopt},  // the temporary file has a name of its own
      {{"--output", "/dev/null", "--preview", "/dev/null", "d.dxf"}, std::nullopt},  // a device keeps nothing
      {{"--config", "my.pcfg", "--preview", "here/my.pcfg", "d.dxf"}, "--preview here/my.pcfg is --config my.pcfg"},
      {{"--output", "-", "-"}, std::nullopt},  // standard output is no file of a name
      {{"--output", "o.prn", "--preview", "o.png", "--config", "my.pcfg", "d.dxf"}, std::nullopt},
      {{"--describe", "--output", "d.dxf", "d.dxf"}, std::nullopt},
  };
  // The arguments are relative paths, so the cases run inside the scratch folder. The current
  // directory belongs to the whole process and has to be put back for later tests; the loop uses
  // only EXPECT checks, so a failed one does not skip that.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    try {
      parse_options(c.args);
      EXPECT_FALSE(c.says) << "accepted";
    } catch (const Usage_Error& e) {
      // A refusal of a line that should pass fails here: says is empty, and && stops before it is
      // dereferenced.
      EXPECT_TRUE(c.says && std::string(e.what()).starts_with(*c.says)) << e.what();
    }
  }
  fs::current_path(before);
}

TEST(PlotDeliverables, NamesPathsAndTheDefault) {
  // An empty name selects the default deliverable.
  EXPECT_STREQ(find_deliverable("").row->name, "KERVO_Durnv_en18_64_14");
  const Found_Deliverable by_name = find_deliverable("KERVO_Durnv_ge_64_9");
  EXPECT_STREQ(by_name.row->tag, "9");
  EXPECT_TRUE(by_name.path.ends_with("/Drivers/KERVO_Durnv_ge_64_9.mvx"));
  const Found_Deliverable by_path = find_deliverable("/elsewhere/KERVO_Durnv_en13_64_11.mvx");
  // The tag is a field of the row and not simply the end of the name: this name ends in 11 but its
  // tag is "11_0".
  EXPECT_STREQ(by_path.row->tag, "11_0");
  EXPECT_EQ(by_path.path, "/elsewhere/KERVO_Durnv_en13_64_11.mvx");
  // A path is matched by its file name, so a renamed file finds no row even with the right
  // extension.
  EXPECT_THROW(find_deliverable("/elsewhere/renamed.mvx"), Usage_Error);
  EXPECT_THROW(find_deliverable("KERVO_Durnv"), Usage_Error);
}

// The short forms a user tries: a language code or host-language folder, with an interface or not.
TEST(PlotDeliverables, ShortFormsNameALanguagesDeliverable) {
  // The part after the colon picks the last number in the name, so "ge:12" finds ge15_64_12.
  // Without a colon the form takes the 14 deliverable.
  const std::pair<const char*, const char*> named[] = {{"ge", "KERVO_Durnv_ge18_64_14"},
                                                       {"de-DE", "KERVO_Durnv_ge18_64_14"},
                                                       {"ge:12", "KERVO_Durnv_ge15_64_12"},
                                                       {"en-US:10", "KERVO_Durnv_en11_64_10"},
                                                       {"fr:9", "KERVO_Durnv_fr_64_9"}};
  for (const auto& [form, name] : named) EXPECT_STREQ(find_deliverable(form).row->name, name) << form;
  // An unknown language or interface, nothing after the colon, trailing characters and half a
  // folder name are each refused instead of falling back to the default.
  for (const char* form : {"xx", "ge:99", "ge:", "ge:12x", "de"}) EXPECT_THROW(find_deliverable(form), Usage_Error) << form;
}

TEST(PlotDeliverables, TheDeviceFileIsNamedAfterTheDrawing) {
  // The folder and the extension are dropped and blanks are kept. A drawing called x.prn therefore
  // yields x.prn again, the clash that the overwrite cases above refuse.
  EXPECT_EQ(device_file_name("/work/plans/floor plan.dxf"), "floor plan.prn");
  EXPECT_EQ(device_file_name("part"), "part.prn");
}

}  // namespace
}  // namespace kervo::plot
