/*
 * Carries plot output to a file or to the host's device sink, and gives a driver fixed answers to
 * most of its device questions. The output name taken in initialize decides the route in begin: a
 * named file is written as a part file beside it, other names go to the sink. write may take fewer
 * bytes than asked, and end moves the finished part to the final name, so an unfinished plot never
 * stands there. Calls must run initialize, begin, write, end. The sink and the switches below are
 * shared by all outputs of the process.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "internal.h"
#include "kervo_plotcfg.h"
#include "kervo_saving.h"
#include "mx_plotter_device.h"
#include "win32_stand_in.h"

namespace {
// Takes the bytes of an output that has no part file and answers how many it took; write clamps
// that answer to the range 0 to the amount offered.
kervo::plotcfg::Device_Sink device_sink;
bool output_not_ready = false;
// Bytes one output accepts in all before write falls short; 0 accepts none, -1 switches the fault
// off.
long long short_after = -1;
long long cancel_after = -1;  // cancel queries still answered with no cancel; -1: switch off

// When on, begin opens no part file even for a named file, and write hands the bytes to the device
// sink.
bool host_takes_files = false;

// A closing separator or colon means a folder or a device: "LPT1:" is no file, "C:\out.plt" is
// one.
bool names_a_file(const std::u16string& name) {
  return !name.empty() && name.back() != u'\\' && name.back() != u'/' && name.back() != u':';
}

// The system's reason of a failed write (a full disc, a file-size limit), which the driver's
// failure report does not carry; `name` is the file, or empty for the device sink.
void report_write_failure(const MX_Smart_Pointer<MX_Error_Handler>& handler, const char16_t* where,
                          const std::string& name) {
  // Taken first, because the string work and the handler call below may change errno.
  const std::string reason = std::strerror(errno);
  if (handler)
    handler->report(MX_Error(nullptr, 104, where, 0,
                             kervo::win32::from_utf8((name.empty() ? "" : name + ": ") + reason).c_str(), u""));
}

}  // namespace

void kervo::plotcfg::take_file_outputs(bool on) { host_takes_files = on; }

void kervo::plotcfg::set_device_sink(Device_Sink sink) { device_sink = std::move(sink); }
void kervo::plotcfg::make_output_not_ready(bool on) { output_not_ready = on; }
void kervo::plotcfg::make_output_short_after(long long bytes) { short_after = bytes; }
void kervo::plotcfg::make_cancel_after_queries(long long queries) { cancel_after = queries; }
// Resets the three faults only; the sink and the file hand-over switch stay as they are.
void kervo::plotcfg::clear_output_faults() {
  output_not_ready = false;
  short_after = -1;
  cancel_after = -1;
}

// After make_cancel_after_queries(2) two queries answer false and the third answers true; the
// counter then stays at 0, so later queries keep cancelling.
bool kervo::plotcfg::internal::cancel_query_due() {
  if (cancel_after < 0) return false;
  if (cancel_after == 0) return true;
  --cancel_after;
  return false;
}

MX_Plotter_IO* MX_Std_Plotter_Class_Factory::MV_Create_Plotter_IO(MX_Smart_Pointer<MX_Error_Handler> handler) const {
  if (kervo::plotcfg::internal::create_fails("MV_Create_Plotter_IO")) return nullptr;
  return new MX_Plotter_IO(std::move(handler));
}

MX_Document_Info::~MX_Document_Info() = default;

MX_Plotter_IO::MX_Plotter_IO(MX_Smart_Pointer<MX_Error_Handler> handler) : m_handler(std::move(handler)) {}
MX_Plotter_IO::~MX_Plotter_IO() { abandon(); }

// Drops an output that was not ended: the part goes, the file at the final name is untouched.
// Without an open file it only clears the begun mark, so begin and the destructor can call it in
// any state.
void MX_Plotter_IO::abandon() {
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
    drop_part();
  }
  m_begun = false;
}

// Made private and exclusively under a name of its own beside the file, never through anything
// lying there: two outputs to one name at once each write their own.
bool MX_Plotter_IO::open_part() {
  const int descriptor =
      kervo::saving::create_beside(m_final_path, m_part_path, kervo::win32::note_temporary_file, ".part");
  if (descriptor < 0) return false;
  m_identity = std::make_unique<kervo::saving::Identity>(m_final_path);
  // The part's own stat is kept for end, which passes it to rename_own. The failure is held in
  // `code`, since close and unlink below may overwrite errno, which begin reads for its message.
  int code = ::fstat(descriptor, &m_part_own) != 0 ? errno : m_identity->give(descriptor);
  // From here the FILE owns the descriptor; the plain close below is reached only when no FILE was
  // made.
  if (code == 0 && !(m_file = ::fdopen(descriptor, "wb"))) code = errno;
  if (code == 0) return true;
  ::close(descriptor);
  drop_part();
  errno = code;
  return false;
}

void MX_Plotter_IO::drop_part() {
  ::unlink(m_part_path.c_str());
  kervo::win32::forget_temporary_file(m_part_path);
}

bool MX_Plotter_IO::initialize(const MX_Plotter_Definition* definition) {
  // Cleared first, so a failed call does not leave the name of an earlier plot behind.
  m_output_name.clear();
  if (!definition) return false;
  MX_Smart_Pointer<MX_Shoebox> shoebox = definition->get_shoebox();
  if (!shoebox || !shoebox->get_vendrak_shoebox()) return false;
  m_output_name = shoebox->get_vendrak_shoebox()->get_output_name().str();
  return true;
}

bool MX_Plotter_IO::begin(const MX_Document_Info*) {
  abandon();
  // Restarts the count, so the short-output fault applies to each output anew.
  m_bytes_written = 0;
  if (names_a_file(m_output_name)) {
    m_final_path = kervo::win32::to_native_path(m_output_name);
    if (host_takes_files) {
      m_begun = true;
      return true;
    }
    if (!open_part()) {
      if (m_handler)
        m_handler->report(MX_Error(nullptr, 104, u"MX_Plotter_IO::begin",
                                   0, kervo::win32::from_utf8(m_final_path + ": " + std::strerror(errno)).c_str(),
                                   u""));
      return false;
    }
  }
  m_begun = true;
  return true;
}

bool MX_Plotter_IO::is_ready() const {
  if (output_not_ready || !m_begun) return false;
  return names_a_file(m_output_name) && !host_takes_files ? m_file != nullptr : static_cast<bool>(device_sink);
}

// Answers the bytes really taken. With short_after 100 and 80 bytes written, a call for 50 has
// room for 20 and answers 20; the next one answers 0.
int MX_Plotter_IO::write(const void* data, int length) {
  if (!m_begun || !data || length <= 0) return 0;
  size_t wanted = static_cast<size_t>(length);
  if (short_after >= 0) {
    long long room = short_after - m_bytes_written;
    if (room < static_cast<long long>(wanted)) wanted = room > 0 ? static_cast<size_t>(room) : 0;
  }
  long long done = 0;
  if (wanted > 0) {
    // Cleared so that a short count is not reported with the reason of some older failure; a short
    // count that leaves errno at 0 is not reported here.
    errno = 0;
    if (m_file)
      done = static_cast<long long>(std::fwrite(data, 1, wanted, m_file));
    else if (device_sink)
      done = std::clamp<long long>(device_sink(data, wanted), 0, static_cast<long long>(wanted));
    if (done < static_cast<long long>(wanted) && errno != 0)
      report_write_failure(m_handler, u"MX_Plotter_IO::write",
                           m_file || names_a_file(m_output_name) ? m_final_path : std::string());
  }
  m_bytes_written += done;
  return static_cast<int>(done);
}

bool MX_Plotter_IO::end() {
  if (!m_begun) return false;
  // Cleared before the work, so a second end answers false, whether this one succeeds or fails.
  m_begun = false;
  if (!m_file) return true;
  errno = 0;
  // Flushed before the identity is given again, so that no buffered write follows that step.
  bool ok = std::fflush(m_file) == 0;
  // A write may have cleared set-ID bits.
  if (const int code = ok ? m_identity->give(::fileno(m_file)) : 0) errno = code, ok = false;
  // fclose stands on the left so that it runs even after a failure, and its own failure counts
  // too.
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  if (!ok) report_write_failure(m_handler, u"MX_Plotter_IO::end", m_final_path);
  // The -1 means the rename was not tried; the part is then dropped and an earlier file at the
  // final name survives.
  const int renamed = ok ? kervo::saving::rename_own(m_part_path, m_part_own, m_final_path) : -1;
  if (renamed == 0 || renamed == ESTALE) {
    // Renamed; or another's file lies at the temporary name now, not this one's to remove.
    kervo::win32::forget_temporary_file(m_part_path);
    return renamed == 0;
  }
  drop_part();
  return false;
}

MX_Plotter_Device_Data::MX_Plotter_Device_Data() = default;
MX_Plotter_Device_Data::~MX_Plotter_Device_Data() = default;

void MX_Plotter_Device_Data::set_plotter_definition(const MX_Plotter_Definition*) {}
void MX_Plotter_Device_Data::set_error_handler(MX_Smart_Pointer<MX_Error_Handler> handler) {
  m_error_handler = std::move(handler);
}
MX_Plotter_Definition* MX_Plotter_Device_Data::get_plotter_definition() { return nullptr; }
bool MX_Plotter_Device_Data::get_banding_requirements() { return false; }
// One band covering the whole window, from the zero corner to window_size, to match the answer
// that no banding is needed.
bool MX_Plotter_Device_Data::get_banding_rectangle(MX_Int_XY& low, MX_Int_XY& high) {
  low = {};
  high = current_options().window_size();
  return true;
}
bool MX_Plotter_Device_Data::is_preplot_pass() { return false; }
#if KERVO_SERIES_TRANSPARENCY
bool MX_Plotter_Device_Data::can_alpha_blend() { return false; }
void MX_Plotter_Device_Data::set_plot_transparency(bool on) { m_plot_transparency = on; }
bool MX_Plotter_Device_Data::get_plot_transparency() { return m_plot_transparency; }
#endif
bool MX_Plotter_Device_Data::truetype_text_info() { return false; }
void MX_Plotter_Device_Data::set_true_bounds(const MX_Int_XY&, const MX_Int_XY&) {}
void MX_Plotter_Device_Data::set_current_viewport_bounds(const MX_Int_XY&, const MX_Int_XY&) {}
bool MX_Plotter_Device_Data::get_tessellate_text_to_triangles() { return false; }
