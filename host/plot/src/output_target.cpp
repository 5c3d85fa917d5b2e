#include "output_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// The file's inode, 0 when there is none: a file the plotter output put in place has a new one.
ino_t inode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

Output_Target::Output_Target(const std::string& output, const std::string& drawing, bool keep_copy)
    : m_keep_copy(keep_copy) {
  if (output == "-") {
    m_kind = Kind::standard_output;
    std::string pattern = temp_folder() + "/kervo-plot.XXXXXX";
    if (!mkdtemp(pattern.data())) throw Output_Error(system_error("cannot make a folder in " + temp_folder()));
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
    m_device = std::fopen(m_part_path.c_str(), "wb");
    if (!m_device) throw Output_Error(system_error(m_part_path));
  } else {
    m_kind = Kind::file;
    if (fs::is_directory(output))
      throw Output_Error(output + ": a folder; a device folder is named with a final \"/\"");
    m_final_path = fs::absolute(output).string();
    m_output_name = win32::from_utf8(m_final_path);
    m_inode_before = inode_of(m_final_path);
  }
  if (m_kind != Kind::file)
    kervo::plotcfg::set_device_sink([this](const void* data, size_t length) { return sink(data, length); });
}

Output_Target::~Output_Target() {
  kervo::plotcfg::set_device_sink({});
  if (m_device) std::fclose(m_device);
  std::error_code ec;
  if (!m_part_path.empty()) fs::remove(m_part_path, ec);
  // A file that was there before the job is not the job's to remove.
  if (!m_committed && m_kind == Kind::file) {
    const ino_t now = inode_of(m_final_path);
    if (now != 0 && now != m_inode_before) fs::remove(m_final_path, ec);
  }
  if (!m_spool_folder.empty()) fs::remove_all(m_spool_folder, ec);
}

long long Output_Target::sink(const void* data, size_t length) {
  std::FILE* to = m_kind == Kind::device ? m_device : stdout;
  const size_t written = std::fwrite(data, 1, length, to);
  if (m_keep_copy)
    m_copy.insert(m_copy.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + written);
  m_bytes += static_cast<long long>(written);
  return static_cast<long long>(written);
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
        throw Output_Error(system_error(m_final_path));
      m_part_path.clear();
      break;
    }
    case Kind::file: {
      std::error_code ec;
      if (!fs::is_regular_file(m_final_path, ec))
        throw Output_Error(m_final_path + ": the plotter output did not keep the printer data");
      m_bytes = static_cast<long long>(fs::file_size(m_final_path, ec));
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
