// The advanced-definitions working copy "kervoDurnv.px_" and the file services it is read and
// written with. A write goes to a temporary file of its own beside the target that is then renamed
// over it, so a failed write leaves the target as it was, and two programs writing the same file
// at once each replace it whole.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "windows.h"

inline constexpr WCHAR definition_file_name[] = u"kervoDurnv.px_";
inline constexpr size_t working_path_size = 1024;  // wide characters, with the terminating zero

// The folder of the working copy, with its trailing separator, and the working copy's path. An
// empty WorkingDefinitionPath means no working copy for this opening: the definitions live in
// memory only.
extern std::array<WCHAR, working_path_size> WorkingFolder;
extern std::array<WCHAR, working_path_size> WorkingDefinitionPath;

// Sets both paths: the temporary folder, or in interfaces 9 to 11 the folder of the driver library.
// False, both empty, when the folder is unknown or leaves no room for the file name.
bool SetWorkingPaths();

// File services: an existing file for reading, others reading meanwhile.
HANDLE OpenForRead(LPCWSTR path);
// A new file for writing, only for this writer, named "<path>.<8 hex digits>.tmp": created where no
// name was (never an existing file, never through a link). Its name goes to `temporary`.
HANDLE CreateTemporaryBeside(LPCWSTR path, std::u16string& temporary);
// n when all n bytes were read or written, else 0.
DWORD ReadWhole(HANDLE file, void* buffer, DWORD n);
DWORD WriteWhole(HANDLE file, const void* bytes, DWORD n);
// The file's size in bytes, -1 when unknown.
int64_t GetFileLength(HANDLE file);
void CloseFileHandle(HANDLE file);

enum class File_Read {
  read,        // the whole file, zero-terminated
  missing,     // no such file (or folder)
  unreadable,  // there, but it cannot be opened or read whole
  too_long,    // the file and a terminating zero do not fit the buffer; nothing read
};
// Reads a whole file into the buffer, zero-terminated, and gives its length. The buffer keeps its
// contents unless read.
File_Read ReadDefinitionFile(LPCWSTR path, std::span<char> buffer, size_t* length = nullptr);
// Writes the bytes as the whole file at `path` through a temporary file beside it; a file that was
// there keeps its mode, and its owner and group as far as the user may set them. False, the file at
// `path` untouched and no temporary file left, when any step fails.
bool WriteDefinitionFile(LPCWSTR path, std::string_view bytes);

// Copies a definition file of at most definition_text_size - 1 bytes through WriteDefinitionFile.
enum class Copy_Result { copied, not_read, not_written };
Copy_Result CopyDefinitionFile(LPCWSTR from, LPCWSTR to);
// Whether two paths reach one existing file, whatever their spelling (links, "./", letter case).
bool SameFile(LPCWSTR a, LPCWSTR b);

enum class Working_Copy {
  read,       // valid, in use
  created,    // missing: the default file was written
  replaced,   // invalid: reported, then the default file was written
  in_memory,  // no working path, or a file that cannot be read: defaults in memory, the file untouched
};
// Reads the working copy into DefinitionText and fills the slots from it. A missing or invalid
// working copy is replaced by the default file (an invalid one after report_invalid has run); one
// that cannot be read is left alone, and WorkingDefinitionPath is emptied for this opening.
Working_Copy LoadWorkingCopy(const std::function<void()>& report_invalid);
// Writes DefinitionText to the working copy; false when there is none or the write fails.
bool WriteWorkingCopy();
