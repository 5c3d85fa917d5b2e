// Reading a DXF file (R12 to 2018, text form) into the neutral drawing model.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kervo_dxf/drawing.h"

namespace kervo::dxf {

// A file that cannot be read or is not a DXF drawing we understand. line() is 0 when unknown.
class Dxf_Error : public std::runtime_error {
 public:
  Dxf_Error(std::string file, std::size_t line, const std::string& detail);
  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }
  const std::string& detail() const { return detail_; }

 private:
  std::string file_;
  std::size_t line_;
  std::string detail_;
};

// How far the flattening of one long curve has come: told every few ten thousand points it makes.
class Flatten_Progress {
 public:
  virtual void flattening(std::size_t points) = 0;

 protected:
  ~Flatten_Progress() = default;
};

struct Flatten_Options {
  double chord_tolerance = 0.01;     // largest distance of a chord from its curve, in drawing units
  double default_weight_mm = 0.25;   // for the lineweight "default"
  Flatten_Progress* progress = nullptr;  // told while a long curve is flattened, when given
};

struct Dxf_Content;

// How far a long load has come: told after each piece of the file read (`size` 0 when unknown), then
// every few thousand entities measured with the INSERTs expanded, every few ten thousand points of a
// long curve flattened to be measured, and at the end of the measuring.
class Load_Progress {
 public:
  virtual void reading(std::uintmax_t bytes, std::uintmax_t size) = 0;
  virtual void measuring(std::size_t entities) = 0;
  virtual void measuring_curve(std::size_t entities, std::size_t /*points*/) { measuring(entities); }

 protected:
  ~Load_Progress() = default;
};

class Dxf_File {
 public:
  // What a drawing may ask for; a file beyond them is refused as it is read.
  static constexpr int max_block_depth = 128;               // levels of blocks inside blocks
  static constexpr std::size_t max_inserted = 50'000'000;   // primitives INSERTs and their arrays add
  static constexpr std::size_t max_inserted_points = 100'000'000;  // their points: a LINE two, a polyline its vertices
  static constexpr std::size_t max_points = 20'000'000;     // points flattening adds to the curves' own
  // Of a SPLINE or a hatch's spline edge: drawings use 2 to 5 or so, and a point costs the square of it.
  static constexpr int max_spline_degree = 25;
  static constexpr std::size_t memory_budget = std::size_t{1} << 30;  // bytes the read entities may take
  // Pixels a plot may write drawing it, held to once it is placed (fills by their box, lines by length
  // times width): twice 100 fills of the largest page at 720 dpi (ARCH E, 9.1e8 pixels), some minutes of
  // filling at the 1e9 pixels a second the renderer fills in true colour, longer where it is all lines.
  static constexpr double max_drawn_pixels = 2e11;

  // Both read the whole file and measure it with its blocks expanded; a file whose entities need more
  // than `budget` bytes is refused where they pass it, before they take it.
  static Dxf_File load(const std::filesystem::path& file, std::size_t budget = memory_budget,
                       Load_Progress* progress = nullptr);
  static Dxf_File parse(std::string_view text, const std::string& name, std::size_t budget = memory_budget);

  // Blocks expanded, hidden layers left out, curves flattened.
  Drawing drawing(const Flatten_Options& options = {}) const;
  // The same, handed to `sink` a primitive at a time.
  void draw(const Flatten_Options& options, Drawing_Sink& sink) const;
  // The pixels drawing it writes where a placement puts `pixels_per_unit` device pixels in a drawing unit
  // and `pixels_per_mm` in a millimetre of paper (for line weights), estimated from above before
  // anything is drawn; `page`, when given, is the box of the drawing the page shows (Placement::shown),
  // and only what can land on it counts. A drawing that asks for more than max_drawn_pixels, or for
  // more than numbers hold, is refused with the line of the entity or INSERT that passes them.
  double pixels_to_draw(double pixels_per_unit, double pixels_per_mm, const Flatten_Options& options = {},
                        const Extents& page = {}) const;
  // What is drawn, with curves measured exactly; empty when nothing is.
  const Extents& extents() const;

  const std::string& name() const;
  const std::string& version() const;  // $ACADVER, "AC1009" when the header has none
  // Entities that cannot be drawn, by kind, as they occur in the file (block definitions once).
  const std::map<std::string, int>& skipped() const;
  // One line such as "not drawn: 3 TEXT, 1 DIMENSION", empty when everything is drawn.
  std::string skipped_summary() const;

 private:
  explicit Dxf_File(std::shared_ptr<const Dxf_Content> content) : content_(std::move(content)) {}
  std::shared_ptr<const Dxf_Content> content_;
};

}  // namespace kervo::dxf
