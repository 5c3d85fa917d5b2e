/*
 * Writes KERVO records into a Byte_Buffer and packs rows of 4-byte cells with a run-length code.
 * Each record runs from open_record through its payload appends to close_record, which fills in
 * the length left as zero. encode_row emits tokens followed by cells, and decode_row reverses
 * that, checking each count before it copies.
 */
#include "kervo_prn_format.h"

#include <algorithm>

namespace kervo::prn {

// Capacity at least doubles, so repeated small appends seldom copy: with 90 of 100 bytes used,
// asking for 20 allocates max(110, 200) = 200. Growth invalidates earlier pointers, and the size
// changes only through advance.
uint8_t* Byte_Buffer::room(size_t bytes) {
  if (capacity_ - size_ < bytes) {
    size_t capacity = std::max(size_ + bytes, capacity_ * 2);
    auto grown = std::make_unique<uint8_t[]>(capacity);
    if (size_) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  return data_.get() + size_;
}

// Answers an offset, not a pointer, because appending the payload may move the buffer.
size_t open_record(Byte_Buffer& out, uint32_t tag) {
  size_t start = out.size();
  out.append_u32(tag);
  out.append_u32(0);
  return start;
}

// The length leaves out the 8-byte header: a PAGE record of 16 bytes stores 8. Anything appended
// before this call counts as payload.
void close_record(Byte_Buffer& out, size_t start) {
  store_u32(out.at(start + 4), static_cast<uint32_t>(out.size() - start - kRecordHeaderBytes));
}

void append_job_header(Byte_Buffer& out, const Job_Header& header) {
  size_t start = open_record(out, kTagJob);
  out.append_i32(kFormatVersion);
  // Table order is the byte layout, so moving or inserting an entry changes the format.
  for (const auto& field : kHeaderNumbers) out.append_i32(header.*field.member);
  for (const auto& field : kHeaderTexts) {
    const std::string& text = header.*field.member;
    size_t bytes = std::min(text.size(), kMaxTextBytes);
    out.append_u32(static_cast<uint32_t>(bytes));
    out.append(text.data(), bytes);
  }
  close_record(out, start);
}

void append_page_header(Byte_Buffer& out, const Page_Header& page) {
  size_t start = open_record(out, kTagPage);
  out.append_i32(page.mode_code);
  out.append_i32(page.gamma);
  close_record(out, start);
}

namespace {

// Length of the UTF-8 character at text[i], or 0 when the bytes there are not one.
size_t utf8_length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  // Leads 0x80 to 0xC1 are continuation bytes or could only start overlong forms.
  size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || text.size() - i < n) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  uint8_t second = byte(i + 1);
  // These refuse overlong forms, surrogates (ED A0 80 would be U+D800) and values past U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90))
    return 0;
  return n;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    auto c = static_cast<uint8_t>(text[i]);
    size_t n = utf8_length(text, i);
    if (n == 0) {
      out += "\\ufffd";
      // Skipping a single byte lets the text resume at the next valid character: E2 82 41 gives
      // two replacements, then A.
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

namespace {

// A token is a LEB128 number: count << 1, with bit 0 set for a run of one cell and clear for literal cells.
uint8_t* put_token(uint8_t* out, uint32_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<uint8_t>(value);
  return out;
}

bool get_token(const uint8_t* in, size_t size, size_t& pos, uint32_t& value) {
  value = 0;
  // Five bytes cover 32 bits; a fifth that still announces another is refused.
  for (int shift = 0; shift < 35; shift += 7) {
    if (pos >= size) return false;
    uint8_t byte = in[pos++];
    value |= static_cast<uint32_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

uint64_t load_u64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// First cell from `from` on that differs from `cell`; blank stretches of a page are long, so they
// are compared eight cells at a time.
size_t run_end(const uint8_t* row, size_t from, size_t count, uint32_t cell) {
  const uint64_t pair = uint64_t(cell) << 32 | cell;
  size_t i = from;
  while (i + 8 <= count) {
    const uint8_t* p = row + i * 4;
    uint64_t diff = (load_u64(p) ^ pair) | (load_u64(p + 8) ^ pair) | (load_u64(p + 16) ^ pair) |
                    (load_u64(p + 24) ^ pair);
    // The differing cell is somewhere in these eight; the loop below finds it.
    if (diff) break;
    i += 8;
  }
  while (i < count && load_u32(row + i * 4) == cell) ++i;
  return i;
}

uint8_t* put_literal(uint8_t* out, const uint8_t* cells, size_t count) {
  out = put_token(out, static_cast<uint32_t>(count << 1));
  std::memcpy(out, cells, count * 4);
  return out + count * 4;
}

}  // namespace

// Cells A A B C C C become 05 A 02 B 07 C: 15 bytes instead of 24.
size_t encode_row(const uint8_t* row, size_t count, uint8_t* out) {
  uint8_t* o = out;
  size_t literal_start = 0;
  size_t i = 0;
  while (i < count) {
    uint32_t cell = load_u32(row + i * 4);
    // Two equal cells already pay as a run: 5 bytes against 8 for the cells alone.
    if (i + 1 < count && load_u32(row + i * 4 + 4) == cell) {
      size_t end = run_end(row, i + 2, count, cell);
      // Pending literals go out before the run, keeping the cells in order.
      if (literal_start < i) o = put_literal(o, row + literal_start * 4, i - literal_start);
      o = put_token(o, static_cast<uint32_t>((end - i) << 1 | 1));
      store_u32(o, cell);
      o += 4;
      i = literal_start = end;
    } else {
      ++i;
    }
  }
  if (literal_start < count) o = put_literal(o, row + literal_start * 4, count - literal_start);
  return static_cast<size_t>(o - out);
}

size_t decode_row(const uint8_t* in, size_t in_size, uint8_t* cells, size_t count) {
  size_t pos = 0;
  size_t done = 0;
  while (done < count) {
    uint32_t token;
    if (!get_token(in, in_size, pos, token)) return 0;
    size_t n = token >> 1;
    // encode_row never writes a zero count, and a count beyond the cells left would overrun the
    // output row.
    if (n == 0 || n > count - done) return 0;
    size_t bytes = (token & 1) ? 4 : n * 4;
    if (in_size - pos < bytes) return 0;
    if (token & 1) {
      uint32_t cell = load_u32(in + pos);
      for (size_t k = 0; k < n; ++k) store_u32(cells + (done + k) * 4, cell);
    } else {
      std::memcpy(cells + done * 4, in + pos, bytes);
    }
    pos += bytes;
    done += n;
  }
  return pos;
}

}  // namespace kervo::prn
