/*
 * Makes images and shares their data by counting references. The factories copy the caller's rows
 * into a packed block, or for a deferred image keep only a pointer to its record. Each new block
 * starts with one reference, which passes to the MX_Shared_Image built on it; copies add one and
 * destructors drop one. A missing block is replaced by a shared empty one, so m_data is never
 * null.
 */
#include <cstring>

#include "mx_image.h"

namespace {
// Shared by every image made without data, and the fallback when memory runs out.
MX_Image_Data* empty_data() {
  static MX_Image_Data* data = [] {
    // The global new passes by any allocator of the class, which may answer null when memory runs
    // out.
    auto* d = ::new MX_Image_Data;
    d->add_reference();  // held for the life of the process
    return d;
  }();
  // This reference belongs to the caller, who gives it back through release like that of any other
  // block.
  data->add_reference();
  return data;
}

void release(MX_Image_Data* data) {
  if (data->release_reference() == 0) delete data;
}

MX_Image_Data* new_data(MX_Image_Kind kind, int width, int height, int stride) {
  auto* d = new MX_Image_Data;
  if (!d) return nullptr;
  d->add_reference();
  d->kind = kind;
  d->width = width > 0 ? width : 0;
  d->height = height > 0 ? height : 0;
  d->row_stride = stride;
  return d;
}

// Copies height rows of row_bytes each from rows spaced stride apart into a packed block.
MX_Image_Data* copied(MX_Image_Kind kind, int width, int height, int stride, const void* rows, int row_bytes) {
  // The stored stride is the packed row length, not the caller's stride.
  MX_Image_Data* d = new_data(kind, width, height, row_bytes);
  // Without rows the image keeps its size but has no pixels.
  if (!d || !rows || d->width == 0 || d->height == 0) return d;
  d->pixels.resize(static_cast<std::size_t>(row_bytes) * static_cast<std::size_t>(d->height));
  // The source offset is signed, so a negative stride walks backwards from the first row.
  for (int r = 0; r < d->height; ++r)
    std::memcpy(d->pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(row_bytes),
                static_cast<const uint8_t*>(rows) + static_cast<std::ptrdiff_t>(r) * stride, static_cast<std::size_t>(row_bytes));
  return d;
}
}  // namespace

MX_Shared_Image::MX_Shared_Image() : m_data(empty_data()) {}
// Takes over the caller's reference and adds none.
MX_Shared_Image::MX_Shared_Image(MX_Image_Data* data) : m_data(data ? data : empty_data()) {}
MX_Shared_Image::MX_Shared_Image(const MX_Shared_Image& other) : MX_Object(other), m_data(other.m_data) {
  m_data->add_reference();
}
MX_Shared_Image& MX_Shared_Image::operator=(const MX_Shared_Image& other) {
  // Adding before releasing keeps the data alive when an image is assigned to itself.
  other.m_data->add_reference();
  release(m_data);
  m_data = other.m_data;
  return *this;
}
MX_Shared_Image::~MX_Shared_Image() { release(m_data); }

MX_Shared_Image MX_Shared_Image::index8(int width, int height, int stride, const uint8_t* rows) {
  return MX_Shared_Image(copied(MX_Image_Index8, width, height, stride, rows, width));
}

MX_Shared_Image MX_Shared_Image::rgb32(int width, int height, int stride, const uint32_t* rows) {
  return MX_Shared_Image(copied(MX_Image_RGB32, width, height, stride, rows, 4 * width));
}

MX_Shared_Image MX_Shared_Image::bitonal(int width, int height, int stride, const uint8_t* rows, MX_Bitonal_Format format) {
  // A row takes whole bytes: 10 pixels need 2.
  MX_Image_Data* d = copied(MX_Image_Bitonal, width, height, stride, rows, (width + 7) / 8);
  if (d) d->bitonal_format = format;
  return MX_Shared_Image(d);
}

MX_Shared_Image MX_Shared_Image::deferred(Deferred_Image* record) {
  if (!record) return MX_Shared_Image();
  MX_Image_Data* d = new_data(MX_Image_Deferred, record->x1 - record->x0 + 1, record->y1 - record->y0 + 1, 0);
  // The record is not copied, so it must outlive the use of every image that shares this data.
  if (d) d->deferred = record;
  return MX_Shared_Image(d);
}
