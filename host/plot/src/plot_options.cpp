/*
 * Turns the command line into one Plot_Options, or throws Usage_Error with the line to print. The
 * arguments are walked once, each value being checked as its option is met; what depends on
 * several options together, such as a preview that names the drawing, is checked after the walk,
 * once their order no longer matters. The helpers that name the files a plot reads and writes
 * serve both this check and the job itself, so that the paths compared here are the ones used
 * later. The job repeats the preview's comparison when the printer data exists.
 */
#include "plot_options.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "deliverable_lookup.h"
#include "same_file.h"

namespace kervo::plot {

namespace {

// Both bounds belong to the range. The message prints them with std::to_string, which gives a
// double six decimals: 1e-6 reads 0.000001, but a smaller bound would read as zero.
template <class Number>
Number parse_number(const std::string& option, const std::string& text, Number low, Number high) {
  Number value{};
  // from_chars ignores the locale and takes neither leading blanks nor a plus sign. It stops at
  // the first character that does not fit, so "12x", or "2.5" for an int, parses without an error
  // code; comparing `end` with the end of the text is what refuses them.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // NaN passes every comparison: only a finite number within the range is taken.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(static_cast<double>(value)) ||
      !(value >= low && value <= high))
    throw Usage_Error(option + ": \"" + text + "\" is not a number from " + std::to_string(low) + " to " +
                      std::to_string(high));
  return value;
}

Color_Choice parse_color(const std::string& text) {
  // Names match exactly, case included: "Grey" is refused. A name added here must also go into the
  // message below and the usage text.
  static const std::map<std::string, Color_Choice> names = {{"truecolor", Color_Choice::truecolor},
                                                            {"palette", Color_Choice::palette},
                                                            {"bitonal", Color_Choice::bitonal},
                                                            {"grey", Color_Choice::grey}};
  auto it = names.find(text);
  if (it == names.end()) throw Usage_Error("--color: \"" + text + "\" is none of truecolor, palette, bitonal, grey");
  return it->second;
}

// PAPER:UNITS, millimetres of paper for drawing units: "1:1", "1:50", "2:1".
double parse_scale(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos) throw Usage_Error("--scale: \"" + text + "\" is not of the form PAPER:UNITS");
  // The lower limit is above zero, so the division below cannot be by zero. Only the first colon
  // splits: in "1:2:3" the units part is "2:3", which parse_number refuses.
  const double paper = parse_number<double>("--scale", text.substr(0, colon), 1e-6, 1e6);
  const double units = parse_number<double>("--scale", text.substr(colon + 1), 1e-6, 1e6);
  // Drawing units per millimetre of paper, the inverse of the order typed: "1:50" gives 50, "2:1"
  // gives 0.5.
  return units / paper;
}

std::pair<std::string, std::string> parse_setting(const std::string& text) {
  // The first equals sign ends the item's name, so the value may hold more of them or be empty;
  // only an empty name is refused.
  const auto equals = text.find('=');
  if (equals == std::string::npos || equals == 0) throw Usage_Error("--set: \"" + text + "\" is not ITEM=VALUE");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// A file the plot writes that is one it reads, or the printer data under the preview, would be
// lost: refused before anything is read.
void refuse_one_file_twice(const Plot_Options& o) {
  const std::vector<Named_File> read = files_read(o);
  std::vector<Named_File> before_preview = read;
  if (o.output != "-") {
    // Output to a folder is compared by the file that will be made in it, not by the folder:
    // "out/" with plan.dxf gives out/plan.prn. Standard output has no file to compare, so then the
    // preview is checked against the files read alone.
    const bool device = !o.output.empty() && o.output.back() == '/';
    const Named_File data{o.output.empty() || device ? "the printer data" : "--output",
                          o.output.empty() ? default_output(o.drawing)
                          : device         ? o.output + device_file_name(o.drawing)
                                           : o.output};
    refuse_same(data, read);
    before_preview.push_back(data);
  }
  if (!o.preview.empty()) refuse_same({"--preview", o.preview}, before_preview);
}

}  // namespace

