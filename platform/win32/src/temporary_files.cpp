// Temporary files of this process that are still under their temporary name, removed when SIGINT
// or SIGTERM ends it. The table is fixed, so the signal handler needs no allocation. And the save
// that every writer of the platform makes through such a file.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "internal.h"
#include "win32_stand_in.h"

namespace {

// A writer holds one temporary file at a time; a few more cover nested writers.
constexpr int slot_count = 8;
char slot_paths[slot_count][PATH_MAX];
volatile sig_atomic_t slot_used[slot_count];
std::mutex slots_mutex;

void on_signal(int signal_number) {
  for (int i = 0; i < slot_count; ++i)
    if (slot_used[i]) ::unlink(slot_paths[i]);
  // Ended by the signal, as the caller expects.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void kervo::win32::note_temporary_file(const std::string& native_path) {
  if (native_path.empty() || native_path.size() >= PATH_MAX) return;
  std::lock_guard lock(slots_mutex);
  for (int i = 0; i < slot_count; ++i)
    if (!slot_used[i]) {
      std::memcpy(slot_paths[i], native_path.c_str(), native_path.size() + 1);
      slot_used[i] = 1;
      return;
    }
}

void kervo::win32::forget_temporary_file(const std::string& native_path) {
  std::lock_guard lock(slots_mutex);
  for (int i = 0; i < slot_count; ++i)
    if (slot_used[i] && native_path == slot_paths[i]) {
      slot_used[i] = 0;
      return;
    }
}

void kervo::win32::remove_temporary_files_on_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

kervo::win32::Held_Signals::Held_Signals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &held, &m_before);
}

kervo::win32::Held_Signals::~Held_Signals() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }

int kervo::win32::take_identity(int descriptor, const struct stat& replaced) {
  struct stat own {};
  if (::fstat(descriptor, &own) != 0) return errno;
  if ((own.st_uid != replaced.st_uid || own.st_gid != replaced.st_gid) &&
      ::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0 &&
      ::fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // Neither owner nor group is this user's to give: the file stays theirs, as a new one would.
  }
  // Last, since a change of owner clears the set-user and set-group bits.
  return ::fchmod(descriptor, replaced.st_mode & 07777) == 0 ? 0 : errno;
}

namespace {

// "<name>.<8 hex digits>.tmp" beside the file, its name cut to leave room for the suffix when the
// whole would be longer than a name may be.
std::string temporary_name(const std::string& native_path, unsigned number) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", number);
  const size_t slash = native_path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t room = NAME_MAX - std::strlen(suffix);
  size_t end = native_path.size();
  if (end - name_start > room) {
    // Cut between characters, not inside one.
    end = name_start + room;
    while (end > name_start && (static_cast<unsigned char>(native_path[end]) & 0xC0) == 0x80) --end;
  }
  return native_path.substr(0, end) + suffix;
}

// A new file of this process's own beside `native_path`, created where no name was, so nothing of
// anyone else's is opened, emptied or written through; in the table of temporary files from the
// moment it exists.
int create_beside(const std::string& native_path, std::string& temporary) {
  constexpr int attempts = 64;
  static std::mutex numbers_mutex;
  static std::mt19937 numbers{std::random_device{}()};
  for (int attempt = 0; attempt < attempts; ++attempt) {
    {
      std::lock_guard lock(numbers_mutex);
      temporary = temporary_name(native_path, static_cast<unsigned>(numbers()));
    }
    const kervo::win32::Held_Signals held;
    int descriptor;
    do descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) {
      kervo::win32::note_temporary_file(temporary);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int write_all(int descriptor, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int kervo::win32::save_file(const std::string& native_path, std::string_view bytes, const char** failed_step) {
  *failed_step = "written";
  std::string temporary;
  const int descriptor = create_beside(native_path, temporary);
  if (descriptor < 0) return errno;
  struct stat replaced {};
  int code = write_all(descriptor, bytes);
  if (code == 0 && ::lstat(native_path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
    code = take_identity(descriptor, replaced);
  if (::close(descriptor) != 0 && code == 0) code = errno;
  const Held_Signals held;
  if (code == 0 && std::rename(temporary.c_str(), native_path.c_str()) != 0) {
    code = errno;
    *failed_step = "replaced";
  }
  if (code != 0) ::unlink(temporary.c_str());
  forget_temporary_file(temporary);
  return code;
}
