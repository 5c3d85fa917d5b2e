// The saved plotter configuration and the command line's choices, put into a definition.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>

#include "mx_plotter_def.h"
#include "plot_options.h"
#include "windows.h"

namespace kervo::plot {

// A choice the printer does not offer (media, source, colour system, resolution, custom item).
class Settings_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every --set item of the printer's custom item table within the range the table gives; throws
// Usage_Error for one that is not. Checked before the drawing is read; a saved configuration is
// taken as it is.
void check_setting_ranges(const Plot_Options& options);

// The media source (0 to 3 for P0 to P3) whose paper-size list in the driver's resources holds
// the size; none for a size of no list (a user size).
std::optional<int> source_of(HMODULE driver, const std::string& size);

// The configuration shipped for printer variant 0, in the config folder beside the program.
std::string shipped_configuration();

// Reads the saved configuration into the definition's configuration, then applies the options.
// `driver`: the deliverable's library, whose paper-size lists say each size's media source.
// Throws Settings_Error (Usage_Error for options that contradict each other), or the platform's
// MX_Error for a configuration file it cannot read.
void apply_settings(MX_Plotter_Definition& definition, const Plot_Options& options, HMODULE driver);

}  // namespace kervo::plot
