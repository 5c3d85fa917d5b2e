/*
 * Turns DXF text, from memory or from a file, into content that can be drawn, measured and asked
 * what it left out. Both ways in end in the same read: the scanner feeds groups to the entity
 * reader, then the blocks are expanded and checked, so a bad block fails the load rather than a
 * later draw. Drawing and pixel estimates work on that finished content and leave it unchanged.
 */
#include "kervo_dxf/dxf_file.h"

#include <fstream>
#include <vector>

#include "drawing_builder.h"
#include "dxf_reader.h"
#include "entities.h"
#include "groups.h"

namespace kervo::dxf {

Dxf_Error::Dxf_Error(std::string file, std::size_t line, const std::string& detail)
    : std::runtime_error(file + (line ? ":" + std::to_string(line) : std::string()) + ": " + detail),
      file_(std::move(file)),
      line_(line),
      detail_(detail) {}

namespace {

std::shared_ptr<Dxf_Content> read(Text_Lines& text, const std::string& name, std::size_t budget,
                                  Load_Progress* progress) {
  auto content = std::make_shared<Dxf_Content>();
  content->name = name;
  Entity_Reader reader(*content, budget);
  Scanned_File scanned = scan_groups(text, name, reader);
  // Stores the entity still open when the groups run out; it has to come before the blocks are
  // expanded, or that entity would be missing there.
  reader.finish();
  content->version = scanned.version;
  // Moved, not copied: what the scanner kept is counted once. A kind the reader counted too stays behind.
  content->skipped.merge(scanned.skipped);
  // With 2 of a kind counted by the reader and 3 by the scanner, the merge leaves the 3 behind and
  // this makes it 5.
  for (const auto& [kind, count] : scanned.skipped) content->skipped[kind] += count;
  expand_blocks(*content, progress);
  return content;
}

// The file read through a buffer of its own, so that every piece read can be told.
class Told_Reading : public std::streambuf {
 public:
  Told_Reading(std::streambuf& file, std::uintmax_t size, Load_Progress* progress)
      : file_(file), size_(size), progress_(progress) {}

 private:
  int_type underflow() override {
    const std::streamsize got = file_.sgetn(piece_.data(), static_cast<std::streamsize>(piece_.size()));
    if (got <= 0) return traits_type::eof();
    setg(piece_.data(), piece_.data(), piece_.data() + got);
    read_ += static_cast<std::uintmax_t>(got);
    if (progress_) progress_->reading(read_, size_);
    // Converted through the traits, so that a byte 0xFF is not taken for the end of the file.
    return traits_type::to_int_type(piece_[0]);
  }

  std::streambuf& file_;
  std::uintmax_t size_, read_ = 0;
  Load_Progress* progress_;
  std::vector<char> piece_ = std::vector<char>(1 << 16);
};

struct Collect : Drawing_Sink {
  void polygon(const Polygon& polygon) override { drawing.polygons.push_back(polygon); }
  void polyline(const Polyline& line) override { drawing.polylines.push_back(line); }
  void dot(const Dot& dot) override { drawing.dots.push_back(dot); }
  Drawing drawing;
};

}  // namespace

Dxf_File Dxf_File::parse(std::string_view text, const std::string& name, std::size_t budget) {
  Text_Lines lines(text);
  return Dxf_File(read(lines, name, budget, nullptr));
}

Dxf_File Dxf_File::load(const std::filesystem::path& file, std::size_t budget, Load_Progress* progress) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) throw Dxf_Error(file.string(), 0, "no such file");
  if (std::filesystem::is_directory(file, ec)) throw Dxf_Error(file.string(), 0, "is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Dxf_Error(file.string(), 0, "cannot be read");
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // A size that cannot be found is told as 0 and does not stop the load.
  Told_Reading told(*in.rdbuf(), ec ? 0 : size, progress);
  std::istream through(&told);
  Text_Lines lines(through);
  return Dxf_File(read(lines, file.string(), budget, progress));
}

Drawing Dxf_File::drawing(const Flatten_Options& options) const {
  Collect collect;
  draw(options, collect);
  // A member is not moved out by a plain return, which would copy the whole drawing.
  return std::move(collect.drawing);
}

void Dxf_File::draw(const Flatten_Options& options, Drawing_Sink& sink) const { flatten(*content_, options, sink); }

double Dxf_File::pixels_to_draw(double pixels_per_unit, double pixels_per_mm, const Flatten_Options& options,
                                const Extents& page) const {
  // Qualified, since the member of the same name hides the free function.
  return dxf::pixels_to_draw(*content_, pixels_per_unit, pixels_per_mm, options.default_weight_mm, page);
}

const Extents& Dxf_File::extents() const { return content_->extents; }
const std::string& Dxf_File::name() const { return content_->name; }
const std::string& Dxf_File::version() const { return content_->version; }
const std::map<std::string, int>& Dxf_File::skipped() const { return content_->skipped; }

// Kinds come in the map's order, as in "not drawn: 2 HATCH (pattern), 1 paper space"; empty when
// nothing was skipped.
std::string Dxf_File::skipped_summary() const {
  std::string text;
  for (const auto& [kind, count] : content_->skipped)
    text += (text.empty() ? "not drawn: " : ", ") + std::to_string(count) + " " + kind;
  return text;
}

}  // namespace kervo::dxf
