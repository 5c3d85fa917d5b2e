// File handles over descriptors of this system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "internal.h"

using namespace kervo::win32;

namespace {

struct File {
  File(int descriptor, bool can_read, bool can_write)
      : descriptor(descriptor), can_read(can_read), can_write(can_write) {}
  ~File() { ::close(descriptor); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  const int descriptor;
  const bool can_read, can_write;
};

// A call in progress keeps its file open while another thread closes the handle.
std::mutex files_mutex;
std::map<HANDLE, std::shared_ptr<File>>& files() {
  static auto* table = new std::map<HANDLE, std::shared_ptr<File>>;
  return *table;
}
// Temporary files this program created, by native path, kept open from creation until they are
// moved or deleted: what they keep is given through the descriptor that wrote them, never to
// whatever may lie at their name meanwhile.
std::map<std::string, std::shared_ptr<File>>& created_temporaries() {
  static auto* table = new std::map<std::string, std::shared_ptr<File>>;
  return *table;
}
std::shared_ptr<File> created_temporary(const std::string& native) {
  std::lock_guard lock(files_mutex);
  auto it = created_temporaries().find(native);
  return it == created_temporaries().end() ? nullptr : it->second;
}
void drop_created_temporary(const std::string& native) {
  std::shared_ptr<File> file;
  std::lock_guard lock(files_mutex);
  if (auto it = created_temporaries().find(native); it != created_temporaries().end()) {
    file = std::move(it->second);
    created_temporaries().erase(it);
  }
}
// Handle values are multiples of four as Windows gives them, never handed out twice, so a closed
// handle stays invalid.
uintptr_t last_handle = 0;

HANDLE add_file(std::shared_ptr<File> file) {
  std::lock_guard lock(files_mutex);
  last_handle += 4;
  HANDLE handle = reinterpret_cast<HANDLE>(last_handle);
  files()[handle] = std::move(file);
  return handle;
}

std::shared_ptr<File> find_file(HANDLE handle) {
  std::lock_guard lock(files_mutex);
  auto it = files().find(handle);
  if (it != files().end()) return it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

DWORD error_from_errno(int code) {
  switch (code) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // ELOOP: a link at the name. ENXIO: a FIFO without reader or a device without its unit.
    case EACCES: case EPERM: case EROFS: case EISDIR: case ELOOP: case ENXIO: case ENODEV:
      return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: case EFBIG: case EDQUOT: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: case EOVERFLOW: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

// Windows tells a missing folder from a missing file in a folder that is there.
DWORD missing_name_error(const std::string& native) {
  const size_t slash = native.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

struct Opened {
  int descriptor = -1;
  int os_error = 0;  // errno of a failed open; 0 without a descriptor: the name is no regular file
};

// Never through a link at the name, never waiting on a FIFO; only a regular file is kept.
Opened open_regular(const std::string& native, int flags, mode_t mode = 0666) {
  Opened opened;
  int descriptor;
  do descriptor = ::open(native.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    opened.os_error = errno;
    return opened;
  }
  struct stat info {};
  const bool known = ::fstat(descriptor, &info) == 0;
  if (!known || !S_ISREG(info.st_mode)) {
    opened.os_error = known ? 0 : errno;
    ::close(descriptor);
    return opened;
  }
  const int status = ::fcntl(descriptor, F_GETFL);
  if (status < 0 || ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0) {
    opened.os_error = errno;
    ::close(descriptor);
    return opened;
  }
  opened.descriptor = descriptor;
  return opened;
}

// Cut to nothing only once it is known to be a regular file of one name: a hard link planted at
// the name would otherwise carry the cut to the file it shares its data with.
void truncate_opened(Opened& opened) {
  if (opened.descriptor < 0) return;
  struct stat info {};
  int status = ::fstat(opened.descriptor, &info);
  if (status == 0 && info.st_nlink != 1) {
    opened.os_error = 0;
    ::close(opened.descriptor);
    opened.descriptor = -1;
    return;
  }
  if (status == 0) status = ::ftruncate(opened.descriptor, 0);
  if (status != 0) {
    opened.os_error = errno;
    ::close(opened.descriptor);
    opened.descriptor = -1;
  }
}

// The name may come and go under another program between the two opens of an "always" creation.
constexpr int always_attempts = 16;

}  // namespace

HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share_mode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flags_and_attributes, HANDLE template_file) {
  const bool can_read = (access & GENERIC_READ) != 0, can_write = (access & GENERIC_WRITE) != 0;
  const bool bad_arguments = !path || (!can_read && !can_write) || (access & ~(GENERIC_READ | GENERIC_WRITE)) ||
                             (share_mode & ~DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}) ||
                             (flags_and_attributes & ~DWORD{FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY}) ||
                             creation < CREATE_NEW ||
                             creation > TRUNCATE_EXISTING || (creation == TRUNCATE_EXISTING && !can_write);
  if (bad_arguments) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (!*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string native = to_native_path(view(path));
  // Cutting a file to nothing takes write permission whatever the handle may do later.
  const bool truncates = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
  const int mode = !can_read ? O_WRONLY : (can_write || truncates) ? O_RDWR : O_RDONLY;

  // A file made for a moment is among the temporary files before a signal can end the program,
  // and only once it is this program's own, so the signal never removes another's file.
  const bool temporary = (flags_and_attributes & FILE_ATTRIBUTE_TEMPORARY) != 0 && creation != OPEN_EXISTING &&
                         creation != TRUNCATE_EXISTING;
  std::optional<Held_Signals> held;
  if (temporary) held.emplace();
  Opened opened;
  bool existed = false;
  switch (creation) {
    // A temporary file is this user's alone until it is moved to its name and given its mode there.
    case CREATE_NEW: opened = open_regular(native, mode | O_CREAT | O_EXCL, temporary ? 0600 : 0666); break;
    case OPEN_EXISTING: opened = open_regular(native, mode); break;
    case TRUNCATE_EXISTING:
      opened = open_regular(native, mode);
      truncate_opened(opened);
      break;
    default:
      // Created anew, or else opened as it is: which of the two happened is the last error.
      for (int attempt = 0; attempt < always_attempts; ++attempt) {
        opened = open_regular(native, mode | O_CREAT | O_EXCL, temporary ? 0600 : 0666);
        if (opened.os_error != EEXIST) break;
        opened = open_regular(native, mode);
        if (creation == CREATE_ALWAYS) truncate_opened(opened);
        existed = opened.descriptor >= 0;
        if (opened.os_error != ENOENT) break;
      }
  }
  if (opened.descriptor < 0) {
    SetLastError(opened.os_error == 0        ? ERROR_ACCESS_DENIED
                 : opened.os_error == ENOENT ? missing_name_error(native)
                                             : error_from_errno(opened.os_error));
    return INVALID_HANDLE_VALUE;
  }
  if (temporary && !existed) {
    note_temporary_file(native);
    // Never read-only, as Windows makes it, whatever the umask: the program removes it or renames it.
    struct stat info {};
    if (::fstat(opened.descriptor, &info) == 0 && !(info.st_mode & S_IWUSR))
      (void)::fchmod(opened.descriptor, (info.st_mode & 07777) | S_IWUSR);
  }
  auto file = std::make_shared<File>(opened.descriptor, can_read, can_write);
  if (temporary && !existed) {
    std::lock_guard lock(files_mutex);
    created_temporaries()[native] = file;
  }
  held.reset();
  HANDLE handle = add_file(std::move(file));
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  if (!read || overlapped || (!buffer && count)) return fail(ERROR_INVALID_PARAMETER);
  const std::shared_ptr<File> file = find_file(handle);
  if (!file) return FALSE;
  if (!file->can_read) return fail(ERROR_ACCESS_DENIED);
  auto* bytes = static_cast<uint8_t*>(buffer);
  DWORD done = 0;
  while (done < count) {
    const ssize_t n = ::read(file->descriptor, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *read = done;
      return fail(error_from_errno(errno));
    }
    if (n == 0) break;  // the end of the file
    done += static_cast<DWORD>(n);
  }
  *read = done;
  return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  if (!written || overlapped || (!buffer && count)) return fail(ERROR_INVALID_PARAMETER);
  const std::shared_ptr<File> file = find_file(handle);
  if (!file) return FALSE;
  if (!file->can_write) return fail(ERROR_ACCESS_DENIED);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  DWORD done = 0;
  while (done < count) {
    const ssize_t n = ::write(file->descriptor, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *written = done;
      return fail(n == 0 ? ERROR_DISK_FULL : error_from_errno(errno));
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER new_position, DWORD method) {
  const std::shared_ptr<File> file = find_file(handle);
  if (!file) return FALSE;
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  if (method == FILE_BEGIN && distance.QuadPart < 0) return fail(ERROR_NEGATIVE_SEEK);
  const off_t position = ::lseek(file->descriptor, static_cast<off_t>(distance.QuadPart), whence);
  // With a known method, the only invalid place is one before the start.
  if (position < 0) return fail(errno == EINVAL ? ERROR_NEGATIVE_SEEK : error_from_errno(errno));
  if (new_position) new_position->QuadPart = position;
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
  if (!size) return fail(ERROR_INVALID_PARAMETER);
  const std::shared_ptr<File> file = find_file(handle);
  if (!file) return FALSE;
  struct stat info {};
  if (::fstat(file->descriptor, &info) != 0) return fail(error_from_errno(errno));
  size->QuadPart = info.st_size;
  return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
  if (!information) return fail(ERROR_INVALID_PARAMETER);
  const std::shared_ptr<File> file = find_file(handle);
  if (!file) return FALSE;
  struct stat info {};
  if (::fstat(file->descriptor, &info) != 0) return fail(error_from_errno(errno));
  *information = {};
  information->dwFileAttributes = (info.st_mode & S_IWUSR) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
  information->dwVolumeSerialNumber = static_cast<DWORD>(info.st_dev);
  information->nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(info.st_size) >> 32);
  information->nFileSizeLow = static_cast<DWORD>(info.st_size);
  information->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
  information->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(info.st_ino) >> 32);
  information->nFileIndexLow = static_cast<DWORD>(info.st_ino);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<File> file;
  {
    std::lock_guard lock(files_mutex);
    auto it = files().find(handle);
    if (it == files().end()) return fail(ERROR_INVALID_HANDLE);
    file = std::move(it->second);
    files().erase(it);
  }
  return TRUE;  // the descriptor closes once no call in progress holds the file
}

namespace {

// What a name is, without following a link at it: 0 when there, else the errno of the look.
int look_at(const std::string& native, struct stat& info) {
  return ::lstat(native.c_str(), &info) == 0 ? 0 : errno;
}

// Windows' read-only attribute.
bool read_only(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0; }

DWORD name_error(const std::string& native, int code) {
  return code == ENOENT ? missing_name_error(native) : error_from_errno(code);
}

}  // namespace

namespace {

// MoveFileExW, and ReplaceFileW (`keep`): a regular file at `to` hands its mode, access ACL, owner
// and group to the file moved. A temporary file this program created gets them through the
// descriptor that wrote it, or else the mode any new file gets, and is moved only while it is still
// at its name; a file of another making moves as it is.
BOOL move_file(const std::string& from, const std::string& to, bool replace, bool keep) {
  struct stat info {};
  if (const int code = look_at(from, info)) return fail(name_error(from, code));
  const int target = look_at(to, info);  // info now of what lies at `to`
  if (target == 0) {
    if (!replace) return fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(info.st_mode) || read_only(info)) return fail(ERROR_ACCESS_DENIED);
  } else if (keep) {
    return fail(name_error(to, target));
  }
  const std::shared_ptr<File> written = created_temporary(from);
  struct stat own {};
  if (written) {
    int code = 0;
    if (keep && S_ISREG(info.st_mode))
      code = take_identity(written->descriptor, info, kervo::saving::access_acl(to));
    else if (::fchmod(written->descriptor, kervo::saving::new_file_mode() | S_IWUSR) != 0)  // never read-only
      code = errno;
    if (code != 0) return fail(error_from_errno(code));
    if (::fstat(written->descriptor, &own) != 0) return fail(error_from_errno(errno));
  }
  // Without replacing, a name that appears meanwhile is kept all the same.
  const Held_Signals held;
  struct stat at_name {};
  if (written && (::lstat(from.c_str(), &at_name) != 0 || at_name.st_dev != own.st_dev || at_name.st_ino != own.st_ino))
    return fail(ERROR_ACCESS_DENIED);  // another file put at the name is not moved in its place
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE) != 0) {
    const int code = errno;
    return fail(code == EEXIST ? ERROR_ALREADY_EXISTS : code == EXDEV ? ERROR_NOT_SAME_DEVICE : name_error(to, code));
  }
  forget_temporary_file(from);
  drop_created_temporary(from);
  return TRUE;
}

}  // namespace

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR new_name, DWORD flags) {
  if (!existing || !new_name || (flags & ~DWORD{MOVEFILE_REPLACE_EXISTING})) return fail(ERROR_INVALID_PARAMETER);
  if (!*existing || !*new_name) return fail(ERROR_PATH_NOT_FOUND);
  return move_file(to_native_path(view(existing)), to_native_path(view(new_name)),
                   (flags & MOVEFILE_REPLACE_EXISTING) != 0, false);
}

BOOL ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                  LPVOID reserved) {
  if (!replaced || !replacement || backup || flags || exclude || reserved) return fail(ERROR_INVALID_PARAMETER);
  if (!*replaced || !*replacement) return fail(ERROR_PATH_NOT_FOUND);
  return move_file(to_native_path(view(replacement)), to_native_path(view(replaced)), true, true);
}

BOOL DeleteFileW(LPCWSTR path) {
  if (!path) return fail(ERROR_INVALID_PARAMETER);
  if (!*path) return fail(ERROR_PATH_NOT_FOUND);
  const std::string native = to_native_path(view(path));
  struct stat info {};
  if (const int code = look_at(native, info)) return fail(name_error(native, code));
  if (S_ISDIR(info.st_mode) || read_only(info)) return fail(ERROR_ACCESS_DENIED);
  const Held_Signals held;
  if (::unlink(native.c_str()) != 0) return fail(name_error(native, errno));
  forget_temporary_file(native);
  drop_created_temporary(native);
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
  if (!path || !*path) {
    SetLastError(!path ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const std::string native = to_native_path(view(path));
  struct stat info {};
  if (const int code = look_at(native, info)) {
    SetLastError(name_error(native, code));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISLNK(info.st_mode)) return FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return read_only(info) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}
