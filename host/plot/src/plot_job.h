// One plot the way the host runs it: the deliverable loaded, its definition configured, the
// device through its sequence, the drawing rendered, the printer data kept and previewed.
#pragma once
#include <stdexcept>
#include <string>

#include "deliverable_lookup.h"
#include "plot_options.h"

namespace kervo::plot {

// A failure, as the one line the user sees.
class Plot_Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Plot_Result { done, cancelled };

// Throws Plot_Failure (and Usage_Error) with the line to print.
Plot_Result run_plot(const Plot_Options& options, const Found_Deliverable& deliverable);

// --describe: what the definition and the capabilities file say, on standard output, with the
// printer variant of the configuration (--config and --set as a plot takes them).
void describe_deliverable(const Found_Deliverable& deliverable, const Plot_Options& options);

}  // namespace kervo::plot
