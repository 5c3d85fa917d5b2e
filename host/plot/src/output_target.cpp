#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "interrupt_cleanup.h"
#include "kervo_plotcfg.h"
#include "kervo_saving.h"
#include "mx_plotter_device.h"
#include "plot_options.h"
#include "win32_stand_in.h"

namespace kervo::plot {

namespace fs = std::filesystem;

namespace {

bool names_folder(const std::string& output) { return !output.empty() && output.back() == '/'; }

std::string temp_folder() {
  const char* dir = std::getenv("KERVO_TEMP_DIR");
  if (!dir || !*dir) dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }


// A file can be made at `path`: its folder is there and writable. Found before anything is drawn.
void check_creatable(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) throw Output_Error(system_error("cannot create " + path));
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    throw Output_Error(system_error("cannot create " + path));
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throw Output_Error(system_error("cannot create " + path));
}

}  // namespace

Output_Target::Output_Target(const std::string& output, const std::string& drawing, bool keep_copy)
    : m_keep_copy(keep_copy) {
  if (output == "-") {
    m_kind = Kind::standard_output;
    std::string pattern = temp_folder() + "/kervo-plot.XXXXXX";
    {
      // The folder is named only once it is made: a signal waits until it is in the clean-up.
      const saving::Held_Signals held;
      if (!mkdtemp(pattern.data())) throw Output_Error(system_error("cannot make a folder in " + temp_folder()));
      remove_on_interrupt("", pattern + "/kervo.cpy", pattern);
    }
    m_spool_folder = pattern;
    m_output_name = win32::from_utf8(m_spool_folder + "/");
    m_final_path = "-";
  } else if (names_folder(output)) {
    m_kind = Kind::device;
    const fs::path folder = fs::absolute(output);
    if (!fs::is_directory(folder)) throw Output_Error(output + ": no such folder for the device");
    m_output_name = win32::from_utf8(folder.string());
    m_final_path = (folder / device_file_name(drawing)).string();
    m_part_path = m_final_path + ".part";
    remove_on_interrupt(m_part_path, "", "");
    m_device = kervo::plotcfg::create_part_file(m_part_path);
    if (!m_device) throw Output_Error(system_error("cannot create " + m_part_path));
  } else {
    m_kind = Kind::file;
    if (fs::is_directory(output))
      throw Output_Error(output + ": a folder; a device folder is named with a final \"/\"");
    m_final_path = fs::absolute(output).string();
    m_output_name = win32::from_utf8(m_final_path);
    check_creatable(m_final_path);
    // The plotter output writes beside the file; the file takes the data only when the job ends well.
    remove_on_interrupt(m_final_path + ".part", "", "");
    kervo::plotcfg::hold_file_outputs(true);
  }
  if (m_kind != Kind::file)
    kervo::plotcfg::set_device_sink([this](const void* data, size_t length) { return sink(data, length); });
}

Output_Target::~Output_Target() {
  kervo::plotcfg::set_device_sink({});
  if (m_device) std::fclose(m_device);
  std::error_code ec;
  if (!m_part_path.empty()) fs::remove(m_part_path, ec);
  if (m_kind == Kind::file) kervo::plotcfg::hold_file_outputs(false);  // drops what a failed job left
  if (!m_spool_folder.empty()) fs::remove_all(m_spool_folder, ec);
  clear_interrupt_cleanup();
}

long long Output_Target::sink(const void* data, size_t length) {
  std::FILE* to = m_kind == Kind::device ? m_device : stdout;
  const size_t written = std::fwrite(data, 1, length, to);
  const int error = errno;  // the reason of a short write, for the plotter output's report
  if (m_keep_copy)
    m_copy.insert(m_copy.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + written);
  m_bytes += static_cast<long long>(written);
  count_jobs(static_cast<const uint8_t*>(data), written);
  errno = error;
  return static_cast<long long>(written);
}

// Every job starts with the 8-byte signature, every record with its tag and length.
void Output_Target::count_jobs(const uint8_t* data, size_t length) {
  while (length > 0) {
    if (m_skip > 0) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(m_skip, length));
      m_skip -= n;
      data += n;
      length -= n;
      continue;
    }
    const size_t n = std::min(sizeof m_head - m_head_fill, length);
    std::memcpy(m_head + m_head_fill, data, n);
    m_head_fill += n;
    data += n;
    length -= n;
    if (m_head_fill < sizeof m_head) return;
    m_head_fill = 0;
    if (std::memcmp(m_head, "KERVOPRN", 8) == 0)
      ++m_jobs;
    else
      m_skip = uint64_t{m_head[4]} | uint64_t{m_head[5]} << 8 | uint64_t{m_head[6]} << 16 | uint64_t{m_head[7]} << 24;
  }
}

void Output_Target::commit() {
  switch (m_kind) {
    case Kind::standard_output:
      if (std::fflush(stdout) != 0) throw Output_Error(system_error("standard output"));
      break;
    case Kind::device: {
      const bool flushed = std::fflush(m_device) == 0;
      const bool closed = std::fclose(m_device) == 0;
      m_device = nullptr;
      if (!flushed || !closed || std::rename(m_part_path.c_str(), m_final_path.c_str()) != 0)
        throw Output_Error(system_error("cannot create " + m_final_path));
      m_part_path.clear();
      break;
    }
    case Kind::file: {
      if (!kervo::plotcfg::keep_held_output()) throw Output_Error(system_error("cannot create " + m_final_path));
      std::error_code ec;
      m_bytes = static_cast<long long>(fs::file_size(m_final_path, ec));
      m_jobs = 1;
      break;
    }
  }
  m_committed = true;
}

std::vector<uint8_t> Output_Target::data() const {
  if (m_kind == Kind::standard_output) return m_copy;
  std::ifstream in(m_final_path, std::ios::binary);
  if (!in) throw Output_Error(m_final_path + ": cannot be read back for the preview");
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kervo::plot
