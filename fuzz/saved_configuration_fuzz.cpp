// A saved plotter configuration read; what reads is written, read again and written again to the
// same text.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "kervo_plotcfg.h"
#include "mx_plotter_def.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& dir = kervo::fuzz::scratch();
  const auto input = dir / "input.pcfg", first = dir / "first.pcfg", second = dir / "second.pcfg";
  kervo::fuzz::write_file(input, std::string_view(reinterpret_cast<const char*>(data), size));
  MX_Std_Plotter_Configuration config;
  // Arbitrary bytes may well be refused; that is a normal outcome and ends the run.
  try {
    kervo::plotcfg::read_configuration(input.string(), config);
  } catch (const MX_Error&) {
    return 0;
  }
  // From here the same exception is a failure, since the text was written from a configuration
  // that had been accepted.
  try {
    kervo::plotcfg::write_configuration(first.string(), config);
    // A fresh object, so that a value lost in saving is not hidden by one left from the first
    // read.
    MX_Std_Plotter_Configuration again;
    kervo::plotcfg::read_configuration(first.string(), again);
    kervo::plotcfg::write_configuration(second.string(), again);
  } catch (const MX_Error&) {
    kervo::fuzz::broken("a configuration that was read does not save and read back");
  }
  // The input itself is not compared, as it need not be laid out the way the writer does it.
  if (kervo::fuzz::read_file(first) != kervo::fuzz::read_file(second))
    kervo::fuzz::broken("saving what was read back changes the text");
  return 0;
}
