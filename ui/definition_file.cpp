/*
 * Finds where the working copy of the definitions lives, then reads, checks, writes, copies and
 * compares definition files by path. SetWorkingPaths has to run before LoadWorkingCopy, because
 * the loader and WriteWorkingCopy take their target from WorkingDefinitionPath and treat an empty
 * one as no file. Text passes through the shared DefinitionText on its way to and from the working
 * copy, and the paper slots are filled from it at load. Reads pass through ReadDefinitionFile and
 * writes through WriteDefinitionFile, so both keep one set of size and failure rules.
 */
#include "definition_file.h"

#include <string>
#include <vector>

#include "advanced_definitions.h"
#include "kervo_series.h"
#include "own_resources.h"

std::array<WCHAR, working_path_size> WorkingFolder{};
std::array<WCHAR, working_path_size> WorkingDefinitionPath{};

namespace {

constexpr size_t module_name_size = 2048;  // wide characters
constexpr size_t drive_size = 3;           // "C:" and its zero

// Refuses a path that leaves no room for the zero, so 1023 characters is the longest accepted; on
// refusal `to` is unchanged.
bool copy_path(std::u16string_view path, std::array<WCHAR, working_path_size>& to) {
  if (path.size() + 1 > to.size()) return false;
  path.copy(to.data(), path.size());
  to[path.size()] = 0;
  return true;
}

// The folder the working copy lives in, with its trailing separator; empty when unknown or too long.
std::u16string working_folder() {
  if constexpr (kervo::series::working_copy_in_temp) {
    std::array<WCHAR, working_path_size> folder{};
    const DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    // A buffer that is too small makes the call return the size it needs, so a length at or above
    // the buffer size means no usable path.
    if (length == 0 || length >= folder.size()) return {};
    return std::u16string(folder.data(), length);
  } else {
    std::array<WCHAR, module_name_size> module{};
    const DWORD length = GetModuleFileNameW(own_module(), module.data(), static_cast<DWORD>(module.size()));
    if (length == 0 || length >= module.size()) return {};  // none, or cut to fit
    std::array<WCHAR, drive_size> drive{};
    std::array<WCHAR, module_name_size> directory{};
    if (_wsplitpath_s(module.data(), drive.data(), drive.size(), directory.data(), directory.size(), nullptr, 0,
                      nullptr, 0) != 0)
      return {};
    return std::u16string(drive.data()) + directory.data();
  }
}

}  // namespace

bool SetWorkingPaths() {
  WorkingFolder[0] = 0;
  WorkingDefinitionPath[0] = 0;
  const std::u16string folder = working_folder();
  const std::u16string path = folder + definition_file_name;
  // Without the empty check the bare file name would pass and resolve against the current
  // directory. The name has 14 characters, so the folder may have at most 1009; testing the longer
  // path first keeps WorkingFolder from being filled alone.
  if (folder.empty() || path.size() + 1 > WorkingDefinitionPath.size()) return false;
  return copy_path(folder, WorkingFolder) && copy_path(path, WorkingDefinitionPath);
}

