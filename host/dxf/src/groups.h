// The group-code layer of a DXF text file: split into groups, checked for a sound structure.
#pragma once
#include <cstddef>
#include <istream>
#include <map>
#include <string>
#include <string_view>

namespace kervo::dxf {

struct Group {
  int code = 0;
  std::string value;
  std::size_t line = 0;  // of the code
  double real = 0;       // the value of a real group, as the scanner checked it
};

// The longest number the scanner takes: what the library reads of a value, with room to spare.
constexpr std::size_t max_number_length = 1000;

// The lines of a DXF text, held whole or read from a stream a piece at a time, so that a large file
// is never in memory at once.
class Text_Lines {
 public:
  // A longer line is handed over longer than this but not whole, for the reader to refuse.
  static constexpr std::size_t max_line = 1 << 16;

  explicit Text_Lines(std::string_view text) : text_(text) {}
  explicit Text_Lines(std::istream& in) : in_(&in) { fill(); }

  bool starts_with(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
  void skip(std::size_t n) { pos_ += n; }
  // The next line without its '\n'; false at the end of the text. A line longer than max_line is
  // not read from the stream beyond the piece that shows it.
  bool next(std::string_view& line);
  bool at_end() {
    while (pos_ >= text_.size() && in_) fill();
    return pos_ >= text_.size();
  }
  bool failed() const { return failed_; }

 private:
  void fill();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::istream* in_ = nullptr;  // null once the stream is exhausted
  std::string buffer_;
  bool failed_ = false;
};

// Receives each group of a file as the scanner has checked it; the group is reused for the next one.
class Group_Sink {
 public:
  virtual void group(const Group& g) = 0;
  // What the scanner keeps of the file for good (the names of the kinds not drawn), as it keeps it;
  // it may throw to refuse the file at `line`.
  virtual void kept(std::size_t bytes, std::size_t line) = 0;

 protected:
  ~Group_Sink() = default;
};

struct Scanned_File {
  std::string version;
  std::map<std::string, int> skipped;  // entity kinds that are not drawn
};

// Hands every group up to and including 0/EOF to `sink` as it goes; throws Dxf_Error naming `name`
// and the line at the first fault, before that group reaches the sink.
Scanned_File scan_groups(Text_Lines& text, const std::string& name, Group_Sink& sink);

}  // namespace kervo::dxf
