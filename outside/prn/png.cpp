#include <png.h>

#include <cstdio>
#include <memory>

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

}  // namespace

void write_png(std::span<const uint8_t> data, const std::string& path) { write_png(data, parse(data).front(), path); }

void write_png(std::span<const uint8_t> data, const Job& job, const std::string& path) {
  if (!job.has_page) throw Format_Error("the printer data holds no page");
  if (job.page.height == 0) throw Format_Error("the page holds no rows");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw std::runtime_error("cannot write " + path);
  Row_Reader rows(data, job.page);
  std::vector<png_byte> rgb(static_cast<size_t>(job.page.width) * 3);
  Png_Failure failure;
  bool written = encode_png(file.get(), job.page, rows, rgb.data(), failure);
  bool flushed = written && std::fflush(file.get()) == 0 && !std::ferror(file.get());
  bool closed = std::fclose(file.release()) == 0;
  if (!flushed || !closed) {
    std::remove(path.c_str());  // a half-written preview would pass for a page
    throw std::runtime_error("cannot write " + path + (failure.message[0] ? ": " + std::string(failure.message) : ""));
  }
}

}  // namespace kervo::prn
