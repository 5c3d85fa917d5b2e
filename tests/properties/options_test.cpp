// kervo-properties' command line, and its script cut at the `reopen` lines.
#include <gtest/gtest.h>

#include "properties_options.h"

namespace kervo::properties {
namespace {

TEST(PropertiesOptions, ReadsEveryOptionAsGivenAndDefaultsToNone) {
  // An empty command line is valid: texts stay empty and switches stay off.
  const Properties_Options none = parse_options({});
  EXPECT_TRUE(none.driver.empty() && none.config.empty() && none.save.empty() && none.script.empty() &&
              none.snapshot.empty());
  EXPECT_FALSE(none.show || none.help || none.version);

  // Mixes the two ways to give a value, as the next argument and after an equals sign; both must
  // end up in the same kind of field.
  const Properties_Options o =
      parse_options({"--driver", "KERVO_Durnv_fr18_64_14", "--config=a.pcfg", "--save", "b.pcfg", "--script", "s.txt",
                     "--snapshot", "pictures", "--show"});
  EXPECT_EQ(o.driver, "KERVO_Durnv_fr18_64_14");
  EXPECT_EQ(o.config, "a.pcfg");
  EXPECT_EQ(o.save, "b.pcfg");
  EXPECT_EQ(o.script, "s.txt");
  EXPECT_EQ(o.snapshot, "pictures");
  EXPECT_TRUE(o.show);
  EXPECT_TRUE(parse_options({"-h"}).help);
  EXPECT_TRUE(parse_options({"--version"}).version);
}

TEST(PropertiesOptions, RefusesWhatItCannotUse) {
  // An empty value counts as a missing one. A switch takes no value, so --show=yes is unknown as a
  // whole and is quoted in full.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "unknown option --frobnicate (see --help)"},
      {{"--config"}, "--config needs a value"},
      {{"--save="}, "--save needs a value"},
      {{"--show=yes"}, "unknown option --show=yes (see --help)"},
      {{"steps.txt"}, "\"steps.txt\" is no option; the script is read with --script FILE (see --help)"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.front());
    try {
      parse_options(args);
      // ADD_FAILURE does not leave the test as FAIL would, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Usage_Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

TEST(ScriptParts, ReopenLinesCutTheScriptAndLineNumbersStay) {
  // Two reopen lines make three parts, and the reopen lines themselves belong to none of them.
  const std::string script =
      "pick 1002 2\n"           // 1
      "click 1\n"               // 2
      "  REOPEN   # again\n"    // 3
      "# a comment\n"           // 4
      "type 1033 \"reopen\"\n"  // 5: a text, not a step of its own
      "click 2\n"               // 6
      "reopen\r\n";             // 7
  const std::vector<Script_Part> parts = split_script(script);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], (Script_Part{1, "pick 1002 2\nclick 1\n"}));
  EXPECT_EQ(parts[1], (Script_Part{4, "# a comment\ntype 1033 \"reopen\"\nclick 2\n"}));
  EXPECT_EQ(parts[2], (Script_Part{8, ""})) << "a last opening with no steps";

  using Steps = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(step_lines(parts[1].text, parts[1].first_line), (Steps{{5, "type 1033 \"reopen\""}, {6, "click 2"}}));
  EXPECT_EQ(split_script("").size(), 1u) << "no steps still opens the dialog once";
}

TEST(ScriptParts, OnlyTheWordReopenIsAReopenLine) {
  // Case, surrounding blanks, a carriage return and a comment do not matter, even with no space
  // before the #.
  for (const char* line : {"reopen", "Reopen", "\treopen ", "reopen#", "reopen # the button again", "reopen\r"})
    EXPECT_TRUE(is_reopen_line(line)) << line;
  // The word must be the line's only content: a longer word, a further word, quotes or a place
  // inside a comment make it something else.
  for (const char* line : {"", "# reopen", "reopened", "reopen now", "click 1 # reopen", "\"reopen\""})
    EXPECT_FALSE(is_reopen_line(line)) << line;
}

}  // namespace
}  // namespace kervo::properties