Plot_Options parse_options(const std::vector<std::string>& args) {
  Plot_Options o;
  using Setter = std::function<void(const std::string&)>;
  // The setters hold references to this call's `o`, so the table is built anew for each call and
  // must not become static. A repeated option overwrites its earlier value, except --set, which
  // adds to the list in the order given.
  const std::map<std::string, Setter> valued = {
      {"--driver", [&](const std::string& v) { o.driver = v; }},
      {"--config", [&](const std::string& v) { o.config = v; }},
      {"--set", [&](const std::string& v) { o.settings.push_back(parse_setting(v)); }},
      {"--media", [&](const std::string& v) { o.media = v; }},
      {"--source",
       [&](const std::string& v) {
         if (v != "P0" && v != "P1" && v != "P2" && v != "P3")
           throw Usage_Error("--source: \"" + v + "\" is none of P0, P1, P2, P3");
         o.source = v;
       }},
      {"--resolution",
       [&](const std::string& v) {
         if (v != "360" && v != "720") throw Usage_Error("--resolution: \"" + v + "\" is neither 360 nor 720");
         // stoi cannot throw here, as only the two texts accepted above reach it.
         o.resolution = std::stoi(v);
       }},
      {"--color", [&](const std::string& v) { o.color = parse_color(v); }},
      {"--copies", [&](const std::string& v) { o.copies = parse_number<int>("--copies", v, 1, 9999); }},
      {"--output", [&](const std::string& v) { o.output = v; }},
      {"--preview", [&](const std::string& v) { o.preview = v; }},
      {"--cancel-after-rows",
       [&](const std::string& v) {
         o.cancel_after_rows = parse_number<long long>("--cancel-after-rows", v, 0, 1LL << 40);
       }},
      {"--scale", [&](const std::string& v) { o.units_per_mm = parse_scale(v); }},
  };
  const std::map<std::string, bool*> flags = {{"--rotate", &o.rotate}, {"--describe", &o.describe},
                                              {"--quiet", &o.quiet},   {"--progress", &o.progress},
                                              {"--help", &o.help},     {"-h", &o.help},
                                              {"--version", &o.version}};
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string name = a, value;
    bool inline_value = false;
    // Splits at the first equals sign, so "--set=A=B" passes "A=B" on to parse_setting. Without
    // the leading dashes nothing is split, and a drawing named a=b.dxf stays whole.
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      name = a.substr(0, a.find('='));
      value = a.substr(a.find('=') + 1);
      inline_value = true;
    }
    // Flags are looked up by the whole argument, not by `name`: "--quiet=no" matches no flag and
    // ends as an unknown option instead of switching quiet on.
    if (auto f = flags.find(a); f != flags.end()) {
      *f->second = true;
    } else if (auto v = valued.find(name); v != valued.end()) {
      if (!inline_value) {
        if (i + 1 >= args.size()) throw Usage_Error(name + " needs a value");
        // The next argument is taken whatever it looks like, which lets "--output -" work; it also
        // means that "--output --quiet" names a file. Advancing `i` keeps the value from being
        // read again as an option.
        value = args[++i];
      }
      v->second(value);
    } else if (a.size() > 1 && a[0] == '-') {
      throw Usage_Error("unknown option " + a + " (see --help)");
    } else {
      // A lone "-" lands here too, as a drawing's name, since the test above wants more than one
      // character.
      positional.push_back(a);
    }
  }
  // Help and version need no drawing, so they leave before the checks below; a bad option among
  // the arguments has already thrown by now.
  if (o.help || o.version) return o;
  if (positional.size() > 1) throw Usage_Error("one drawing at a time, not \"" + positional[1] + "\" as well");
  if (!positional.empty()) o.drawing = positional.front();
  if (o.drawing.empty() && !o.describe) throw Usage_Error("no drawing given (see --help)");
  // Describing writes neither printer data nor a preview, and its drawing may be empty, so there
  // is nothing to compare.
  if (!o.describe) refuse_one_file_twice(o);
  return o;
}

