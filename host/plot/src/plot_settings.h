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

// Where a media size stands in the driver's paper-size tables: its media source (0 to 3 for P0
// to P3) and its row in that source's table.
struct Listed_Size {
  int source;
  size_t row;
};
// The size's place, by the names of the driver's language; none for a size of no table (a user
// size, which every list takes as "UserDefined").
std::optional<Listed_Size> listed_size(HMODULE driver, const std::string& size);

// The printer variant the configuration holds (Device_ID; 0 when it holds none).
int configured_variant(const MX_Plotter_Definition& definition);

// Device_ID 0, 1 or 2: the variants the driver has paper-size lists for.
bool is_printer_variant(int variant);

// Whether printer variant `variant` prints the size: a listed size when the variant's list of its
// source holds the row, a user size on any variant. No size on a variant outside 0 to 2.
bool variant_offers(int variant, const std::optional<Listed_Size>& size);

// Reads the saved configuration into the definition's configuration, then applies the options.
// `driver`: the deliverable's library, whose paper-size lists say each size's media source.
// Throws Settings_Error (Usage_Error for options that contradict each other), or the platform's
// MX_Error for a configuration file it cannot read.
void apply_settings(MX_Plotter_Definition& definition, const Plot_Options& options, HMODULE driver);

// Refuses (Usage_Error) a plot the driver would take as a user-defined size without a word: a
// configured size of another source's list than the configured source's, or one that the
// configured printer variant's list lacks. Runs after apply_settings.
void check_variant_offers(const MX_Plotter_Definition& definition, const Plot_Options& options, HMODULE driver);

}  // namespace kervo::plot
