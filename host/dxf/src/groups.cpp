#include "groups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "kervo_dxf/dxf_file.h"

namespace kervo::dxf {

namespace {

const std::set<std::string, std::less<>> known_versions = {
    "AC1006", "AC1009", "AC1012", "AC1014", "AC1015", "AC1018", "AC1021", "AC1024", "AC1027", "AC1032"};

// Far beyond the kinds any drawing holds.
constexpr std::size_t max_skipped_kinds = 1000;

const std::set<std::string, std::less<>> drawn_kinds = {
    "LINE", "LWPOLYLINE", "POLYLINE", "VERTEX", "SEQEND", "CIRCLE", "ARC",   "ELLIPSE",
    "SPLINE", "SOLID",    "TRACE",    "HATCH",  "POINT",  "INSERT", "BLOCK", "ENDBLK"};

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

bool is_real_code(int c) {
  return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
         (c >= 1010 && c <= 1059);
}

// 64-bit in the file, and never read by the library; every other integer it reads as an int.
bool is_long_code(int c) { return c >= 160 && c <= 169; }

bool is_integer_code(int c) {
  return (c >= 60 && c <= 99) || (c >= 160 && c <= 179) || (c >= 270 && c <= 299) || (c >= 370 && c <= 389) ||
         (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || (c >= 1060 && c <= 1071);
}

// The integers the plot takes from a record: colours, weights, flags and counts of what it draws,
// and the counts the library makes arrays of. Another integer beyond 32 bits is read as the library
// reads it, and goes unused.
bool plot_uses(const std::string& record, int code) {
  if (record == "LAYER") return code == 62 || code == 70 || code == 370 || code == 420;
  if (record == "LEADER") return code == 76;
  if (!drawn_kinds.contains(record)) return false;
  if (code == 62 || code == 67 || code == 370 || code == 420) return true;
  if (record == "LWPOLYLINE") return code == 70 || code == 90;
  if (record == "POLYLINE" || record == "VERTEX") return code == 70;
  if (record == "SPLINE") return code >= 70 && code <= 74;
  if (record == "INSERT") return code == 70 || code == 71;
  if (record == "HATCH") return code == 70 || code == 72 || code == 73 || (code >= 91 && code <= 98);
  return false;
}

// A '+' may lead, as the library's readers take it, but no other sign may follow it.
template <typename T>
bool parses_as(std::string_view s, T& value) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.starts_with('-')) return false;
  }
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

template <typename T>
bool parses_as(std::string_view s) {
  T value{};
  return parses_as(s, value);
}

class Scanner {
 public:
  Scanner(Text_Lines& text, const std::string& name, Group_Sink& sink) : text_(text), name_(name), sink_(sink) {}

  Scanned_File run() {
    if (text_.starts_with("AutoCAD Binary DXF")) fail(1, "binary DXF files are not supported");
    if (text_.starts_with("\xEF\xBB\xBF")) text_.skip(3);
    Group g;
    bool first = true;
    while (next(g, first)) {
      first = false;
      if (g.code == 999) continue;
      structure(g);
      sink_.group(g);
      if (ended_) return finish();
    }
    if (text_.failed()) fail(0, "cannot be read");
    if (first) fail(0, "the file is empty");
    fail(line_, "the file ends without EOF");
  }

 private:
  [[noreturn]] void fail(std::size_t line, const std::string& detail) { throw Dxf_Error(name_, line, detail); }

  bool read_line(std::string_view& line) {
    if (!text_.next(line)) return false;
    ++line_;
    if (line.size() > Text_Lines::max_line)
      fail(line_, "a line of more than " + std::to_string(Text_Lines::max_line) + " characters");
    return true;
  }

