#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pixa.h"

namespace Pixa {

DataModel::DataModel(int dataType, int bppCode, int bitsPerPixel)
    : m_dataType(dataType), m_bppCode(bppCode), m_bitsPerPixel(bitsPerPixel) {}
DataModel::~DataModel() = default;
DataModel* DataModel::clone() const { return new (std::nothrow) DataModel(*this); }

bool DataModel::isValid() const {
  return (m_bppCode == 0 && m_bitsPerPixel == 1) || (m_bppCode == 1 && m_bitsPerPixel == 8) ||
         (m_bppCode == 3 && m_bitsPerPixel == 32);
}

RgbPaletteModel::RgbPaletteModel(int count, const RgbColor* colors) : DataModel(3, 1, 8) {
  if (colors && count > 0) m_colors.assign(colors, colors + std::min(count, 256));
}
DataModel* RgbPaletteModel::clone() const { return new (std::nothrow) RgbPaletteModel(*this); }
RgbColor RgbPaletteModel::color(int index) const {
  return index >= 0 && index < colorCount() ? m_colors[static_cast<std::size_t>(index)] : RgbColor{};
}

namespace {
constexpr int min_tile_size = 3;  // tile rows of 1-bit images are whole bytes
constexpr int max_tile_size = 12;

// The zero pixel repeated over one tile row.
void fillRow(uint8_t* row, std::size_t bytes, int bpp, uint32_t value) {
  if (bpp == 1)
    std::memset(row, value & 1 ? 0xFF : 0, bytes);
  else if (bpp == 8)
    std::memset(row, static_cast<int>(value & 0xFF), bytes);
  else
    for (std::size_t i = 0; i < bytes / 4; ++i) std::memcpy(row + 4 * i, &value, 4);
}
}  // namespace

Image::Image(const ImageSize& size, const DataModel& model, const ImagePixel& zeroPixel, int tileSize)
    : m_size(size) {
  if (!model.isValid() || size.width <= 0 || size.height <= 0 || tileSize < min_tile_size ||
      tileSize > max_tile_size || zeroPixel.type().bitsPerPixel != model.bitsPerPixel())
    return;
  m_model = model.clone();
  if (!m_model) return;
  m_bpp = model.bitsPerPixel();
  m_shift = tileSize;
  m_mask = (1 << tileSize) - 1;
  m_zero = m_bpp == 32 ? zeroPixel.value() : zeroPixel.value() & ((1u << m_bpp) - 1);
  const std::size_t edge = std::size_t{1} << tileSize;
  m_across = (static_cast<std::size_t>(size.width) + edge - 1) >> tileSize;
  m_down = (static_cast<std::size_t>(size.height) + edge - 1) >> tileSize;
  m_rowBytes = edge * static_cast<std::size_t>(m_bpp) / 8;
  m_tileBytes = m_rowBytes * edge;
  m_tiles = static_cast<uint8_t**>(std::calloc(m_across * m_down, sizeof(uint8_t*)));
  if (!m_tiles) return;
  try {
    m_zeroTile.resize(m_tileBytes);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (std::size_t r = 0; r < edge; ++r) fillRow(m_zeroTile.data() + r * m_rowBytes, m_rowBytes, m_bpp, m_zero);
  m_valid = true;
}

Image::~Image() {
  freeTiles();
  std::free(m_tiles);
  delete m_model;
}

void Image::freeTiles() {
  if (!m_tiles) return;
  for (std::size_t i = 0, n = m_across * m_down; i < n && m_allocated; ++i)
    if (m_tiles[i]) {
      std::free(m_tiles[i]);
      m_tiles[i] = nullptr;
      --m_allocated;
    }
}

void Image::clear() { freeTiles(); }

uint8_t* Image::allocateTile(std::size_t index) {
  auto* t = static_cast<uint8_t*>(std::malloc(m_tileBytes));
  if (!t) return nullptr;  // the write is dropped; the image stays readable
  std::memcpy(t, m_zeroTile.data(), m_tileBytes);
  m_tiles[index] = t;
  ++m_allocated;
  return t;
}

ImageContext* Image::createContext(int access, int flags) {
  return m_valid ? new (std::nothrow) ImageContext(*this, access, flags) : nullptr;
}

RowReader* Image::createRowReader(const ImageSize& size, const ImageOffset& offset) const {
  if (!m_valid || size.width <= 0 || size.height < 0 || offset.x < 0 || offset.y < 0 ||
      static_cast<long long>(offset.x) + size.width > m_size.width ||
      static_cast<long long>(offset.y) + size.height > m_size.height)
    return nullptr;
  return new (std::nothrow) RowReader(*this, size, offset);
}

uint32_t Image::pixel(int x, int y) const {
  if (!m_valid || x < 0 || y < 0 || x >= m_size.width || y >= m_size.height) return 0;
  const uint8_t* t = tile(x, y);
  if (!t) return m_zero;
  const uint8_t* row = t + static_cast<std::size_t>(y & m_mask) * m_rowBytes;
  int lx = x & m_mask;
  if (m_bpp == 1) return (row[lx >> 3] >> (7 - (lx & 7))) & 1;
  if (m_bpp == 8) return row[lx];
  uint32_t v;
  std::memcpy(&v, row + 4 * static_cast<std::size_t>(lx), 4);
  return v;
}

void Image::copyTileRow(int x, int y, int count, uint8_t* out) const {
  const std::size_t bytes = (static_cast<std::size_t>(count) * m_bpp + 7) / 8;
  const uint8_t* t = tile(x, y);
  const uint8_t* src = t ? t + static_cast<std::size_t>(y & m_mask) * m_rowBytes : m_zeroTile.data();
  std::memcpy(out, src + static_cast<std::size_t>(x & m_mask) * m_bpp / 8, bytes);
}

bool Image::paste(const Image& source, int x, int y, bool transparent) {
  if (!m_valid || !source.m_valid || source.m_bpp != m_bpp) return false;
  const auto* palette = transparent ? dynamic_cast<const RgbPaletteModel*>(source.m_model) : nullptr;
  ImageContext out(*this, 1, 0);
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const long long x1 = std::min<long long>(source.m_size.width, static_cast<long long>(m_size.width) - x);
  const long long y1 = std::min<long long>(source.m_size.height, static_cast<long long>(m_size.height) - y);
  for (long long sy = y0; sy < y1; ++sy)
    for (long long sx = x0; sx < x1; ++sx) {
      uint32_t v = source.pixel(static_cast<int>(sx), static_cast<int>(sy));
      if (palette && palette->color(static_cast<int>(v)).alpha == 0) continue;
      int dx = static_cast<int>(x + sx), dy = static_cast<int>(y + sy);
      if (m_bpp == 1)
        out.put1(dx, dy, static_cast<int>(v));
      else if (m_bpp == 8)
        out.put8(dx, dy, static_cast<int>(v));
      else
        out.put32(dx, dy, v);
    }
  return true;
}

ImageContext::ImageContext(Image& image, int access, int flags) : m_image(image), m_access(access), m_flags(flags) {}

void ImageContext::putRow(int y, int x, int count, const uint8_t* pixels) {
  Image& im = m_image;
  if (!pixels || count <= 0 || y < 0 || y >= im.m_size.height) return;
  // Columns left of the image skip their source pixels; the rest is cut at the right edge.
  const int skip = x < 0 ? static_cast<int>(std::min<long long>(-static_cast<long long>(x), count)) : 0;
  const long long end = std::min<long long>(static_cast<long long>(x) + count, im.m_size.width);
  if (im.m_bpp == 8) {
    for (long long c = static_cast<long long>(x) + skip; c < end; ++c) put8(static_cast<int>(c), y, pixels[c - x]);
  } else if (im.m_bpp == 32) {
    for (long long c = static_cast<long long>(x) + skip; c < end; ++c) {
      uint32_t v;
      std::memcpy(&v, pixels + 4 * (c - x), 4);
      put32(static_cast<int>(c), y, v);
    }
  } else {
    for (long long c = static_cast<long long>(x) + skip; c < end; ++c) {
      long long i = c - x;
      put1(static_cast<int>(c), y, (pixels[i >> 3] >> (7 - (i & 7))) & 1);
    }
  }
}

RowReader::RowReader(const Image& image, const ImageSize& size, const ImageOffset& offset)
    : m_image(image), m_size(size), m_offset(offset) {}

std::size_t RowReader::rowBytes() const {
  return (static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_image.m_bpp) + 7) / 8;
}

bool RowReader::readRow(DataBuffer& buffer) {
  if (rowsAvailable() <= 0 || buffer.size() < rowBytes()) return false;
  const Image& im = m_image;
  const int y = m_offset.y + m_next++;
  uint8_t* out = buffer.data();
  const int edge = 1 << im.m_shift;
  int x = m_offset.x;
  const int end = m_offset.x + m_size.width;
  if (im.m_bpp == 1 && (x & 7)) {
    // An offset inside a byte: gather bit by bit.
    std::memset(out, 0, rowBytes());
    for (int i = 0; x + i < end; ++i)
      if (im.pixel(x + i, y)) out[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
    return true;
  }
  while (x < end) {
    int count = std::min(end, (x & ~im.m_mask) + edge) - x;
    im.copyTileRow(x, y, count, out);
    out += static_cast<std::size_t>(count) * im.m_bpp / 8;
    x += count;
  }
  return true;
}

}  // namespace Pixa
