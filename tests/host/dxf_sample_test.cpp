// The sample drawings read completely, with the entity counts and extents their generator gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {
namespace {

// One row of expected results. The rows further down fill it by position, so a reordered or
// inserted field shifts the values in each of them.
struct Sample {
  const char* file;
  const char* version;
  std::size_t polylines, polygons, dots;
  double width, height;
  // Number of TEXT entities the loader is expected to report as skipped, not draw.
  int texts;
};

class DxfSamples : public testing::TestWithParam<Sample> {};

TEST_P(DxfSamples, ReadWithTheirCountsAndExtents) {
  const Sample& s = GetParam();
  const Dxf_File f = Dxf_File::load(std::filesystem::path(KERVO_SOURCE_DIR) / "samples" / s.file);
  const Drawing d = f.drawing({0.05});
  EXPECT_EQ(f.version(), s.version);
  EXPECT_EQ(d.polylines.size(), s.polylines);
  EXPECT_EQ(d.polygons.size(), s.polygons);
  EXPECT_EQ(d.dots.size(), s.dots);
  const Extents e = d.extents();
  // With the lower corner pinned to the origin, the upper corner equals the sheet size, for
  // example 29700 by 21000 for the floor plan.
  EXPECT_DOUBLE_EQ(e.min.x, 0);
  EXPECT_DOUBLE_EQ(e.min.y, 0);
  EXPECT_DOUBLE_EQ(e.max.x, s.width);
  EXPECT_DOUBLE_EQ(e.max.y, s.height);
  // The whole map is compared, so a skipped entity of another type fails the test just as a wrong
  // TEXT count does.
  EXPECT_EQ(f.skipped(), (std::map<std::string, int>{{"TEXT", s.texts}}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DxfSamples,
    testing::Values(Sample{"floor_plan.dxf", "AC1015", 75, 6, 0, 29700, 21000, 7},
                    Sample{"mechanical_part.dxf", "AC1015", 30, 3, 10, 420, 297, 4},
                    Sample{"schematic.dxf", "AC1009", 70, 4, 0, 420, 297, 8},
                    Sample{"color_test.dxf", "AC1015", 32, 266, 0, 420, 297, 11},
                    Sample{"bench/a0_bench.dxf", "AC1015", 2307, 50, 0, 1189, 841, 2}),
    [](const auto& info) {
      // The stem drops folder and extension, so "bench/a0_bench.dxf" becomes "a0_bench".
      // GoogleTest accepts only unique names of letters, digits and underscores, so two samples
      // must not share a stem, even in different folders.
      std::string name = std::filesystem::path(info.param.file).stem().string();
      return name;
    });

TEST(DxfSamples, ColourSheetHoldsTheListColoursAndGreys) {
  const Drawing d = Dxf_File::load(std::filesystem::path(KERVO_SOURCE_DIR) / "samples" / "color_test.dxf").drawing();
  // One polygon of exactly this colour is enough; its position and size play no part.
  auto filled = [&](Rgb c) {
    return std::any_of(d.polygons.begin(), d.polygons.end(), [&](const Polygon& p) { return p.color == c; });
  };
  for (Rgb c : {Rgb{255, 255, 255}, Rgb{255, 0, 0}, Rgb{255, 255, 0}, Rgb{0, 255, 0}, Rgb{0, 255, 255}, Rgb{0, 0, 255},
                Rgb{255, 0, 255}, Rgb{0, 0, 0}, Rgb{128, 128, 128}, Rgb{51, 51, 51}, Rgb{204, 204, 204}})
    EXPECT_TRUE(filled(c)) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  // Weights are matched exactly: one polyline must have 2.0 and one 0.0, and a second of either
  // fails too.
  std::vector<double> weights;
  for (const auto& p : d.polylines) weights.push_back(p.weight_mm);
  EXPECT_EQ(std::count(weights.begin(), weights.end(), 2.0), 1);
  EXPECT_EQ(std::count(weights.begin(), weights.end(), 0.0), 1);
}

TEST(DxfSamples, FloorPlanLeavesTheNotesLayerOut) {
  const Drawing d = Dxf_File::load(std::filesystem::path(KERVO_SOURCE_DIR) / "samples" / "floor_plan.dxf").drawing();
  // The check goes by colour, not by layer name, so a single pure yellow polyline from any source
  // in the sample fails it.
  const auto yellow = std::count_if(d.polylines.begin(), d.polylines.end(),
                                    [](const Polyline& p) { return p.color == Rgb{255, 255, 0}; });
  EXPECT_EQ(yellow, 0);
}

}  // namespace
}  // namespace kervo::dxf