HANDLE OpenForRead(LPCWSTR path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE CreateTemporaryBeside(LPCWSTR path, std::u16string& temporary) {
  constexpr int attempts = 64;
  // Kept across calls, so two calls within one clock tick still try different names.
  static DWORD sequence = 0;
  // Another program writing beside the same file starts elsewhere in the sequence of names.
  const DWORD seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // The multiplier is odd, so the names tried within one call all differ.
    DWORD number = seed + 0x9E3779B9u * ++sequence;
    char16_t digits[8];
    for (char16_t& digit : digits) {
      // Takes the top four bits first and keeps leading zeros: 0x0000002A gives "0000002a".
      digit = u"0123456789abcdef"[number >> 28];
      number <<= 4;
    }
    temporary = std::u16string(path) + u"." + std::u16string(digits, 8) + u".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    // Only a name already in use is worth another try; any other error, such as a missing folder,
    // would repeat for each name.
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

DWORD ReadWhole(HANDLE file, void* buffer, DWORD n) {
  DWORD done = 0;
  return ReadFile(file, buffer, n, &done, nullptr) && done == n ? n : 0;
}

DWORD WriteWhole(HANDLE file, const void* bytes, DWORD n) {
  DWORD done = 0;
  return WriteFile(file, bytes, n, &done, nullptr) && done == n ? n : 0;
}

int64_t GetFileLength(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

void CloseFileHandle(HANDLE file) { CloseHandle(file); }

File_Read ReadDefinitionFile(LPCWSTR path, std::span<char> buffer, size_t* length_read) {
  HANDLE file = OpenForRead(path);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Keeps an absent file apart from one that is there but locked or denied: LoadWorkingCopy
    // creates the first and leaves the second alone.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? File_Read::missing
                                                                          : File_Read::unreadable;
  }
  const int64_t length = GetFileLength(file);
  File_Read result = File_Read::unreadable;
  // One byte is reserved for the zero: a buffer of 8 takes a file of 7 bytes and refuses one of 8.
  if (length >= 0 && static_cast<uint64_t>(length) + 1 > buffer.size()) {
    result = File_Read::too_long;
  } else if (length >= 0) {
    const DWORD n = static_cast<DWORD>(length);
    if (ReadWhole(file, buffer.data(), n) == n) {
      buffer[n] = '\0';
      if (length_read) *length_read = n;
      result = File_Read::read;
    }
  }
  CloseFileHandle(file);
  return result;
}

bool WriteDefinitionFile(LPCWSTR path, std::string_view bytes) {
  if (!path || !*path || bytes.size() > UINT32_MAX) return false;
  std::u16string temporary;
  HANDLE file = CreateTemporaryBeside(path, temporary);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD n = static_cast<DWORD>(bytes.size());
  const bool written = WriteWhole(file, bytes.data(), n) == n;
  // The temporary file was opened without sharing, so it must be closed before it can be renamed.
  CloseFileHandle(file);
  // A file at the name keeps its owner, group and mode; a new one gets those of any new file.
  if (written && (ReplaceFileW(path, temporary.c_str(), nullptr, 0, nullptr, nullptr) ||
                  (GetLastError() == ERROR_FILE_NOT_FOUND &&
                   MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING))))
    return true;
  DeleteFileW(temporary.c_str());
  return false;
}

Copy_Result CopyDefinitionFile(LPCWSTR from, LPCWSTR to) {
  // The whole source is read and closed before the target is touched, and the length passed on
  // leaves out the added zero.
  std::vector<char> bytes(definition_text_size);
  size_t length = 0;
  if (ReadDefinitionFile(from, bytes, &length) != File_Read::read) return Copy_Result::not_read;
  return WriteDefinitionFile(to, std::string_view(bytes.data(), length)) ? Copy_Result::copied : Copy_Result::not_written;
}

namespace {
bool file_identity(LPCWSTR path, BY_HANDLE_FILE_INFORMATION& information) {
  HANDLE file = OpenForRead(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &information) != FALSE;
  CloseFileHandle(file);
  return known;
}
}  // namespace

// False when either file cannot be opened, so even two equal paths to a missing file do not match.
bool SameFile(LPCWSTR a, LPCWSTR b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return file_identity(a, first) && file_identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

Working_Copy LoadWorkingCopy(const std::function<void()>& report_invalid) {
  Working_Copy state = Working_Copy::in_memory;
  if (WorkingDefinitionPath[0] != 0) {
    switch (ReadDefinitionFile(WorkingDefinitionPath.data(), DefinitionText)) {
      case File_Read::read:
        state = ValidateDefinitionText(TextOf(DefinitionText)) ? Working_Copy::read : Working_Copy::replaced;
        break;
      case File_Read::too_long: state = Working_Copy::replaced; break;
      case File_Read::missing: state = Working_Copy::created; break;
      // Emptying the path makes later WriteWorkingCopy calls return false, which protects the file
      // that could not be read.
      case File_Read::unreadable: WorkingDefinitionPath[0] = 0; break;
    }
  }
  // Runs before the defaults are composed and written, while the rejected file is still on disk.
  if (state == Working_Copy::replaced && report_invalid) report_invalid();
  if (state != Working_Copy::read) ComposeDefinitionText(Definition_Source::defaults);
  if (state == Working_Copy::created || state == Working_Copy::replaced) WriteWorkingCopy();  // failure is silent
  FillPaperSlots(TextOf(DefinitionText));
  return state;
}

bool WriteWorkingCopy() {
  if (WorkingDefinitionPath[0] == 0) return false;
  return WriteDefinitionFile(WorkingDefinitionPath.data(), TextOf(DefinitionText));
}
