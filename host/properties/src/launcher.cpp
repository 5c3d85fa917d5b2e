// kervo-properties: finds the build series of the deliverable that --driver names and runs the
// program of that series (kervo-properties-<tag>, beside this one) with the same arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "deliverable_lookup.h"
#include "properties_options.h"

int main(int argc, char** argv) {
  using namespace kervo::properties;
  const kervo::Deliverable_Row* row = nullptr;
  try {
    const Properties_Options options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help || options.version) {
      std::fputs((options.help ? usage_text() : version_text()).c_str(), stdout);
      return 0;
    }
    row = kervo::plot::find_deliverable(options.driver).row;
  } catch (const Usage_Error& e) {
    std::fprintf(stderr, "kervo-properties: %s\n", e.what());
    return 2;
  }
  const std::string why = kervo::plot::run_series_program("kervo-properties", *row, argv);
  std::fprintf(stderr, "kervo-properties: %s\n", why.c_str());
  return 1;
}
