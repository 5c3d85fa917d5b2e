// The host's saved plotter configuration: see SAVED_CONFIGURATION.md beside this library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <sstream>

#include "kervo_plotcfg.h"
#include "win32_stand_in.h"

namespace {
// Must equal the first line that is neither blank nor a comment, after trimming; the final number
// is part of the comparison.
constexpr char header[] = "KERVO plotter configuration 1";

constexpr char16_t reader[] = u"kervo::plotcfg::read_configuration";
constexpr char16_t writer[] = u"kervo::plotcfg::write_configuration";

[[noreturn]] void fail(const std::string& path, int line, const std::string& message, const char16_t* where = reader) {
  std::string detail = line > 0 ? path + ":" + std::to_string(line) + ": " + message : path + ": " + message;
  throw MX_Error(nullptr, kervo::plotcfg::file_error_code, where, 0, kervo::win32::from_utf8(detail).c_str(), nullptr);
}

[[noreturn]] void fail_save(const std::string& path, const std::string& message) { fail(path, 0, message, writer); }

std::string system_error(const std::string& what, int code) { return what + ": " + std::strerror(code); }

// A word of the file as an error line quotes it: never more than a line's worth.
std::string cut(const std::string& word) {
  constexpr size_t shown = 40;
  return word.size() <= shown ? word : word.substr(0, shown) + "...";
}

// Also strips the carriage return that getline leaves on CRLF lines; a text of blanks alone gives
// an empty one.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// One line's value, read left to right; every reader answers false on malformed input.
class Cursor {
 public:
  // Keeps a reference, not a copy, so the text must be a named object that outlives the cursor.
  explicit Cursor(const std::string& text) : m_text(text) {}
  // Reads a quoted text and undoes what quoted() writes. `out` is set only once the closing quote
  // is found, so an unterminated text leaves it alone.
  bool text(std::u16string& out) {
    skip();
    if (m_pos >= m_text.size() || m_text[m_pos] != '"') return false;
    std::string raw;
    for (++m_pos; m_pos < m_text.size(); ++m_pos) {
      char c = m_text[m_pos];
      if (c == '"') {
        ++m_pos;
        out = kervo::win32::from_utf8(raw);
        return true;
      }
      if (c == '\\') {
        // Only a quote or a backslash may follow a backslash, so a path in a value needs its
        // backslashes doubled.
        if (++m_pos >= m_text.size() || (m_text[m_pos] != '"' && m_text[m_pos] != '\\')) return false;
        c = m_text[m_pos];
      }
      raw += c;
    }
    return false;
  }
  template <class T>
  bool number(T& out) {
    skip();
    const char* begin = m_text.data() + m_pos;
    // from_chars ignores the locale and stops at the first character that does not fit. For an
    // int, "2.5" reads as 2 and leaves ".5", which the caller's at_end check then refuses; a
    // number too large for the type fails here.
    auto [end, ec] = std::from_chars(begin, m_text.data() + m_text.size(), out);
    if (ec != std::errc() || end == begin) return false;
    m_pos += end - begin;
    return true;
  }
  bool word(std::string& out) {
    skip();
    size_t start = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != ' ' && m_text[m_pos] != '\t') ++m_pos;
    out = m_text.substr(start, m_pos - start);
    return !out.empty();
  }
  bool at_end() {
    skip();
    return m_pos >= m_text.size();
  }

 private:
  void skip() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
  }
  const std::string& m_text;
  size_t m_pos = 0;
};

// Asked by both the reader and the writer, so that no name is saved that could not be read back; a
// space or '=' inside would split the line wrongly.
bool valid_item_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Gathers the whole file before the caller's configuration is touched, so a bad line near the end
// cannot leave it half changed.
struct Parsed {
  MX_Media_Configuration media;
  MX_ResColorMem_Configuration rcm;
  MX_Custom_Configurations custom;
};

// What the configuration can hold: areas are offsets on a medium, in millimetres or dots, which the
// resolution turns into dots that must fit an int (100 m at 10000 dpi stays far below).
constexpr float max_area_coordinate = 1e5f;
constexpr float max_dpi = 1e4f;

