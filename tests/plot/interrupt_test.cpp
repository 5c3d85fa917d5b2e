// What SIGINT and SIGTERM remove, in a forked child that the signal ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "interrupt_cleanup.h"
#include "test_support.h"

namespace kervo::test {
namespace {

// Runs `child` in a forked process; its wait status.
template <class Child>
int status_of(Child child) {
  const pid_t pid = fork();
  if (pid == 0) {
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
               {"after_the_preview_is_renamed", true, true, SIGINT},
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

}  // namespace
}  // namespace kervo::test
