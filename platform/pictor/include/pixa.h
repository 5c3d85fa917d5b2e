// The host imaging library: tiled images, write contexts, row readers, paste.
//
// Tile layout. An image of W x H pixels is cut into square tiles of T = 2^tileSize pixels a side;
// tile (tx, ty) holds pixels x in [tx*T, tx*T + T) and y in [ty*T, ty*T + T), y counted from the
// top row. The tile directory is one pointer per tile, row-major (index ty * tilesAcross + tx); a
// null entry is a tile never written, which reads as the zero pixel. A tile is T rows of
// T * bitsPerPixel / 8 bytes each, top row first, allocated and filled with the zero pixel at its
// first write. Pixels are packed as the row reader hands them out:
//   1 bit:  pixel x in bit 7 - (x & 7) of byte x >> 3 (first pixel in the most significant bit);
//   8 bits: one byte per pixel;
//   32 bits: one little-endian 32-bit word per pixel.
// T is at least 8, so every tile row is a whole number of bytes and a full image row is the tiles'
// row slices one after the other. Sizes and offsets are 64-bit throughout: an A0 page at 720 dpi
// in 32 bits (about 23,700 x 33,900 pixels) costs the directory (6 MB) plus the tiles drawn on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#define PIXA_API __attribute__((visibility("default")))

namespace Pixa {

struct ImageSize {
  int width = 0;
  int height = 0;
};

struct ImageOffset {
  int x = 0;
  int y = 0;
};

// A palette colour, four bytes in this order.
struct RgbColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;
};

struct PixelType {
  int dataType = 0;
  int bitsPerPixel = 0;
  friend bool operator==(const PixelType&, const PixelType&) = default;
};

// How pixels are stored: a data type, a bits-per-pixel code (0: 1 bit, 1: 8 bits, 3: 32 bits) and
// the bits per pixel, which must agree with the code.
class PIXA_API DataModel {
 public:
  DataModel(int dataType, int bppCode, int bitsPerPixel);
  virtual ~DataModel();
  virtual DataModel* clone() const;

  PixelType pixelType() const { return {m_dataType, m_bitsPerPixel}; }
  int dataType() const { return m_dataType; }
  int bppCode() const { return m_bppCode; }
  int bitsPerPixel() const { return m_bitsPerPixel; }
  bool isValid() const;
  virtual bool hasPalette() const { return false; }

 private:
  int m_dataType;
  int m_bppCode;
  int m_bitsPerPixel;
};

// 8 bits per pixel, each an index into a palette of up to 256 colours.
class PIXA_API RgbPaletteModel : public DataModel {
 public:
  RgbPaletteModel(int count, const RgbColor* colors);
  DataModel* clone() const override;
  bool hasPalette() const override { return true; }
  int colorCount() const { return static_cast<int>(m_colors.size()); }
  // The colour of an index; transparent black for an index beyond the palette.
  RgbColor color(int index) const;

 private:
  std::vector<RgbColor> m_colors;
};

// One pixel value of a given type, up to 32 bits.
class PIXA_API ImagePixel {
 public:
  explicit ImagePixel(const PixelType& type) : m_type(type) {}
  void setToZero() { m_value = 0; }
  void setValue(uint32_t value) { m_value = value; }
  uint32_t value() const { return m_value; }
  const PixelType& type() const { return m_type; }

 private:
  PixelType m_type;
  uint32_t m_value = 0;
};

class Image;

// Growable byte buffer that a row reader fills.
class PIXA_API DataBuffer {
 public:
  DataBuffer() = default;
  explicit DataBuffer(std::size_t bytes) : m_bytes(bytes) {}
  void resize(std::size_t bytes) { m_bytes.resize(bytes); }
  std::size_t size() const { return m_bytes.size(); }
  uint8_t* data() { return m_bytes.data(); }
  const uint8_t* data() const { return m_bytes.data(); }

 private:
  std::vector<uint8_t> m_bytes;
};

// Hands out the rows of an area of an image, top row first, packed as the tile layout above.
class PIXA_API RowReader {
 public:
  RowReader(const Image& image, const ImageSize& size, const ImageOffset& offset);
  int rowWidth() const { return m_size.width; }
  // Rows still to come.
  int rowsAvailable() const { return m_size.height - m_next; }
  std::size_t rowBytes() const;
  // Reads the next row into the buffer; false when no row is left or the buffer is too small.
  bool readRow(DataBuffer& buffer);

 private:
  const Image& m_image;
  ImageSize m_size;
  ImageOffset m_offset;
  int m_next = 0;
};

// Writes pixels of one image. Writes outside the image, or of a width other than the image's
// bits per pixel, are ignored.
class PIXA_API ImageContext {
 public:
  ImageContext(Image& image, int access, int flags);
  Image& image() { return m_image; }

