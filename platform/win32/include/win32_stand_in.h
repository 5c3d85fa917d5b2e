// Set-up calls of the Windows stand-in, for host programs and tests. The driver never calls these.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

#include "kervo_resource.h"
#include "windows.h"

namespace kervo::win32 {

// Text conversions between UTF-16 and UTF-8.
WIN32_API std::u16string from_utf8(std::string_view text);
WIN32_API std::string to_utf8(std::u16string_view text);
// printf-style formatting of wide text: %d %i %u %x %X %c %s (wide), flags, widths, the l and h sizes, %%.
WIN32_API std::u16string vformat(const char16_t* pattern, va_list args);

// A Windows path as a path of this system: '\' becomes '/', "X:" maps through the drive table.
// Drive X maps to $KERVO_DRIVE_X when set, else to a folder set with set_drive, else to "/".
WIN32_API std::string to_native_path(std::u16string_view path);
WIN32_API void set_drive(char letter, const std::string& folder);

// The resource directory a module carries; null when it has none.
WIN32_API const RES_DIRECTORY* resource_directory(HMODULE module);
// The file that a module handle was loaded from (empty for an unknown handle).
WIN32_API std::string module_path(HMODULE module);
// The host program itself as a module, for programs that carry a module's code and resources
// linked in (driver tests); its resources are found when the program exports its symbols.
WIN32_API HMODULE main_program_module();
// How many modules LoadLibraryW holds loaded right now, and how often this file is held.
WIN32_API int loaded_module_count();
WIN32_API int module_load_count(const std::string& native_path);

// Message boxes: every one is recorded. A scripted user answers them in order; with no
// answer left, the default button is taken. When echo is on, each is written to standard error.
struct Message_Box_Record {
  std::u16string text;
  std::u16string caption;
  UINT style;
  int answer;
};
WIN32_API const std::vector<Message_Box_Record>& message_boxes();
WIN32_API void clear_message_boxes();
WIN32_API void push_message_box_answer(int answer);
WIN32_API void set_message_box_echo(bool on);

// Temporary files still under their temporary name (native paths): CreateFileW notes a file it
// creates with FILE_ATTRIBUTE_TEMPORARY, MoveFileExW and DeleteFileW forget it again, and writers of
// the platform note theirs here. Once remove_temporary_files_on_signals has run (host programs),
// SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every file noted before the program ends by the signal.
WIN32_API void note_temporary_file(const std::string& native_path);
WIN32_API void forget_temporary_file(const std::string& native_path);
WIN32_API void remove_temporary_files_on_signals();

// Saves `bytes` as the file at native_path, as every writer of the platform does: into a new file of
// its own beside the name ("NAME.<8 hex digits>.tmp", NAME cut when the whole would be longer than
// a name may be), renamed over the name. A regular file that was there hands on its mode, and its
// owner and group as far as this user may set them (a set-ID bit only with its owner or group); a
// new file gets the mode of any new file. The new file has them before its first byte. 0 when
// saved; else the errno, with failed_step "written" or "replaced", and the name as it was.
WIN32_API int save_file(const std::string& native_path, std::string_view bytes, const char** failed_step);

// System facts come from the real system unless one of these environment variables is set:
// KERVO_USER_NAME, KERVO_COMPUTER_NAME, KERVO_TEMP_DIR, KERVO_OS_VERSION ("platform,major,minor"),
// KERVO_ANSI_CODE_PAGE (the code page of CP_ACP, 1252 unless set).

}  // namespace kervo::win32
