/*
 * Parses KERVO printer data twice over: a strict check of whole jobs first, then row-by-row
 * decoding of a page that passed it. parse walks the buffer job by job, and read_job steps from
 * record to record, checking order, lengths, band positions and every encoded row, and notes where
 * the page's bands begin and end. Row_Reader later starts from those two offsets and decodes one
 * row per call. Both passes share read_record and read_band_header, and any violation leaves as a
 * Format_Error that names a byte offset. Nothing is copied from the input except header fields and
 * decoded rows, so the data must outlive its readers.
 */
#include <cstdio>

#include "kervo_prn.h"

namespace kervo::prn {
namespace {

// All offsets count from the start of the whole input, not of the job, so they can index the data
// directly and appear in error messages.
struct Record {
  size_t start;    // offset of the tag
  uint32_t tag;
  size_t payload;  // offset of the payload
  size_t size;     // payload bytes
  size_t end() const { return payload + size; }
};

[[noreturn]] void fail(const std::string& what, size_t at) {
  throw Format_Error(what + " at byte " + std::to_string(at));
}

// Takes the lowest byte first, so 0x48424F4A reads "JOBH". One unprintable byte switches the whole
// name to hex, which keeps control bytes out of error messages.
std::string tag_name(uint32_t tag) {
  std::string name;
  for (int k = 0; k < 4; ++k) {
    char c = static_cast<char>(tag >> (8 * k));
    if (c < 0x20 || c > 0x7E) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08x", tag);
      return hex;
    }
    name += c;
  }
  return name;
}

Record read_record(std::span<const uint8_t> data, size_t pos) {
  // The subtraction is unsigned, so pos must not exceed data.size(). Callers keep to this by
  // passing either an offset they have just checked or the end of a record that was accepted here.
  if (data.size() - pos < kRecordHeaderBytes) fail("truncated printer data: incomplete record header", pos);
  Record r{pos, load_u32(&data[pos]), pos + kRecordHeaderBytes, load_u32(&data[pos + 4])};
  // Comparing with the bytes that remain, rather than adding size to the offset, cannot overflow
  // however large the stored size is. After this check end() lies within the data.
  if (data.size() - r.payload < r.size)
    fail("truncated printer data: " + tag_name(r.tag) + " record of " + std::to_string(r.size) +
             " bytes runs past the end",
         pos);
  return r;
}

// Reads the fields of one record's payload in order, refusing to read past it.
class Payload {
 public:
  Payload(std::span<const uint8_t> data, const Record& r) : data_(data), r_(r), pos_(r.payload) {}
  int32_t i32() {
    need(4);
    int32_t v = static_cast<int32_t>(load_u32(&data_[pos_]));
    pos_ += 4;
    return v;
  }
  std::string text() {
    // A negative length turns into a value of 2^31 or more and so fails the limit below. The error
    // offset steps back 4 bytes to the length field itself.
    auto n = static_cast<uint32_t>(i32());
    if (n > kMaxTextBytes) fail("malformed " + tag_name(r_.tag) + " record: text of " + std::to_string(n) + " bytes", pos_ - 4);
    need(n);
    std::string t(reinterpret_cast<const char*>(&data_[pos_]), n);
    pos_ += n;
    return t;
  }
  // Catches payloads longer than their fields; need() catches the shorter ones. Together they make
  // a record match its layout to the byte.
  void finish() const {
    if (pos_ != r_.end()) fail("malformed " + tag_name(r_.tag) + " record: unexpected length", r_.start);
  }

 private:
  void need(size_t n) const {
    // pos_ moves only after this check has passed, so it never goes beyond end() and the
    // difference cannot wrap.
    if (r_.end() - pos_ < n) fail("malformed " + tag_name(r_.tag) + " record: too short", r_.start);
  }
  std::span<const uint8_t> data_;
  const Record& r_;
  size_t pos_;
};

Job_Header read_job_header(std::span<const uint8_t> data, const Record& r) {
  if (r.tag != kTagJob) fail("malformed printer data: job does not start with a JOBH record", r.start);
  Payload p(data, r);
  int32_t version = p.i32();
  // Must come before the other fields are read, because their number and order hold for this
  // version only.
  if (version != kFormatVersion) fail("unsupported printer data version " + std::to_string(version), r.payload);
  Job_Header h;
  // The two tables fix the order on the wire: all numbers first, then all texts. Reordering a
  // table changes which member receives which value.
  for (const auto& field : kHeaderNumbers) h.*field.member = p.i32();
  for (const auto& field : kHeaderTexts) h.*field.member = p.text();
  p.finish();
  return h;
}

struct Band {
  int32_t top, rows, width;
  size_t cells;  // offset of the encoded rows
};

Band read_band_header(std::span<const uint8_t> data, const Record& r) {
  Payload p(data, r);
  // Braces evaluate their initialisers from left to right, so the three reads fill top, rows and
  // width in that order. They also prove that 12 bytes are there, which keeps the cells offset
  // within the record. There is no finish() here, as the encoded rows follow.
  Band b{p.i32(), p.i32(), p.i32(), r.payload + 12};
  if (b.rows < 1 || b.rows > 2) fail("malformed BAND record: " + std::to_string(b.rows) + " rows", r.start);
  if (b.width < 1 || b.width > kMaxRowCells) fail("malformed BAND record: width " + std::to_string(b.width), r.start);
  return b;
}

// Decodes every row of a band so that a broken row is found before anything is drawn from it.
void check_band_rows(std::span<const uint8_t> data, const Record& r, const Band& b, std::vector<uint8_t>& row) {
  row.resize(static_cast<size_t>(b.width) * 4);
  size_t pos = b.cells;
  for (int32_t k = 0; k < b.rows; ++k) {
    // Rows are stored back to back with no length of their own, so the second can be found only by
    // decoding the first. decode_row answers the bytes it consumed, with 0 meaning a broken row.
    size_t used = decode_row(&data[0] + pos, r.end() - pos, row.data(), static_cast<size_t>(b.width));
    if (used == 0) fail("malformed row " + std::to_string(b.top + k) + " in BAND record", r.start);
    pos += used;
  }
  if (pos != r.end()) fail("malformed BAND record: bytes left after its rows", r.start);
}

class Page_Checker {
 public:
  explicit Page_Checker(std::span<const uint8_t> data) : data_(data) {}

