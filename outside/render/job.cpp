/*
 * Turns the steps of one print job into printer data records and hands them to the write callback.
 * Each step appends its record to a shared buffer, and deliver empties that buffer in blocks
 * before the step returns. Bands pass through Row_Encoder, which gives the second of two wide rows
 * to a helper thread while the caller encodes the first. The steps do not check their order or
 * arguments, so the caller must do that first.
 */
#include "job.h"

#include <algorithm>
#include <cstring>

namespace kervo::render {
namespace {
constexpr size_t kBlockBytes = 64 * 1024;
// Rows shorter than this are encoded faster than a helper thread takes them up.
constexpr size_t kHelperRowCells = 4096;
// About a hundred microseconds of waiting before the helper sleeps or the caller yields.
constexpr int kSpins = 20000;

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
}  // namespace

Row_Encoder::~Row_Encoder() {
  if (!helper_.joinable()) return;
  {
    // Setting stop_ under the mutex keeps it from falling between the helper's last look at the
    // condition and its sleep, where the wake-up would be lost and join would hang.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  helper_.join();
}

// The next row to encode, or null when the encoder stops.
const uint8_t* Row_Encoder::next_row() {
  for (int spin = 0; spin < kSpins; ++spin) {
    if (const uint8_t* row = row_.load()) return row;
    if (stop_) return nullptr;
    cpu_pause();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  sleeping_ = true;  // before row_ is looked at again: a caller storing a row then sees it and wakes us
  wake_.wait(lock, [&] { return stop_ || row_.load(); });
  sleeping_ = false;
  return stop_ ? nullptr : row_.load();
}

void Row_Encoder::help() {
  while (const uint8_t* row = next_row()) {
    encoded_ = prn::encode_row(row, row_cells_, scratch_.data());
    // Must come before done_ is set: the caller may store its next row as soon as it sees done_,
    // and clearing afterwards would erase that row.
    row_ = nullptr;
    done_.store(true, std::memory_order_release);
  }
}

size_t Row_Encoder::encode(const uint8_t* cells, int32_t rows, size_t row_cells, uint8_t* out) {
  if (rows != 2 || row_cells < kHelperRowCells) {
    size_t used = 0;
    for (int32_t r = 0; r < rows; ++r) used += prn::encode_row(cells + r * row_cells * 4, row_cells, out + used);
    return used;
  }
  if (scratch_.size() < prn::max_encoded_row(row_cells)) scratch_.resize(prn::max_encoded_row(row_cells));
  // The helper is idle here, so plain fields may change. The store to row_ hands them over and
  // must come last.
  row_cells_ = row_cells;
  done_ = false;
  row_ = cells + row_cells * 4;
  if (!helper_.joinable()) {
    helper_ = std::thread([this] { help(); });
  } else if (sleeping_) {
    // The helper holds the mutex from setting sleeping_ until it really waits, so taking it here
    // ensures that the notification reaches a waiting thread.
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
  }
  const size_t first = prn::encode_row(cells, row_cells, out);
  for (int spin = 0; !done_.load(std::memory_order_acquire); ++spin)
    if (spin >= kSpins) std::this_thread::yield();
    else cpu_pause();
  // The second row's place is known only once the first has been encoded, hence the detour through
  // scratch_. Seeing done_ also makes encoded_ and the scratch bytes visible to this thread.
  std::memcpy(out + first, scratch_.data(), encoded_);
  return first + encoded_;
}

void Job::deliver() {
  // 150000 bytes go out as blocks of 65536, 65536 and 18928. The callback's context is the job's
  // id, not a pointer to the job.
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
  // Room is taken for the worst case of every row, then only the bytes really written are kept.
  uint8_t* room = out_.room(prn::max_encoded_row(row_cells) * static_cast<size_t>(rows));
  out_.advance(encoder_.encode(cells, rows, row_cells, room));
  prn::close_record(out_, start);
  width_ = width;
  next_top_ += rows;
  deliver();
}

void Job::end_page() {
  size_t start = prn::open_record(out_, prn::kTagPageEnd);
  out_.append_i32(width_);
  // next_top_ starts at 0 and grows by each band's rows, so here it is the page height. A page
  // without bands is closed as 0 x 0.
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
