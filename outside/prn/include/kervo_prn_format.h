// KERVO printer data: the pieces shared by the rendering library that writes it and the decoder
// that reads it. The format is described in outside/PRINTER_DATA.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace kervo::prn {

inline constexpr char kMagic[8] = {'K', 'E', 'R', 'V', 'O', 'P', 'R', 'N'};
inline constexpr int32_t kFormatVersion = 1;
inline constexpr int32_t kMaxRowCells = 1 << 20;
inline constexpr size_t kRecordHeaderBytes = 8;
inline constexpr size_t kMaxTextBytes = 4096;

constexpr uint32_t make_tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}
inline constexpr uint32_t kTagJob = make_tag("JOBH");
inline constexpr uint32_t kTagPage = make_tag("PAGE");
inline constexpr uint32_t kTagBand = make_tag("BAND");
inline constexpr uint32_t kTagPageEnd = make_tag("PEND");
inline constexpr uint32_t kTagJobEnd = make_tag("JEND");

// The settings a job was started with, as the JOBH record carries them.
struct Job_Header {
  int32_t print_mode = 0;
  int32_t colour_mode = 0;
  int32_t colour_mode_2 = 0;
  int32_t resolution_x = 0;
  int32_t resolution_y = 0;
  int32_t output_resolution_x = 0;
  int32_t output_resolution_y = 0;
  int32_t paper_width = 0;
  int32_t paper_length = 0;
  int32_t printable_width = 0;
  int32_t printable_length = 0;
  int32_t area_width = 0;
  int32_t area_length = 0;
  int32_t offset = 0;
  int32_t margin = 0;
  int32_t media_type = 0;
  int32_t mode_source = 0;
  int32_t print_flags = 0;
  int32_t media_flags = 0;
  int32_t media_source = 0;
  int32_t paper_code = 0;
  int32_t borderless = 0;
  int32_t borderless_settings = 0;
  int32_t borderless_extension = 0;
  int32_t paper_id = 0;
  int32_t ink_density_scale = 0;
  int32_t feed_offset = 0;
  int32_t thickness = 0;
  int32_t suction = 0;
  int32_t drying_time = 0;
  int32_t platen_gap = 0;
  int32_t roll_tension = 0;
  std::string user_name;
  std::string job_name;
  std::string computer_name;
  std::string driver_name;
  std::string os_text;
};

// Numeric fields in record order: the JOBH layout and the decoder's JSON names both come from here.
struct Header_Number {
  const char* name;
  int32_t Job_Header::*member;
};
inline constexpr Header_Number kHeaderNumbers[] = {
    {"print_mode", &Job_Header::print_mode},
    {"colour_mode", &Job_Header::colour_mode},
    {"colour_mode_2", &Job_Header::colour_mode_2},
    {"resolution_x", &Job_Header::resolution_x},
    {"resolution_y", &Job_Header::resolution_y},
    {"output_resolution_x", &Job_Header::output_resolution_x},
    {"output_resolution_y", &Job_Header::output_resolution_y},
    {"paper_width", &Job_Header::paper_width},
    {"paper_length", &Job_Header::paper_length},
    {"printable_width", &Job_Header::printable_width},
    {"printable_length", &Job_Header::printable_length},
    {"area_width", &Job_Header::area_width},
    {"area_length", &Job_Header::area_length},
    {"offset", &Job_Header::offset},
    {"margin", &Job_Header::margin},
    {"media_type", &Job_Header::media_type},
    {"mode_source", &Job_Header::mode_source},
    {"print_flags", &Job_Header::print_flags},
    {"media_flags", &Job_Header::media_flags},
    {"media_source", &Job_Header::media_source},
    {"paper_code", &Job_Header::paper_code},
    {"borderless", &Job_Header::borderless},
    {"borderless_settings", &Job_Header::borderless_settings},
    {"borderless_extension", &Job_Header::borderless_extension},
    {"paper_id", &Job_Header::paper_id},
    {"ink_density_scale", &Job_Header::ink_density_scale},
    {"feed_offset", &Job_Header::feed_offset},
    {"thickness", &Job_Header::thickness},
    {"suction", &Job_Header::suction},
    {"drying_time", &Job_Header::drying_time},
    {"platen_gap", &Job_Header::platen_gap},
    {"roll_tension", &Job_Header::roll_tension},
};

struct Header_Text {
  const char* name;
  std::string Job_Header::*member;
};
inline constexpr Header_Text kHeaderTexts[] = {
    {"user_name", &Job_Header::user_name},         {"job_name", &Job_Header::job_name},
    {"computer_name", &Job_Header::computer_name}, {"driver_name", &Job_Header::driver_name},
    {"os_text", &Job_Header::os_text},
};

inline constexpr int32_t kBidirectionalFlag = 4;

struct Page_Header {
  int32_t mode_code = 0;
  int32_t gamma = 0;
};

inline void store_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t load_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A growable byte buffer that hands out room to write into without clearing it first.
class Byte_Buffer {
 public:
  uint8_t* room(size_t bytes);  // valid for `bytes` until the next call
  void advance(size_t bytes) { size_ += bytes; }
  void append(const void* data, size_t bytes) {
    if (bytes == 0) return;
    std::memcpy(room(bytes), data, bytes);
    advance(bytes);
  }
  void append_u32(uint32_t v) { append(&v, 4); }
  void append_i32(int32_t v) { append(&v, 4); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  uint8_t* at(size_t offset) { return data_.get() + offset; }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Opens a record and answers where it began; close_record fills in its payload length.
size_t open_record(Byte_Buffer& out, uint32_t tag);
void close_record(Byte_Buffer& out, size_t start);

void append_job_header(Byte_Buffer& out, const Job_Header& header);
void append_page_header(Byte_Buffer& out, const Page_Header& page);

// Appends `text` as a JSON string; bytes that are not UTF-8 become U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// Room a row of `cells` needs at most once encoded.
constexpr size_t max_encoded_row(size_t cells) { return cells * 5 + 5; }
// Encodes one row of 4-byte cells into `out` (room for max_encoded_row); answers the bytes written.
size_t encode_row(const uint8_t* cells, size_t count, uint8_t* out);
// Decodes one row of `count` cells; answers the bytes read, or 0 when the input is malformed.
size_t decode_row(const uint8_t* in, size_t in_size, uint8_t* cells, size_t count);

}  // namespace kervo::prn
