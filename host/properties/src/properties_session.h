// The host's side of the Custom Properties dialog: its window, and each opening of the dialog
// with a part of the script as the user.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "windows.h"

namespace kervo::properties {

// A script that cannot be read, or a step that could not be done: the scripted user's line.
class Script_Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host application's top-level window, the dialog's parent.
class Host_Window {
 public:
  Host_Window();
  Host_Window(const Host_Window&) = delete;
  Host_Window& operator=(const Host_Window&) = delete;
  ~Host_Window();
  HWND handle() const { return m_window; }

 private:
  HWND m_window = nullptr;
};

// Throws Script_Failure when a part of the script cannot be read.
void check_script(std::string_view script);

struct Session {
  std::string_view script;
  HWND host = nullptr;
  bool show = false;            // each dialog's controls as it opens
  std::string snapshot_folder;  // empty: the current folder
  // One opening of the dialog on the host window: true when it ended with OK.
  std::function<bool(HWND host)> open;
  // Keeps what the user chose; runs after each opening that ended with OK.
  std::function<void()> keep;
  // Text of `show` steps and of `show`, in the order it comes.
  std::function<void(const std::string&)> write;
  // What the scripted user did beyond the steps (a dialog cancelled when no step was left), a line each.
  std::function<void(const std::string&)> note;
};

// Opens the dialog once per part of the script (split_script), each part's steps as the user,
// and keeps the choices after every OK. The whole script is read before the first opening. A
// step that could not be done, or steps left when the dialog has ended, throw Script_Failure
// and nothing more is kept. True when the last opening ended with OK.
bool run_session(const Session& session);

}  // namespace kervo::properties
