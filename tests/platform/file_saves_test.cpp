// How the platform's writers save a file through a temporary one beside it: what a replaced file
// keeps (mode, owner, group), no temporary file outliving a signal, names near the longest a name
// may be, and a link at the name of a picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>

#include "interposed_open.h"
#include "test_support.h"
#include "win32_stand_in.h"
#include "win32_windows_stand_in.h"
#include "windows.h"

namespace {
// Set in a child: the signal raised from inside the call that creates a temporary file, as if it
// arrived while the system ran that call.
int signal_inside_creation = 0;

// Set in a child: every write into a temporary file adds the access it then grants group and others;
// the first write notes the mode the file has by then.
bool watch_writes = false;
int temporary_writes = 0;
mode_t access_while_written = 0;
mode_t mode_at_first_write = 0;

// The access for group and others asked for as temporary files are created, whatever the umask.
mode_t access_asked_at_creation = 0;

// Set: giving a file an ACL fails, as on a file system without them.
bool acls_refused = false;
}  // namespace

extern "C" ssize_t write(int descriptor, const void* bytes, size_t count) {
  struct stat info {};
  if (watch_writes && kervo::test::is_temporary(descriptor) && ::fstat(descriptor, &info) == 0) {
    if (temporary_writes++ == 0) mode_at_first_write = info.st_mode & 07777;
    access_while_written |= info.st_mode & 077;
  }
  return ::syscall(SYS_write, descriptor, bytes, count);
}

extern "C" int fsetxattr(int descriptor, const char* name, const void* value, size_t size, int flags) {
  if (acls_refused && std::string_view(name) == "system.posix_acl_access") {
    errno = EOPNOTSUPP;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsetxattr, descriptor, name, value, size, flags));
}

// Every open of the program, the stand-in's among them, passes through here.
int interposed_open(const char* path, int flags, mode_t mode) {
  const std::string name(path);
  if ((flags & O_CREAT) && name.ends_with(".tmp")) access_asked_at_creation |= mode & 077;
  const int descriptor = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
  if (descriptor >= 0 && signal_inside_creation && (flags & O_EXCL) && name.ends_with(".tmp"))
    ::raise(signal_inside_creation);
  return descriptor;
}

namespace {

using namespace kervo::test;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct stat status_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

// Runs `step` in a child process and answers how the child ended. The child's signals are at their
// defaults however the tests were started (a background job ignores SIGINT).
int in_child(const std::function<bool()>& step) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal_number, SIG_DFL);
    ::_exit(step() ? 0 : 1);
  }
  int status = -1;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

class File_Saves : public ::testing::Test {
 protected:
  void SetUp() override { kervo::win32::set_drive('X', dir_.path().string()); }
  static std::u16string name(const std::string& relative) { return u16("X:\\" + relative); }
  void put(const std::string& relative, const std::string& text) {
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }

  Scratch_Dir dir_{"saves"};
};

// The two ways a writer saves: the platform's own save, and the driver's (a temporary file created
// through the Windows stand-in, then moved over the file that keeps what it had).
struct Writer {
  const char* what;
  std::function<bool(const fs::path&, const std::string&)> save;
};
const Writer writers[] = {
    {"save_file",
     [](const fs::path& path, const std::string& text) {
       const char* step = nullptr;
       return kervo::win32::save_file(path.string(), text, &step) == 0;
     }},
    {"ReplaceFileW",
     [](const fs::path& path, const std::string& text) {
       const std::u16string temporary = u16(path.string() + ".0000beef.tmp");
       HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                 nullptr);
       DWORD done = 0;
       const bool written = file != INVALID_HANDLE_VALUE &&
                            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
       CloseHandle(file);
       const std::u16string target = u16(path.string());
       if (written && (ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr) ||
                       (GetLastError() == ERROR_FILE_NOT_FOUND &&
                        MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))))
         return true;
       DeleteFileW(temporary.c_str());
       return false;
     }},
};

// ---- what a replaced file keeps -----------------------------------------------------------------

