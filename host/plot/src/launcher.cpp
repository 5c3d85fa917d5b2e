// kervo-plot: finds the build series of the deliverable that --driver names and runs the plot
// program of that series (kervo-plot-<tag>, beside this one) with the same arguments. A process
// holds the platform libraries of one series only, so each series has its own plot program.
#include <cstdio>
#include <string>
#include <vector>

#include "deliverable_lookup.h"
#include "plot_options.h"

int main(int argc, char** argv) {
  using namespace kervo::plot;
  std::vector<std::string> args(argv + 1, argv + argc);
  const kervo::Deliverable_Row* row = nullptr;
  try {
    const Plot_Options options = parse_options(args);
    if (options.help || options.version) {
      std::fputs((options.help ? usage_text() : version_text()).c_str(), stdout);
      return 0;
    }
    row = find_deliverable(options.driver).row;
  } catch (const Usage_Error& e) {
    std::fprintf(stderr, "kervo-plot: %s\n", e.what());
    return 2;
  }
  std::fprintf(stderr, "kervo-plot: %s\n", run_series_program("kervo-plot", *row, argv).c_str());
  return 1;
}
