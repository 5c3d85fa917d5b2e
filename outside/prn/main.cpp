// kervo-prn: shows what KERVO printer data holds.
//   kervo-prn [--header] [--png FILE] [INPUT]     INPUT is a file, or standard input when absent or "-";
//   without --png the header is shown
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "interrupt_cleanup.h"
#include "kervo_prn.h"
#include "same_file.h"

namespace {

// An empty png means no picture is wanted; "-" as input stands for standard input.
struct Options {
  bool header = false;
  std::string png;
  std::string input = "-";
};

constexpr char usage_text[] =
    "Usage: kervo-prn [--header] [--png FILE] [INPUT|-]\n\n"
    "Reads KERVO printer data (a file, or standard input when INPUT is absent or \"-\"), checks it\n"
    "down to the last cell, and shows what it holds.\n\n"
    "  --header     the header of every job as JSON on standard output (the default)\n"
    "  --png FILE   the first job's page as a PNG picture\n"
    "  --version    the program's version\n"
    "  --help       this text\n";

// Its result is the exit status: 2 for a command line that cannot be used, against 1 for a failure
// while working.
int usage() {
  std::fprintf(stderr, "usage: kervo-prn [--header] [--png FILE] [INPUT|-] (see --help)\n");
  return 2;
}

// Refuses unknown options, a second input and a --png with no argument after it.
bool parse_options(int argc, char** argv, Options& o) {
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--header") {
      o.header = true;
    } else if (arg == "--png" && i + 1 < argc) {
      // The next argument is taken whatever it looks like, so "--png --header" names a file
      // "--header" and does not ask for the header.
      o.png = argv[++i];
    } else if ((arg == "-" || arg.rfind("-", 0) != 0) && !have_input) {
      o.input = arg;
      have_input = true;
    } else {
      return false;
    }
  }
  if (o.png.empty()) o.header = true;  // with nothing asked for, the header
  return true;
}

// Holds the whole input in memory, since both parsing and the picture work from a span over all of
// it.
std::vector<uint8_t> read_input(const std::string& name) {
  if (name == "-") {
    std::cin >> std::noskipws;
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (std::cin.bad()) throw std::runtime_error("cannot read standard input");
    return data;
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + name);
  std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + name);
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for ahead of normal parsing, so help and version win even when other arguments are
  // wrong.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage_text, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("kervo-prn 1.0\n", stdout);
      return 0;
    }
  }
  // Past a file-size limit a write fails (EFBIG) and the picture's temporary file goes.
  ::signal(SIGXFSZ, SIG_IGN);
  Options options;
  if (!parse_options(argc, argv, options)) return usage();
  // The input is read whole before the picture replaces its name: it would be lost.
  if (!options.png.empty() && (options.input == "-" ? kervo::plot::same_file(options.png, STDIN_FILENO)
                                                    : kervo::plot::same_file(options.png, options.input))) {
    std::fprintf(stderr, "kervo-prn: --png %s is the input %s, which it would replace\n", options.png.c_str(),
                 options.input == "-" ? "standard input" : options.input.c_str());
    // Refused before the input is read or any picture file is made, so nothing has changed on
    // disk.
    return 2;
  }
  try {
    // Must outlive the use of the jobs: a parsed page keeps byte offsets into this data, not the
    // cells, and write_png decodes the rows from it again.
    std::vector<uint8_t> data = read_input(options.input);
    std::vector<kervo::prn::Job> jobs = kervo::prn::parse(data);
    if (!options.png.empty()) {
      // The picture comes before the header, so if writing it throws, no JSON has been printed.
      // Only the first job's page is drawn, however many copies follow.
      kervo::prn::write_png(data, jobs.front(), options.png, kervo::plot::remove_file_on_interrupt);
    }
    if (options.header) std::fputs(kervo::prn::header_json(jobs).c_str(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kervo-prn: %s: %s\n", options.input == "-" ? "standard input" : options.input.c_str(),
                 e.what());
    return 1;
  }
  // Output to a file or pipe may sit in the stdio buffer until now, so a full disk can first show
  // here; it must not end as success.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