  void band(const Record& r, Page& page) {
    Band b = read_band_header(data_, r);
    // page.height doubles as the next row due: once it has reached 4, only a band with top 4 is
    // accepted, so gaps, overlaps and repeats all fail.
    if (b.top != page.height)
      fail("malformed BAND record: top " + std::to_string(b.top) + " where row " + std::to_string(page.height) +
               " was due",
           r.start);
    // Width 0 means that no band has come yet; the first one sets the width for the page.
    if (page.width && b.width != page.width)
      fail("malformed BAND record: width " + std::to_string(b.width) + " in a page of width " +
               std::to_string(page.width),
           r.start);
    check_band_rows(data_, r, b, row_);
    // The page is updated only after the rows have decoded, so its size counts checked rows alone.
    page.width = b.width;
    page.height += b.rows;
  }

  void end(const Record& r, Page& page) {
    Payload p(data_, r);
    int32_t width = p.i32();
    int32_t rows = p.i32();
    p.finish();
    if (width != page.width || rows != page.height)
      fail("malformed PEND record: page of " + std::to_string(width) + " x " + std::to_string(rows) + " where " +
               std::to_string(page.width) + " x " + std::to_string(page.height) + " was sent",
           r.start);
    // The bands stop where this record starts, which is where Row_Reader stops too.
    page.end = r.start;
  }

 private:
  std::span<const uint8_t> data_;
  std::vector<uint8_t> row_;
};

// Reads one job from `pos` up to and including its JEND record; answers the offset after it.
size_t read_job(std::span<const uint8_t> data, size_t pos, Job& job) {
  if (data.size() - pos < sizeof kMagic) fail("truncated printer data: incomplete signature", pos);
  if (std::memcmp(&data[pos], kMagic, sizeof kMagic) != 0) fail("not KERVO printer data: bad signature", pos);
  Record r = read_record(data, pos + sizeof kMagic);
  job.header = read_job_header(data, r);
  Page_Checker checker(data);
  enum class Stage { Job, Page, Page_Done } stage = Stage::Job;
  // Each turn moves forward by at least a record header, so the loop ends at JEND or in an
  // exception. Data that stops before JEND fails in read_record.
  for (;;) {
    r = read_record(data, r.end());
    auto misplaced = [&] { fail("malformed printer data: misplaced " + tag_name(r.tag) + " record", r.start); };
    if (r.tag == kTagPage) {
      // The stage never returns to Job, so a job holds at most one page.
      if (stage != Stage::Job) misplaced();
      Payload p(data, r);
      job.page.header.mode_code = p.i32();
      job.page.header.gamma = p.i32();
      p.finish();
      job.page.first_band = r.end();
      job.has_page = true;
      stage = Stage::Page;
    } else if (r.tag == kTagBand) {
      if (stage != Stage::Page) misplaced();
      checker.band(r, job.page);
    } else if (r.tag == kTagPageEnd) {
      if (stage != Stage::Page) misplaced();
      checker.end(r, job.page);
      stage = Stage::Page_Done;
    } else if (r.tag == kTagJobEnd) {
      // A job without any page may end here, but one with an open page may not. JEND must also be
      // empty.
      if (stage == Stage::Page || r.size != 0) misplaced();
      return r.end();
    } else {
      fail("malformed printer data: unknown record " + tag_name(r.tag), r.start);
    }
  }
}

}  // namespace

std::vector<Job> parse(std::span<const uint8_t> data) {
  if (data.empty()) throw Format_Error("no printer data");
  std::vector<Job> jobs;
  // Jobs may follow one another directly. The reference from emplace_back stays valid because the
  // vector does not grow again until read_job returns. A fault in any job discards the whole
  // result.
  for (size_t pos = 0; pos < data.size();) pos = read_job(data, pos, jobs.emplace_back());
  return jobs;
}

Row_Reader::Row_Reader(std::span<const uint8_t> data, const Page& page)
    : data_(data), page_(page), pos_(page.first_band), row_(static_cast<size_t>(page.width) * 4) {}

bool Row_Reader::next_band() {
  if (pos_ >= page_.end) return false;
  Record r = read_record(data_, pos_);
  if (r.tag != kTagBand) fail("malformed printer data: " + tag_name(r.tag) + " record inside a page", r.start);
  Band b = read_band_header(data_, r);
  // row_ was sized once from the page width, so a wider band would be decoded past its end.
  if (b.width != page_.width) fail("malformed BAND record: width changes", r.start);
  payload_ = b.cells;
  payload_end_ = r.end();
  rows_left_ = b.rows;
  // pos_ already points at the following record while payload_ walks the rows of this one.
  pos_ = r.end();
  return true;
}

// Answers a pointer into row_, so each row is overwritten by the next call. After the last row it
// answers null, and does so again if called once more.
const uint8_t* Row_Reader::next() {
  if (rows_left_ == 0 && !next_band()) return nullptr;
  size_t used = decode_row(&data_[0] + payload_, payload_end_ - payload_, row_.data(), row_.size() / 4);
  if (used == 0) fail("malformed row in BAND record", payload_);
  payload_ += used;
  --rows_left_;
  return row_.data();
}

}  // namespace kervo::prn