  inline void put1(int x, int y, int bit);
  inline void put8(int x, int y, int value);
  inline void put32(int x, int y, uint32_t value);
  // Writes count pixels of row y from column x, packed as a row of the image's format (1-bit
  // rows first pixel in the most significant bit).
  void putRow(int y, int x, int count, const uint8_t* pixels);

  int access() const { return m_access; }
  int flags() const { return m_flags; }

 private:
  inline uint8_t* tileFor(int x, int y);
  Image& m_image;
  int m_access;
  int m_flags;
};

class PIXA_API Image {
 public:
  // tileSize: tiles of 2^tileSize pixels a side, 3 to 12. Every pixel starts as zeroPixel.
  Image(const ImageSize& size, const DataModel& model, const ImagePixel& zeroPixel, int tileSize);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // False when the model, size, tile size or zero pixel was refused or memory ran out.
  bool isValid() const { return m_valid; }
  const ImageSize& size() const { return m_size; }
  const DataModel& model() const { return *m_model; }
  int bitsPerPixel() const { return m_bpp; }
  int tileSize() const { return m_shift; }
  uint32_t zeroPixel() const { return m_zero; }

  // Every pixel back to the zero pixel; the tiles' memory is given back.
  void clear();
  // A write context (the caller deletes it), or null for an invalid image.
  ImageContext* createContext(int access, int flags);
  // A reader over size pixels from offset (the caller deletes it), or null when the area does
  // not lie inside the image.
  RowReader* createRowReader(const ImageSize& size, const ImageOffset& offset) const;
  // Copies the whole source onto this image with its top-left pixel at (x, y), clipped to this
  // image. With transparent set, source pixels whose palette colour has alpha 0 are left out.
  // False when the two differ in bits per pixel.
  bool paste(const Image& source, int x, int y, bool transparent);

  // One pixel as stored (for tests and small readers).
  uint32_t pixel(int x, int y) const;
  std::size_t allocatedTiles() const { return m_allocated; }
  std::size_t tileBytes() const { return m_tileBytes; }

 private:
  friend class ImageContext;
  friend class RowReader;
  uint8_t* allocateTile(std::size_t index);
  const uint8_t* tile(int x, int y) const {
    return m_tiles[(static_cast<std::size_t>(y) >> m_shift) * m_across + (static_cast<std::size_t>(x) >> m_shift)];
  }
  // Copies bytes of row y from column x (a tile boundary) for `count` pixels within one tile.
  void copyTileRow(int x, int y, int count, uint8_t* out) const;
  void freeTiles();

  ImageSize m_size;
  DataModel* m_model = nullptr;
  int m_bpp = 0;
  int m_shift = 0;
  int m_mask = 0;
  uint32_t m_zero = 0;
  std::size_t m_across = 0;
  std::size_t m_down = 0;
  std::size_t m_rowBytes = 0;   // bytes of one tile row
  std::size_t m_tileBytes = 0;  // bytes of one tile
  std::size_t m_allocated = 0;
  uint8_t** m_tiles = nullptr;
  std::vector<uint8_t> m_zeroTile;
  bool m_valid = false;
};

inline uint8_t* ImageContext::tileFor(int x, int y) {
  Image& im = m_image;
  std::size_t index = (static_cast<std::size_t>(y) >> im.m_shift) * im.m_across + (static_cast<std::size_t>(x) >> im.m_shift);
  uint8_t* t = im.m_tiles[index];
  return t ? t : im.allocateTile(index);
}

inline void ImageContext::put1(int x, int y, int bit) {
  Image& im = m_image;
  if (im.m_bpp != 1 || static_cast<unsigned>(x) >= static_cast<unsigned>(im.m_size.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(im.m_size.height))
    return;
  uint8_t* t = tileFor(x, y);
  if (!t) return;
  int lx = x & im.m_mask;
  uint8_t& byte = t[static_cast<std::size_t>(y & im.m_mask) * im.m_rowBytes + (lx >> 3)];
  uint8_t m = static_cast<uint8_t>(0x80u >> (lx & 7));
  byte = bit ? (byte | m) : (byte & ~m);
}

inline void ImageContext::put8(int x, int y, int value) {
  Image& im = m_image;
  if (im.m_bpp != 8 || static_cast<unsigned>(x) >= static_cast<unsigned>(im.m_size.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(im.m_size.height))
    return;
  uint8_t* t = tileFor(x, y);
  if (t) t[static_cast<std::size_t>(y & im.m_mask) * im.m_rowBytes + (x & im.m_mask)] = static_cast<uint8_t>(value);
}

inline void ImageContext::put32(int x, int y, uint32_t value) {
  Image& im = m_image;
  if (im.m_bpp != 32 || static_cast<unsigned>(x) >= static_cast<unsigned>(im.m_size.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(im.m_size.height))
    return;
  uint8_t* t = tileFor(x, y);
  if (t)
    reinterpret_cast<uint32_t*>(t)[(static_cast<std::size_t>(y & im.m_mask) << im.m_shift) + (x & im.m_mask)] = value;
}

}  // namespace Pixa
