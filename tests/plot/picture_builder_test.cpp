// A drawing goes to the renderer a part at a time: however much one entity adds, and however much
// each primitive covers, no part holds more than a few thousand primitives or more than a bounded
// amount of drawing, so memory stays bounded and the progress line keeps moving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kervo_dxf/dxf_file.h"
#include "kervo_dxf/placement.h"
#include "mx_palette.h"
#include "picture_builder.h"
#include "test_device.h"

namespace {

using namespace kervo;

// Counts what the device is handed without keeping it: the drawings below hand over millions.
class Counting_Device : public kervo::test::Test_Device {
 public:
  explicit Counting_Device(MX_Int_XY window) : Test_Device(MX_True_Color_System, window) {
    records().dot.set(this, on_dot, 0, 1);
    records().polytriangle.set(this, on_strip, 0, 1);
    records().rgb32_image.set(this, on_row, 0, 1);
  }
  long long dot_calls = 0, strip_calls = 0, row_calls = 0;

 private:
  static Counting_Device& self(MX_Renderer_Data* d) { return *static_cast<Counting_Device*>(d); }
  static void on_dot(MX_Renderer_Data* d, const MX_Rendition&, const MX_DCI_Point&, const uint32_t*) {
    ++self(d).dot_calls;
  }
  static void on_strip(MX_Renderer_Data* d, const MX_Rendition&, int, const MX_DCI_Point*) { ++self(d).strip_calls; }
  static void on_row(MX_Renderer_Data* d, const MX_Rendition&, const MX_DCI_Point&, const MX_DCI_Point&, int,
                     const uint8_t*) {
    ++self(d).row_calls;
  }
};

std::string entities(const std::string& body, const std::string& blocks = "") {
  std::string text;
  if (!blocks.empty()) text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return text + "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

std::string xy(int code, double x, double y) {
  return std::to_string(code) + "\n" + std::to_string(x) + "\n" + std::to_string(code + 10) + "\n" +
         std::to_string(y) + "\n";
}

// One solid HATCH shaped as a comb: `teeth` teeth standing on a bar, a polygon that is not convex
// and is drawn as one run per tooth on every row.
std::string comb(int teeth, double width, double height) {
  const double pitch = width / teeth;
  std::vector<std::pair<double, double>> points{{0, 0}, {width, 0}};
  for (int i = teeth - 1; i >= 0; --i) {
    const double x = i * pitch;
    points.insert(points.end(), {{x + pitch, 2}, {x + pitch, height}, {x + pitch / 2, height}, {x + pitch / 2, 2}});
  }
  std::string hatch = "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n" +
                      std::to_string(points.size()) + "\n";
  for (const auto& [x, y] : points) hatch += xy(10, x, y);
  return entities(hatch + "97\n0\n75\n1\n76\n1\n98\n0\n");
}

// A block of one SOLID covering the whole drawing, inserted `count` times at one place.
std::string page_fills(int count) {
  const std::string solid = "0\nSOLID\n8\n0\n" + xy(10, 0, 0) + xy(11, 100, 0) + xy(12, 0, 100) + xy(13, 100, 100);
  return entities("0\nINSERT\n8\n0\n2\nP\n" + xy(10, 0, 0) + "70\n" + std::to_string(count) + "\n71\n1\n44\n0\n45\n0\n",
                  "0\nBLOCK\n8\n0\n2\nP\n70\n0\n" + xy(10, 0, 0) + solid + "0\nENDBLK\n");
}

// `count` lines across the drawing, each as wide as half its length.
std::string wide_lines(int count) {
  std::string body;
  for (int i = 0; i < count; ++i)
    body += "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n43\n50\n" + xy(10, 0, 50 + i % 3) + xy(10, 100, 50 + i % 3);
  return entities(body);
}

// One LWPOLYLINE of `count` vertices zigzagging across the drawing.
std::string long_polyline(int count) {
  std::string line = "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(count) + "\n70\n0\n";
  for (int i = 0; i < count; ++i) line += xy(10, i % 100, i / 100 * 10 + i % 2);
  return entities(line);
}

// Page fills, then `lines` short lines: what follows a part of much work goes in parts of its own size.
std::string fills_then_lines(int fills, int lines) {
  std::string body;
  for (int i = 0; i < fills; ++i)
    body += "0\nSOLID\n8\n0\n" + xy(10, 0, 0) + xy(11, 100, 0) + xy(12, 0, 100) + xy(13, 100, 100);
  for (int i = 0; i < lines; ++i) body += "0\nLINE\n8\n0\n" + xy(10, i % 100, 1) + xy(11, i % 100, 2);
  return entities(body);
}

// `copies` side by side of a solid HATCH of `points` vertices on a circle of radius 1: convex, drawn as
// strips of as many points, each about a pixel on the page.
std::string round_fills(int copies, int points) {
  std::string hatch = "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n3\n72\n0\n73\n1\n93\n" +
                      std::to_string(points) + "\n";
  for (int i = 0; i < points; ++i) hatch += xy(10, std::cos(i * 2 * M_PI / points), std::sin(i * 2 * M_PI / points));
  return entities(
      "0\nINSERT\n8\n0\n2\nR\n" + xy(10, 0, 0) + "70\n" + std::to_string(copies) + "\n71\n1\n44\n3\n45\n0\n",
      "0\nBLOCK\n8\n0\n2\nR\n70\n0\n" + xy(10, 0, 0) + hatch + "97\n0\n75\n1\n76\n1\n98\n0\n0\nENDBLK\n");
}

struct Drawn {
  std::size_t largest_part, parts;
  long long dots, strips, rows;
};

Drawn draw(const std::string& text, MX_Int_XY window) {
  const dxf::Dxf_File file = dxf::Dxf_File::parse(text, "case.dxf");
  Counting_Device device(window);
  const plot::Device_Area area{window.x, 1, window.y};
  const dxf::Placement placement =
      dxf::Placement::compute(file.extents(), dxf::Printable_Area{area.max_x, area.max_y - area.min_y, 360});
  dxf::Flatten_Options flatten;
  flatten.chord_tolerance = placement.chord_tolerance();
  MX_Palette palette;
  plot::Color_Mapper colors(MX_True_Color_System, palette);
  MX_Renderer renderer(device);
  plot::Progress_Line progress(nullptr);
  plot::draw_drawing(file, flatten, placement, area, colors, renderer, progress);
  return {renderer.largest_part(), renderer.parts(), device.dot_calls, device.strip_calls, device.row_calls};
}

struct Part_Case {
  const char* name;
  std::string drawing;
  MX_Int_XY window;
  std::size_t most_in_a_part;  // what one part may hold
  long long Drawn::*drawn;     // what the device must have received
  long long at_least;
  std::size_t most_parts = SIZE_MAX;
};

void PrintTo(const Part_Case& c, std::ostream* out) { *out << c.name; }

class DrawnByParts : public ::testing::TestWithParam<Part_Case> {};

TEST_P(DrawnByParts, NoPartHoldsMoreThanItsBound) {
  const Part_Case& c = GetParam();
#ifdef KERVO_PLOT_SKIP_MILLIONS_OF_POINTS
  if (std::string(c.name) == "StripsOfManyPoints") GTEST_SKIP() << "seconds under the sanitizers; the normal build runs it";
#endif
  const Drawn drawn = draw(c.drawing, c.window);
  EXPECT_LE(drawn.largest_part, c.most_in_a_part);
  EXPECT_GE(drawn.*c.drawn, c.at_least);
  EXPECT_LE(drawn.parts, c.most_parts);
}

INSTANTIATE_TEST_SUITE_P(
    Plot, DrawnByParts,
    ::testing::Values(
        // 150 teeth 4 pixels apart on 400 rows: some 60,000 one-pixel runs of a single polygon.
        Part_Case{"CombOfManyRuns", comb(150, 600, 400), {600, 400}, 4096, &Drawn::dots, 100'000},
        // Each SOLID fills the 2,000 x 2,000 pixel window: four million pixels a primitive.
        Part_Case{"PageSizedFills", page_fills(40), {2000, 2000}, 5, &Drawn::strips, 40},
        // Lines 3,000 pixels long and 1,500 wide: four and a half million pixels each.
        Part_Case{"WideLines", wide_lines(40), {3000, 3000}, 4, &Drawn::rows, 40 * 1000},
        // One polyline of 4,999 segments is handed over in parts too.
        Part_Case{"LongPolyline", long_polyline(5'000), {1000, 2000}, 4096, &Drawn::rows, 4'999},
        // Five fills of four million pixels make a part; the 4,000 lines after them one more.
        Part_Case{"PartsAfterAFullOne", fills_then_lines(5, 4000), {2000, 2000}, 4096, &Drawn::rows, 4000, 4},
        // 2,100 strips of 1,024 points, a triangle each point: held to about 2,000 a part.
        Part_Case{"StripsOfManyPoints", round_fills(2100, 1024), {2000, 100}, 2050, &Drawn::strips, 2100}),
    [](const ::testing::TestParamInfo<Part_Case>& info) { return std::string(info.param.name); });

}  // namespace
