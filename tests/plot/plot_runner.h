// Running kervo-plot from the build tree, and looking at what it wrote.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kervo_prn.h"
#include "test_support.h"

extern char** environ;

namespace kervo::test {

struct Run_Result {
  int exit_code = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> read_bytes(const fs::path& file) {
  const std::string text = read_text(file);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Starts `program` (default: kervo-plot of the build tree) with `args` from the folder `cwd`
// (default: scratch), standard output and error going to files of `scratch`; -1 when it cannot start.
// The signals that end a plot are at their defaults and not blocked, however the tests were started
// (a background job ignores SIGINT), but `ignored` (0: none), which the program starts ignoring.
inline pid_t start(const fs::path& scratch, std::vector<std::string> args, fs::path program = {}, fs::path cwd = {},
                   int ignored = 0) {
  if (program.empty()) program = host_dir() / "kervo-plot";
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigemptyset(&none);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    if (signal_number != ignored) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // An ignored signal stays ignored through exec.
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  if (ignored) sigaction(ignored, &ignore, &before);
  const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
  const fs::path old_cwd = fs::current_path();
  fs::current_path(cwd.empty() ? scratch : cwd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  if (ignored) sigaction(ignored, &before, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  fs::current_path(old_cwd);
  return pid;
}

// Waits for a program that start() started; its exit code and what it wrote.
inline Run_Result finish(pid_t pid, const fs::path& scratch) {
  Run_Result result;
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = read_text(scratch / "stdout.txt");
  result.err = read_text(scratch / "stderr.txt");
  return result;
}

// Runs a program as start() does and waits for it; its exit code and what it wrote.
inline Run_Result run(const fs::path& scratch, std::vector<std::string> args, fs::path program = {},
                      fs::path cwd = {}) {
  return finish(start(scratch, std::move(args), std::move(program), std::move(cwd)), scratch);
}

// run() under a file-size limit of `bytes`, as `ulimit -f` sets it: the program inherits it, and
// this process writes nothing while it holds.
inline Run_Result run_with_file_size_limit(rlim_t bytes, const fs::path& scratch, std::vector<std::string> args,
                                           fs::path program = {}) {
  rlimit unlimited{};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  rlimit limited = unlimited;
  limited.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limited);
  const pid_t pid = start(scratch, std::move(args), std::move(program));
  setrlimit(RLIMIT_FSIZE, &unlimited);
  return finish(pid, scratch);
}

// A small DXF drawing of the given entities, in millimetres.
inline std::string dxf_text(const std::string& entities) {
  return "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
         "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n70\n0\n62\n7\n370\n-3\n0\nENDTAB\n0\nENDSEC\n"
         "0\nSECTION\n2\nENTITIES\n" +
         entities + "0\nENDSEC\n0\nEOF\n";
}

// A filled rectangle (SOLID) of colour index `aci` with corners (x0, y0) and (x1, y1).
inline std::string solid_rectangle(double x0, double y0, double x1, double y1, int aci) {
  auto n = [](double v) { return std::to_string(v); };
  return "0\nSOLID\n8\n0\n62\n" + std::to_string(aci) + "\n10\n" + n(x0) + "\n20\n" + n(y0) + "\n11\n" + n(x1) +
         "\n21\n" + n(y0) + "\n12\n" + n(x0) + "\n22\n" + n(y1) + "\n13\n" + n(x1) + "\n23\n" + n(y1) + "\n";
}

inline fs::path write_file(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// The cells of a job's page, row by row from the top.
struct Page_Cells {
  int width = 0, height = 0;
  std::vector<uint8_t> cells;  // width x height x 4
  const uint8_t* at(int x, int y) const { return &cells[(static_cast<size_t>(y) * width + x) * 4]; }
  bool white(int x, int y) const { return at(x, y)[0] == 255 && at(x, y)[1] == 255 && at(x, y)[2] == 255; }
};

inline Page_Cells page_cells(const std::vector<uint8_t>& data, const prn::Job& job) {
  Page_Cells page{job.page.width, job.page.height, {}};
  prn::Row_Reader reader(data, job.page);
  page.cells.reserve(static_cast<size_t>(page.width) * page.height * 4);
  while (const uint8_t* row = reader.next()) page.cells.insert(page.cells.end(), row, row + page.width * 4);
  return page;
}

// The smallest rectangle of cells holding every cell that is not white; empty when all are white.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

inline Box ink_box(const Page_Cells& page) {
  Box box{page.width, page.height, -1, -1};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (!page.white(x, y)) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

}  // namespace kervo::test
