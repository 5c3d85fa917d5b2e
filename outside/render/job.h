// One job of the rendering library: where it stands in the call order, and its printer data.
#pragma once

#include <cstdint>

#include "kervo_prn_format.h"
#include "records.h"

namespace kervo::render {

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
};

}  // namespace kervo::render
