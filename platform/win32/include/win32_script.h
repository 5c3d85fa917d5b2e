// The scripted user, for host programs and tests (the driver never calls these): what a person would do
// in the dialogs, one step per turn of whatever modal loop runs, in the active window (a dialog, a
// message box, a file dialog or the colour dialog). The steps are described in platform/win32/SCRIPTS.md.
// Also: the display's colours, and records of the file dialogs shown.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "windows.h"

namespace kervo::win32 {

// Replaces the steps not yet taken by those of a script text; false with "line N: why" in error when a
// line cannot be read, and then nothing is loaded. A script also clears the error of the one before.
// Its lines are numbered from first_line (a part of a longer script).
WIN32_API bool load_script(std::string_view text, std::string* error, int first_line = 1);
WIN32_API bool load_script_file(const std::string& path, std::string* error);
// Adds one step, written as a script line, after the others.
WIN32_API bool push_step(std::string_view line, std::string* error);
// Drops the steps left, the error, the reports and the output.
WIN32_API void clear_script();
WIN32_API size_t steps_left();
// The step that could not be done, with its line: `line 4: pick 1002 "Foil": no entry "Foil" in list
// 1002`; empty while every step went well. The steps after it are dropped.
WIN32_API std::string script_error();
// What the user did beyond the steps: a dialog or file dialog cancelled, or a message box answered
// with its default button, because no step was left. One line each.
WIN32_API std::vector<std::string> script_reports();
// What `show` steps wrote.
WIN32_API std::string script_output();
// A window's controls as a `show` step writes them; empty for no window.
WIN32_API std::string describe_window(HWND window);
// Snapshot names that are not absolute are taken in this folder (default: the current folder).
WIN32_API void set_snapshot_folder(const std::string& folder);
// Reports and errors also go to standard error, and `show` output to standard output (host programs).
WIN32_API void set_script_echo(bool on);

// The display: true colour (0, the default) or 256 colours with a system palette of 20 static entries.
// $KERVO_DISPLAY_COLORS=256 chooses the latter when the process starts.
WIN32_API void set_display_colours(int colours);
WIN32_API int display_colours();

// Every file dialog shown, with what it was given and what it answered (empty when cancelled).
struct File_Dialog_Record {
  bool save = false;
  bool newer_style = false;
  HWND owner = nullptr;
  std::u16string title, initial_folder, initial_name, default_extension;
  std::vector<std::u16string> filter;  // description, pattern, description, pattern, ...
  DWORD flags = 0;
  std::u16string answer;
};
WIN32_API const std::vector<File_Dialog_Record>& file_dialogs();
WIN32_API void clear_file_dialogs();
// The file dialog in the look of the platform's newer dialogs, for a class library that offers them;
// otherwise as GetOpenFileNameW (save false) and GetSaveFileNameW.
WIN32_API BOOL run_file_dialog(LPOPENFILENAMEW ofn, bool save, bool newer_style);
// Controls of the file dialogs.
inline constexpr int file_name_edit = 0x480;
inline constexpr int file_type_list = 0x470;
inline constexpr int file_folder_list = 0x471;
inline constexpr int file_read_only_box = 0x410;

// A colour dialog answers the message registered under this name (RegisterWindowMessageW) with the
// number of colours it shows; a wParam inside 0 to that number minus 1 selects that colour, (WPARAM)-1
// only asks. Any other window answers 0.
inline constexpr char16_t colour_pick_message[] = u"KervoColourDialogPick";

}  // namespace kervo::win32
