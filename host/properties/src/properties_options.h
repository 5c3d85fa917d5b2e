// The command line of kervo-properties, shared by the launcher and the programs of every build
// series, and the script cut at its `reopen` lines.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plot_options.h"

namespace kervo::properties {

using kervo::plot::Usage_Error;

struct Properties_Options {
  std::string driver;    // a deliverable's file or name; empty: the English interface-14 one
  std::string config;    // saved plotter configuration; empty: the one shipped for the printer
  std::string save;      // where the configuration goes after OK; empty: back to `config`
  std::string script;    // the user's steps; empty or "-": standard input
  std::string snapshot;  // folder of the script's snapshots; empty: the current folder
  bool show = false;     // each dialog's controls as it opens
  bool help = false;
  bool version = false;
};

// Throws Usage_Error for an unknown option, a missing value or an argument that is no option.
Properties_Options parse_options(const std::vector<std::string>& args);

std::string usage_text();
std::string version_text();

// Whether a script line is `reopen` (letter case, blanks and a comment after it aside).
bool is_reopen_line(std::string_view line);

// One part of a script: its lines, the first of them line first_line of the whole script.
struct Script_Part {
  int first_line = 1;
  std::string text;
  bool operator==(const Script_Part&) const = default;
};

// One script per opening of the dialog: the lines between `reopen` lines, each part no longer than
// what it holds. A script without `reopen` opens the dialog once; one ending in `reopen` opens it a
// last time with no steps.
std::vector<Script_Part> split_script(std::string_view script);

// The lines of a script that hold a step (neither blank nor only a comment): number and text, the
// first line numbered first_line.
std::vector<std::pair<int, std::string>> step_lines(std::string_view script, int first_line = 1);

// Scripts and words quoted in error lines are bounded: a script longer than this is refused.
inline constexpr size_t max_script_size = 4 << 20;
// A word of the user's as an error line quotes it: its start, with "..." when it was longer.
std::string cut_word(std::string_view word);

}  // namespace kervo::properties
