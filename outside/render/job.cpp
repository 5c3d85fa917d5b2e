#include "job.h"

#include <algorithm>

namespace kervo::render {
namespace {
constexpr size_t kBlockBytes = 64 * 1024;
}

void Job::deliver() {
  for (size_t done = 0; done < out_.size();) {
    size_t n = std::min(kBlockBytes, out_.size() - done);
    write_(reinterpret_cast<void*>(id_), out_.data() + done, static_cast<int>(n));
    done += n;
  }
  out_.clear();
}

void Job::start(const prn::Job_Header& header) {
  out_.append(prn::kMagic, sizeof prn::kMagic);
  prn::append_job_header(out_, header);
  deliver();
}

void Job::begin_page(const prn::Page_Header& page) {
  prn::append_page_header(out_, page);
  stage_ = Stage::In_Page;
  deliver();
}

void Job::send_band(int32_t rows, int32_t width, const uint8_t* cells) {
  size_t start = prn::open_record(out_, prn::kTagBand);
  out_.append_i32(next_top_);
  out_.append_i32(rows);
  out_.append_i32(width);
  const size_t row_cells = static_cast<size_t>(width);
  uint8_t* room = out_.room(prn::max_encoded_row(row_cells) * static_cast<size_t>(rows));
  size_t used = 0;
  for (int32_t r = 0; r < rows; ++r) used += prn::encode_row(cells + r * row_cells * 4, row_cells, room + used);
  out_.advance(used);
  prn::close_record(out_, start);
  width_ = width;
  next_top_ += rows;
  deliver();
}

void Job::end_page() {
  size_t start = prn::open_record(out_, prn::kTagPageEnd);
  out_.append_i32(width_);
  out_.append_i32(next_top_);
  prn::close_record(out_, start);
  stage_ = Stage::Page_Done;
  deliver();
}

void Job::end() {
  prn::close_record(out_, prn::open_record(out_, prn::kTagJobEnd));
  deliver();
}

}  // namespace kervo::render
