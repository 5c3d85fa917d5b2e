// kervo-properties of the build tree run as a user would: its command line, its failures (one line,
// nothing saved), and with the driver's Custom Properties dialog a configuration chosen, saved and
// plotted with.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "kervo_deliverables.h"
#include "plot_runner.h"

namespace kervo::test {
namespace {

const char* const english14 = "KERVO_Durnv_en18_64_14";

fs::path program() { return host_dir() / "kervo-properties"; }
fs::path shipped_config() { return host_dir() / "config" / "KERVO_Durnv_Device_0.pcfg"; }

// The custom items of a saved configuration, by name.
std::map<std::string, std::string> custom_items(const fs::path& file) {
  static const std::regex item(R"(^custom (?:long|boolean) (\w+) = (\S+)\s*$)");
  std::map<std::string, std::string> items;
  std::istringstream in(read_text(file));
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, item)) items[m[1]] = m[2];
  return items;
}

class PropertiesProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<Scratch_Dir>("properties");
    config_ = dir() / "device.pcfg";
    fs::copy_file(shipped_config(), config_);
    original_ = read_text(config_);
    // The advanced-definitions working copy goes to the scratch folder.
    setenv("KERVO_TEMP_DIR", dir().c_str(), 1);
  }
  void TearDown() override { unsetenv("KERVO_TEMP_DIR"); }

  const fs::path& dir() const { return dir_->path(); }
  Run_Result run_with(const std::string& script, std::vector<std::string> args) {
    args.insert(args.end(), {"--script", write_file(dir() / "steps.txt", script).string()});
    return run(dir(), args, program());
  }
  // A failure: one line with `message` in it, the configuration as it was.
  void expect_one_line(const Run_Result& r, int code, const std::string& message) {
    EXPECT_EQ(r.exit_code, code) << r.err;
    EXPECT_EQ(r.err.rfind("kervo-properties: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_EQ(read_text(config_), original_);
  }

  std::unique_ptr<Scratch_Dir> dir_;
  fs::path config_;
  std::string original_;
};

TEST_F(PropertiesProgram, HelpAndVersion) {
  const Run_Result help = run(dir(), {"--help"}, program());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: kervo-properties", 0), 0u) << help.out;
  const Run_Result version = run(dir(), {"--version"}, program());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "kervo-properties 1.0\n");
}

