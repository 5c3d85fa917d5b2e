// File handles of the Windows stand-in: creation modes and their last errors, reading and writing
// through the file pointer, names that are no regular file, and a handle that keeps to its file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "test_support.h"
#include "win32_stand_in.h"
#include "windows.h"

namespace {

using namespace kervo::test;

constexpr DWORD unset = 0xDEADBEEF;  // last error before a call that should set its own

// Reads the host path with a plain stream, not through the functions under test, so a fault in
// them can't hide here. A missing file yields an empty string just as an empty file does, so tests
// that must tell the two apart use fs::exists.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Files : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so dir_ already exists here and X: points at this
  // test's own directory before its body runs.
  void SetUp() override { kervo::win32::set_drive('X', dir_.path().string()); }

  // The file through drive X with Windows separators.
  static std::u16string name(const std::string& relative) {
    std::string path = "X:\\" + relative;
    for (char& c : path)
      if (c == '/') c = '\\';
    return u16(path);
  }
  // The last error is preset so that a check after the call sees what CreateFileW itself set, on
  // success as well as on failure. The caller owns the handle and closes it.
  HANDLE open(const std::string& relative, DWORD access, DWORD creation) {
    SetLastError(unset);
    return CreateFileW(name(relative).c_str(), access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  // One ReadFile call, not a loop: the text is what that single call delivered, and the pointer
  // moves on by as much. With the default of 256 and "old data" in the file, done becomes 8 and
  // the string shrinks to 8 characters.
  static std::string read_all(HANDLE file, DWORD count = 256) {
    std::string text(count, '\0');
    DWORD done = unset;
    EXPECT_TRUE(ReadFile(file, text.data(), count, &done, nullptr));
    // If the call never wrote done, it still holds 0xDEADBEEF, and resizing to that would ask for
    // over 3.7 billion characters; such a read counts as empty.
    text.resize(done == unset ? 0 : done);
    return text;
  }
  // A short write counts as failure, since done must equal the whole length.
  static bool write(HANDLE file, const std::string& text) {
    DWORD done = unset;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
  }
  // Returns the new position, or -1 when the move is refused; a real position is never negative,
  // so the two can't be confused. A distance of 0 with FILE_CURRENT just asks where the pointer
  // is.
  static int64_t seek(HANDLE file, int64_t distance, DWORD method) {
    LARGE_INTEGER to{}, at{};
    to.QuadPart = distance;
    at.QuadPart = -1;
    return SetFilePointerEx(file, to, &at, method) ? at.QuadPart : -1;
  }
  // As with seek, -1 stands for a failed call, so an empty file's 0 stays distinct.
  static int64_t size_of(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
  }

  Scratch_Dir dir_{"files"};
};

// ---- creation modes ---------------------------------------------------------------------------

struct Creation_Case {
  const char* label;
  DWORD creation;
  bool file_there;
  // A row that opens must also give content_after, because the handle's content is compared with
  // it and a null pointer can't be compared with a string.
  bool opens;
  // Checked for successful opens too: CREATE_ALWAYS and OPEN_ALWAYS succeed over an existing file
  // yet report ERROR_ALREADY_EXISTS.
  DWORD last_error;
  const char* content_after;  // null: no file at the name afterwards
};
// gtest finds this by argument lookup and prints the label in failure messages, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Creation_Case& c, std::ostream* out) { *out << c.label; }

class FileCreation : public Files, public ::testing::WithParamInterface<Creation_Case> {};

TEST_P(FileCreation, OpensCreatesOrTruncatesAsWindowsDoes) {
  const Creation_Case& c = GetParam();
  if (c.file_there) std::ofstream(dir_ / "plot.bin") << "old data";
  HANDLE file = open("plot.bin", GENERIC_READ | GENERIC_WRITE, c.creation);
  EXPECT_EQ(GetLastError(), c.last_error);
  if (c.opens) {
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(read_all(file), c.content_after) << "the handle reads the file as it is now";
    EXPECT_TRUE(CloseHandle(file));
  } else {
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  }
  // The host's view of the file is checked for refused opens as well: CREATE_NEW over a file must
  // leave "old data" untouched, and a failed OPEN_EXISTING must not create anything.
  if (c.content_after) {
    EXPECT_EQ(read_file(dir_ / "plot.bin"), c.content_after);
  } else {
    EXPECT_FALSE(fs::exists(dir_ / "plot.bin"));
  }
}

// The five creation modes, each once over a file and once without one. The label becomes the end
// of the test's name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, FileCreation,
    ::testing::Values(
        Creation_Case{"CreateNewOverFile",        CREATE_NEW,        true,  false, ERROR_FILE_EXISTS,     "old data"},
        Creation_Case{"CreateNewMissing",         CREATE_NEW,        false, true,  ERROR_SUCCESS,         ""},
        Creation_Case{"CreateAlwaysOverFile",     CREATE_ALWAYS,     true,  true,  ERROR_ALREADY_EXISTS,  ""},
        Creation_Case{"CreateAlwaysMissing",      CREATE_ALWAYS,     false, true,  ERROR_SUCCESS,         ""},
        Creation_Case{"OpenExistingOverFile",     OPEN_EXISTING,     true,  true,  ERROR_SUCCESS,         "old data"},
        Creation_Case{"OpenExistingMissing",      OPEN_EXISTING,     false, false, ERROR_FILE_NOT_FOUND,  nullptr},
        Creation_Case{"OpenAlwaysOverFile",       OPEN_ALWAYS,       true,  true,  ERROR_ALREADY_EXISTS,  "old data"},
        Creation_Case{"OpenAlwaysMissing",        OPEN_ALWAYS,       false, true,  ERROR_SUCCESS,         ""},
        Creation_Case{"TruncateExistingOverFile", TRUNCATE_EXISTING, true,  true,  ERROR_SUCCESS,         ""},
        Creation_Case{"TruncateExistingMissing",  TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND,  nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Files, BadNamesAndArgumentsAreRefusedWithTheirError) {
  fs::create_directories(dir_ / "folder");
  struct Case {
    // A complete path instead of a relative one, because name() would put the drive in front of
    // the empty string and it would no longer be empty.
    std::u16string path;
    // The creation values 0 and 6 lie just outside the valid modes, which run from CREATE_NEW, 1,
    // to TRUNCATE_EXISTING, 5. TRUNCATE_EXISTING without write access is a parameter error even
    // though plot.bin is missing, so the arguments are judged before the file is looked for.
    DWORD access, creation, flags;
    DWORD last_error;
  } cases[] = {
      {name("missing/plot.bin"), GENERIC_WRITE,                 CREATE_ALWAYS,     0,                     ERROR_PATH_NOT_FOUND},
      {u"",                      GENERIC_READ,                  OPEN_EXISTING,     0,                     ERROR_PATH_NOT_FOUND},
      {name("folder"),           GENERIC_READ,                  OPEN_EXISTING,     0,                     ERROR_ACCESS_DENIED},
      {name("folder"),           GENERIC_READ | GENERIC_WRITE,  CREATE_ALWAYS,     0,                     ERROR_ACCESS_DENIED},
      {name("plot.bin"),         GENERIC_READ,                  TRUNCATE_EXISTING, 0,                     ERROR_INVALID_PARAMETER},
      {name("plot.bin"),         GENERIC_READ,                  0,                 0,                     ERROR_INVALID_PARAMETER},
      {name("plot.bin"),         GENERIC_READ,                  6,                 0,                     ERROR_INVALID_PARAMETER},
      {name("plot.bin"),         0,                             CREATE_ALWAYS,     0,                     ERROR_INVALID_PARAMETER},
      {name("plot.bin"),         GENERIC_READ,                  CREATE_ALWAYS,     0x40000000,            ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(u8(c.path) + " creation " + std::to_string(c.creation));
    SetLastError(unset);
    EXPECT_EQ(CreateFileW(c.path.c_str(), c.access, 0, nullptr, c.creation, c.flags, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.last_error);
  }
  // Two of the refused rows combine plot.bin with CREATE_ALWAYS; checking the arguments after
  // creating the file would leave it behind.
  EXPECT_FALSE(fs::exists(dir_ / "plot.bin")) << "nothing created by a refused call";
  SetLastError(unset);
  // A null name is a parameter error, unlike the empty name in the table, which gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---- reading, writing, the file pointer -------------------------------------------------------

TEST_F(Files, WriteSeekReadAndSizeRoundTrip) {
  fs::create_directories(dir_ / "sub");
  HANDLE file = open("sub/data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string big(3 << 20, 'z');  // more than one kernel call may take
  ASSERT_TRUE(write(file, "hello world"));
  // The write moved the pointer by its 11 bytes, so position and size agree here.
  EXPECT_EQ(seek(file, 0, FILE_CURRENT), 11);
  EXPECT_EQ(size_of(file), 11);

  // From 6 the read of 5 bytes ends at 11, and going back 5 returns to 6. The next read asks for
  // 256 bytes and gets the 5 that remain.
  EXPECT_EQ(seek(file, 6, FILE_BEGIN), 6);
  EXPECT_EQ(read_all(file, 5), "world");
  EXPECT_EQ(seek(file, -5, FILE_CURRENT), 6);
  EXPECT_EQ(read_all(file), "world") << "a read stops at the end of the file";
  EXPECT_EQ(read_all(file), "") << "at the end a read succeeds with nothing";

  // The end is at 11, so two further is 13. The following write starts there and brings bytes 11
  // and 12 into being as the gap.
  EXPECT_EQ(seek(file, 2, FILE_END), 13) << "past the end is allowed";
  ASSERT_TRUE(write(file, big));
  EXPECT_EQ(size_of(file), 13 + static_cast<int64_t>(big.size()));
  EXPECT_EQ(seek(file, 0, FILE_BEGIN), 0);
  // The length is given because a string built from the literal alone would stop at the first
  // zero: 11 characters, 2 zeros and 3 of the z's make 16.
  EXPECT_EQ(read_all(file, 16), std::string("hello world\0\0zzz", 16)) << "the gap reads as zeros";
  EXPECT_EQ(seek(file, 13, FILE_BEGIN), 13);
  EXPECT_EQ(read_all(file, static_cast<DWORD>(big.size())), big);

  // From 4, a move by -5 would land at -1, which is the negative seek tested next.
  EXPECT_EQ(seek(file, 4, FILE_BEGIN), 4);
  SetLastError(unset);
  EXPECT_EQ(seek(file, -5, FILE_CURRENT), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(seek(file, -1, FILE_BEGIN), -1);
  // 3 is one past FILE_END, the last valid method. The error expected here differs from the
  // negative-seek one, so a value left over from the earlier calls would be noticed.
  EXPECT_EQ(seek(file, 0, 3), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(seek(file, 0, FILE_CURRENT), 4) << "a refused move leaves the pointer";
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(read_file(dir_ / "sub" / "data.bin").size(), 13 + big.size());
}

TEST_F(Files, AccessAndHandlesAreChecked) {
  std::ofstream(dir_ / "data.bin") << "content";
  HANDLE reader = open("data.bin", GENERIC_READ, OPEN_EXISTING);
  HANDLE writer = open("data.bin", GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_NE(reader, writer);
  DWORD done = unset;
  char buffer[8];
  EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // done went in as unset, so 0 proves that the refused write still stored a count.
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(ReadFile(writer, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(ReadFile(reader, buffer, sizeof buffer, nullptr, nullptr)) << "bytes-done is needed without overlap";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(read_file(dir_ / "data.bin"), "content");

  ASSERT_TRUE(CloseHandle(reader));
  ASSERT_TRUE(CloseHandle(writer));
  LARGE_INTEGER position{};
  // Two handles that were valid until just now, and the two values that never name an open file.
  // The same calls must refuse them all.
  for (HANDLE stale : {reader, writer, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
    SetLastError(unset);
    EXPECT_FALSE(ReadFile(stale, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(WriteFile(stale, "x", 1, &done, nullptr));
    EXPECT_FALSE(SetFilePointerEx(stale, position, nullptr, FILE_BEGIN));
    EXPECT_FALSE(GetFileSizeEx(stale, &position));
    // Reset once more, so that ERROR_INVALID_HANDLE below comes from CloseHandle and not from the
    // calls before it.
    SetLastError(unset);
    EXPECT_FALSE(CloseHandle(stale));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  // If the value came back, a stale copy of reader or writer would silently act on the newly
  // opened file.
  HANDLE again = open("data.bin", GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(again, reader) << "a closed handle's value is not handed out again";
  EXPECT_NE(again, writer);
  CloseHandle(again);
}

// ---- names that are no regular file -----------------------------------------------------------

struct Open_Way {
  DWORD access, creation;
};
// Each mode appears with write access except OPEN_EXISTING, which is tried for reading. CREATE_NEW
// is the one way that is expected to fail with a different error.
constexpr Open_Way open_ways[] = {
    {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS}, {GENERIC_WRITE, CREATE_ALWAYS}, {GENERIC_WRITE, OPEN_ALWAYS},
    {GENERIC_WRITE, TRUNCATE_EXISTING},            {GENERIC_READ, OPEN_EXISTING},  {GENERIC_WRITE, CREATE_NEW},
};

// A FIFO with or without a reader would hang an open that waits for the other end; it is refused at once.
TEST_F(Files, LinkFifoAndDeviceAtTheNameAreRefusedAndLeftAsTheyAre) {
  // The target of "link". Following the link with CREATE_ALWAYS or TRUNCATE_EXISTING would empty
  // it, which the content check after the loops would show.
  std::ofstream(dir_ / "precious.txt") << "keep me";
  fs::create_symlink(dir_ / "precious.txt", dir_ / "link");
  fs::create_symlink(dir_ / "nowhere.txt", dir_ / "dangling");
  fs::create_symlink("/dev/null", dir_ / "device_link");
  // The owner may read and write the FIFO, so a refusal can't come from missing permissions.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const char* at : {"link", "dangling", "fifo", "device_link"}) {
    for (const Open_Way& way : open_ways) {
      SCOPED_TRACE(std::string(at) + " access " + std::to_string(way.access) + " creation " +
                   std::to_string(way.creation));
      HANDLE file = open(at, way.access, way.creation);
      EXPECT_EQ(file, INVALID_HANDLE_VALUE);
      // CREATE_NEW fails because the name is taken, and a dangling link counts as taking it; the
      // other ways fail because of what lies there.
      const DWORD expected = way.creation == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED;
      EXPECT_EQ(GetLastError(), expected);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
  }
  EXPECT_EQ(read_file(dir_ / "precious.txt"), "keep me");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere.txt")) << "a dangling link's target is not created";
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));

  SetLastError(unset);
  // The path has no drive and involves no link, so here the kind of file alone is the ground for
  // refusal.
  EXPECT_EQ(CreateFileW(u"/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "a device by its own name";
}

// ---- a handle keeps to its file ---------------------------------------------------------------

TEST_F(Files, HandleKeepsToItsFileAfterTheNameIsRenamedAway) {
  // 10 bytes, while the stranger that later takes the name has 33, so the size alone tells which
  // file the handle is on.
  std::ofstream(dir_ / "kervo.cpy") << "first copy";
  HANDLE file = open("kervo.cpy", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  fs::rename(dir_ / "kervo.cpy", dir_ / "moved.cpy");
  std::ofstream(dir_ / "kervo.cpy") << "a stranger, longer than the first";

  EXPECT_EQ(size_of(file), 10);
  EXPECT_EQ(read_all(file), "first copy");
  // The read before left the pointer at 10, the end of the file, so this appends.
  EXPECT_TRUE(write(file, "+more"));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(read_file(dir_ / "moved.cpy"), "first copy+more");
  EXPECT_EQ(read_file(dir_ / "kervo.cpy"), "a stranger, longer than the first");
}

}  // namespace

namespace {

TEST_F(Files, AttributesTellWhatLiesAtANameWithoutFollowingALink) {
  std::ofstream(dir_ / "file") << "x";
  std::ofstream(dir_ / "fixed") << "x";
  // Leaves the owner's read permission and nothing else; the missing write permission is what must
  // show as read-only.
  fs::permissions(dir_ / "fixed", fs::perms::owner_read);
  fs::create_directory(dir_ / "folder");
  // The target doesn't exist, so a lookup that followed the link would report the name as missing.
  fs::create_symlink(dir_ / "nothing", dir_ / "dangling");
  const std::pair<const char*, DWORD> cases[] = {{"file", FILE_ATTRIBUTE_NORMAL},
                                                 {"fixed", FILE_ATTRIBUTE_READONLY},
                                                 {"folder", FILE_ATTRIBUTE_DIRECTORY},
                                                 {"dangling", FILE_ATTRIBUTE_REPARSE_POINT},
                                                 {"missing", INVALID_FILE_ATTRIBUTES}};
  // "missing" has to stay the last row: the error checked after the loop is the one its lookup
  // set.
  for (const auto& [relative, attributes] : cases) EXPECT_EQ(GetFileAttributesW(name(relative).c_str()), attributes) << relative;
  EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
}

// A file created as temporary is removed when SIGTERM or SIGINT ends the program, unless it was
// moved to its own name or deleted first; so is one a platform writer noted.
TEST_F(Files, TemporaryFilesGoWhenASignalEndsTheProgram) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    // Clears what the SIGTERM round left. A "kept" from that round would satisfy the check in the
    // SIGINT round even if the move had failed.
    for (const char* file : {"left.tmp", "moved.tmp", "kept", "noted.tmp"}) fs::remove(dir_ / file);
    // The signal has to end a process, so a child takes it and the test program lives on to look
    // at the files.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child ends by the signal or by _exit and never returns from here, so it runs neither the
    // fixture's destructors nor the remaining tests. Reaching _exit means the signal did not kill
    // it, and the parent then sees a normal exit.
    if (child == 0) {
      ::signal(signal_number, SIG_DFL);  // as it is whether or not the tests were started ignoring it
      kervo::win32::remove_temporary_files_on_signals();
      for (const char* file : {"left.tmp", "moved.tmp"})
        CloseHandle(CreateFileW(name(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                nullptr));
      MoveFileExW(name("moved.tmp").c_str(), name("kept").c_str(), 0);
      std::ofstream(dir_ / "noted.tmp") << "x";
      kervo::win32::note_temporary_file((dir_ / "noted.tmp").string());
      ::raise(signal_number);
      ::_exit(0);
    }
    int status = 0;
    // Waits for the child to be gone, so the checks below can't run ahead of its clean-up.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Cleaning up and then exiting normally is not enough: the parent must see a death by the very
    // signal that was sent.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_FALSE(fs::exists(dir_ / "left.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "noted.tmp"));
    EXPECT_TRUE(fs::exists(dir_ / "kept"));
  }
}

}  // namespace