  bool next(Group& g, bool first) {
    std::string_view code, value;
    if (!read_line(code)) return false;
    g.line = line_;
    code = trimmed(code);
    if (code.empty() && text_.at_end()) return false;
    if (!parses_as<int>(code)) fail(line_, first ? "not a DXF file: no group code at the start" : "group code expected");
    std::from_chars(code.data() + (code.front() == '+'), code.data() + code.size(), g.code);
    if (g.code < -5 || g.code > 1071) fail(line_, "invalid group code " + std::string(code));
    if (!read_line(value)) fail(line_, "the file ends inside a group");
    value = trimmed(value);
    const bool real_code = is_real_code(g.code), integer_code = !real_code && is_integer_code(g.code);
    if (value.size() > max_number_length && (real_code || integer_code))
      fail(line_, "a number of more than " + std::to_string(max_number_length) + " characters");
    double real = 0;
    if (real_code && !parses_as(value, real)) fail(line_, "number expected");
    if (real_code && !std::isfinite(real)) fail(line_, "finite number expected, found " + std::string(value.substr(0, 40)));
    g.real = real;
    if (integer_code && !parses_as<long long>(value)) fail(line_, "integer expected");
    if (integer_code && !is_long_code(g.code) && !parses_as<int>(value) && plot_uses(record_, g.code))
      fail(line_, "integer from -2147483648 to 2147483647 expected, found " + std::string(value.substr(0, 40)));
    g.value.assign(value);
    return true;
  }

  void structure(const Group& g) {
    if (expect_section_name_) {
      if (g.code != 2) fail(g.line, "section name expected");
      section_ = g.value;
      expect_section_name_ = false;
      header_ended_ = false;
      return;
    }
    // An older writer of the library we read with ends the HEADER after $HANDSEED and goes on with
    // more variables before the real ENDSEC; the library reads them as header variables, and so do we.
    if (header_ended_ && section_.empty() && g.code == 9) section_ = "HEADER", header_reopened_ = true;
    if (g.code == 9 && section_ == "HEADER") setting_ = g.value;
    if (g.code == 1 && setting_ == "$ACADVER") version(g);
    if (g.code != 0) {
      entity(g);
      return;
    }
    close_entity();
    record_ = g.value;
    // Those variables may run on into the next section, or to the end, without an ENDSEC of their own.
    if (header_reopened_ && (g.value == "SECTION" || g.value == "EOF")) section_.clear(), header_reopened_ = false;
    if (section_.empty()) {
      if (g.value == "EOF") ended_ = true;
      else if (g.value == "SECTION") expect_section_name_ = true, section_line_ = g.line;
      else fail(g.line, "SECTION expected, found " + g.value);
      return;
    }
    if (g.value == "ENDSEC") {
      if (!block_.empty()) fail(g.line, "block " + block_ + " has no ENDBLK");
      if (in_polyline_) fail(g.line, "POLYLINE without SEQEND");
      header_ended_ = section_ == "HEADER";
      header_reopened_ = false;
      section_.clear();
      return;
    }
    if (g.value == "SECTION" || g.value == "EOF")
      fail(g.line, "section " + section_ + " from line " + std::to_string(section_line_) + " has no ENDSEC");
    if (section_ == "ENTITIES" || section_ == "BLOCKS") start_entity(g);
  }

  void version(const Group& g) {
    if (!known_versions.contains(g.value)) fail(g.line, "unknown DXF version " + g.value);
    out_.version = g.value;
    setting_.clear();
  }