TEST_F(PropertiesProgram, BadCommandLinesAndInputsFailInOneLineAndSaveNothing) {
  const std::string config = config_.string();
  struct Case {
    std::vector<std::string> args;
    std::string script;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {{"--colour", "red"}, "click 1\n", 2, "unknown option --colour"},
      {{"--driver", "KERVO_Durnv_xx"}, "click 1\n", 2, "\"KERVO_Durnv_xx\" is none of the deliverables"},
      {{"--config", config, "--snapshot", (dir() / "none").string()}, "click 1\n", 2, "is no folder"},
      {{"--config", config}, "click 1\nreopen\nwiggle\n", 1, "line 3: there is no step 'wiggle'"},
      {{"--config", (dir() / "missing.pcfg").string()}, "click 1\n", 1, "missing.pcfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    expect_one_line(run_with(c.script, c.args), c.code, c.message);
  }
  expect_one_line(run(dir(), {"--config", config, "--script", (dir() / "none.txt").string()}, program()), 1,
                  "cannot read the script");
}

TEST_F(PropertiesProgram, ASeriesProgramTakesOnlyItsOwnSeries) {
  const Deliverable_Row* own = nullptr;
  const Deliverable_Row* other = nullptr;
  for (const Deliverable_Row& row : deliverable_rows)
    if (std::string(row.name) == english14) own = &row;
  ASSERT_NE(own, nullptr);
  for (const Deliverable_Row& row : deliverable_rows)
    if (std::string(row.tag) != own->tag) other = &row;
  ASSERT_NE(other, nullptr);
  expect_one_line(run(dir(), {"--driver", other->name}, host_dir() / ("kervo-properties-" + std::string(own->tag))), 2,
                  "run it through kervo-properties");
}

// Files that are no configuration or no script, or too long to be one, are refused in one line
// without waiting or reading without end.
TEST_F(PropertiesProgram, UnusualFilesAreRefusedInOneLine) {
  fs::create_directory(dir() / "folder");
  ASSERT_EQ(::mkfifo((dir() / "fifo").c_str(), 0600), 0);
  const std::string script = write_file(dir() / "steps.txt", "click 1\n").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--config", (dir() / "folder").string(), "--script", script}, "folder: is a folder"},
      {{"--config", (dir() / "fifo").string(), "--script", script}, "fifo: is no regular file"},
      {{"--config", "/dev/zero", "--script", script}, "/dev/zero: is no regular file"},
      {{"--config", config_.string(), "--script", "/dev/zero"}, "the script /dev/zero is longer than 4194304 bytes"},
      {{"--config", config_.string(), "--script", (dir() / "folder").string()}, "is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[3]);
    expect_one_line(run(dir(), c.args, program()), 1, c.message);
  }
  const std::string word(1 << 20, 'w');
  const Run_Result r = run_with(word + "\n", {"--config", config_.string()});
  expect_one_line(r, 1, "line 1: there is no step 'wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww...'");
  EXPECT_LT(r.err.size(), 200u);
}

// A save keeps the configuration's permissions, refuses a read-only one (saying that OK has
// rewritten the working copy all the same), and follows a link to the file it names.
TEST_F(PropertiesProgram, SavesKeepTheFileRefuseAReadOnlyOneAndFollowALink) {
  fs::permissions(config_, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(run_with("pick 1002 3\nclick 1\n", {"--config", config_.string()}).exit_code, 0);
  EXPECT_EQ(custom_items(config_).at("PaperKindMode_mk_color"), "3");
  EXPECT_EQ(fs::status(config_).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::permissions(config_, fs::perms::owner_read);
  original_ = read_text(config_);
  expect_one_line(run_with("pick 1002 5\nclick 1\n", {"--config", config_.string()}), 1,
                  "is read-only; it is not replaced (the dialog ended with OK: the advanced-definitions working copy is "
                  "rewritten, the configuration is not saved)");
  fs::permissions(config_, fs::perms::owner_read | fs::perms::owner_write);
  expect_one_line(run_with("pick 1002 5\nclick 1\nclick 1\n", {"--config", config_.string()}), 1,
                  "line 3: click 1: no dialog was open for this step (the dialog ended with OK");

  const fs::path link = dir() / "link.pcfg";
  fs::create_symlink(config_.filename(), link);
  ASSERT_EQ(run_with("pick 1002 7\nclick 1\n", {"--config", link.string()}).exit_code, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(custom_items(config_).at("PaperKindMode_mk_color"), "7");
}

// Past a file-size limit (`ulimit -f`) a save fails and says why, status 1, instead of the end by
// SIGXFSZ: the configuration as it was, no temporary file left.
TEST_F(PropertiesProgram, AFileSizeLimitFailsTheSaveCleanly) {
  const Run_Result r = run_with_file_size_limit(
      1000, dir(), {"--config", config_.string(), "--script", write_file(dir() / "steps.txt", "pick 1002 3\nclick 1\n").string()},
      program());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("device.pcfg: cannot be written: File too large"), std::string::npos) << r.err;
  EXPECT_EQ(read_text(config_), original_);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"device.pcfg", "stderr.txt", "stdout.txt", "steps.txt"}));
}