TEST_F(File_Saves, AReplacedFileKeepsItsModeAndANewOneGetsThatOfAnyNewFile) {
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    for (const mode_t mode : {0600, 0640, 0604}) {
      put("kept", "old");
      ::chmod((dir_ / "kept").c_str(), mode);
      EXPECT_TRUE(writer.save(dir_ / "kept", "new"));
      EXPECT_EQ(read_file(dir_ / "kept"), "new");
      EXPECT_EQ(status_of(dir_ / "kept").st_mode & 07777, mode);
    }
    fs::remove(dir_ / "new");
    const mode_t mask = ::umask(027);
    EXPECT_TRUE(writer.save(dir_ / "new", "new"));
    ::umask(mask);
    EXPECT_EQ(status_of(dir_ / "new").st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"kept", "new"}));
  }
}

// Root keeps the owner and group of a file it saves; another user keeps a group of theirs, and a
// file they may replace but cannot give away becomes theirs, in its group where that is one of
// theirs. A set-ID bit stays only with the owner or group it was set for.
TEST_F(File_Saves, AReplacedFileKeepsItsOwnerAndGroupWhereTheUserMaySetThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users takes root";
  constexpr uid_t user = 4321, stranger = 4999;
  constexpr gid_t own_group = 4321, other_group = 4322;
  struct Case {
    const char* what;
    bool as_user;  // else as root
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t owner_after;
    gid_t group_after;
    mode_t mode_after;
  };
  const Case cases[] = {
      {"root, a user's file", false, user, other_group, 06770, user, other_group, 06770},
      {"a user, a group of theirs", true, user, other_group, 0660, user, other_group, 0660},
      {"a user, a stranger's file", true, stranger, stranger, 06666, user, own_group, 0666},
      {"a user, a stranger's file in a group of theirs", true, stranger, other_group, 06670, user, other_group, 02670},
  };
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  for (const Writer& writer : writers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.what) + ", " + c.what);
      put("kept", "old");
      ASSERT_EQ(::chown((dir_ / "kept").c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod((dir_ / "kept").c_str(), c.mode), 0);
      const int status = in_child([&] {
        const gid_t groups[] = {own_group, other_group};
        if (c.as_user && (::setgroups(2, groups) != 0 || ::setresgid(own_group, own_group, own_group) != 0 ||
                          ::setresuid(user, user, user) != 0))
          return false;
        return writer.save(dir_ / "kept", "new");
      });
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      const struct stat after = status_of(dir_ / "kept");
      EXPECT_EQ(after.st_uid, c.owner_after);
      EXPECT_EQ(after.st_gid, c.group_after);
      EXPECT_EQ(after.st_mode & 07777, c.mode_after);
      EXPECT_EQ(read_file(dir_ / "kept"), "new");
      EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kept"});
    }
  }
}

