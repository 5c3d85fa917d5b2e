#include "progress_watch.h"

#include "win32_windows_stand_in.h"

namespace kervo::plot {

void Progress_Line::show(const char* step, const std::string& state) {
  if (!m_out) return;
  const bool new_step = m_step != step;
  if (new_step) {
    end();
    m_step = step;
  }
  m_state = state;
  m_written = false;
  if (new_step || m_now() - m_when >= std::chrono::milliseconds(250)) write();
}

void Progress_Line::end() {
  if (!m_written) write();
  if (m_open) std::fputc('\n', m_out);
  m_open = false;
  m_step.clear();
}

void Progress_Line::write() {
  std::fprintf(m_out, "\r%s %s   ", m_step.c_str(), m_state.c_str());
  std::fflush(m_out);
  m_written = m_open = true;
  m_when = m_now();
}

Progress_Watch::Progress_Watch(MX_Progress& progress, Progress_Line& line, std::optional<long long> cancel_after_rows)
    : m_progress(progress), m_line(line), m_cancel_after(cancel_after_rows) {
  if (m_cancel_after && *m_cancel_after == 0) {
    m_progress.cancel();
    m_cancelled = true;
  }
  win32::set_window_observer([this](win32::Window_Event event, HWND window) {
    if (event == win32::Window_Event::progress_changed) on_progress(window);
  });
}

Progress_Watch::~Progress_Watch() { stop(); }

void Progress_Watch::stop(bool done) {
  win32::set_window_observer({});
  if (m_printed && done) print(m_rows_high, m_rows_high, m_with_copies ? 1 : 0, m_with_copies ? 1 : 0);
  m_line.end();
  m_printed = false;
}

void Progress_Watch::on_progress(HWND bar) {
  const auto info = win32::window_info(bar);
  if (!info) return;
  const auto bars = win32::progress_bars(info->parent);
  if (bars.empty()) return;
  const win32::Progress_Info& rows = bars.back();
  if (rows.bar == bar) {
    // The bar is set back for every replayed copy; only forward steps count.
    if (rows.pos > m_last_row_pos) m_rows += rows.pos - m_last_row_pos;
    m_last_row_pos = rows.pos;
    // The driver steps the bar before it converts a row: the step past N stops it after N rows.
    if (m_cancel_after && !m_cancelled && m_rows > *m_cancel_after) {
      m_progress.cancel();
      m_cancelled = true;
    }
  }
  // The clock is asked every few rows; none before the first row (a new bar has not its range yet).
  if (m_line.on() && rows.pos > 0 && (rows.pos % 32 == 0 || rows.pos == rows.high)) {
    m_rows_high = rows.high;
    m_with_copies = bars.size() > 1;
    const bool with_copies = bars.size() > 1;
    print(rows.pos, rows.high, with_copies ? bars.front().pos : 0, with_copies ? bars.front().high : 0);
  }
}

void Progress_Watch::print(int rows_pos, int rows_high, int copies_pos, int copies_high) {
  char state[64];
  if (copies_high > 0)
    std::snprintf(state, sizeof state, "%d/%d  copies %d%%", rows_pos, rows_high, copies_pos * 100 / copies_high);
  else
    std::snprintf(state, sizeof state, "%d/%d", rows_pos, rows_high);
  m_line.show("rows", state);
  m_printed = true;
}

}  // namespace kervo::plot
