// Temporary files of this process that are still under their temporary name, removed when SIGINT,
// SIGTERM, SIGHUP or SIGPIPE ends it. The table is fixed, so the signal handler needs no allocation.
// And the save that every writer of the platform makes through such a file.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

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
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    // A program started with the signal ignored (a background job of a script) keeps it ignored.
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

namespace {

void note_temporary(const std::string& native_path) { kervo::win32::note_temporary_file(native_path); }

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
  const int descriptor = saving::create_beside(native_path, temporary, note_temporary);
  if (descriptor < 0) return errno;
  // What the file keeps, from before its first byte: no one else reads it meanwhile.
  const saving::Identity identity(native_path);
  int code = identity.give(descriptor);
  if (code == 0) code = write_all(descriptor, bytes);
  if (code == 0) code = identity.give(descriptor);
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
