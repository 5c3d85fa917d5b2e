// The saved plotter configuration and the command line's choices, put into a definition.
#pragma once
#include <stdexcept>
#include <string>

#include "mx_plotter_def.h"
#include "plot_options.h"

namespace kervo::plot {

// A choice the printer does not offer (media, source, colour system, resolution, custom item).
class Settings_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The configuration shipped for printer variant 0, in the config folder beside the program.
std::string shipped_configuration();

// Reads the saved configuration into the definition's configuration, then applies the options.
// Throws Settings_Error, or the platform's MX_Error for a configuration file it cannot read.
void apply_settings(MX_Plotter_Definition& definition, const Plot_Options& options);

}  // namespace kervo::plot
