/*
 * Builds one JSON object per traced call in memory and appends it to a file as one line;
 * separately, it looks up a result code that the environment sets for a call. The Trace
 * constructor opens the object, the adding methods append members led by a comma, and finish
 * closes the object and writes it. Members appear in the order of the calls, so finish has to come
 * last. When the trace variable is unset or empty, path_ stays empty and the public methods return
 * without doing anything.
 */
#include "trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kervo_prn_format.h"
#include "native_path.h"

namespace kervo::render {
namespace {

// Stops at the limit when there is no terminator before it, so a full fixed-size buffer is not
// read past its end. p must not be null.
std::string_view bounded_text(const char* p, size_t limit) { return {p, strnlen(p, limit)}; }

void append_path(std::string& out, const char* p) {
  if (!p) {
    out += "null";
    return;
  }
  prn::append_json_string(out, cp1252_to_utf8(bounded_text(p, kPathBufferBytes)));
}

void append_hex(std::string& out, const uint8_t* bytes, size_t n) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < n; ++i) {
    out += hex[bytes[i] >> 4];
    out += hex[bytes[i] & 15];
  }
  out += '"';
}

// FNV-1a: xor first, then multiply, wrapping modulo 2^64. With n = 0 the result is the start
// value, cbf29ce484222325.
uint64_t fnv1a64(const uint8_t* bytes, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 0x100000001b3ull;
  return h;
}

void write_line(const std::string& path, const std::string& line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;  // tracing must never change what the caller gets
  // A short write goes on from done, and an interrupted one is retried at the same place; other
  // errors drop the rest of the line.
  for (size_t done = 0; done < line.size();) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace

Trace::Trace(const char* call) {
  const char* path = std::getenv("KERVO_RENDER_TRACE");
  if (!path || !*path) return;
  path_ = path;
  line_ = "{\"call\":\"";
  // The name goes in unescaped, so it must hold no quotes, backslashes or control characters.
  line_ += call;
  line_ += '"';
}

void Trace::key(const char* name) {
  // The leading comma is right because the constructor has already written the "call" member.
  line_ += ",\"";
  line_ += name;
  line_ += "\":";
}

void Trace::handle(uint64_t id) {
  if (!on()) return;
  key("handle");
  line_ += std::to_string(id);
}

void Trace::pointer(const char* name, const void* p) {
  if (!on()) return;
  key(name);
  line_ += p ? "true" : "null";
}

// Appends one member and a trailing comma that record later overwrites. Offset 28 holding the I32
// value 5 gives "0x1C":5, with the comma.
void Trace::field(const Field& f, const void* r) {
  char name[8];
  std::snprintf(name, sizeof name, "0x%02X", f.offset);
  line_ += '"';
  line_ += name;
  line_ += "\":";
  switch (f.kind) {
    case Kind::U16: line_ += std::to_string(u16_at(r, f.offset)); break;
    case Kind::I32: line_ += std::to_string(i32_at(r, f.offset)); break;
    case Kind::I64: line_ += std::to_string(i64_at(r, f.offset)); break;
    case Kind::Text: {
      const char* text = text_at(r, f.offset);
      if (text)
        prn::append_json_string(line_, bounded_text(text, prn::kMaxTextBytes));
      else
        line_ += "null";
      break;
    }
    case Kind::Path: append_path(line_, text_at(r, f.offset)); break;
    case Kind::Path_List: {
      auto list = static_cast<const char* const*>(ptr_at(r, f.offset));
      if (!list) {
        line_ += "null";
        break;
      }
      line_ += '[';
      // Exactly two entries are read, so the array must have two slots; either may be null.
      append_path(line_, list[0]);
      line_ += ',';
      append_path(line_, list[1]);
      line_ += ']';
      break;
    }
    case Kind::Pointer: line_ += ptr_at(r, f.offset) ? "true" : "null"; break;
    case Kind::Record:
      if (ptr_at(r, f.offset)) {
        // Just the target's name goes here; record writes its contents afterwards as a member of
        // its own.
        prn::append_json_string(line_, f.record->name);
      } else {
        line_ += "null";
      }
      break;
    case Kind::Zero_Block:
      append_hex(line_, static_cast<const uint8_t*>(r) + f.offset, kZeroBlockBytes);
      break;
  }
  line_ += ',';
}

void Trace::record(const Layout& layout, const void* r) {
  if (!on()) return;
  key(layout.name);
  if (!r) {
    line_ += "null";
    return;
  }
  line_ += '{';
  for (const Field& f : layout.fields) field(f, r);
  // Turns the last field's comma into the closing brace, so a layout needs at least one field.
  line_.back() = '}';
  // The second pass waits until this object is closed, so pointed-to records become its siblings
  // on the line and are not nested in it.
  for (const Field& f : layout.fields)
    if (f.kind == Kind::Record) {
      if (const void* target = ptr_at(r, f.offset)) record(*f.record, target);
    }
}

void Trace::cells(const uint8_t* cells, size_t bytes) {
  if (!on()) return;
  key("cells");
  if (!cells) {
    line_ += "null";
    return;
  }
  char digest[20];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(fnv1a64(cells, bytes)));
  line_ += "{\"bytes\":" + std::to_string(bytes) + ",\"fnv1a64\":\"" + digest + "\"}";
}

void Trace::finish(int result, bool forced) {
  if (!on()) return;
  key("result");
  line_ += std::to_string(result);
  if (forced) line_ += ",\"forced\":true";
  line_ += "}\n";
  write_line(path_, line_);
}

std::optional<int> forced_result(std::string_view call, int number) {
  const char* setting = std::getenv("KERVO_RENDER_FAIL");
  if (!setting) return std::nullopt;
  std::string_view rest = setting;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    // Moves on before any continue below, so a malformed entry is skipped and cannot stall the
    // loop.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = entry.substr(0, equals);
    std::string code(entry.substr(equals + 1));
    int wanted_number = 0;
    if (size_t at = name.find('@'); at != std::string_view::npos) {
      wanted_number = std::atoi(std::string(name.substr(at + 1)).c_str());
      name = name.substr(0, at);
      // Calls count from 1, and atoi gives 0 for text that is no number, so "Load@0=5" and
      // "Load@x=5" are ignored.
      if (wanted_number < 1) continue;
    }
    char* end = nullptr;
    long value = std::strtol(code.c_str(), &end, 10);
    // The whole code must be a number: "5x" and an empty code are passed over.
    if (name != call || end == code.c_str() || *end) continue;
    // The first match wins. With "Load@2=-1,Load=7", the second Load gets -1 and the others get 7.
    if (wanted_number == 0 || wanted_number == number) return static_cast<int>(value);
  }
  return std::nullopt;
}

}  // namespace kervo::render
