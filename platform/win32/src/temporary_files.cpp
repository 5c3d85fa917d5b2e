// Temporary files of this process that are still under their temporary name, removed when SIGINT
// or SIGTERM ends it. The table is fixed, so the signal handler needs no allocation.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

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
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
