// Page-geometry tests: a device given a plotter definition that the test owns, and the reading of
// the Job_Settings fields that compute_page_margins writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "raster.h"
#include "written_texts.h"

namespace kervo::test {

// The device's own definition lives in a protected member of the platform base. The test hands
// in a definition it owns and takes it back before the device goes.
struct Definition_Slot : RASTER_Driver {
  static MX_Plotter_Definition*& of(RASTER_Driver& device) { return device.*(&Definition_Slot::m_plotter_definition); }
};

class Lent_Definition {
 public:
  Lent_Definition(RASTER_Driver& device, MX_Plotter_Definition* definition) : device_(device) {
    Definition_Slot::of(device_) = definition;
  }
  Lent_Definition(const Lent_Definition&) = delete;
  Lent_Definition& operator=(const Lent_Definition&) = delete;
  ~Lent_Definition() { Definition_Slot::of(device_) = nullptr; }

 private:
  RASTER_Driver& device_;
};

// The geometry fields of Job_Settings: paper width and length, printable width and length (each
// twice), 0x34, margin, media flags, source code, paper code, borderless extension.
struct Job_Geometry {
  int32_t paper_width, paper_length, printable_width, printable_length, printable_width_again,
      printable_length_again, zero, margin, media_flags, source_code, paper_code, extension;
  friend bool operator==(const Job_Geometry&, const Job_Geometry&) = default;
};

inline constexpr size_t job_geometry_offsets[] = {0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30,
                                                  0x34, 0x38, 0x4C, 0x54, 0x58, 0x78};

inline Job_Geometry job_geometry(const Job_Settings& job) {
  return {job.i32(0x1C), job.i32(0x20), job.i32(0x24), job.i32(0x28), job.i32(0x2C), job.i32(0x30),
          job.i32(0x34), job.i32(0x38), job.i32(0x4C), job.i32(0x54), job.i32(0x58), job.i32(0x78)};
}

inline void PrintTo(const Job_Geometry& g, std::ostream* os) {
  *os << "paper " << g.paper_width << " x " << g.paper_length << ", printable " << g.printable_width << " x "
      << g.printable_length << " (" << g.printable_width_again << " x " << g.printable_length_again << "), 0x34 "
      << g.zero << ", margin " << g.margin << ", flags 0x" << std::hex << static_cast<uint32_t>(g.media_flags)
      << std::dec << ", source " << g.source_code << ", paper code " << g.paper_code << ", extension "
      << g.extension;
}

}  // namespace kervo::test
