// Progress of a plot as the driver's status window shows it, and the cancel that tests ask for.
#pragma once
#include <cstdio>
#include <optional>

#include "mx_plotter_def.h"
#include "windows.h"

namespace kervo::plot {

// Watches the progress bars of the status window: the last bar of the window counts rows (or
// replayed chunks), a bar before it counts all copies together in per cent. While it lives it is
// the process's window observer.
class Progress_Watch {
 public:
  // `report`: where the progress line goes, or null. With `cancel_after_rows`, the progress
  // object reports a cancel once the driver steps past that many rows (0: from the start).
  Progress_Watch(MX_Progress& progress, std::FILE* report, std::optional<long long> cancel_after_rows);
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
  std::FILE* m_report;
  std::optional<long long> m_cancel_after;
  long long m_rows = 0;
  int m_last_row_pos = 0;
  bool m_cancelled = false;
  bool m_printed = false;
  int m_rows_high = 0;
  bool m_with_copies = false;
};

}  // namespace kervo::plot
