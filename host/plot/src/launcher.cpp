// kervo-plot: finds the build series of the deliverable that --driver names and runs the plot
// program of that series (kervo-plot-<tag>, beside this one) with the same arguments. A process
// holds the platform libraries of one series only, so each series has its own plot program.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "deliverable_lookup.h"
#include "plot_options.h"

int main(int argc, char** argv) {
  using namespace kervo::plot;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string program;
  try {
    const Plot_Options options = parse_options(args);
    if (options.help) {
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    }
    program = program_folder() + "kervo-plot-" + find_deliverable(options.driver).row->tag;
  } catch (const Usage_Error& e) {
    std::fprintf(stderr, "kervo-plot: %s\n", e.what());
    return 2;
  }
  execv(program.c_str(), argv);
  std::fprintf(stderr, "kervo-plot: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}
