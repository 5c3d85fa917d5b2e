// Saving a file through a new file of its own beside it ("NAME.<8 hex digits>.tmp"), renamed over
// the name once whole: the temporary file is made private to this user, takes on what the file it
// replaces keeps before its first byte is written, and is told to a caller's table of temporary
// files while the signals that end a program wait.
#pragma once
#include <signal.h>
#include <sys/stat.h>

#include <string>

namespace kervo::saving {

// SIGINT, SIGTERM, SIGHUP and SIGPIPE wait while one lives, so that a file and its entry among the
// temporary files of the process come and go together.
class Held_Signals {
 public:
  Held_Signals();
  ~Held_Signals();
  Held_Signals(const Held_Signals&) = delete;
  Held_Signals& operator=(const Held_Signals&) = delete;

 private:
  sigset_t m_before;
};

// "<name>.<8 hex digits>.tmp" (or another `ending`) beside native_path, the name cut between
// characters when the whole would be longer than a name may be.
std::string temporary_name(const std::string& native_path, unsigned number, const char* ending = ".tmp");

// Creates a new file beside native_path where no name was (nothing of anyone else's is opened or
// written through), open for writing, with no access for anyone but this user; `noted` is told its
// name while those signals still wait. The descriptor, or -1 with errno.
using Temporary_Note = void (*)(const std::string& name);
int create_beside(const std::string& native_path, std::string& temporary, Temporary_Note noted,
                  const char* ending = ".tmp");

// The program's own descriptor that native_path names ("/dev/stdout", "/dev/stderr", "/dev/fd/N"),
// else -1.
int named_descriptor(const std::string& native_path);

// An output that is written through rather than saved beside its name: a descriptor of the
// program's that the name stands for, or a character device or FIFO that lies at the name itself
// (looked at, never followed through a link), open for writing. -1 with errno 0 for a name to save
// beside (nothing there, a file or a link); -1 with errno for one that takes no output (a folder,
// a socket, a block device) or cannot be opened.
int open_written_through(const std::string& native_path);

// Renames `temporary` over native_path while what lies at `temporary` is still the file `own`
// describes (its device and inode), so that a file of another's put there is never moved. 0, the
// errno of the rename, or ESTALE when another file is at the temporary name (not this one's to remove).
int rename_own(const std::string& temporary, const struct stat& own, const std::string& native_path);

// The mode a new file gets: 0666 less the umask.
mode_t new_file_mode();

// The POSIX access ACL of what lies at native_path (not followed through a link), as its extended
// attribute holds it; empty when it has none.
std::string access_acl(const std::string& native_path);

// Gives an open file the mode of the file it replaces, its access ACL (`acl`, as access_acl read
// it), and its owner and group as far as this user may set them (root both, another user a group of
// theirs). The set-user-ID bit is kept only where the owner is, the set-group-ID bit only where the
// group is. An ACL the file cannot take leaves the group the ACL's group entry, not its mask. 0 or
// the errno of setting the mode.
int take_identity(int descriptor, const struct stat& replaced, const std::string& acl);

// What a file saved at native_path takes on: the identity of a regular file there (looked at, not
// followed through a link), else the mode of a new file. Given to the new file before its first
// byte, and again after its last, since a write may clear the set-ID bits.
class Identity {
 public:
  explicit Identity(const std::string& native_path);
  int give(int descriptor) const;

 private:
  bool m_replacing = false;
  struct stat m_replaced {};
  std::string m_acl;
};

}  // namespace kervo::saving
