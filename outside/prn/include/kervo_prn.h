// Decoder of KERVO printer data (outside/PRINTER_DATA.md): header, page cells, PNG preview.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kervo_prn_format.h"

namespace kervo::prn {

// Malformed or truncated printer data; the text says what and at which byte.
class Format_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Page {
  Page_Header header;
  int32_t width = 0;   // cells a row; 0 when no band was sent
  int32_t height = 0;  // rows sent
  size_t first_band = 0;  // byte offset of the page's first record after PAGE
  size_t end = 0;         // byte offset of its PEND record
};

struct Job {
  Job_Header header;
  bool has_page = false;
  Page page;
};

// Every job of the data (replayed copies follow one another), checked down to the last cell.
std::vector<Job> parse(std::span<const uint8_t> data);

// The rows of a parsed page from the top, each width x 4 bytes of cells (red, green, blue, fourth byte).
class Row_Reader {
 public:
  Row_Reader(std::span<const uint8_t> data, const Page& page);
  // The next row's cells, valid until the next call; nullptr after the last row. Throws Format_Error.
  const uint8_t* next();

 private:
  bool next_band();

  std::span<const uint8_t> data_;
  Page page_;
  size_t pos_;
  size_t payload_ = 0;
  size_t payload_end_ = 0;
  int32_t rows_left_ = 0;
  std::vector<uint8_t> row_;
};

std::string header_json(const std::vector<Job>& jobs);

// Told the name of the temporary file while the signals that end a program are held, when it is
// made, and an empty name once it is gone or has become the picture: for a program to remove it
// should a signal end it meanwhile.
using Temporary_Note = void (*)(const std::string& name);

// Writes a parsed job's page as an 8-bit RGB PNG; throws Format_Error when there is no page to show
// and std::runtime_error when the file cannot be written. The picture is written to a new file of
// its own beside `path` ("NAME.<8 hex digits>.tmp") and renamed over `path` when whole: a link at
// `path` is replaced, not written through, and a failed write leaves what was at `path` as it was
// and says why (the system's text). A picture replaced keeps its mode, and its owner and group as far
// as this user may set them, from the first byte written: no one else reads a private one meanwhile.
// A character device or FIFO at `path`, or a name of the program's own descriptor ("/dev/stdout",
// "/dev/fd/N"), is written through instead; a folder or socket there is refused.
void write_png(std::span<const uint8_t> data, const Job& job, const std::string& path, Temporary_Note note = nullptr);
// The same for the first job of unparsed data.
void write_png(std::span<const uint8_t> data, const std::string& path, Temporary_Note note = nullptr);

}  // namespace kervo::prn
