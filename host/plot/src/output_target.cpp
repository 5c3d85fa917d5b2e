/*
 * Receives the printer data through the device sink and brings it to the output, whose kind the
 * constructor picks from the output string and from what lies at that name. A file or device
 * folder gets a temporary file that commit renames, while a descriptor, character device or FIFO
 * is written directly. The expected order is construction, the plot, commit, then destruction, and
 * the destructor removes a temporary file that was not renamed. Errors travel in errno, so it is
 * saved wherever a later call could change it.
 */
#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

// Reads errno, so it has to be called before anything else can change it.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }


// A file can be made at `path`: its folder is there and writable. Found before anything is drawn.
void check_creatable(const std::string& path, const std::string& verb) {
  const fs::path folder = fs::path(path).parent_path();
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) throw Output_Error(system_error(verb + " " + path));
  if (!S_ISDIR(st.st_mode)) {
    // stat succeeded and left no reason in errno, so one is set for the message.
    errno = ENOTDIR;
    throw Output_Error(system_error(verb + " " + path));
  }
  // Making an entry in a folder needs both write and search permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throw Output_Error(system_error(verb + " " + path));
}

void note_temporary(const std::string& name) { remove_on_interrupt(name, "", ""); }

}  // namespace

void check_picture_writable(const std::string& path) {
  if (saving::named_descriptor(path) >= 0) return;
  struct stat st {};
  // lstat does not follow a link, so a symbolic link goes on to the folder check whatever it
  // points to.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return;
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    throw Output_Error(system_error("cannot write " + path));
  }
  check_creatable(fs::absolute(path).string(), "cannot write");
}

Output_Target::Output_Target(const std::string& output, const std::string& drawing, bool keep_copy,
                             std::vector<Named_File> read)
    : m_read(std::move(read)), m_keep_copy(keep_copy) {
  const int own = output == "-" ? STDOUT_FILENO : saving::named_descriptor(output);
  if (own >= 0) {
    m_kind = Kind::descriptor;
    if (own == STDOUT_FILENO) {
      m_device = stdout;
      m_final_path = "-";
    } else {
      const int descriptor = saving::open_written_through(output);
      if (descriptor >= 0 && !(m_device = ::fdopen(descriptor, "wb"))) ::close(descriptor);
      if (!m_device) throw Output_Error(system_error("cannot write " + output));
      m_final_path = output;
    }
    std::string pattern = temp_folder() + "/kervo-plot.XXXXXX";
    {
      // The folder is named only once it is made: a signal waits until it is in the clean-up.
      const saving::Held_Signals held;
      // Fills in the X's of pattern in place, so pattern is the real folder name from here on.
      if (!mkdtemp(pattern.data())) {
        const int error = errno;
        // The destructor does not run when the constructor throws, so the stream is closed here;
        // fclose may change errno, hence the saved value.
        if (m_device != stdout) std::fclose(m_device);
        errno = error;
        throw Output_Error(system_error("cannot make a folder in " + temp_folder()));
      }
      // The spool file has its own entry because the handler must unlink it before rmdir, which
      // removes only an empty folder.
      remove_on_interrupt("", pattern + "/kervo.cpy", pattern);
    }
    m_spool_folder = pattern;
    m_output_name = win32::from_utf8(m_spool_folder + "/");
  } else if (names_folder(output)) {
    m_kind = Kind::device;
    const fs::path folder = fs::absolute(output);
    if (!fs::is_directory(folder)) throw Output_Error(output + ": no such folder for the device");
    m_output_name = win32::from_utf8(folder.string());
    open_beside((folder / device_file_name(drawing)).string());
  } else {
    if (fs::is_directory(output))
      throw Output_Error(output + ": a folder; a device folder is named with a final \"/\"");
    const std::string final_path = fs::absolute(output).string();
    const int descriptor = saving::open_written_through(final_path);
    if (descriptor >= 0) {
      m_kind = Kind::written_through;
      m_final_path = final_path;
      if (!(m_device = ::fdopen(descriptor, "wb"))) {
        ::close(descriptor);
        throw Output_Error(system_error("cannot write " + final_path));
      }
    } else {
      // A negative descriptor with errno 0 means there is nothing here to write through, and an
      // ordinary file is made; any other errno is a real failure.
      if (errno != 0) throw Output_Error(system_error("cannot create " + final_path));
      m_kind = Kind::file;
      check_creatable(final_path, "cannot create");
      open_beside(final_path);
    }
    m_output_name = win32::from_utf8(final_path);
    // The plotter output hands the file's bytes to the sink: it names a file, so the driver
    // writes one copy.
    kervo::plotcfg::take_file_outputs(true);
  }
  // Installed last, once m_device is open. The sink holds this object's address, so the object
  // must stay where it is until the destructor takes the sink away.
  kervo::plotcfg::set_device_sink([this](const void* data, size_t length) { return sink(data, length); });
}

