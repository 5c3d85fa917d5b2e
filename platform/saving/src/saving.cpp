#include "kervo_saving.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

namespace kervo::saving {

namespace {

constexpr const char* access_acl_name = "system.posix_acl_access";

// What an access ACL gives the owning group (its ACL_GROUP_OBJ entry), as a mode's group bits; -1
// when it has no such entry. The attribute is version 2: a 4-byte header, then entries of tag
// (16 bits), permissions (16 bits) and id (32 bits), little-endian.
int group_entry_bits(const std::string& acl) {
  constexpr size_t header = 4, entry = 8;
  constexpr unsigned group_obj = 0x04;
  const auto byte = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(acl[at])); };
  for (size_t at = header; at + entry <= acl.size(); at += entry)
    if ((byte(at) | byte(at + 1) << 8) == group_obj) return static_cast<int>((byte(at + 2) & 07) << 3);
  return -1;
}

}  // namespace

Held_Signals::Held_Signals() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&held, signal_number);
  pthread_sigmask(SIG_BLOCK, &held, &m_before);
}

Held_Signals::~Held_Signals() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }

std::string temporary_name(const std::string& native_path, unsigned number, const char* ending) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x%s", number, ending);
  const size_t slash = native_path.rfind('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t room = NAME_MAX - std::strlen(suffix);
  size_t end = native_path.size();
  if (end - name_start > room) {
    // Cut between characters, not inside one.
    end = name_start + room;
    while (end > name_start && (static_cast<unsigned char>(native_path[end]) & 0xC0) == 0x80) --end;
  }
  return native_path.substr(0, end) + suffix;
}

int create_beside(const std::string& native_path, std::string& temporary, Temporary_Note noted, const char* ending) {
  constexpr int attempts = 64;
  static std::mutex numbers_mutex;
  static std::mt19937 numbers{std::random_device{}()};
  for (int attempt = 0; attempt < attempts; ++attempt) {
    {
      std::lock_guard lock(numbers_mutex);
      temporary = temporary_name(native_path, static_cast<unsigned>(numbers()), ending);
    }
    const Held_Signals held;
    int descriptor;
    do descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) {
      if (noted) noted(temporary);
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

int rename_own(const std::string& temporary, const struct stat& own, const std::string& native_path) {
  const Held_Signals held;
  struct stat at_name {};
  if (::lstat(temporary.c_str(), &at_name) != 0 || at_name.st_dev != own.st_dev || at_name.st_ino != own.st_ino)
    return ESTALE;
  return std::rename(temporary.c_str(), native_path.c_str()) == 0 ? 0 : errno;
}

int named_descriptor(const std::string& native_path) {
  if (native_path == "/dev/stdout") return STDOUT_FILENO;
  if (native_path == "/dev/stderr") return STDERR_FILENO;
  constexpr char fd_folder[] = "/dev/fd/";
  if (native_path.rfind(fd_folder, 0) != 0) return -1;
  const std::string number = native_path.substr(sizeof fd_folder - 1);
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(number);
}

int open_written_through(const std::string& native_path) {
  if (const int own = named_descriptor(native_path); own >= 0) {
    // Reopening the name would follow the link to whatever the descriptor is (or fail for a socket).
    const int flags = ::fcntl(own, F_GETFL);
    if (flags < 0) return -1;
    if ((flags & O_ACCMODE) == O_RDONLY) {
      errno = EBADF;
      return -1;
    }
    return ::fcntl(own, F_DUPFD_CLOEXEC, 3);
  }
  struct stat at_name {};
  if (::lstat(native_path.c_str(), &at_name) != 0 || S_ISREG(at_name.st_mode) || S_ISLNK(at_name.st_mode)) {
    errno = 0;
    return -1;
  }
  if (S_ISDIR(at_name.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  if (!S_ISCHR(at_name.st_mode) && !S_ISFIFO(at_name.st_mode)) {
    errno = ENXIO;  // what opening a socket says
    return -1;
  }
  // A FIFO waits here for its reader, as a shell's redirection does.
  int descriptor;
  do descriptor = ::open(native_path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  struct stat opened {};
  if (::fstat(descriptor, &opened) != 0 || opened.st_dev != at_name.st_dev || opened.st_ino != at_name.st_ino) {
    ::close(descriptor);
    errno = EAGAIN;  // something else was put at the name meanwhile: never written into in place
    return -1;
  }
  return descriptor;
}

mode_t new_file_mode() {
  // Read where the system shows it: setting the umask to learn it would change it for every thread.
  mode_t mask = 022;
  bool known = false;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    while (!known && std::fgets(line, sizeof line, status))
      known = std::sscanf(line, "Umask: %o", &value) == 1;
    std::fclose(status);
    mask = static_cast<mode_t>(value);
  }
  if (!known) {
    static std::mutex mask_mutex;
    std::lock_guard lock(mask_mutex);
    mask = ::umask(022);
    ::umask(mask);
  }
  return 0666 & ~mask;
}

std::string access_acl(const std::string& native_path) {
  for (int attempt = 0; attempt < 4; ++attempt) {  // it may grow between the two looks
    const ssize_t size = ::lgetxattr(native_path.c_str(), access_acl_name, nullptr, 0);
    if (size <= 0) return {};
    std::string acl(static_cast<size_t>(size), '\0');
    const ssize_t n = ::lgetxattr(native_path.c_str(), access_acl_name, acl.data(), acl.size());
    if (n >= 0) return acl.substr(0, static_cast<size_t>(n));
    if (errno != ERANGE) return {};
  }
  return {};
}

int take_identity(int descriptor, const struct stat& replaced, const std::string& acl) {
  struct stat own {};
  if (::fstat(descriptor, &own) != 0) return errno;
  if (own.st_uid != replaced.st_uid || own.st_gid != replaced.st_gid) {
    if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
      // Not this user's to give away: the file stays theirs, as a new one would, in the replaced
      // file's group where that is one of theirs.
      (void)::fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid);
    }
    if (::fstat(descriptor, &own) != 0) return errno;
  }
  // Set-ID bits never carried to another owner or group, as a change of owner clears them; the
  // mode last for that reason too.
  mode_t mode = replaced.st_mode & 07777;
  if (own.st_uid != replaced.st_uid) mode &= ~S_ISUID;
  if (own.st_gid != replaced.st_gid) mode &= ~S_ISGID;
  // The ACL's mask stands in the mode's group bits and the fchmod below keeps it. An ACL that cannot
  // be carried leaves the group what the ACL gave the group: its mask also covered named users.
  if (!acl.empty() && ::fsetxattr(descriptor, access_acl_name, acl.data(), acl.size(), 0) != 0) {
    if (const int group = group_entry_bits(acl); group >= 0) mode = (mode & ~S_IRWXG) | static_cast<mode_t>(group);
  }
  return ::fchmod(descriptor, mode) == 0 ? 0 : errno;
}

Identity::Identity(const std::string& native_path) {
  m_replacing = ::lstat(native_path.c_str(), &m_replaced) == 0 && S_ISREG(m_replaced.st_mode);
  if (m_replacing) m_acl = access_acl(native_path);
}

int Identity::give(int descriptor) const {
  if (m_replacing) return take_identity(descriptor, m_replaced, m_acl);
  return ::fchmod(descriptor, new_file_mode()) == 0 ? 0 : errno;
}

}  // namespace kervo::saving
