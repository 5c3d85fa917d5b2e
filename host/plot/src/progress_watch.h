// Progress of a plot: the drawing read, measured and drawn, then the rows as the driver's status
// window shows them; and the cancel that tests ask for.
#pragma once
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "mx_plotter_def.h"
#include "windows.h"

namespace kervo::plot {

// The progress line on standard error: a line for each step of the plot, rewritten in place at most
// a few times a second, so that a slow terminal never holds the plot up.
class Progress_Line {
 public:
  using Clock = std::chrono::steady_clock::time_point (*)();
  // `out`: where the line goes, or null for none; `now`: the time (a test's own clock).
  explicit Progress_Line(std::FILE* out, Clock now = std::chrono::steady_clock::now) : m_out(out), m_now(now) {}
  Progress_Line(const Progress_Line&) = delete;
  Progress_Line& operator=(const Progress_Line&) = delete;
  ~Progress_Line() { end(); }

  bool on() const { return m_out != nullptr; }
  // How far `step` has come: a new step ends the line of the one before and is written at once,
  // the same step again once the last writing is a quarter of a second old.
  void show(const char* step, const std::string& state);
  // Writes the last state if it is not yet written and ends the line, so that whatever follows on
  // standard error starts a line of its own.
  void end();

 private:
  void write();

  std::FILE* m_out;
  Clock m_now;
  std::string m_step, m_state;
  bool m_written = true;
  bool m_open = false;
  std::chrono::steady_clock::time_point m_when;
};

// Watches the progress bars of the status window: the last bar of the window counts rows (or
// replayed chunks), a bar before it counts all copies together in per cent. While it lives it is
// the process's window observer.
class Progress_Watch {
 public:
  // `line` shows the rows. With `cancel_after_rows`, the progress object reports a cancel once the
  // driver steps past that many rows (0: from the start).
  Progress_Watch(MX_Progress& progress, Progress_Line& line, std::optional<long long> cancel_after_rows);
  Progress_Watch(const Progress_Watch&) = delete;
  Progress_Watch& operator=(const Progress_Watch&) = delete;
  ~Progress_Watch();

  // Ends the watch: the observer goes, and the progress line is ended; `done`: the job ended
  // well, and the line shows it whole (the status window's copies bar may stop short of its end).
  void stop(bool done = false);
  bool cancelled() const { return m_cancelled; }

 private:
  void on_progress(HWND bar);
  void print(int rows_pos, int rows_high, int copies_pos, int copies_high);

  MX_Progress& m_progress;
  Progress_Line& m_line;
  std::optional<long long> m_cancel_after;
  long long m_rows = 0;
  int m_last_row_pos = 0;
  bool m_cancelled = false;
  bool m_printed = false;
  int m_rows_high = 0;
  bool m_with_copies = false;
};

}  // namespace kervo::plot
