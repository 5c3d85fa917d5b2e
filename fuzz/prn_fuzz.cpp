// Printer data decoded as kervo-prn does it: the jobs checked, the header as JSON, each page's rows
// read and written as a PNG.
#include <cstdint>
#include <span>
#include <stdexcept>

#include "fuzz_support.h"
#include "kervo_prn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::vector<kervo::prn::Job> jobs;
  try {
    jobs = kervo::prn::parse(bytes);
  } catch (const kervo::prn::Format_Error&) {
    return 0;
  }
  (void)kervo::prn::header_json(jobs);
  const auto png = kervo::fuzz::scratch() / "page.png";
  for (const auto& job : jobs) {
    if (!job.has_page) continue;
    try {
      kervo::prn::Row_Reader rows(bytes, job.page);
      int32_t count = 0;
      while (rows.next()) ++count;
      if (count != job.page.height) kervo::fuzz::broken("a checked page reads back a different row count");
      kervo::prn::write_png(bytes, job, png.string());
    } catch (const kervo::prn::Format_Error&) {
      kervo::fuzz::broken("a page that parse checked does not decode");
    } catch (const std::runtime_error&) {
    }
  }
  return 0;
}
