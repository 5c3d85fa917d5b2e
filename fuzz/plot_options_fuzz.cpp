// The plot program's command line: one argument a line.
#include <cstdint>
#include <string>
#include <vector>

#include "plot_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Starting with one empty argument keeps args.back() valid from the first byte; "a\nb" gives two
  // arguments.
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  // Only Usage_Error is an accepted refusal; another exception escapes and counts as a crash.
  try {
    const kervo::plot::Plot_Options o = kervo::plot::parse_options(args);
    if (!o.drawing.empty()) (void)kervo::plot::device_file_name(o.drawing), (void)kervo::plot::default_output(o.drawing);
  } catch (const kervo::plot::Usage_Error&) {
  }
  return 0;
}
