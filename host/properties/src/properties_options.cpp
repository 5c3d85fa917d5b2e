/*
 * Turns the command line into a Properties_Options and cuts a script into the parts that are each
 * played on one opening of the dialog. Parsing stops at the first bad argument by throwing
 * Usage_Error. The script functions share one way of splitting lines and keep the numbering of the
 * whole script, so an error in a later part still names the line the user sees in the file.
 */
#include "properties_options.h"

#include <cctype>
#include <map>

namespace kervo::properties {

namespace {

// Carriage returns count as blanks, so a script with CRLF line ends reads like one with LF.
std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == s.npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The script's lines, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the caller's text and are valid only as long as it is. A final line end
  // adds no empty line: "a\n" gives one line, "a\n\n" two.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == text.npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

Properties_Options parse_options(const std::vector<std::string>& args) {
  Properties_Options o;
  const std::map<std::string, std::string*> valued = {{"--driver", &o.driver}, {"--config", &o.config},
                                                      {"--save", &o.save},     {"--script", &o.script},
                                                      {"--snapshot", &o.snapshot}};
  const std::map<std::string, bool*> flags = {
      {"--show", &o.show}, {"--help", &o.help}, {"-h", &o.help}, {"--version", &o.version}};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only the first "=" of a "--" argument splits it, so a value may itself hold "=".
    const auto equals = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, equals);
    // Flags are matched by the whole argument, so "--show=1" is no flag and ends as an unknown
    // option.
    if (auto f = flags.find(a); f != flags.end()) {
      *f->second = true;
    } else if (auto v = valued.find(name); v != valued.end()) {
      if (equals != std::string::npos) {
        *v->second = a.substr(equals + 1);
      } else {
        // The next argument is taken as the value whatever it looks like: "--save --show" saves to
        // a file named "--show".
        if (i + 1 >= args.size()) throw Usage_Error(name + " needs a value");
        *v->second = args[++i];
      }
      // An empty value is refused because an empty field stands for the default. A repeated option
      // overwrites the earlier value.
      if (v->second->empty()) throw Usage_Error(name + " needs a value");
    } else if (a.size() > 1 && a[0] == '-') {
      throw Usage_Error("unknown option " + cut_word(a) + " (see --help)");
    } else {
      throw Usage_Error("\"" + cut_word(a) + "\" is no option; the script is read with --script FILE (see --help)");
    }
  }
  return o;
}

std::string cut_word(std::string_view word) {
  constexpr size_t shown = 40;
  return word.size() <= shown ? std::string(word) : std::string(word.substr(0, shown)) + "...";
}

std::string version_text() { return "kervo-properties 1.0\n"; }

std::string usage_text() {
  return R"(Usage: kervo-properties [options] [--script FILE]

Opens the "KERVO Custom Properties" dialog of a KERVO Durnv deliverable on a saved plotter
configuration, as the host does when its button is pressed, and lets a script of steps act as the
user (platform/win32/SCRIPTS.md). When the dialog ends with OK the configuration is saved, so that
kervo-plot plots with what was chosen. A script line "reopen" opens the dialog again once it has
ended; the configuration is saved after each OK.

  --driver NAME|PATH      the deliverable: a .mvx file, or its name in the build tree
                          (default: the English interface-14 deliverable)
  --config FILE           saved plotter configuration (default: the one shipped for the printer)
  --save FILE             save to FILE instead of back to the configuration read
  --script FILE           the steps, one a line ("-" or none: standard input)
  --snapshot DIR          folder of the script's snapshot pictures (default: the current folder)
  --show                  write each dialog's controls as it opens, as a "show" step does
  --version               the program's version
  --help                  this text

The advanced-definitions working copy lies in the temporary folder ($KERVO_TEMP_DIR).
Exit status: 0 the last dialog ended with OK, 1 failed (one line on standard error says why),
2 bad command line, 3 the last dialog ended otherwise (cancelled or closed).
)";
}

bool is_reopen_line(std::string_view line) {
  line = trimmed(line);
  const auto end = line.find_first_of(" \t#");
  const std::string_view word = line.substr(0, end), rest = end == line.npos ? "" : trimmed(line.substr(end));
  constexpr std::string_view reopen = "reopen";
  // Equal lengths are checked first, as the loop below indexes both words by the same position.
  if (word.size() != reopen.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) != reopen[i]) return false;
  // "reopen#again" and "reopen # again" count, "reopen now" does not.
  return rest.empty() || rest.front() == '#';
}

std::vector<Script_Part> split_script(std::string_view script) {
  // Starting with one part makes an empty script still open the dialog once.
  std::vector<Script_Part> parts(1);
  int line_number = 0;
  for (std::string_view line : lines_of(script)) {
    ++line_number;
    if (is_reopen_line(line)) {
      parts.push_back({line_number + 1, {}});
    } else {
      parts.back().text.append(line).push_back('\n');
    }
  }
  return parts;
}

std::vector<std::pair<int, std::string>> step_lines(std::string_view script, int first_line) {
  std::vector<std::pair<int, std::string>> steps;
  int number = first_line - 1;
  for (std::string_view line : lines_of(script)) {
    // Blank and comment lines are counted though not returned; run_session finds the first step
    // left over by counting back from the end of this list.
    ++number;
    const std::string_view step = trimmed(line);
    if (!step.empty() && step.front() != '#') steps.emplace_back(number, std::string(step));
  }
  return steps;
}

}  // namespace kervo::properties
