// What SIGINT, SIGTERM, SIGHUP and SIGPIPE remove, in a forked child that the signal ends.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "interrupt_cleanup.h"
#include "output_target.h"
#include "test_support.h"

namespace {
// Set in a child: the signal raised as the folder is made, as if it arrived just then.
int signal_after_mkdtemp = 0;
}  // namespace

extern "C" char* mkdtemp(char* pattern) {
  using Real = char* (*)(char*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkdtemp"));
  char* made = real(pattern);
  if (made && signal_after_mkdtemp) raise(signal_after_mkdtemp);
  return made;
}

namespace kervo::test {
namespace {

// Runs `child` in a forked process, its signals at their defaults however the tests were started
// (a background job ignores SIGINT); its wait status.
template <class Child>
int status_of(Child child) {
  const pid_t pid = fork();
  if (pid == 0) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signal_number, SIG_DFL);
    child();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The preview's temporary file (kervo::prn::write_png's note) has an entry of its own: the standard
// output's spool folder still goes when a signal comes while the preview is written or after it.
TEST(InterruptCleanup, ThePictureAndTheSpoolFolderEachGo) {
  const struct {
    const char* name;
    bool spool;    // kervo-plot's standard output; else kervo-prn's picture alone
    bool renamed;  // the picture has its name: the writer's note is empty again
    int signal_number;
  } cases[] = {{"while_the_preview_is_written", true, false, SIGTERM},
               {"interrupted_while_the_preview_is_written", true, false, SIGINT},
               {"after_the_preview_is_renamed", true, true, SIGINT},
               {"reader_gone", true, false, SIGPIPE},
               {"terminal_closed", true, false, SIGHUP},
               {"picture_alone", false, false, SIGINT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch_Dir dir(c.name);
    const fs::path spool = dir / "kervo-plot.Ab12Cd", picture = dir / "p.png.0badcafe.tmp";
    fs::create_directory(spool);
    std::ofstream(spool / "kervo.cpy") << "copies";
    std::ofstream(picture) << "picture";
    const int status = status_of([&] {
      if (c.spool) plot::remove_on_interrupt("", (spool / "kervo.cpy").string(), spool.string());
      plot::remove_file_on_interrupt(picture.string());
      if (c.renamed) plot::remove_file_on_interrupt("");
      raise(c.signal_number);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
    EXPECT_EQ(fs::exists(spool), !c.spool);
    EXPECT_EQ(fs::exists(picture), c.renamed);
  }
}

// A signal that comes as standard output's spool folder is made waits until the folder is in the
// clean-up, which then removes it.
TEST(InterruptCleanup, TheSpoolFolderIsRemovedWhenASignalComesAsItIsMade) {
  Scratch_Dir dir("spool_folder");
  const int status = status_of([&] {
    setenv("KERVO_TEMP_DIR", dir.path().c_str(), 1);
    signal_after_mkdtemp = SIGTERM;
    const plot::Output_Target out("-", "d.dxf", false, {});
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace kervo::test
