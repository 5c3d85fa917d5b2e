#pragma once
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "win32_stand_in.h"

namespace kervo::win32 {
std::u16string_view view(LPCWSTR text);
// Copies text into a buffer of size characters with its terminator; false (buffer empty) when it does not fit.
bool copy_to(std::u16string_view text, WCHAR* buffer, size_t size);
std::string env(const char* name);

// SIGINT and SIGTERM wait while one lives, so that a file and its entry among the temporary files
// of the process come and go together.
class Held_Signals {
 public:
  Held_Signals();
  ~Held_Signals();
  Held_Signals(const Held_Signals&) = delete;
  Held_Signals& operator=(const Held_Signals&) = delete;

 private:
  sigset_t m_before;
};

// Gives an open file the mode of the file it replaces, and its owner and group as far as this user
// may set them (root both, another user a group of theirs); 0 or the errno of setting the mode.
int take_identity(int descriptor, const struct stat& replaced);
}  // namespace kervo::win32
