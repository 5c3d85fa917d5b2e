#include "interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace kervo::plot {

namespace {

// Each entry is armed only while its names are whole: the handler may come between any two writes.
char file_path[PATH_MAX], spool_path[PATH_MAX], folder_path[PATH_MAX];
volatile sig_atomic_t output_armed = 0;
char picture_path[PATH_MAX];
volatile sig_atomic_t picture_armed = 0;

void on_interrupt(int signal_number) {
  if (picture_armed && *picture_path) unlink(picture_path);
  if (output_armed) {
    if (*file_path) unlink(file_path);
    if (*spool_path) unlink(spool_path);
    if (*folder_path) rmdir(folder_path);
  }
  // Ended by the signal, as the caller expects.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void copy_path(char* to, const std::string& from) {
  const size_t n = from.size() < PATH_MAX ? from.size() : 0;  // a longer name cannot have been made
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

void install_once() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal_number);
  // SIGHUP: the terminal or session went away; SIGPIPE: the reader of standard output did.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction before {};
    // Whoever started the program with the signal ignored does not want it to end the program.
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

void remove_on_interrupt(const std::string& file, const std::string& spool_file, const std::string& folder) {
  output_armed = 0;
  copy_path(file_path, file);
  copy_path(spool_path, spool_file);
  copy_path(folder_path, folder);
  output_armed = 1;
  install_once();
}

void clear_interrupt_cleanup() { output_armed = 0; }

void remove_file_on_interrupt(const std::string& file) {
  picture_armed = 0;
  if (file.empty()) return;
  copy_path(picture_path, file);
  picture_armed = 1;
  install_once();
}

}  // namespace kervo::plot
