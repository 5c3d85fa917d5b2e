// The progress line's pace, on a memory stream and a clock of the test's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "progress_watch.h"

namespace kervo::plot {
namespace {

std::chrono::steady_clock::time_point now_at;
std::chrono::steady_clock::time_point test_clock() { return now_at; }

// A new step is written at once; the same step again only once the last writing is a quarter of a
// second old; end() writes the last state not yet written and ends the line.
TEST(ProgressLine, WritesANewStepAtOnceTheSameStepAQuarterSecondApart) {
  const struct {
    int after_ms;       // the clock moves on by this much first
    const char* step;   // null: end()
    const char* state;
    const char* writes;
  } calls[] = {
      {0, "reading", "1 kB", "\rreading 1 kB   "},
      {0, "reading", "2 kB", ""},
      {249, "reading", "3 kB", ""},
      {1, "reading", "4 kB", "\rreading 4 kB   "},
      {100, "reading", "5 kB", ""},
      {0, "measuring", "7 entities", "\rreading 5 kB   \n\rmeasuring 7 entities   "},
      {0, "measuring", "8 entities", ""},
      {0, nullptr, nullptr, "\rmeasuring 8 entities   \n"},
      {0, nullptr, nullptr, ""},
      {0, "rows", "32/64", "\rrows 32/64   "},
      {300, nullptr, nullptr, "\n"},
  };
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  {
    Progress_Line line(out, test_clock);
    size_t seen = 0;
    for (const auto& call : calls) {
      SCOPED_TRACE(std::string(call.step ? call.step : "end") + " " + (call.state ? call.state : ""));
      now_at += std::chrono::milliseconds(call.after_ms);
      if (call.step)
        line.show(call.step, call.state);
      else
        line.end();
      std::fflush(out);
      EXPECT_EQ(std::string(text + seen, size - seen), call.writes);
      seen = size;
    }
  }
  std::fclose(out);
  std::free(text);
}

}  // namespace
}  // namespace kervo::plot
