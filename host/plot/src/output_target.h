// Where the printer data goes: a named file (written by the platform's plotter output), the
// standard output or a device folder (both through the device sink). Nothing that looks like
// finished printer data is left behind unless the job ends well.
#pragma once
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace kervo::plot {

class Output_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Output_Target {
 public:
  // `output` as --output takes it; `drawing` names the device file. Installs the device sink.
  // Throws Output_Error when a device folder does not exist.
  Output_Target(const std::string& output, const std::string& drawing, bool keep_copy);
  Output_Target(const Output_Target&) = delete;
  Output_Target& operator=(const Output_Target&) = delete;
  // Removes the sink and whatever a job that did not end well left.
  ~Output_Target();

  // The host shoebox's output name: the file, or a folder ending in a separator for a device.
  const std::u16string& output_name() const { return m_output_name; }
  // Where the data lies once the job is done ("-" for standard output).
  const std::string& final_path() const { return m_final_path; }
  // A device or the standard output: the data goes through the device sink.
  bool through_sink() const { return m_kind != Kind::file; }

  // The job ended well: the device file takes its name; a named file must be there.
  // Throws Output_Error when the data could not be kept.
  void commit();
  // The printer data written, for the preview (read back from the file, or kept from the stream).
  std::vector<uint8_t> data() const;
  long long bytes() const { return m_bytes; }
  // The jobs (copies) that went through the device sink.
  int jobs() const { return m_jobs; }

 private:
  enum class Kind { file, standard_output, device };
  long long sink(const void* data, size_t length);
  void count_jobs(const uint8_t* data, size_t length);

  Kind m_kind;
  std::u16string m_output_name;
  std::string m_final_path;
  std::string m_part_path;     // the device file while it is written
  std::string m_spool_folder;  // a private folder for the copies spool file of standard output
  std::FILE* m_device = nullptr;
  bool m_keep_copy = false;
  std::vector<uint8_t> m_copy;
  long long m_bytes = 0;
  bool m_committed = false;
  // The records as they pass: the signature or a record's tag and length, then its payload.
  uint8_t m_head[8] = {};
  size_t m_head_fill = 0;
  uint64_t m_skip = 0;
  int m_jobs = 0;
};

}  // namespace kervo::plot