// The parts are joined without a separator, so program_folder() has to end in one.
std::string shipped_configuration() { return program_folder() + "config/KERVO_Durnv_Device_0.pcfg"; }

// Exactly one configuration is listed, the shipped one when --config is empty, so that a plot
// cannot overwrite that either.
std::vector<Named_File> files_read(const Plot_Options& o) {
  return {{"the drawing", o.drawing},
          o.config.empty() ? Named_File{"the configuration", shipped_configuration()} : Named_File{"--config", o.config}};
}

// Throws at the first match, naming both sides: "--preview a.prn is the printer data a.prn, which
// it would replace".
void refuse_same(const Named_File& written, const std::vector<Named_File>& others) {
  for (const Named_File& other : others)
    if (same_file(written.path, other.path))
      throw Usage_Error(written.what + " " + written.path + " is " + other.what + " " + other.path +
                        ", which it would replace");
}

// Drops the folders and the last extension only: in/plan.v2.dxf gives plan.v2.prn.
std::string device_file_name(const std::string& drawing) {
  return std::filesystem::path(drawing).stem().string() + ".prn";
}

// Without a folder in front, the name is relative and the file lands in the current folder, not
// beside the drawing.
std::string default_output(const std::string& drawing) { return device_file_name(drawing); }

std::string version_text() { return "kervo-plot 1.0\n"; }

// Printed as it stands, line breaks and columns included. The choices and defaults are written out
// by hand and must follow parse_options; a closing parenthesis right before a double quote would
// end the literal early.
std::string usage_text() {
  return R"(Usage: kervo-plot [options] DRAWING.dxf
       kervo-plot [--driver NAME|PATH] --describe

Plots a DXF drawing through a KERVO Durnv deliverable the way the host does, and writes the
printer data that the maker's rendering library produces.

  --driver NAME|PATH      the deliverable: a .mvx file, its name in the build tree, or its
                          language (ge, de-DE; ge:12 for interface 12; default the highest)
                          (default: the English interface-14 deliverable)
  --config FILE           saved plotter configuration (default: the one shipped for the printer)
  --set ITEM=VALUE        a custom configuration item (repeatable); booleans take on or off,
                          numbers the item's range
  --media NAME            media size, a name of the deliverable's own language (see --describe)
                          or of any other; it chooses the source whose list holds it, and
                          must be a size of the configured printer variant (Device_ID)
  --source P0|P1|P2|P3    media source: roll, roll saving, borderless roll, manual feed
  --resolution 360|720    plot resolution in dots per inch
  --color truecolor|palette|bitonal|grey
                          colour system of the page
  --copies N              copies (a named file receives one; a device receives them all)
  --scale PAPER:UNITS     plot to scale, PAPER millimetres for UNITS drawing units (1:1, 1:50);
                          default: fit the drawing to the printable area, aspect kept
  --rotate                turn the drawing by 90 degrees when it fits better that way
  --output PATH           a file (default: the drawing's name with .prn, in the current folder);
                          "-" for standard output; a folder ending in "/" is a device: the data
                          goes to DRAWING.prn in that folder, beside the copies spool file kervo.cpy
  --preview PNG           decode the printer data into a picture of the page
  --cancel-after-rows N   cancel the job once N rows have gone to the rendering library
  --describe              print what the deliverable says of the printer and the media sizes
                          of the configured printer variant, and exit
  --progress              show progress on standard error even when it is not a terminal
  --quiet                 print nothing but errors
  --version               the program's version
  --help                  this text

Exit status: 0 done, 1 failed (one line on standard error says why), 2 bad command line
(or a media size the printer variant or the source does not take), 3 cancelled.
)";
}

}  // namespace kervo::plot