  void start_entity(const Group& g) {
    if (g.value == "BLOCK") {
      if (!block_.empty()) fail(g.line, "BLOCK inside block " + block_);
      block_ = "?";
    } else if (g.value == "ENDBLK") {
      if (block_.empty()) fail(g.line, "ENDBLK without BLOCK");
      block_.clear();
    }
    if (in_polyline_ && g.value != "VERTEX" && g.value != "SEQEND") fail(g.line, "POLYLINE without SEQEND");
    if (g.value == "POLYLINE") in_polyline_ = true;
    if (g.value == "SEQEND") in_polyline_ = false;
    if (!drawn_kinds.contains(g.value)) {
      // Every kind is kept by name for the summary: a file cannot make that list grow without end.
      const auto kind = out_.skipped.find(g.value);
      if (kind != out_.skipped.end()) {
        ++kind->second;
      } else {
        if (out_.skipped.size() == max_skipped_kinds)
          fail(g.line, "more than " + std::to_string(max_skipped_kinds) + " kinds of entity that cannot be drawn");
        // A node of the map and the name beyond what a string holds in place.
        constexpr std::size_t node = sizeof(std::pair<const std::string, int>) + 32;
        sink_.kept(node + (g.value.size() > 15 ? g.value.size() + 1 : 0), g.line);
        out_.skipped.emplace(g.value, 1);
      }
    }
    kind_ = g.value;
    counted_ = kind_ == "LWPOLYLINE" || kind_ == "SPLINE";
    entity_line_ = g.line;
    counts_.clear();
  }

  // Only the kinds whose counts are checked have their groups counted.
  void entity(const Group& g) {
    if (g.code == 2 && kind_ == "BLOCK" && block_ == "?") block_ = g.value;
    if (!counted_) return;
    ++counts_[g.code];
    if (kind_ == "LWPOLYLINE" && g.code == 42 && counts_[10] == 0) fail(g.line, "LWPOLYLINE bulge before its first vertex");
    if (g.code == 90 || g.code == 72 || g.code == 73 || g.code == 74) parses_as(g.value, declared_[g.code]);
  }

  void check_count(int declared_code, int counted_code, const char* what) {
    const auto it = declared_.find(declared_code);
    const long long declared = it == declared_.end() ? 0 : it->second;
    if (declared != counts_[counted_code])
      fail(entity_line_, kind_ + " declares " + std::to_string(declared) + " " + what + " but has " +
                             std::to_string(counts_[counted_code]));
  }

  void close_entity() {
    if (kind_ == "LWPOLYLINE") check_count(90, 10, "vertices");
    if (kind_ == "SPLINE") {
      check_count(72, 40, "knots");
      check_count(73, 10, "control points");
      check_count(74, 11, "fit points");
    }
    kind_.clear();
    counted_ = false;
    declared_.clear();
  }

  Scanned_File finish() {
    if (out_.version.empty()) out_.version = "AC1009";
    return std::move(out_);
  }

  Text_Lines& text_;
  const std::string& name_;
  Group_Sink& sink_;
  std::size_t line_ = 0;
  Scanned_File out_;
  bool ended_ = false;
  bool expect_section_name_ = false;
  bool header_ended_ = false;  // no section has begun since the HEADER ended
  bool header_reopened_ = false;  // in variables read on after the HEADER's ENDSEC
  std::string section_, setting_, block_, kind_;
  std::string record_;  // the kind of the record being read, in any section
  std::size_t section_line_ = 0, entity_line_ = 0;
  bool in_polyline_ = false;
  bool counted_ = false;
  std::map<int, long long> counts_;
  std::map<int, long long> declared_;
};

}  // namespace

bool Text_Lines::next(std::string_view& line) {
  auto end = text_.find('\n', pos_);
  while (end == std::string_view::npos && in_ && text_.size() - pos_ <= max_line) {
    fill();
    end = text_.find('\n', pos_);
  }
  if (pos_ >= text_.size()) return false;
  line = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
  pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  return true;
}

// Keeps what is left of the piece read and appends the next.
void Text_Lines::fill() {
  constexpr std::size_t piece = 1 << 20;
  buffer_.erase(0, pos_);
  pos_ = 0;
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + piece);
  in_->read(buffer_.data() + kept, piece);
  buffer_.resize(kept + static_cast<std::size_t>(in_->gcount()));
  if (!*in_) {
    failed_ = !in_->eof();
    in_ = nullptr;
  }
  text_ = buffer_;
}

Scanned_File scan_groups(Text_Lines& text, const std::string& name, Group_Sink& sink) {
  return Scanner(text, name, sink).run();
}

}  // namespace kervo::dxf