// Why an area cannot be held; empty when it can.
std::string area_problem(const MX_Float_Rect& a) {
  // Written as a negated range so that NaN, which from_chars accepts as a word, fails too; a plain
  // "v < 0 || v > max" would let it through.
  for (float v : {a.x_min, a.x_max, a.y_min, a.y_max})
    if (!(v >= 0 && v <= max_area_coordinate)) return "every coordinate must be a number from 0 to 100000";
  // Equal bounds are refused as well, so an area has a width and a height above zero.
  if (!(a.x_min < a.x_max)) return "x minimum must be below x maximum";
  if (!(a.y_min < a.y_max)) return "y minimum must be below y maximum";
  return {};
}

std::string dpi_problem(const MX_Float_XY& dpi) {
  // Same negated form as in area_problem, to refuse NaN.
  for (float v : {dpi.x, dpi.y})
    if (!(v >= 1 && v <= max_dpi)) return "each resolution must be a number from 1 to 10000";
  return {};
}

// Reads one "key = value" line into `parsed`; false when the value is malformed, with `problem`
// saying why when the numbers read but cannot be held.
bool read_setting(const std::string& key, Cursor& value, Parsed& parsed, std::string& problem) {
  // Each test joins the key to its reads, so a malformed value matches no branch and reaches the
  // final false. Text left over after a good value is not noticed here; the caller must ask
  // at_end.
  std::u16string text;
  if (key == "media_size" && value.text(text)) return parsed.media.set_media_size_name(text), true;
  if (key == "media_source" && value.text(text)) return parsed.media.set_media_source_name(text), true;
  int n = 0, m = 0;
  if (key == "copies" && value.number(n) && n >= 1) return parsed.media.set_copies(n), true;
  if (key == "media_flag" && value.number(n)) return parsed.media.media_flag().set_value(n), true;
  MX_Float_Rect area;
  // The order is x minimum, x maximum, y minimum, y maximum, not corner by corner;
  // write_configuration must keep the same order.
  if (key == "area" && value.number(area.x_min) && value.number(area.x_max) && value.number(area.y_min) &&
      value.number(area.y_max)) {
    problem = area_problem(area);
    if (!problem.empty()) return false;
    parsed.media.set_area(area);
    return true;
  }
  // The two numbers are the entry and sub-entry index; only negative ones are refused, as the
  // capabilities they point into are not at hand.
  if (key == "resolution" && value.number(n) && value.number(m) && n >= 0 && m >= 0) {
    parsed.rcm.set_entry_index(n);
    parsed.rcm.set_sub_entry_index(m);
    return true;
  }
  if (key == "color_depth" && value.number(n)) return parsed.rcm.color_depth().set_depth_code(n), true;
  MX_Float_XY dpi;
  if (key == "dpi" && value.number(dpi.x) && value.number(dpi.y)) {
    problem = dpi_problem(dpi);
    if (!problem.empty()) return false;
    parsed.rcm.color_depth().set_resolution(dpi);
    return true;
  }
  return false;
}

// A key that read_setting learns must also be listed in one of these two sets, or its line is
// refused as unknown before it is read.
const std::set<std::string> required = {"media_size", "media_source", "copies", "area", "resolution", "color_depth", "dpi"};
// A file without media_flag keeps the value that MX_Media_Configuration starts with.
const std::set<std::string> optional_keys = {"media_flag"};

// `rest` is the line after "custom ", for example "long Passes = 3".
void read_custom(const std::string& path, int line, const std::string& rest, Parsed& parsed) {
  size_t eq = rest.find('=');
  if (eq == std::string::npos) fail(path, line, "custom item without '='");
  std::istringstream head(rest.substr(0, eq));
  std::string type, name, extra;
  head >> type >> name;
  // A third word before the '=' is an error, so "long My Item = 3" is refused. A missing name
  // stays empty and fails the name test.
  if (head >> extra || !valid_item_name(name)) fail(path, line, "custom item needs a type and a name of letters, digits and '_'");
  // The collected items serve as the record of names, across both types: a long and a boolean
  // cannot share one.
  if (parsed.custom.find(kervo::win32::from_utf8(name).c_str())) fail(path, line, "custom item " + cut(name) + " given twice");
  std::string value = trim(rest.substr(eq + 1));
  MX_String item_name(kervo::win32::from_utf8(name));
  if (type == "long") {
    int32_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The number must fill the whole value: "12x" stops early and 2147483648 is out of range, so
    // both are refused.
    if (ec != std::errc() || end != value.data() + value.size() || value.empty())
      fail(path, line, "custom long " + cut(name) + " needs a signed 32-bit number");
    parsed.custom.add(item_name, MX_Std_Long_Custom_Data(n));
  } else if (type == "boolean") {
    if (value != "on" && value != "off") fail(path, line, "custom boolean " + cut(name) + " needs on or off");
    parsed.custom.add(item_name, MX_Std_Boolean_Custom_Data(value == "on"));
  } else {
    fail(path, line, "custom item type must be long or boolean, not '" + cut(type) + "'");
  }
}

