// One job of the rendering library: where it stands in the call order, and its printer data.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "kervo_prn_format.h"
#include "records.h"

namespace kervo::render {

// Compresses the rows of a band on two threads, the caller's and a helper's that lives as long as
// the job; the encoded rows come out one after the other, as one thread writes them. Bands come
// every few microseconds, about what waking a sleeping thread costs, so the helper waits for the
// next one spinning a while before it sleeps, and the caller spins for the helper's row.
class Row_Encoder {
 public:
  Row_Encoder() = default;
  Row_Encoder(const Row_Encoder&) = delete;
  Row_Encoder& operator=(const Row_Encoder&) = delete;
  ~Row_Encoder();
  // Encodes rows of row_cells cells each into out, which holds max_encoded_row(row_cells) bytes a
  // row; answers the bytes written.
  size_t encode(const uint8_t* cells, int32_t rows, size_t row_cells, uint8_t* out);

 private:
  void help();
  const uint8_t* next_row();

  std::mutex mutex_;  // for the helper's sleep only
  std::condition_variable wake_;
  std::thread helper_;
  std::vector<uint8_t> scratch_;               // the helper's row
  std::atomic<const uint8_t*> row_{nullptr};   // the row the helper is to encode, null when none is
  size_t row_cells_ = 0;
  size_t encoded_ = 0;
  std::atomic<bool> done_{false};
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> stop_{false};
};

enum class Call { Init_Page, Band_Out, Terminate_Page, Destroy_Job, Reset_Job, Terminate_Page_Ex, Count };

class Job {
 public:
  enum class Stage { Started, In_Page, Page_Done };

  Job(uint64_t id, Write_Callback write) : id_(id), write_(write) {}

  uint64_t id() const { return id_; }
  Stage stage() const { return stage_; }
  int32_t page_width() const { return width_; }
  int32_t next_top() const { return next_top_; }
  // Counts a call of this job and answers its number, from 1.
  int count(Call call) { return ++calls_[static_cast<int>(call)]; }

  // Each of these hands its printer data to the write callback before it returns.
  void start(const prn::Job_Header& header);
  void begin_page(const prn::Page_Header& page);
  void send_band(int32_t rows, int32_t width, const uint8_t* cells);
  void end_page();
  void end();

 private:
  void deliver();

  uint64_t id_;
  Write_Callback write_;
  Stage stage_ = Stage::Started;
  int32_t width_ = 0;
  int32_t next_top_ = 0;
  int calls_[static_cast<int>(Call::Count)] = {};
  prn::Byte_Buffer out_;
  Row_Encoder encoder_;
};

}  // namespace kervo::render