// No one else may read what is saved over a private file while it is written.
TEST_F(File_Saves, AFileIsPrivateFromItsFirstByte) {
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    put("private", "old");
    ASSERT_EQ(::chmod((dir_ / "private").c_str(), 0600), 0);
    const int status = in_child([&] {
      ::umask(022);
      watch_writes = true;
      return writer.save(dir_ / "private", "new") && temporary_writes > 0 && access_while_written == 0;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(status_of(dir_ / "private").st_mode & 07777, 0600u);
  }
}

// A temporary file is created with no access for anyone but its writer, whatever the umask: the
// mode it takes on later is no reason to create it open to others.
TEST_F(File_Saves, ATemporaryFileIsCreatedPrivate) {
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    put("kept", "old");
    ASSERT_EQ(::chmod((dir_ / "kept").c_str(), 0644), 0);
    const int status = in_child([&] {
      ::umask(0);
      return writer.save(dir_ / "kept", "new") && access_asked_at_creation == 0;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// The platform's save gives the file what the replaced one kept before its first byte, not only
// when it is whole.
TEST_F(File_Saves, SaveFileGivesTheModeBeforeTheFirstByte) {
  put("kept", "old");
  ASSERT_EQ(::chmod((dir_ / "kept").c_str(), 0640), 0);
  const int status = in_child([&] {
    watch_writes = true;
    return writers[0].save(dir_ / "kept", "new") && temporary_writes > 0 && mode_at_first_write == 0640;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(status_of(dir_ / "kept").st_mode & 07777, 0640u);
}

// A POSIX access ACL that lets one more user read a private file (`ls` shows 0640+) goes with it to
// the file saved over it; where the new file cannot take it, the group keeps what the ACL gave the
// group (nothing), not the mask that let that user read.
TEST_F(File_Saves, AReplacedFileKeepsItsAccessAcl) {
  // Version 2; entries of tag, permissions, id: the owner rw, user 4321 r, the group nothing,
  // the mask r, others nothing.
  const unsigned char acl[] = {2, 0, 0, 0,                                        //
                               0x01, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,             //
                               0x02, 0, 4, 0, 0xE1, 0x10, 0, 0,                   //
                               0x04, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,             //
                               0x10, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF,             //
                               0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::string_view acl_bytes(reinterpret_cast<const char*>(acl), sizeof acl);
  const char* const name = "system.posix_acl_access";
  for (const Writer& writer : writers) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(std::string(writer.what) + (refused ? ", refused" : ", carried"));
      put("kept", "old");
      ASSERT_EQ(::chmod((dir_ / "kept").c_str(), 0600), 0);
      if (::setxattr((dir_ / "kept").c_str(), name, acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
      ASSERT_EQ(status_of(dir_ / "kept").st_mode & 07777, 0640u);
      acls_refused = refused;
      EXPECT_TRUE(writer.save(dir_ / "kept", "new"));
      acls_refused = false;
      char after[64];
      const ssize_t n = ::getxattr((dir_ / "kept").c_str(), name, after, sizeof after);
      EXPECT_EQ(n < 0 ? std::string_view() : std::string_view(after, static_cast<size_t>(n)),
                refused ? std::string_view() : acl_bytes);
      EXPECT_EQ(status_of(dir_ / "kept").st_mode & 07777, refused ? 0600u : 0640u);
      EXPECT_EQ(read_file(dir_ / "kept"), "new");
      EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"kept"});
    }
  }
}

// What a file keeps goes to the file the driver wrote, never to another put at its name meanwhile,
// and that other is not moved in its place.
TEST_F(File_Saves, ReplaceFileWGivesWhatAFileKeepsOnlyToTheFileItWrote) {
  put("kept", "old");
  ASSERT_EQ(::chmod((dir_ / "kept").c_str(), 0600), 0);
  put("victim", "victim");
  ASSERT_EQ(::chmod((dir_ / "victim").c_str(), 0644), 0);
  HANDLE file = CreateFileW(name("kept.0000beef.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(file, "new", 3, &done, nullptr));
  CloseHandle(file);
  fs::rename(dir_ / "kept.0000beef.tmp", dir_ / "moved");
  fs::create_hard_link(dir_ / "victim", dir_ / "kept.0000beef.tmp");
  EXPECT_FALSE(ReplaceFileW(name("kept").c_str(), name("kept.0000beef.tmp").c_str(), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  EXPECT_EQ(status_of(dir_ / "victim").st_mode & 07777, 0644u);
  EXPECT_EQ(read_file(dir_ / "kept"), "old");
  EXPECT_EQ(read_file(dir_ / "victim"), "victim");
}

TEST_F(File_Saves, ReplaceFileWNeedsAFileToReplaceAndMovesOverAnythingElseAsMoveFileExWDoes) {
  put("victim", "victim");
  fs::create_symlink("victim", dir_ / "link");
  put("read_only", "kept");
  fs::permissions(dir_ / "read_only", fs::perms::owner_read);
  fs::create_directory(dir_ / "folder");
  struct Case {
    const char* replaced;
    DWORD error;  // ERROR_SUCCESS: replaced
  };
  const Case cases[] = {{"missing", ERROR_FILE_NOT_FOUND},
                        {"read_only", ERROR_ACCESS_DENIED},
                        {"folder", ERROR_ACCESS_DENIED},
                        {"link", ERROR_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    put("new", "new");
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(ReplaceFileW(name(c.replaced).c_str(), name("new").c_str(), nullptr, 0, nullptr, nullptr),
              c.error == ERROR_SUCCESS);
    if (c.error != ERROR_SUCCESS) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(fs::exists(dir_ / "new"), c.error != ERROR_SUCCESS);
  }
  EXPECT_EQ(read_file(dir_ / "link"), "new");
  EXPECT_FALSE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(read_file(dir_ / "victim"), "victim");
  EXPECT_EQ(read_file(dir_ / "read_only"), "kept");
}

// ---- temporary files ----------------------------------------------------------------------------

// SIGINT, SIGTERM, SIGHUP or SIGPIPE arriving while the call that creates a temporary file runs
// removes the file all the same once the call is done; a file of the user's beside it stays.
TEST_F(File_Saves, ASignalDuringTheCreationOfATemporaryFileLeavesNoFile) {
  struct Creation {
    const char* what;
    std::function<void()> create;
  };
  const Creation creations[] = {
      {"save_file",
       [&] {
         const char* step = nullptr;
         kervo::win32::save_file((dir_ / "saved").string(), "text", &step);
       }},
      {"CreateFileW",
       [] {
         CreateFileW(name("made.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                     nullptr);
       }},
  };
  put("mine.tmp", "mine");
  for (const Creation& creation : creations)
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
      SCOPED_TRACE(std::string(creation.what) + " " + std::to_string(signal_number));
      const int status = in_child([&] {
        kervo::win32::remove_temporary_files_on_signals();
        signal_inside_creation = signal_number;
        creation.create();
        return true;
      });
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"mine.tmp"});
    }
}

// A program started with SIGINT, SIGTERM or SIGHUP ignored (a script's background job, nohup)
// keeps it ignored.
TEST_F(File_Saves, AnIgnoredSignalStaysIgnored) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    const int status = in_child([&] {
      ::signal(signal_number, SIG_IGN);
      kervo::win32::remove_temporary_files_on_signals();
      struct sigaction after {};
      return ::sigaction(signal_number, nullptr, &after) == 0 && after.sa_handler == SIG_IGN;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

// ---- names --------------------------------------------------------------------------------------

// A name near the longest a name may be is saved through a shorter temporary name.
TEST_F(File_Saves, ANameNearTheLongestIsSaved) {
  std::string accented(241, 'c');
  for (int i = 0; i < 7; ++i) accented += "\u00e9";  // the cut falls inside a character
  for (const std::string& file : {std::string(243, 'c'), std::string(255, 'c'), accented}) {
    SCOPED_TRACE(file.size());
    const char* step = nullptr;
    EXPECT_EQ(kervo::win32::save_file((dir_ / file).string(), "text", &step), 0);
    EXPECT_EQ(read_file(dir_ / file), "text");
    EXPECT_EQ(kervo::win32::save_file((dir_ / file).string(), "again", &step), 0);
    EXPECT_EQ(read_file(dir_ / file), "again");
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{file});
    fs::remove(dir_ / file);
  }
}

// A picture is written as a file of its own, never through what lies at its name.
TEST_F(File_Saves, APictureReplacesALinkAtItsName) {
  put("victim", "victim");
  fs::create_symlink("victim", dir_ / "picture.png");
  const kervo::win32::Window_Picture picture{2, 1, {0xFF0000, 0x0000FF}, {}};
  std::string error;
  EXPECT_TRUE(kervo::win32::write_png(picture, (dir_ / "picture.png").string(), &error)) << error;
  EXPECT_EQ(read_file(dir_ / "victim"), "victim");
  EXPECT_FALSE(fs::is_symlink(dir_ / "picture.png"));
  EXPECT_EQ(read_file(dir_ / "picture.png").substr(1, 3), "PNG");
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"picture.png", "victim"}));
}

}  // namespace
