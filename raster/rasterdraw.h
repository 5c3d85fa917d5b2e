// Pieces shared by the drawing actions and the deferred-image routine.
#pragma once
#include <cstdint>

#include "raster.h"

namespace raster_draw {

inline RASTER_Driver& driver_of(MX_Renderer_Data* data) { return *static_cast<RASTER_Driver*>(data); }

// A 32-bit page pixel keeps black as 255, 255, 255 and white as 0, 0, 0 so that an untouched page
// prints white; the fourth byte stays.
inline uint32_t exchange_black_white(uint32_t v) {
  const uint32_t rgb = v & 0xFFFFFFu;
  if (rgb == 0) return v | 0xFFFFFFu;
  if (rgb == 0xFFFFFFu) return v & 0xFF000000u;
  return v;
}

// A platform colour (blue in the low byte) as a 32-bit page pixel (red in the low byte).
inline uint32_t true_color_pixel(uint32_t c) {
  const uint32_t swapped = (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
  return exchange_black_white(swapped);
}

// 1 = ink: black on a light background, anything but black on a black one.
inline int bitonal_bit(uint32_t c, uint32_t background) {
  const bool black = (c & 0xFFFFFFu) == 0;
  return (background & 0xFFFFFFu) != 0 ? black : !black;
}

// Writes source pixels [skip, skip + count) of a 1-bit row (first pixel in the most significant
// bit) to page columns from x. A skip inside a byte is shifted out through scratch, which holds
// (count + 7) / 8 bytes; no source byte past pixel skip + count - 1 is read.
void put_bits(Pixa::ImageContext& out, int row, int x, long long skip, long long count, const uint8_t* bits,
              uint8_t* scratch);

// Steps the strip stamp on by one, never onto 0.
void advance_strip_stamp(int32_t& stamp);

[[noreturn]] void throw_invalid_color_system(const char16_t* where);

}  // namespace raster_draw
