// kervo-plot-<tag>: the plot program of one build series (kervo-plot chooses it by the deliverable).
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deliverable_lookup.h"
#include "kervo_series.h"
#include "plot_job.h"
#include "plot_options.h"

int main(int argc, char** argv) {
  using namespace kervo::plot;
  // Past a file-size limit a write fails (EFBIG): the plot fails with one line, its temporary
  // files removed, instead of ending by the signal.
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    const Plot_Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help || options.version) {
      std::fputs((options.help ? usage_text() : version_text()).c_str(), stdout);
      return 0;
    }
    const Found_Deliverable deliverable = find_deliverable(options.driver);
    if (std::string(deliverable.row->tag) != kervo::series::tag)
      throw Usage_Error(std::string(deliverable.row->name) + " is of series " + deliverable.row->series +
                        "; run it through kervo-plot");
    if (options.describe) {
      describe_deliverable(deliverable, options);
      return 0;
    }
    if (run_plot(options, deliverable) == Plot_Result::cancelled) {
      std::fprintf(stderr, "kervo-plot: the plot was cancelled\n");
      return 3;
    }
    return 0;
  } catch (const Usage_Error& e) {
    std::fprintf(stderr, "kervo-plot: %s\n", e.what());
    return 2;
  } catch (const Plot_Failure& e) {
    std::fprintf(stderr, "kervo-plot: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kervo-plot: %s\n", e.what());
    return 1;
  }
}
