// The trace switch (KERVO_RENDER_TRACE: a file that gets one JSON line per call) and the failure
// switch (KERVO_RENDER_FAIL: "Call=code" or "Call@n=code", comma-separated).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records.h"

namespace kervo::render {

class Trace {
 public:
  explicit Trace(const char* call);
  bool on() const { return !path_.empty(); }
  void handle(uint64_t id);
  // The record under its name, and every record it points to under theirs.
  void record(const Layout& layout, const void* record);
  void pointer(const char* name, const void* p);
  void cells(const uint8_t* cells, size_t bytes);  // null cells: not readable
  // Adds the result and appends the line to the file.
  void finish(int result, bool forced);

 private:
  void key(const char* name);
  void field(const Field& f, const void* record);
  std::string path_;
  std::string line_;
};

// The code the failure switch sets for the `number`th call of `call` (counted from 1), if any.
std::optional<int> forced_result(std::string_view call, int number);

}  // namespace kervo::render
