// The command line of kervo-plot, shared by the launcher and the programs of every build series.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kervo::plot {

// A command line that cannot be used; the text says why.
class Usage_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Color_Choice { truecolor, palette, bitonal, grey };

struct Plot_Options {
  std::string drawing;  // the DXF file
  std::string driver;   // a deliverable's file or name; empty: the English interface-14 one
  std::string config;   // saved plotter configuration; empty: the one shipped for the printer
  std::vector<std::pair<std::string, std::string>> settings;  // --set ITEM=VALUE, in order
  std::optional<std::string> media;
  std::optional<std::string> source;
  std::optional<int> resolution;
  std::optional<Color_Choice> color;
  std::optional<int> copies;
  std::string output;   // a file, "-" for standard output, or a folder ending in a separator
  std::string preview;  // PNG of the printer data; empty: none
  std::optional<long long> cancel_after_rows;
  std::optional<double> units_per_mm;  // --scale PAPER:UNITS; none: fit the printable area
  bool rotate = false;
  bool describe = false;
  bool quiet = false;
  bool progress = false;
  bool help = false;
  bool version = false;
};

// Throws Usage_Error for an unknown option, a missing or malformed value, a missing drawing, or a
// file to be written that is the drawing, the configuration or (the preview) the printer data.
Plot_Options parse_options(const std::vector<std::string>& args);

// The configuration shipped for printer variant 0, in the config folder beside the program.
std::string shipped_configuration();

// A file that a plot reads or writes, as the command line names it.
struct Named_File {
  std::string what, path;
};
// What a plot reads: the drawing and the configuration (the shipped one when --config is absent).
std::vector<Named_File> files_read(const Plot_Options& options);
// Throws Usage_Error when `written` is one of `others` as they are now (the same file, through a
// link too, or the same path when it is not there yet): checked again just before it is written.
void refuse_same(const Named_File& written, const std::vector<Named_File>& others);

// The --help text.
std::string usage_text();
// The --version text.
std::string version_text();

// Where printer data goes when --output names a folder: the file the program writes there for
// the device, named after the drawing ("plan.dxf" gives "plan.prn").
std::string device_file_name(const std::string& drawing);
// The printer data file when no --output is given: the drawing's name with ".prn", in the current folder.
std::string default_output(const std::string& drawing);

}  // namespace kervo::plot
