#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "kervo_prn.h"

namespace kervo::prn {
namespace {

struct Png_Failure {
  char message[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Png_Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng leaves it through longjmp on failure.
bool encode_png(std::FILE* file, const Page& page, Row_Reader& rows, png_bytep rgb, Png_Failure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Previews of large pages are mostly blank: the fastest level already packs them well.
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (const uint8_t* cells; (cells = rows.next()) != nullptr;) {
    for (int32_t x = 0; x < page.width; ++x) {
      rgb[3 * x] = cells[4 * x];
      rgb[3 * x + 1] = cells[4 * x + 1];
      rgb[3 * x + 2] = cells[4 * x + 2];
    }
    png_write_row(png, rgb);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A new file of this program's own beside `path`, "NAME.<8 hex digits>.tmp", created where no name
// was (nothing there is opened or written through), and told to `note` before SIGINT or SIGTERM can
// end the program.
std::FILE* create_temporary(const std::string& path, std::string& temporary, Temporary_Note note) {
  static std::mt19937 numbers{std::random_device{}()};
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  constexpr std::size_t suffix = 13;  // ".<8 hex>.tmp"
  const std::string stem = path.substr(0, std::min(path.size(), name_start + (NAME_MAX - suffix)));
  for (int attempt = 0; attempt < 64; ++attempt) {
    char hex[16];
    std::snprintf(hex, sizeof hex, ".%08x.tmp", static_cast<unsigned>(numbers()));
    temporary = stem + hex;
    sigset_t held, before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &held, &before);
    int descriptor;
    do descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    const int error = errno;
    if (descriptor >= 0 && note) note(temporary);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (descriptor >= 0) {
      if (std::FILE* file = ::fdopen(descriptor, "wb")) return file;
      ::close(descriptor);
      std::remove(temporary.c_str());
      if (note) note({});
      return nullptr;
    }
    errno = error;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

void write_png(std::span<const uint8_t> data, const std::string& path, Temporary_Note note) {
  write_png(data, parse(data).front(), path, note);
}

void write_png(std::span<const uint8_t> data, const Job& job, const std::string& path, Temporary_Note note) {
  if (!job.has_page) throw Format_Error("the printer data holds no page");
  if (job.page.height == 0) throw Format_Error("the page holds no rows");
  std::string part;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(create_temporary(path, part, note), std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  // Gone or renamed: nothing for a signal to remove any more.
  const auto forget = [&] {
    if (note) note({});
  };
  Png_Failure failure;
  bool flushed = false;
  try {
    Row_Reader rows(data, job.page);
    std::vector<png_byte> rgb(static_cast<size_t>(job.page.width) * 3);
    flushed = encode_png(file.get(), job.page, rows, rgb.data(), failure) && std::fflush(file.get()) == 0 &&
              !std::ferror(file.get());
  } catch (...) {
    std::fclose(file.release());
    std::remove(part.c_str());
    forget();
    throw;
  }
  const bool closed = std::fclose(file.release()) == 0;
  const bool renamed = flushed && closed && std::rename(part.c_str(), path.c_str()) == 0;
  const int error = errno;
  if (!renamed) std::remove(part.c_str());  // what was at `path` stays as it was
  forget();
  if (!renamed)
    throw std::runtime_error("cannot write " + path +
                             (failure.message[0] ? ": " + std::string(failure.message) : ": " + std::string(std::strerror(error))));
}

}  // namespace kervo::prn