// Inverse of Cursor::text: A"4 becomes "A\"4". Going byte by byte is right for UTF-8, where the
// bytes of a longer character never equal a quote or a backslash.
std::string quoted(const MX_String& text) {
  std::string out = "\"";
  for (char c : kervo::win32::to_utf8(text.str())) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// to_chars without a precision gives the shortest text that reads back as the same value, so
// saving and loading again does not shift a coordinate; it also ignores the locale.
template <class T>
std::string num(T value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}
}  // namespace

namespace {

// The whole file, when it is a regular file of at most max_configuration_size bytes. Opened without
// waiting, so a FIFO at the name is refused, not waited on.
std::string read_file(const std::string& path) {
  int descriptor;
  do descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) fail(path, 0, system_error("cannot be opened for reading", errno));
  // Closes the descriptor on every way out, including the exceptions thrown by fail.
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat info {};
  // Asks the open descriptor rather than the path, so the file that was checked is the one that is
  // read, even if the name is given to another meanwhile.
  if (::fstat(descriptor, &info) != 0) fail(path, 0, system_error("cannot be read", errno));
  if (S_ISDIR(info.st_mode)) fail(path, 0, "is a folder, not a configuration file");
  if (!S_ISREG(info.st_mode)) fail(path, 0, "is no regular file, not a configuration file");
  const auto too_long = [&] {
    fail(path, 0, "is longer than " + std::to_string(kervo::plotcfg::max_configuration_size) +
                      " bytes; no configuration is that long");
  };
  // Refuses a file already too long before reading any of it.
  if (info.st_size > static_cast<off_t>(kervo::plotcfg::max_configuration_size)) too_long();
  std::string text;
  char buffer[65536];
  // A read may return less than the buffer holds, so only 0 means the end. Checking after each
  // piece keeps the text within one buffer of the limit.
  for (;;) {
    const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, 0, system_error("cannot be read", errno));
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kervo::plotcfg::max_configuration_size) too_long();  // it grew while read
  }
  return text;
}

// The file that a save replaces: the path itself, or the file a link there leads to.
std::string save_target(const std::string& path) {
  struct stat info {};
  // lstat looks at the link itself where stat would follow it. When nothing can be examined here
  // the path goes back unchanged, and write_file decides what that means.
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  // Replacing the resolved file keeps the link in place. A link that leads nowhere gives null and
  // stops the save. The result is from malloc, hence the free below.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) fail_save(path, system_error("is a link to no file that can be replaced", errno));
  std::string target(resolved);
  std::free(resolved);
  return target;
}

// Works on the resolved target, but the errors name the path the caller gave.
void write_file(const std::string& path, const std::string& text) {
  const std::string target = save_target(path);
  struct stat info {};
  const bool replacing = ::stat(target.c_str(), &info) == 0;
  // Only a missing file may be created; any other stat failure, such as a folder that may not be
  // searched, ends the save.
  if (!replacing && errno != ENOENT) fail_save(path, system_error("cannot be written", errno));
  if (replacing && !S_ISREG(info.st_mode)) fail_save(path, "is no regular file; it is not replaced");
  // Looks at the owner's write bit itself, so a file of mode 0444 is refused even for a user whose
  // rights would allow the write.
  if (replacing && !(info.st_mode & S_IWUSR)) fail_save(path, "is read-only; it is not replaced");
  const char* step = nullptr;
  // Answers 0 or an error code; on failure `step` completes the phrase "cannot be ...".
  if (const int code = kervo::win32::save_file(target, text, &step))
    fail_save(path, system_error(std::string("cannot be ") + step, code));
}

}  // namespace