// A working copy that cannot be saved is named on standard error after OK; the configuration is saved.
TEST_F(PropertiesProgram, AWorkingCopyThatCannotBeSavedIsNamed) {
  const fs::path working_copy = dir() / "kervoDurnv.px_";
  fs::create_directory(working_copy);
  const Run_Result r = run_with("pick 1002 3\nclick 1\n", {"--config", config_.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("kervo-properties: \"Custom Properties Error\": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(working_copy.string() + " cannot be used"), std::string::npos) << r.err;
  EXPECT_EQ(custom_items(config_).at("PaperKindMode_mk_color"), "3");
  EXPECT_TRUE(fs::is_directory(working_copy));
}

// Whether a working copy is whole: the written layout, line by line, with a value line for every paper.
::testing::AssertionResult whole_working_copy(const std::string& text) {
  static const std::regex value_line(R"(      (<(\w+)>-?\d+</\2>){9})");
  std::istringstream in(text);
  std::string line;
  auto expect = [&](const std::string& wanted) { return std::getline(in, line) && line == wanted; };
  if (!expect("<kervo>")) return ::testing::AssertionFailure() << "no <kervo> line";
  for (const char* section : {"dpi360", "dpi720"}) {
    if (!expect("  <" + std::string(section) + ">")) return ::testing::AssertionFailure() << "no " << section;
    for (int paper = 1; paper <= 20; ++paper) {
      const std::string name = (paper < 10 ? "paper0" : "paper") + std::to_string(paper);
      if (!expect("    <" + name + ">") || !std::getline(in, line) || !std::regex_match(line, value_line) ||
          !expect("    </" + name + ">"))
        return ::testing::AssertionFailure() << section << " " << name << " broken at: " << line;
    }
    if (!expect("  </" + std::string(section) + ">")) return ::testing::AssertionFailure() << "no end of " << section;
  }
  if (!expect("</kervo>") || in.peek() != EOF || text.back() != '\n')
    return ::testing::AssertionFailure() << "no end, or more after it";
  return ::testing::AssertionSuccess();
}

// Two programs on one temporary folder and one configuration, each pressing OK ten times: every
// OK saves, and both files are whole after each pair: the configuration one program's, the working
// copy in the written layout.
TEST_F(PropertiesProgram, TwoProgramsAtOnceKeepBothFilesWhole) {
  struct Side {
    std::string script;
    fs::path output;
    std::string alone;  // the configuration it saves when it runs alone
  } sides[] = {{"", dir() / "a", ""}, {"", dir() / "b", ""}};
  for (int i = 0; i < 2; ++i) {
    Side& side = sides[i];
    fs::create_directory(side.output);
    for (int ok = 0; ok < 10; ++ok)
      side.script += (ok ? "reopen\n" : "") + std::string("pick 1002 ") + (i ? "5" : "3") + "\npick 1012 " +
                     std::to_string(ok % 2) + "\nclick 1\n";
    write_file(side.output / "steps.txt", side.script);
    const fs::path alone = side.output / "alone.pcfg";
    const Run_Result r = run(side.output, {"--config", config_.string(), "--save", alone.string(), "--script",
                                           (side.output / "steps.txt").string()},
                             program());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    side.alone = read_text(alone);
  }
  ASSERT_NE(sides[0].alone, sides[1].alone);
  for (int pair = 0; pair < 20; ++pair) {
    SCOPED_TRACE(pair);
    pid_t pids[2];
    for (int i = 0; i < 2; ++i)
      pids[i] = start(sides[i].output, {"--config", config_.string(), "--script", (sides[i].output / "steps.txt").string()},
                      program(), dir());
    for (int i = 0; i < 2; ++i) {
      int status = 0;
      ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(sides[i].output / "stderr.txt");
      EXPECT_EQ(read_text(sides[i].output / "stderr.txt"), "");
    }
    const std::string saved = read_text(config_);
    EXPECT_TRUE(saved == sides[0].alone || saved == sides[1].alone) << saved;
    EXPECT_TRUE(whole_working_copy(read_text(dir() / "kervoDurnv.px_")));
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir()))
    if (entry.path().extension() == ".tmp") left.push_back(entry.path().filename());
  EXPECT_TRUE(left.empty()) << left.front();
}

// Paper type, gamma and bidirectional printing chosen in the dialog and OK: the configuration
// saved elsewhere holds them, the one read is as it was, and kervo-plot plots with the new one.
TEST_F(PropertiesProgram, ChoicesMadeWithOkAreSavedAndPlottedWith) {
  const fs::path saved = dir() / "saved.pcfg";
  const auto before = custom_items(config_);
  ASSERT_EQ(before.at("PaperKindMode_mk_color"), "0");
  ASSERT_EQ(before.at("GammaMode_360"), "0");
  // A paper type brings its own gamma and bidirectional printing: the check box is seen after it.
  const Run_Result r = run_with(
      "pick 1002 3   # paper type\n"
      "pick 1012 1   # gamma\n"
      "show\n"
      "click 1028    # bidirectional printing\n"
      "click 1\n",
      {"--config", config_.string(), "--save", saved.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::smatch check;
  ASSERT_TRUE(std::regex_search(r.out, check, std::regex("1028 BUTTON \"Bidirectional Printing\" check ([01])")))
      << r.out;
  EXPECT_EQ(read_text(config_), original_) << "--save leaves the configuration read as it was";
  const auto after = custom_items(saved);
  EXPECT_EQ(after.at("PaperKindMode_mk_color"), "3");
  EXPECT_EQ(after.at("GammaMode_360"), "1") << "the configuration is at 360 dpi";
  EXPECT_EQ(after.at("BothSideProcess_360"), check[1] == "1" ? "0" : "1") << "the check box as clicked";

  const fs::path drawing = write_file(dir() / "rect.dxf", dxf_text(solid_rectangle(10, 20, 110, 70, 1)));
  const Run_Result plot =
      run(dir(), {"--config", saved.string(), "--output", (dir() / "rect.prn").string(), "--quiet", drawing.string()});
  ASSERT_EQ(plot.exit_code, 0) << plot.err;
  EXPECT_EQ(prn::parse(read_bytes(dir() / "rect.prn")).size(), 1u);

  // In place: saved after the first opening's OK; the second, cancelled, changes nothing.
  const Run_Result twice =
      run_with("pick 1002 5\nclick 1\nreopen\npick 1012 0\nclick 2\n", {"--config", saved.string()});
  EXPECT_EQ(twice.exit_code, 3) << twice.err;
  EXPECT_EQ(custom_items(saved).at("PaperKindMode_mk_color"), "5");
  EXPECT_EQ(custom_items(saved).at("GammaMode_360"), "1");
}

// The working copy written by a cancelled opening, with paper 1's values at 360 dpi replaced,
// imported from a folder of its own: the script step that imports it.
std::string import_step(const fs::path& dir, const std::string& paper_01_at_360) {
  std::string text = read_text(dir / "kervoDurnv.px_");
  const size_t section = text.find("<dpi360>"), start = text.find("<paper01>", section),
               end = text.find("</paper01>", start);
  EXPECT_TRUE(section != std::string::npos && start != std::string::npos && end != std::string::npos) << text;
  if (end == std::string::npos) return {};
  text.replace(start + 9, end - start - 9, paper_01_at_360);
  fs::create_directories(dir / "import");
  write_file(dir / "import" / "kervoDurnv.px_", text);
  return "click 1033\nfile \"" + (dir / "import" / "kervoDurnv.px_").string() + "\"\n";
}

// The records a plot with the configuration sends to the rendering library.
std::string records_printed(const fs::path& dir, const fs::path& config) {
  const fs::path trace = dir / "printed_trace.jsonl";
  fs::remove(trace);
  setenv("KERVO_RENDER_TRACE", trace.c_str(), 1);
  const fs::path drawing = write_file(dir / "rect.dxf", dxf_text(solid_rectangle(10, 20, 110, 70, 1)));
  const Run_Result plot =
      run(dir, {"--config", config.string(), "--output", (dir / "rect.prn").string(), "--quiet", drawing.string()});
  unsetenv("KERVO_RENDER_TRACE");
  EXPECT_EQ(plot.exit_code, 0) << plot.err;
  return fs::exists(trace) ? read_text(trace) : std::string();
}

// A numeric field of the first record of that name; the records when there is none.
std::string field_of(const std::string& records, const std::string& record, const std::string& field) {
  std::smatch m;
  const std::regex value("\"" + record + "\":\\{[^}]*\"" + field + "\":(\\d+)");
  return std::regex_search(records, m, value) ? m[1].str() : records;
}

// The gamma code a plot with the configuration sends.
std::string gamma_printed(const fs::path& dir, const fs::path& config) {
  return field_of(records_printed(dir, config), "Page_Settings", "0x28");
}

// An imported advanced-definitions file with values far outside the items' ranges, and a gamma other
// than the paper's, then OK: the configuration holds what the dialog showed, and the plot prints with
// it (ink density scale, feed offset, thickness, one-way printing, gamma code).
TEST_F(PropertiesProgram, ImportedValuesAreKeptInRangeAndThePickedGammaIsPrinted) {
  ASSERT_EQ(run_with("click 2\n", {"--config", config_.string()}).exit_code, 3);  // writes the working copy
  const std::string import =
      import_step(dir(), "<gamma>1</gamma><bothway>-5</bothway><inkdensity>99999999999</inkdensity>"
                         "<feedoffset>2147483647</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
                         "<paperthick>0</paperthick><gap>0</gap><pagedrying>0</pagedrying>");
  const fs::path saved = dir() / "saved.pcfg";
  const Run_Result r = run_with(import + "pick 1012 0\nclick 1\n",
                                {"--config", config_.string(), "--save", saved.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto items = custom_items(saved);
  EXPECT_EQ(items.at("PaperKindMode_mk_color"), "0");
  EXPECT_EQ(items.at("GammaMode_360"), "0");
  EXPECT_EQ(items.at("InkDensity_360"), "50");
  EXPECT_EQ(items.at("BothSideProcess_360"), "0");
  EXPECT_EQ(items.at("FeedOffset_360"), "70");
  EXPECT_EQ(items.at("PaperThick_360"), "1");

  const fs::path trace = dir() / "trace.jsonl";
  setenv("KERVO_RENDER_TRACE", trace.c_str(), 1);
  const fs::path drawing = write_file(dir() / "rect.dxf", dxf_text(solid_rectangle(10, 20, 110, 70, 1)));
  const Run_Result plot =
      run(dir(), {"--config", saved.string(), "--output", (dir() / "rect.prn").string(), "--quiet", drawing.string()});
  unsetenv("KERVO_RENDER_TRACE");
  ASSERT_EQ(plot.exit_code, 0) << plot.err;
  const std::string records = read_text(trace);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(records, m, std::regex(R"("Paper_Settings":\{[^}]*"0x08":(-?\d+),"0x0C":(\d+),"0x0E":0,"0x10":(\d+))")))
      << records;
  EXPECT_EQ(m[1], "1536") << "ink density +50 %";
  EXPECT_EQ(m[2], "70") << "feed offset +0.70 %";
  EXPECT_EQ(m[3], "1") << "thickness 0.1 mm";
  ASSERT_TRUE(std::regex_search(records, m, std::regex(R"("Job_Settings":\{[^}]*"0x48":(\d+))"))) << records;
  EXPECT_EQ(std::stoi(m[1]) & 4, 0) << "one way, as the box showed";
  ASSERT_TRUE(std::regex_search(records, m, std::regex(R"("Page_Settings":\{[^}]*"0x28":(\d+))"))) << records;
  EXPECT_EQ(m[1], "180") << "gamma 1.8";
}

// A gamma outside the list, in a hand-edited configuration or in an imported file's slot, is the
// list's first entry throughout: the plot prints its code, the dialog shows it, an untouched OK stores
// it, and the plot with what was stored prints the same code.
TEST_F(PropertiesProgram, AGammaOutsideTheListIsShownStoredAndPrintedAsTheFirstEntry) {
  const fs::path edited = dir() / "gamma_7.pcfg";
  write_file(edited, std::regex_replace(original_, std::regex("custom long GammaMode_360 = 0"),
                                        "custom long GammaMode_360 = 7"));
  ASSERT_EQ(custom_items(edited).at("GammaMode_360"), "7");
  EXPECT_EQ(gamma_printed(dir(), edited), "180") << "gamma 1.8, the first entry";
  ASSERT_EQ(run_with("click 2\n", {"--config", config_.string()}).exit_code, 3);  // writes the working copy
  const std::string import =
      import_step(dir(), "<gamma>7</gamma><bothway>0</bothway><inkdensity>0</inkdensity>"
                         "<feedoffset>0</feedoffset><vacuum>0</vacuum><rolltension>0</rolltension>"
                         "<paperthick>1</paperthick><gap>0</gap><pagedrying>0</pagedrying>");
  struct Case {
    const char* what;
    fs::path config;
    std::string steps;
  } const cases[] = {{"the configuration's", edited, ""}, {"an imported slot's", config_, import}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path saved = dir() / "saved.pcfg";
    const Run_Result r =
        run_with(c.steps + "show\nclick 1\n", {"--config", c.config.string(), "--save", saved.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("1012 COMBOBOX selection 0 "), std::string::npos) << r.out;
    EXPECT_EQ(custom_items(saved).at("GammaMode_360"), "0");
    EXPECT_EQ(gamma_printed(dir(), saved), "180");
  }
}

// Roll tension, platen gap and suction outside their ranges in a hand-edited configuration: the plot
// sends the lists' first codes and no suction level; Paper Config shows the lists' first entries and
// the slider at its nearer end, and after an untouched OK in both dialogs the plot sends the same.
TEST_F(PropertiesProgram, MediaValuesOutsideTheirRangesPrintAlikeAfterAnUntouchedOk) {
  const fs::path edited = dir() / "media.pcfg";
  std::string text = original_;
  for (const char* name : {"RollTensionMode_360", "PlatenGapMode_360", "VacuumIndex_360"})
    text = std::regex_replace(text, std::regex(std::string("custom long ") + name + " = \\d+"),
                              std::string("custom long ") + name + " = 7");
  write_file(edited, text);
  ASSERT_EQ(custom_items(edited).at("VacuumIndex_360"), "7");
  const struct {
    const char* field;
    const char* code;
  } fields[] = {{"0x20", "0"}, {"0x1A", "0"}, {"0x12", "0"}};  // roll tension, platen gap, suction unwritten
  const std::string before = records_printed(dir(), edited);
  for (const auto& f : fields) EXPECT_EQ(field_of(before, "Paper_Settings", f.field), f.code) << f.field;
  const fs::path saved = dir() / "saved.pcfg";
  const Run_Result r =
      run_with("click 1032\nshow\nclick 1\nclick 1\n", {"--config", edited.string(), "--save", saved.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* shown :
       {"1032 COMBOBOX selection 0 ", "1041 COMBOBOX selection 0 ", "1040 msctls_trackbar32 \"\" position 4 "})
    EXPECT_NE(r.out.find(shown), std::string::npos) << shown << "\n" << r.out;
  const auto items = custom_items(saved);
  EXPECT_EQ(items.at("RollTensionMode_360"), "0");
  EXPECT_EQ(items.at("PlatenGapMode_360"), "0");
  EXPECT_EQ(items.at("VacuumIndex_360"), "7");
  const std::string after = records_printed(dir(), saved);
  for (const auto& f : fields) EXPECT_EQ(field_of(after, "Paper_Settings", f.field), f.code) << f.field;
}

// Through a deliverable of each interface series: paper type, gamma, bidirectional printing, a colour
// substitution with an "Other Colors" colour from the colour dialog, two Paper Config values, OK. The
// saved configuration holds them, and a plot with it sends the paper type's print mode.
class PropertiesEverySeries : public PropertiesProgram, public ::testing::WithParamInterface<std::string> {};

const Deliverable_Row& row_of(const std::string& name) {
  return *std::find_if(std::begin(deliverable_rows), std::end(deliverable_rows),
                       [&](const Deliverable_Row& row) { return row.name == name; });
}

TEST_P(PropertiesEverySeries, ChoicesReachTheSavedConfigurationAndThePlot) {
  const Deliverable_Row& row = row_of(GetParam());
  // Interfaces 9 to 11 keep the working copy beside the drivers; this run's is its own.
  const fs::path beside_drivers = driver_dir() / "kervoDurnv.px_";
  fs::remove(beside_drivers);
  struct Remove {
    fs::path path;
    ~Remove() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } remove_after{row.interface_version <= 11 ? beside_drivers : fs::path()};
  const std::string tag = row.tag;
  const fs::path saved = dir() / "saved.pcfg";
  const Run_Result r = run_with(
      "snapshot \"custom_properties_before_" + tag + ".png\"\n"
      "pick 1002 3\n"
      "pick 1012 1\n"
      "click 1028\n"
      "click 1001\n"
      "click 1021\n"
      "pick 1004 1   # Red\n"
      "pick 1008 8\n"
      "snapshot \"colour_dialog_" + tag + ".png\"\n"
      "colour 12\n"
      "click 1032\n"
      "settext 1036 \"12\"\n"
      "drag 1043 20\n"
      "snapshot \"paper_config_" + tag + ".png\"\n"
      "click 1\n"
      "snapshot \"custom_properties_after_" + tag + ".png\"\n"
      "click 1\n",
      {"--driver", row.name, "--config", config_.string(), "--save", saved.string(), "--snapshot", dir().string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* picture : {"custom_properties_before_", "colour_dialog_", "paper_config_", "custom_properties_after_"})
    EXPECT_TRUE(fs::exists(dir() / (picture + tag + ".png"))) << picture;
  const auto items = custom_items(saved);
  EXPECT_EQ(items.at("PaperKindMode_mk_color"), "3");
  EXPECT_EQ(items.at("GammaMode_360"), "1");
  EXPECT_EQ(items.at("BothSideProcess_360"), "0") << "paper type 3 prints both ways at 360 dpi until clicked";
  EXPECT_EQ(items.at("RASTER_ChangeColor"), "on");
  EXPECT_EQ(items.at("RASTER_ConvertColor1"), "on");
  EXPECT_EQ(items.at("RASTER_RGB_Compare1_IndexColor"), "255") << "Red";
  EXPECT_EQ(items.at("RASTER_RGB_Swap1_IndexColor"), "165") << "colour 12 of the colour dialog, 0x0000A5";
  EXPECT_EQ(items.at("InkDensity_360"), "12");
  EXPECT_EQ(items.at("PageDryingTime_360"), "20");

  const fs::path trace = dir() / "trace.jsonl";
  setenv("KERVO_RENDER_TRACE", trace.c_str(), 1);
  const fs::path drawing = write_file(dir() / "rect.dxf", dxf_text(solid_rectangle(10, 20, 110, 70, 1)));
  const Run_Result plot = run(dir(), {"--driver", row.name, "--config", saved.string(), "--output",
                                      (dir() / "rect.prn").string(), "--quiet", drawing.string()});
  unsetenv("KERVO_RENDER_TRACE");
  ASSERT_EQ(plot.exit_code, 0) << plot.err;
  EXPECT_NE(read_text(trace).find("\"0x3C\":334"), std::string::npos) << "paper type 3 at 360 dpi prints with media type 334";
}

// English where the series has it.
std::vector<std::string> one_of_each_series() {
  std::vector<const Deliverable_Row*> rows;
  for (const Deliverable_Row& row : deliverable_rows) {
    auto same = [&](const Deliverable_Row* r) { return std::string(r->tag) == row.tag; };
    auto it = std::find_if(rows.begin(), rows.end(), same);
    if (it == rows.end())
      rows.push_back(&row);
    else if (std::string(row.language) == "en" && std::string((*it)->language) != "en")
      *it = &row;
  }
  std::vector<std::string> names;
  for (const Deliverable_Row* row : rows) names.push_back(row->name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(Series, PropertiesEverySeries, ::testing::ValuesIn(one_of_each_series()),
                         [](const auto& info) { return std::string(row_of(info.param).tag); });

}  // namespace
}  // namespace kervo::test
