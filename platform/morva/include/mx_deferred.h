// Records of images whose rows the host hands out on demand (image kind 8). The host fills a
// Deferred_Image; the device asks for strips of rows with a Strip_Request and gets Image_Strips.
// Offsets are the platform's; Deferred_Image fields lie deferred_field_shift bytes further in
// the older interfaces. Source rows are numbered upward: row y0 is the bottom row of the image,
// and a strip lists its rows from the top, its last (highest) row first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kervo_series.h"

struct Strip_Request;
struct Image_Strip;

using Deferred_Fetch_Routine = Image_Strip* (*)(Strip_Request* request, uint64_t user, uint64_t* user2);
using Deferred_Release_Routine = void (*)(Image_Strip* strip, uint64_t user, uint64_t user2);

struct Deferred_Image {
  uint8_t header[0x10 + kervo::series::deferred_field_shift];
  int32_t x0;  // source rectangle, inclusive
  int32_t y0;
  int32_t x1;
  int32_t y1;
  Deferred_Fetch_Routine fetch;
  Deferred_Release_Routine release;
  uint64_t request_tag;  // copied into the request
  uint32_t request_format;  // low 16 bits copied into the request
  uint32_t reserved_3c;
  uint8_t request_extra[72];  // copied into the request
  int32_t color[3];           // red, green, blue of the image
  uint8_t reserved_94[8];
  uint8_t transparent;
  uint8_t reserved_9d[11];
  uint64_t user;
  uint64_t user2;
  uint8_t reserved_b8[4];
  uint8_t busy;
  uint8_t reserved_bd[3];
};

namespace kervo::morva::detail {
constexpr std::size_t shifted(std::size_t offset) { return offset + kervo::series::deferred_field_shift; }
static_assert(offsetof(Deferred_Image, x0) == shifted(0x10));
static_assert(offsetof(Deferred_Image, fetch) == shifted(0x20));
static_assert(offsetof(Deferred_Image, release) == shifted(0x28));
static_assert(offsetof(Deferred_Image, request_tag) == shifted(0x30));
static_assert(offsetof(Deferred_Image, request_format) == shifted(0x38));
static_assert(offsetof(Deferred_Image, request_extra) == shifted(0x40));
static_assert(offsetof(Deferred_Image, color) == shifted(0x88));
static_assert(offsetof(Deferred_Image, transparent) == shifted(0x9c));
static_assert(offsetof(Deferred_Image, user) == shifted(0xa8));
static_assert(offsetof(Deferred_Image, user2) == shifted(0xb0));
static_assert(offsetof(Deferred_Image, busy) == shifted(0xbc));
}  // namespace kervo::morva::detail

// Storage kinds of a request: 3 = 32 bits, 1 = one byte, 0 = one bit per pixel.
struct Strip_Request {
  int32_t x0;          // +0x00
  int32_t first_row;   // +0x04
  int32_t x1;          // +0x08
  int32_t last_row;    // +0x0c
  int32_t rect2[4];    // +0x10 the same four again
  uint64_t request_tag;     // +0x20
  int32_t storage_kind;     // +0x28
  int32_t zero_2c;          // +0x2c
  uint16_t request_format;  // +0x30
  uint16_t bits_per_pixel;  // +0x32: 32, 8, 2 or 1
  uint8_t background[4];    // +0x34
  uint8_t transparent[4];   // +0x38
  uint8_t foreground[4];    // +0x3c
  int64_t stamp;            // +0x40
  uint8_t (*palette)[3];    // +0x48: 256 entries red, green, blue
  uint16_t zero_50;         // +0x50
  uint8_t reserved_52[6];
  double scale;                // +0x58
  uint8_t request_extra[72];   // +0x60
  uint8_t zero_a8;             // +0xa8
  uint8_t reserved_a9[7];
  uint64_t zero_b0;            // +0xb0
  uint64_t zero_b8;            // +0xb8
  const int32_t* clip_points;  // +0xc0: pairs x, y
  int32_t clip_contours;       // +0xc8
  uint8_t reserved_cc[4];
  const int32_t* clip_sizes;   // +0xd0: points per contour
  uint64_t zero_d8;            // +0xd8
  int32_t zero_e0;             // +0xe0
  uint16_t strip_count;        // +0xe4
  uint16_t strip_number;       // +0xe6, from 1
};
static_assert(sizeof(Strip_Request) == 232);
static_assert(offsetof(Strip_Request, request_tag) == 0x20);
static_assert(offsetof(Strip_Request, stamp) == 0x40);
static_assert(offsetof(Strip_Request, scale) == 0x58);
static_assert(offsetof(Strip_Request, request_extra) == 0x60);
static_assert(offsetof(Strip_Request, clip_points) == 0xc0);
static_assert(offsetof(Strip_Request, clip_sizes) == 0xd0);
static_assert(offsetof(Strip_Request, strip_count) == 0xe4);

struct Image_Strip {
  const uint8_t* rows;   // +0x00 first (top) row
  int32_t row_distance;  // +0x08 bytes
  uint8_t reserved_0c[12];
  uint16_t status[2];    // +0x18, +0x1a: both 0 for a good strip
  uint8_t reserved_1c[4];
};
static_assert(offsetof(Image_Strip, status) == 0x18);
