#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kervo_prn.h"
#include "kervo_saving.h"

namespace kervo::prn {
namespace {

// Where the picture goes: its own buffer over the temporary file's descriptor, so that a failed
// write says why (the errno) and nothing else stands between the bytes and the file.
struct Png_Output {
  int descriptor = -1;
  int error = 0;  // errno of the first failed write
  size_t used = 0;
  char message[256] = "";
  unsigned char buffer[1 << 16];
};

bool write_all(Png_Output& out, const unsigned char* bytes, size_t count) {
  while (count > 0 && out.error == 0) {
    const ssize_t n = ::write(out.descriptor, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out.error = n < 0 ? errno : ENOSPC;
      break;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return out.error == 0;
}

bool flush(Png_Output& out) {
  const bool written = write_all(out, out.buffer, out.used);
  out.used = 0;
  return written;
}

void on_png_error(png_structp png, png_const_charp message) {
  auto* out = static_cast<Png_Output*>(png_get_error_ptr(png));
  std::snprintf(out->message, sizeof out->message, "%s", out->error ? std::strerror(out->error) : message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep bytes, png_size_t count) {
  auto* out = static_cast<Png_Output*>(png_get_io_ptr(png));
  if (out->used + count > sizeof out->buffer && !flush(*out)) png_error(png, "write");
  if (count > sizeof out->buffer) {
    if (!write_all(*out, bytes, count)) png_error(png, "write");
    return;
  }
  std::memcpy(out->buffer + out->used, bytes, count);
  out->used += count;
}

void on_png_flush(png_structp png) {
  if (!flush(*static_cast<Png_Output*>(png_get_io_ptr(png)))) png_error(png, "write");
}

// Kept free of objects with destructors: libpng leaves it through longjmp on failure.
bool encode_png(Png_Output& out, const Page& page, Row_Reader& rows, png_bytep rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, on_png_error, on_png_warning);
  if (!png) {
    std::snprintf(out.message, sizeof out.message, "%s", std::strerror(ENOMEM));
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, on_png_write, on_png_flush);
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
  if (!flush(out)) {
    std::snprintf(out.message, sizeof out.message, "%s", std::strerror(out.error));
    return false;
  }
  return true;
}

}  // namespace

void write_png(std::span<const uint8_t> data, const std::string& path, Temporary_Note note) {
  write_png(data, parse(data).front(), path, note);
}

void write_png(std::span<const uint8_t> data, const Job& job, const std::string& path, Temporary_Note note) {
  if (!job.has_page) throw Format_Error("the printer data holds no page");
  if (job.page.height == 0) throw Format_Error("the page holds no rows");
  auto out = std::make_unique<Png_Output>();
  // A device, a FIFO or a descriptor of the program's takes the picture as it is written.
  out->descriptor = saving::open_written_through(path);
  if (out->descriptor < 0 && errno != 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  if (out->descriptor >= 0) {
    bool written = false;
    try {
      Row_Reader rows(data, job.page);
      std::vector<png_byte> rgb(static_cast<size_t>(job.page.width) * 3);
      written = encode_png(*out, job.page, rows, rgb.data());
    } catch (...) {
      ::close(out->descriptor);
      throw;
    }
    const bool closed = ::close(out->descriptor) == 0;
    if (!written || !closed)
      throw std::runtime_error("cannot write " + path + ": " + (written ? std::strerror(errno) : out->message));
    return;
  }
  // Made for this user alone, it takes on what a picture at `path` keeps before its first byte.
  std::string part;
  out->descriptor = saving::create_beside(path, part, note);
  if (out->descriptor < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  const saving::Identity identity(path);
  // Gone or renamed: nothing for a signal to remove any more.
  const auto forget = [&] {
    if (note) note({});
  };
  const auto give_up = [&] {
    ::close(out->descriptor);
    std::remove(part.c_str());  // what was at `path` stays as it was
    forget();
  };
  bool written = false;
  try {
    Row_Reader rows(data, job.page);
    std::vector<png_byte> rgb(static_cast<size_t>(job.page.width) * 3);
    if (const int code = identity.give(out->descriptor)) {
      std::snprintf(out->message, sizeof out->message, "%s", std::strerror(code));
    } else if (encode_png(*out, job.page, rows, rgb.data())) {
      const int code = identity.give(out->descriptor);  // a write may have cleared set-ID bits
      if (code != 0) std::snprintf(out->message, sizeof out->message, "%s", std::strerror(code));
      written = code == 0;
    }
  } catch (...) {
    give_up();
    throw;
  }
  if (!written) {
    give_up();
    throw std::runtime_error("cannot write " + path + ": " + out->message);
  }
  const bool closed = ::close(out->descriptor) == 0;
  const int close_error = errno;
  const bool renamed = closed && std::rename(part.c_str(), path.c_str()) == 0;
  const int error = closed ? errno : close_error;
  if (!renamed) std::remove(part.c_str());
  forget();
  if (!renamed) throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace kervo::prn
