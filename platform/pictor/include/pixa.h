// The host imaging library: tiled images, write contexts, row reader, paste.
//
// Tile layout. An image of W x H pixels is cut into square tiles of T = 2^tileSize pixels a side;
// tile (tx, ty) holds pixels x in [tx*T, tx*T + T) and y in [ty*T, ty*T + T), y counted from the
// top row. The tile directory is one entry per tile, row-major (index ty * tilesAcross + tx). A
// tile never written holds no memory and reads as the zero pixel. Rows are handed out packed as
//   1 bit:  pixel x in bit 7 - (x & 7) of byte x >> 3 (first pixel in the most significant bit);
//   8 bits: one byte per pixel;
//   32 bits: one little-endian 32-bit word per pixel.
// T is at least 8, so every tile row is a whole number of bytes and a full image row is the tiles'
// row slices one after the other. Sizes and offsets are 64-bit throughout.
//
// Storage. A drawing spread over a large page touches most tiles with only a few colours each, so
// a tile of an 8- or 32-bit image starts as a palette of the values written into it with 1-bit
// indexes, widens to 2 and 4 bits as values come, and holds its full pixels only from the 17th
// value on. Pixel p = ly * T + lx of such a tile is the index in bits [p*k, p*k + k) of its
// indexes, kept in 16-bit units, least significant bits first; the palette of 2^k values lies
// just before them. Tiles of
// 1-bit images and full tiles are kept as the rows above. Tile memory comes from large chunks.
#pragma once
#include <bit>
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

  __attribute__((always_inline)) inline void put1(int x, int y, int bit);
  __attribute__((always_inline)) inline void put8(int x, int y, int value);
  __attribute__((always_inline)) inline void put32(int x, int y, uint32_t value);
  // Writes count pixels of row y from column x, packed as a row of the image's format (1-bit
  // rows first pixel in the most significant bit).
  void putRow(int y, int x, int count, const uint8_t* pixels);

  int access() const { return m_access; }
  int flags() const { return m_flags; }

 private:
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
  // Tiles that hold memory, and the bytes they hold.
  std::size_t allocatedTiles() const { return m_allocated; }
  std::size_t storageBytes() const { return m_storage; }

 private:
  friend class ImageContext;
  friend class RowReader;

  enum : uint8_t { full_tile = 0xFF };  // kind of a tile that holds its pixels
  struct Tile {
    uint8_t* data = nullptr;  // indexes or pixels; null: every pixel is the zero pixel
    uint32_t last = 0;        // the value last written, and its index
    uint8_t kind = 0;         // bits per index (1, 2, 4) or full_tile
    uint8_t lastIndex = 0;
    uint8_t count = 0;        // palette values in use
  };
  struct Chunk;

  Tile& tileAt(int x, int y) const {
    return m_tiles[(static_cast<std::size_t>(y) >> m_shift) * m_across + (static_cast<std::size_t>(x) >> m_shift)];
  }
  unsigned position(int x, int y) const {
    return (static_cast<unsigned>(y & m_mask) << m_shift) | static_cast<unsigned>(x & m_mask);
  }
  static uint32_t* palette(const Tile& t) { return reinterpret_cast<uint32_t*>(t.data) - (1u << t.kind); }
  // Indexes are kept in 16-bit units: stores of them cannot alias the image's own fields, which
  // keeps the inline writes short. No index straddles a unit, since 1, 2 and 4 divide 16.
  static uint16_t* indexUnits(const Tile& t) { return reinterpret_cast<uint16_t*>(t.data); }
  static unsigned indexAt(const Tile& t, unsigned p) {
    const unsigned bit = p * t.kind;
    return (indexUnits(t)[bit >> 4] >> (bit & 15)) & ((1u << t.kind) - 1);
  }
  __attribute__((always_inline)) static void setIndex(Tile& t, unsigned p, unsigned index) {
    const unsigned bit = p * t.kind, shift = bit & 15;
    uint16_t& unit = indexUnits(t)[bit >> 4];
    const unsigned old = unit;
    unit = static_cast<uint16_t>((old & ~(((1u << t.kind) - 1) << shift)) | index << shift);
  }
  template <int bpp>
  __attribute__((always_inline)) static void setFull(Tile& t, unsigned p, uint32_t value) {
    if constexpr (bpp == 32)
      reinterpret_cast<uint32_t*>(t.data)[p] = value;
    else if constexpr (bpp == 8)
      t.data[p] = static_cast<uint8_t>(value);
    else
      setBit(t, p, value);
  }
  // A 1-bit pixel, first pixel in the most significant bit of a byte, written through the
  // little-endian 16-bit unit that holds its byte, for the same reason as the indexes.
  __attribute__((always_inline)) static void setBit(Tile& t, unsigned p, uint32_t value) {
    static_assert(std::endian::native == std::endian::little);
    const unsigned mask = 1u << (((p >> 3) & 1) * 8 + 7 - (p & 7));
    uint16_t& unit = indexUnits(t)[p >> 4];
    unit = static_cast<uint16_t>((unit & ~mask) | ((0u - (value & 1)) & mask));
  }
  void setFull(Tile& t, unsigned p, uint32_t value) const {
    if (m_bpp == 32)
      setFull<32>(t, p, value);
    else if (m_bpp == 8)
      setFull<8>(t, p, value);
    else
      setFull<1>(t, p, value);
  }
  // The page's hot path: a full tile, or the value last written into a tile of indexes.
  template <int bpp>
  __attribute__((always_inline)) void set(Tile& t, unsigned p, uint32_t value) {
    if (t.kind == full_tile)
      setFull<bpp>(t, p, value);
    else if (t.data && value == t.last)
      setIndex(t, p, t.lastIndex);
    else
      write(t, p, value);
  }
  void set(Tile& t, unsigned p, uint32_t value) {
    if (m_bpp == 32)
      set<32>(t, p, value);
    else if (m_bpp == 8)
      set<8>(t, p, value);
    else
      set<1>(t, p, value);
  }
  // The write that the inline path does not take: a new tile, a new value, a wider tile.
  void write(Tile& t, unsigned p, uint32_t value);
  // After pixel p of the tile was set to value, the count - 1 pixels that follow it in its row
  // take the value at once where the tile allows; false when they must be set one by one.
  template <int bpp>
  static bool fillAfter(Tile& t, unsigned p, int count, uint32_t value);
  template <int bpp>
  void putSegment(Tile& t, unsigned p, int count, const uint8_t* pixels, long long first);
  // Pixels [from, end) of row y from a row whose first pixel is column x.
  template <int bpp>
  void putRow(int y, long long x, long long from, long long end, const uint8_t* pixels);
  // The same for a row all of one value: what putRow writes, without looking at every pixel.
  template <int bpp>
  void putSameRow(int y, long long from, long long end, uint32_t value);
  // The tile one kind wider (2, 4 bits, then full); false when memory ran out.
  bool widen(Tile& t);
  std::size_t blockBytes(int kind) const;
  uint8_t* takeBlock(int kind);
  void giveBlock(int kind, uint8_t* block);
  // Writes count pixels of a tile from pixel p on, all in one tile row, packed as a row.
  void copyTileRow(const Tile& t, unsigned p, int count, uint8_t* out) const;
  void freeTiles();

  ImageSize m_size;
  DataModel* m_model = nullptr;
  int m_bpp = 0;
  int m_shift = 0;
  int m_mask = 0;
  uint32_t m_zero = 0;
  std::size_t m_across = 0;
  std::size_t m_down = 0;
  std::size_t m_rowBytes = 0;  // bytes of one tile row of pixels
  std::size_t m_allocated = 0;
  std::size_t m_storage = 0;
  Tile* m_tiles = nullptr;
  std::vector<uint8_t> m_zeroRow;  // one tile row of zero pixels
  Chunk* m_chunks = nullptr;
  uint8_t* m_free = nullptr;  // unused end of the newest chunk
  std::size_t m_freeBytes = 0;
  uint8_t* m_spare[4] = {};  // blocks given back, by kind (1, 2, 4 bits, full)
  bool m_valid = false;
};

inline void ImageContext::put1(int x, int y, int bit) {
  Image& im = m_image;
  if (im.m_bpp != 1 || static_cast<unsigned>(x) >= static_cast<unsigned>(im.m_size.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(im.m_size.height))
    return;
  im.set<1>(im.tileAt(x, y), im.position(x, y), bit ? 1u : 0u);
}

inline void ImageContext::put8(int x, int y, int value) {
  Image& im = m_image;
  if (im.m_bpp != 8 || static_cast<unsigned>(x) >= static_cast<unsigned>(im.m_size.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(im.m_size.height))
    return;
  im.set<8>(im.tileAt(x, y), im.position(x, y), static_cast<uint8_t>(value));
}

inline void ImageContext::put32(int x, int y, uint32_t value) {
  Image& im = m_image;
  if (im.m_bpp != 32 || static_cast<unsigned>(x) >= static_cast<unsigned>(im.m_size.width) ||
      static_cast<unsigned>(y) >= static_cast<unsigned>(im.m_size.height))
    return;
  im.set<32>(im.tileAt(x, y), im.position(x, y), value);
}

}  // namespace Pixa
