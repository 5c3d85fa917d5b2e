// Where the printer data goes: a named file, standard output (or another descriptor of the
// program's that a name stands for) or a device folder, written by the host from the device sink.
// A file is written under a temporary name of its own and takes its name only when the job ends
// well, so nothing that looks like finished printer data is left behind otherwise; a character
// device or FIFO at the name is written through.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kervo_saving.h"
#include "plot_options.h"

namespace kervo::plot {

class Output_Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture can be written at `path` (its folder is there and writable, or a device, FIFO or
// descriptor takes it): found before anything is drawn. Throws Output_Error.
void check_picture_writable(const std::string& path);

class Output_Target {
 public:
  // `output` as --output takes it; `drawing` names the device file; `read` is checked again just
  // before a file takes its name. Installs the device sink. Throws Output_Error when the output
  // cannot be made (a device folder or the file's folder that does not exist, a socket).
  Output_Target(const std::string& output, const std::string& drawing, bool keep_copy, std::vector<Named_File> read);
  Output_Target(const Output_Target&) = delete;
  Output_Target& operator=(const Output_Target&) = delete;
  // Removes the sink and whatever a job that did not end well left.
  ~Output_Target();

  // The host shoebox's output name: the file, or a folder ending in a separator for a device.
  const std::u16string& output_name() const { return m_output_name; }
  // Where the data lies once the job is done ("-" for standard output).
  const std::string& final_path() const { return m_final_path; }
  // What the data went to, as a name of the file it is: for the preview's check.
  Named_File written() const;
  // A device or a descriptor: every copy goes there.
  bool through_sink() const { return m_kind == Kind::device || m_kind == Kind::descriptor; }

  // The job ended well: the device file takes its name; a named file must be there.
  // Throws Output_Error when the data could not be kept.
  void commit();
  // The printer data written, for the preview (kept as it was written).
  const std::vector<uint8_t>& data() const { return m_copy; }
  long long bytes() const { return m_bytes; }
  // The jobs (copies) that went through the device sink.
  int jobs() const { return m_jobs; }

 private:
  // A file under a temporary name; a character device or FIFO written through; a descriptor of
  // the program's ("-", "/dev/stdout", "/dev/fd/N"); a device folder.
  enum class Kind { file, written_through, descriptor, device };
  void open_beside(const std::string& final_path);
  void keep_under_final_name();
  long long sink(const void* data, size_t length);
  void count_jobs(const uint8_t* data, size_t length);

  Kind m_kind;
  std::vector<Named_File> m_read;
  std::u16string m_output_name;
  std::string m_final_path;
  std::string m_part_path;     // the file while it is written, beside its name
  std::string m_spool_folder;  // a private folder for the copies spool file of a descriptor
  std::FILE* m_device = nullptr;
  struct stat m_part_own {};   // the temporary file, to rename only while it is at its name
  bool m_keep_copy = false;
  std::vector<uint8_t> m_copy;
  long long m_bytes = 0;
  bool m_committed = false;
  // The records as they pass: the signature or a record's tag and length, then its payload.
  uint8_t m_head[8] = {};
  size_t m_head_fill = 0;
  uint64_t m_skip = 0;
  int m_jobs = 0;
  std::unique_ptr<saving::Identity> m_identity;
};

}  // namespace kervo::plot