// Checks run from the line to the whole: header, known key, no repeat, readable value, then all
// required keys present. The first problem throws.
void kervo::plotcfg::read_configuration(const std::string& path, MX_Plotter_Configuration& config) {
  std::istringstream in(read_file(path));
  Parsed parsed;
  std::set<std::string> seen;
  bool have_header = false;
  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line) {
    std::string text = trim(raw);
    // Skipped lines still count, so the number in an error is the one an editor shows.
    if (text.empty() || text[0] == '#') continue;
    if (!have_header) {
      if (text != header) fail(path, line, std::string("first line must read \"") + header + "\"");
      have_header = true;
      continue;
    }
    // Custom lines leave `seen` alone, as many of them are allowed; read_custom checks their names
    // for repeats instead.
    if (text.rfind("custom ", 0) == 0) {
      read_custom(path, line, text.substr(7), parsed);
      continue;
    }
    // The first '=' divides the line, so a quoted value may contain more of them.
    size_t eq = text.find('=');
    std::string key = trim(text.substr(0, eq == std::string::npos ? text.size() : eq));
    if (eq == std::string::npos) fail(path, line, "expected key = value");
    if (!required.count(key) && !optional_keys.count(key)) fail(path, line, "unknown key '" + cut(key) + "'");
    if (!seen.insert(key).second) fail(path, line, "key '" + key + "' given twice");
    std::string value_text = text.substr(eq + 1);
    Cursor value(value_text);
    std::string problem;
    // The at_end part refuses leftovers: "copies = 2 3" reads 2 and then fails on the 3.
    if (!read_setting(key, value, parsed, problem) || !value.at_end())
      fail(path, line, "bad value for '" + key + "'" + (problem.empty() ? "" : ": " + problem));
  }
  if (!have_header) fail(path, 0, "empty file, no header line");
  // The set is sorted, so with several keys missing the alphabetically first one is named.
  for (const auto& key : required)
    if (!seen.count(key)) fail(path, 0, "missing key '" + key + "'");
  // First change to the caller's configuration; all errors of the file have been thrown by now.
  config.set_media_configuration(&parsed.media);
  config.set_res_color_mem_configuration(&parsed.rcm);
  config.set_custom_configuration(&parsed.custom);
}

// Builds the whole text in memory before write_file runs, so a part or item that cannot be saved
// leaves the existing file as it was.
void kervo::plotcfg::write_configuration(const std::string& path, const MX_Plotter_Configuration& config) {
  auto media = config.get_media_configuration();
  auto rcm = config.get_res_color_mem_configuration();
  auto custom = config.get_custom_configuration();
  if (!media || !rcm) fail_save(path, "the configuration has no media or resolution/colour/memory part to save");
  std::ostringstream out;
  const MX_Float_Rect& a = media->get_area();
  const MX_Float_XY& dpi = rcm->get_color_depth().get_resolution();
  // Each key of `required` must be written here, or the reader refuses the file. The reader itself
  // takes the keys in any order.
  out << header << "\n"
      << "media_size = " << quoted(media->get_media_size_name()) << "\n"
      << "media_source = " << quoted(media->get_media_source_name()) << "\n"
      << "copies = " << media->get_copies() << "\n"
      << "area = " << num(a.x_min) << " " << num(a.x_max) << " " << num(a.y_min) << " " << num(a.y_max) << "\n"
      << "media_flag = " << media->get_media_flag().get_value() << "\n"
      << "resolution = " << rcm->get_entry_index() << " " << rcm->get_sub_entry_index() << "\n"
      << "color_depth = " << rcm->get_color_depth().get_depth_code() << "\n"
      << "dpi = " << num(dpi.x) << " " << num(dpi.y) << "\n";
  if (custom)
    for (auto& item : custom->items()) {
      std::string name = kervo::win32::to_utf8(item->get_name().str());
      if (!valid_item_name(name)) fail_save(path, "custom item name '" + cut(name) + "' cannot be saved");
      const MX_Custom_Data* data = item->get_data();
      // The casts rely on get_type matching the object's class. All types but Long_Data take the
      // boolean branch, so a further type needs a branch here and in read_custom.
      if (data->get_type() == MX_Custom_Data::Long_Data)
        out << "custom long " << name << " = " << static_cast<const MX_Std_Long_Custom_Data*>(data)->get_value() << "\n";
      else
        out << "custom boolean " << name << " = "
            << (static_cast<const MX_Std_Boolean_Custom_Data*>(data)->get_value() ? "on" : "off") << "\n";
    }
  write_file(path, out.str());
}
