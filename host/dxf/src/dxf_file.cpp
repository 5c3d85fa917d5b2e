#include "kervo_dxf/dxf_file.h"

#include <fstream>
#include <iterator>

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

Dxf_File Dxf_File::parse(std::string_view text, const std::string& name) {
  Scanned_File scanned = scan_groups(text, name);
  auto content = std::make_shared<Dxf_Content>();
  content->name = name;
  content->version = scanned.version;
  content->skipped = std::move(scanned.skipped);
  read_entities(scanned.groups, *content);
  expand_blocks(*content);
  return Dxf_File(std::move(content));
}

Dxf_File Dxf_File::load(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) throw Dxf_Error(file.string(), 0, "no such file");
  if (std::filesystem::is_directory(file, ec)) throw Dxf_Error(file.string(), 0, "is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in && !in.eof()) throw Dxf_Error(file.string(), 0, "cannot be read");
  return parse(text, file.string());
}

Drawing Dxf_File::drawing(const Flatten_Options& options) const { return build_drawing(*content_, options); }

const Extents& Dxf_File::extents() const { return content_->extents; }
const std::string& Dxf_File::name() const { return content_->name; }
const std::string& Dxf_File::version() const { return content_->version; }
const std::map<std::string, int>& Dxf_File::skipped() const { return content_->skipped; }

std::string Dxf_File::skipped_summary() const {
  std::string text;
  for (const auto& [kind, count] : content_->skipped)
    text += (text.empty() ? "not drawn: " : ", ") + std::to_string(count) + " " + kind;
  return text;
}

}  // namespace kervo::dxf
