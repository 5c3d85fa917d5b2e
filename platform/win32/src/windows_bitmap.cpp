// Bitmap resources: .bmp file bytes (uncompressed, 1, 4, 8, 24 or 32 bits a pixel) decoded for drawing.
#include <cstring>

#include "windows_internal.h"

namespace kervo::win32 {
namespace {
// Decodes one bitmap by reading its header fields byte by byte, checking the palette and pixel
// extents against the buffer, then unpacking the rows into 0x00RRGGBB pixels, top row first. A
// failed check leaves through fail, which returns nothing and passes on the reason when the caller
// gave a string for it. find_bitmap fetches the raw resource whose bytes decode_bmp takes.
constexpr int largest_edge = 16384;

uint32_t u16_at(const unsigned char* p) { return p[0] | (p[1] << 8); }
// The top byte is made unsigned before the shift, since as an int it could run into the sign bit.
uint32_t u32_at(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

std::optional<Bitmap> fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

uint32_t bgr(const unsigned char* p) { return (uint32_t(p[2]) << 16) | (p[1] << 8) | p[0]; }
}  // namespace

std::optional<Bitmap> decode_bmp(const unsigned char* data, size_t size, std::string* error) {
  if (!data || size < 54 || data[0] != 'B' || data[1] != 'M') return fail(error, "not a BMP file");
  uint32_t offset = u32_at(data + 10);
  uint32_t header = u32_at(data + 14);
  if (header < 40 || 14 + uint64_t(header) > size) return fail(error, "BMP header truncated");
  int32_t width = static_cast<int32_t>(u32_at(data + 18));
  int32_t height = static_cast<int32_t>(u32_at(data + 22));
  uint32_t bits = u16_at(data + 28);
  uint32_t compression = u32_at(data + 30);
  uint32_t colours_used = u32_at(data + 46);
  if (compression != 0) return fail(error, "compressed BMP not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return fail(error, "BMP with " + std::to_string(bits) + " bits a pixel not supported");
  bool top_down = height < 0;
  // Negated in 64 bits, because the lowest int32_t has no positive counterpart.
  int64_t rows = top_down ? -int64_t(height) : height;
  if (width <= 0 || rows <= 0 || width > largest_edge || rows > largest_edge)
    return fail(error, "BMP size out of range");

  uint32_t palette_size = bits <= 8 ? (colours_used ? colours_used : 1u << bits) : 0;
  if (palette_size > 256) return fail(error, "BMP palette too large");
  const unsigned char* palette = data + 14 + header;
  if (14 + uint64_t(header) + 4ull * palette_size > size) return fail(error, "BMP palette truncated");
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
  uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  if (uint64_t(offset) + stride * rows > size) return fail(error, "BMP pixel data truncated");

  Bitmap out{width, static_cast<int>(rows), std::vector<uint32_t>(size_t(width) * rows)};
  for (int64_t y = 0; y < rows; ++y) {
    // Rows are stored bottom first unless the height is negative, so y = 0 then reads the last
    // one.
    const unsigned char* row = data + offset + stride * (top_down ? y : rows - 1 - y);
    uint32_t* dst = &out.pixels[size_t(y) * width];
    for (int x = 0; x < width; ++x) {
      if (bits >= 24) {
        dst[x] = bgr(row + x * (bits / 8));
        continue;
      }
      uint32_t bit = uint32_t(x) * bits;
      // The leftmost pixel sits in the highest bits: at 4 bits a pixel, x = 0 shifts by 4 and x =
      // 1 by 0.
      uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      // colours_used may make the palette shorter than the range of the index.
      if (index >= palette_size) return fail(error, "BMP colour index outside its palette");
      dst[x] = bgr(palette + 4 * index);
    }
  }
  return out;
}

const RES_BITMAP* find_bitmap(HINSTANCE instance, int id) {
  if (id <= 0) return nullptr;
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_BITMAP);
  return found ? static_cast<const RES_BITMAP*>(LockResource(LoadResource(instance, found))) : nullptr;
}

}  // namespace kervo::win32