// Made private and exclusively, a file of this plot's own: two plots to one name at once each
// write their own, and the last to end is at the name, whole.
void Output_Target::open_beside(const std::string& final_path) {
  m_final_path = final_path;
  std::string part;
  const int descriptor = saving::create_beside(final_path, part, note_temporary, ".part");
  if (descriptor < 0) throw Output_Error(system_error("cannot create " + final_path));
  m_part_path = part;
  m_identity = std::make_unique<saving::Identity>(final_path);
  // m_part_own records which file was made, so that rename_own can later tell whether the
  // temporary name still leads to it.
  const int code = ::fstat(descriptor, &m_part_own) != 0 ? errno : m_identity->give(descriptor);
  if (code == 0) m_device = ::fdopen(descriptor, "wb");
  if (!m_device) {
    // code is set when fstat or give failed; otherwise fdopen did, and its reason is in errno.
    const int error = code ? code : errno;
    ::close(descriptor);
    ::unlink(part.c_str());
    m_part_path.clear();
    clear_interrupt_cleanup();
    errno = error;
    throw Output_Error(system_error("cannot create " + final_path));
  }
}

// The file takes its name, unless what lies at its temporary name is no longer the file written
// (or the name has come to be a file read meanwhile).
void Output_Target::keep_under_final_name() {
  // When this throws, the stream and m_part_path are still set, so the destructor closes the one
  // and removes the other.
  refuse_same({"the printer data", m_final_path}, m_read);
  // Flushed before the identity is given again, so that no buffered write comes after it.
  bool written = std::fflush(m_device) == 0;
  int error = errno;
  if (written) {
    // A write may have cleared set-ID bits.
    error = m_identity->give(::fileno(m_device));
    written = error == 0;
  }
  // Closed even after a failed flush; the close's own error is reported only when nothing failed
  // earlier.
  const bool closed = std::fclose(m_device) == 0;
  if (written && !closed) error = errno;
  m_device = nullptr;
  if (written && closed) {
    error = saving::rename_own(m_part_path, m_part_own, m_final_path);
    if (error == 0) {
      // Emptied so that the destructor has nothing to remove. After a failure other than ESTALE it
      // stays set, and the temporary file goes.
      m_part_path.clear();
      return;
    }
    if (error == ESTALE) {
      m_part_path.clear();  // another's now: not removed either
      throw Output_Error("cannot create " + m_final_path + ": its temporary file was replaced meanwhile");
    }
  }
  errno = error;
  throw Output_Error(system_error("cannot create " + m_final_path));
}

// The sink goes first, since it writes to m_device. Standard output is left open, being the
// program's own. The error_code overloads keep a failed removal from throwing out of the
// destructor, and the interrupt entries are cleared only after the removals, so a signal in
// between still cleans up.
Output_Target::~Output_Target() {
  kervo::plotcfg::set_device_sink({});
  kervo::plotcfg::take_file_outputs(false);
  if (m_device && m_device != stdout) std::fclose(m_device);
  std::error_code ec;
  if (!m_part_path.empty()) fs::remove(m_part_path, ec);
  if (!m_spool_folder.empty()) fs::remove_all(m_spool_folder, ec);
  clear_interrupt_cleanup();
}

Named_File Output_Target::written() const {
  // Standard output is given as a path, because "-" is not the name of a file that could be
  // compared.
  if (m_kind == Kind::descriptor)
    return {"the printer data on", m_final_path == "-" ? std::string("/dev/stdout") : m_final_path};
  return {"the printer data", m_final_path};
}

long long Output_Target::sink(const void* data, size_t length) {
  const size_t written = std::fwrite(data, 1, length, m_device);
  const int error = errno;  // the reason of a short write, for the plotter output's report
  // Only the bytes really written are copied and counted, so after a short write the copy, the
  // byte count and the job count still agree.
  if (m_keep_copy)
    m_copy.insert(m_copy.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + written);
  m_bytes += static_cast<long long>(written);
  count_jobs(static_cast<const uint8_t*>(data), written);
  errno = error;
  return static_cast<long long>(written);
}

// Every job starts with the 8-byte signature, every record with its tag and length.
void Output_Target::count_jobs(const uint8_t* data, size_t length) {
  // The data may be cut anywhere between calls, so m_skip and the partly filled m_head carry over:
  // a head that arrives as 3 bytes and then 5 is put together before it is read.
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
    // Payloads are skipped, so the signature's bytes inside one do not count as a job. Otherwise
    // bytes 4 to 7 are the payload length, lowest byte first: 10 02 00 00 in hex gives 0x210, so
    // 528 bytes are skipped.
    if (std::memcmp(m_head, "KERVOPRN", 8) == 0)
      ++m_jobs;
    else
      m_skip = uint64_t{m_head[4]} | uint64_t{m_head[5]} << 8 | uint64_t{m_head[6]} << 16 | uint64_t{m_head[7]} << 24;
  }
}

void Output_Target::commit() {
  switch (m_kind) {
    case Kind::descriptor:
      // Only flushed here, since a buffered write can fail as late as this; the destructor closes
      // the stream unless it is standard output.
      if (std::fflush(m_device) != 0)
        throw Output_Error(system_error(m_final_path == "-" ? std::string("standard output") : m_final_path));
      break;
    case Kind::written_through: {
      const bool flushed = std::fflush(m_device) == 0;
      // Kept apart from the flush so that the stream is closed even if the flush failed; the null
      // pointer then stops the destructor from closing it twice.
      const bool closed = std::fclose(m_device) == 0;
      m_device = nullptr;
      if (!flushed || !closed) throw Output_Error(system_error("cannot write " + m_final_path));
      break;
    }
    case Kind::file:
    case Kind::device:
      keep_under_final_name();
      break;
  }
  m_committed = true;
}

}  // namespace kervo::plot
