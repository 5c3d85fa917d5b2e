/*
 * Keeps an image as a directory of square tiles that take memory only once a value other than the
 * zero pixel is written to them. Tiles of 8- and 32-bit images start as 1-bit indexes into a small
 * palette and widen to 2 bits, 4 bits and then plain pixels as more values turn up; 1-bit images
 * use plain tiles at once. ImageContext::putRow clips a row and cuts it at tile borders, and
 * RowReader and pixel turn tiles back into values. Tile blocks are carved from large chunks,
 * reused through one spare list per kind, and returned to the heap only all together.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pixa.h"

namespace Pixa {

DataModel::DataModel(int dataType, int bppCode, int bitsPerPixel)
    : m_dataType(dataType), m_bppCode(bppCode), m_bitsPerPixel(bitsPerPixel) {}
DataModel::~DataModel() = default;
// The caller owns the copy; Image checks it for null and deletes it in its destructor.
DataModel* DataModel::clone() const { return new (std::nothrow) DataModel(*this); }

// Image's constructor insists on this, so m_bpp can only be 1, 8 or 32 in a valid image, and the
// branches on depth below rely on that.
bool DataModel::isValid() const {
  return (m_bppCode == 0 && m_bitsPerPixel == 1) || (m_bppCode == 1 && m_bitsPerPixel == 8) ||
         (m_bppCode == 3 && m_bitsPerPixel == 32);
}

RgbPaletteModel::RgbPaletteModel(int count, const RgbColor* colors) : DataModel(3, 1, 8) {
  // An 8-bit pixel can't address more than 256 colors, so the rest is dropped. Null colors or a
  // count of zero or less leave the palette empty.
  if (colors && count > 0) m_colors.assign(colors, colors + std::min(count, 256));
}
DataModel* RgbPaletteModel::clone() const { return new (std::nothrow) RgbPaletteModel(*this); }
// The palette may be shorter than the range of pixel values, so an index outside it yields a
// default RgbColor instead of reading past the vector.
RgbColor RgbPaletteModel::color(int index) const {
  return index >= 0 && index < colorCount() ? m_colors[static_cast<std::size_t>(index)] : RgbColor{};
}

namespace {
constexpr int min_tile_size = 3;  // tile rows of 1-bit images are whole bytes
// Tile sizes are exponents: 3 means 8 by 8 pixels, 12 means 4096 by 4096.
constexpr int max_tile_size = 12;
constexpr std::size_t chunk_bytes = std::size_t{1} << 20;

// The zero pixel repeated over one tile row.
void fillRow(uint8_t* row, std::size_t bytes, int bpp, uint32_t value) {
  if (bpp == 1)
    std::memset(row, value & 1 ? 0xFF : 0, bytes);
  else if (bpp == 8)
    std::memset(row, static_cast<int>(value & 0xFF), bytes);
  else
    for (std::size_t i = 0; i < bytes / 4; ++i) std::memcpy(row + 4 * i, &value, 4);
}

// Kinds 1, 2 and 4 are the bits of an index; anything else, meaning full_tile, shares the last
// slot.
int spareSlot(int kind) { return kind == 1 ? 0 : kind == 2 ? 1 : kind == 4 ? 2 : 3; }

// count pixels of a tile of k-bit indexes from pixel p, as values of type Out.
template <int k, class Out>
void expand(const uint16_t* indexes, unsigned p, int count, const uint32_t* palette, Out* out) {
  constexpr unsigned mask = (1u << k) - 1, per_unit = 16 / k;
  // Whole units at a time once p is at a unit's start: the index shifts become constants.
  for (; count > 0 && p % per_unit; --count, ++p, ++out) {
    // With k = 2 and p = 11 the bit is 22, so the index is in unit 1, shifted down by 6.
    const unsigned bit = p * k;
    *out = static_cast<Out>(palette[(indexes[bit >> 4] >> (bit & 15)) & mask]);
  }
  // Either p is now a multiple of per_unit or count is 0, so the division loses nothing that is
  // still needed.
  const uint16_t* unit = indexes + p / per_unit;
  const Out first = static_cast<Out>(palette[0]);
  for (; count >= static_cast<int>(per_unit); count -= per_unit, out += per_unit) {
    const unsigned u = *unit++;
    if (u == 0) {  // most of a line drawing's tile is the background, its first value
      std::fill_n(out, per_unit, first);
      continue;
    }
    for (unsigned j = 0; j < per_unit; ++j) out[j] = static_cast<Out>(palette[(u >> (j * k)) & mask]);
  }
  // The unit is read only while pixels remain, so a run that ends on a unit border doesn't touch
  // the next one.
  for (unsigned j = 0; count > 0; --count, ++j) *out++ = static_cast<Out>(palette[(*unit >> (j * k)) & mask]);
}

// Each k-bit field of a byte moved to a 2k-bit field of 16 bits: indexes one kind wider.
template <int k>
constexpr std::array<uint16_t, 256> spread_table() {
  std::array<uint16_t, 256> table{};
  // For k = 1, 0b101 becomes 0b010001; for k = 2, 0xE4 (fields 0, 1, 2, 3 from the low end)
  // becomes 0x3210. The index values stay the same and only their spacing doubles.
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned f = 0; f < 8 / k; ++f)
      table[b] = static_cast<uint16_t>(table[b] | ((b >> (f * k)) & ((1u << k) - 1)) << (2 * k * f));
  return table;
}
constexpr auto spread1 = spread_table<1>();
constexpr auto spread2 = spread_table<2>();

// Turns the run-time kind into a compile-time one. Whatever isn't 1 or 2 is read as 4-bit indexes,
// so callers must deal with full_tile first.
template <class Out>
void expandRow(int kind, const uint16_t* indexes, unsigned p, int count, const uint32_t* palette, Out* out) {
  if (kind == 1)
    expand<1>(indexes, p, count, palette, out);
  else if (kind == 2)
    expand<2>(indexes, p, count, palette, out);
  else
    expand<4>(indexes, p, count, palette, out);
}
}  // namespace

// Header at the start of each malloc'd chunk, with tile blocks behind it. The list exists so that
// freeTiles can find the chunks again.
struct Image::Chunk {
  Chunk* next;
};

Image::Image(const ImageSize& size, const DataModel& model, const ImagePixel& zeroPixel, int tileSize)
    : m_size(size) {
  // m_valid is set only at the very end, once the model, directory and zero row exist. A refused
  // argument or failed allocation returns early, and callers learn of it through m_valid.
  if (!model.isValid() || size.width <= 0 || size.height <= 0 || tileSize < min_tile_size ||
      tileSize > max_tile_size || zeroPixel.type().bitsPerPixel != model.bitsPerPixel())
    return;
  m_model = model.clone();
  if (!m_model) return;
  m_bpp = model.bitsPerPixel();
  m_shift = tileSize;
  m_mask = (1 << tileSize) - 1;
  // 32 bits are handled apart because shifting a 32-bit 1 by 32 is undefined. For 8 bits a value
  // of 0x1FF is cut to 0xFF.
  m_zero = m_bpp == 32 ? zeroPixel.value() : zeroPixel.value() & ((1u << m_bpp) - 1);
  const std::size_t edge = std::size_t{1} << tileSize;
  // Rounds up so that a partial tile at the right edge counts: width 100 with tiles of 32 gives
  // 131 >> 5 = 4 tiles.
  m_across = (static_cast<std::size_t>(size.width) + edge - 1) >> tileSize;
  m_down = (static_cast<std::size_t>(size.height) + edge - 1) >> tileSize;
  m_rowBytes = edge * static_cast<std::size_t>(m_bpp) / 8;
  // Zeroed memory matters here: a tile with null data is one not yet written, and reads as the
  // zero pixel.
  m_tiles = static_cast<Tile*>(std::calloc(m_across * m_down, sizeof(Tile)));
  if (!m_tiles) return;
  try {
    m_zeroRow.resize(m_rowBytes);
  } catch (const std::bad_alloc&) {
    return;
  }
  // This row stands in for any row of an unwritten tile when reading, and is the starting content
  // of a new 1-bit tile.
  fillRow(m_zeroRow.data(), m_rowBytes, m_bpp, m_zero);
  m_valid = true;
}

Image::~Image() {
  // Must come before the directory is freed, since freeTiles may still clear the directory.
  freeTiles();
  std::free(m_tiles);
  delete m_model;
}

void Image::freeTiles() {
  while (m_chunks) {
    Chunk* next = m_chunks->next;
    std::free(m_chunks);
    m_chunks = next;
  }
  // The carving position and the spare lists point into the chunks just freed, so they have to be
  // forgotten with them.
  m_free = nullptr;
  m_freeBytes = 0;
  std::fill(std::begin(m_spare), std::end(m_spare), nullptr);
  // With no tile allocated the directory is still all zero, or was never obtained, so there is
  // nothing to clear.
  if (m_allocated) std::memset(static_cast<void*>(m_tiles), 0, m_across * m_down * sizeof(Tile));
  m_allocated = 0;
  m_storage = 0;
}

// Puts the whole image back to the zero pixel; directory, model and zero row stay, so it can be
// written again.
void Image::clear() { freeTiles(); }

// A palette of 2^k values, then the indexes; or the tile's pixels. Multiples of 8 bytes keep
// every block aligned for the palette's words.
std::size_t Image::blockBytes(int kind) const {
  // For tiles of 32 by 32 there are 1024 pixels: kind 1 takes 8 + 128 bytes, kind 2 takes 16 +
  // 256, kind 4 takes 64 + 512, and a full 32-bit tile takes 4096.
  const std::size_t pixels = std::size_t{1} << (2 * m_shift);
  const std::size_t bytes = kind == full_tile ? pixels * static_cast<std::size_t>(m_bpp) / 8
                                              : (std::size_t{4} << kind) + pixels * static_cast<std::size_t>(kind) / 8;
  return (bytes + 7) & ~std::size_t{7};
}

// Prefers a spare block of the same kind, then the current chunk, then a new chunk. The content is
// left over from earlier use or uninitialized, so write and widen must fill it. Null means no
// memory, with all counters unchanged.
uint8_t* Image::takeBlock(int kind) {
  const std::size_t bytes = blockBytes(kind);
  uint8_t*& spare = m_spare[spareSlot(kind)];
  uint8_t* block = spare;
  if (block) {
    // The first bytes of a spare block hold the pointer to the next one; memcpy reads it without
    // treating the bytes as a pointer object.
    std::memcpy(&spare, block, sizeof spare);
  } else {
    if (m_freeBytes < bytes) {
      // A block larger than the usual chunk gets a chunk sized for it: a full 32-bit tile of size
      // 12 alone is 64 MiB. What was left of the previous chunk stays unused until freeTiles.
      const std::size_t size = std::max(chunk_bytes, bytes + sizeof(Chunk));
      auto* chunk = static_cast<Chunk*>(std::malloc(size));
      if (!chunk) return nullptr;
      chunk->next = m_chunks;
      m_chunks = chunk;
      // The header is rounded up to 8 bytes so that the first block, and with blockBytes each
      // later one, starts on a multiple of 8.
      m_free = reinterpret_cast<uint8_t*>(chunk) + ((sizeof(Chunk) + 7) & ~std::size_t{7});
      m_freeBytes = size - static_cast<std::size_t>(m_free - reinterpret_cast<uint8_t*>(chunk));
    }
    block = m_free;
    m_free += bytes;
    m_freeBytes -= bytes;
  }
  m_storage += bytes;
  return block;
}

// block must be the start of the block, which for an indexed tile is its palette and not t.data.
// Its first bytes are overwritten by the list link, so the content must have been copied out
// before.
void Image::giveBlock(int kind, uint8_t* block) {
  uint8_t*& spare = m_spare[spareSlot(kind)];
  std::memcpy(block, &spare, sizeof spare);
  spare = block;
  m_storage -= blockBytes(kind);
}

// Stores one value at position p of a tile, allocating or widening the tile when needed. For
// indexed tiles it also keeps last and lastIndex in step, which the fast fills depend on.
void Image::write(Tile& t, unsigned p, uint32_t value) {
  if (!t.data) {
    // Writing the background to an untouched tile changes nothing, so it costs no memory.
    if (value == m_zero) return;
    // An index into a palette would be as wide as a 1-bit pixel itself, so those tiles are full
    // from the start.
    const int kind = m_bpp == 1 ? full_tile : 1;
    uint8_t* block = takeBlock(kind);
    if (!block) return;  // the write is dropped; the image stays readable
    const std::size_t edge = std::size_t{1} << m_shift;
    if (kind == full_tile) {
      for (std::size_t r = 0; r < edge; ++r) std::memcpy(block + r * m_rowBytes, m_zeroRow.data(), m_rowBytes);
      t.data = block;
    } else {
      // The zero pixel takes palette slot 0, so the cleared indexes below make the whole tile read
      // as background. The shortcut for zero units in expand also profits from this.
      std::memcpy(block, &m_zero, 4);
      t.data = block + (std::size_t{4} << kind);
      std::memset(t.data, 0, blockBytes(kind) - (std::size_t{4} << kind));
      t.count = 1;
      t.last = m_zero;
      t.lastIndex = 0;
    }
    t.kind = static_cast<uint8_t>(kind);
    ++m_allocated;
    if (kind == full_tile) {
      setFull(t, p, value);
      return;
    }
  } else if (t.kind == full_tile) {
    setFull(t, p, value);
    return;
  }
  uint32_t* values = palette(t);
  unsigned index = 0;
  while (index < t.count && values[index] != value) ++index;
  if (index == t.count) {
    // The palette of 2^kind values is full: the third, fifth and seventeenth distinct values force
    // a wider tile. If no block can be had, this write is dropped and the tile keeps its old
    // content.
    if (t.count == (1u << t.kind)) {
      if (!widen(t)) return;
      if (t.kind == full_tile) {
        setFull(t, p, value);
        return;
      }
      values = palette(t);
    }
    // index still equals the old count here, because widen keeps the palette order, so the new
    // value lands exactly in the slot that index names.
    values[t.count++] = value;
  }
  t.last = value;
  t.lastIndex = static_cast<uint8_t>(index);
  setIndex(t, p, index);
}

// Moves a tile to the next kind: 1, 2, 4, then full. The new block is taken before the old one is
// given back, so on failure t is untouched.
bool Image::widen(Tile& t) {
  const int kind = t.kind == 4 ? full_tile : 2 * t.kind;
  uint8_t* block = takeBlock(kind);
  if (!block) return false;
  const unsigned pixels = 1u << (2 * m_shift);
  // Starting from a copy keeps count, last and lastIndex, which stay right because no index
  // changes its value.
  Tile wide = t;
  wide.kind = static_cast<uint8_t>(kind);
  if (kind == full_tile) {
    wide.data = block;
    if (m_bpp == 32)
      expand<4>(indexUnits(t), 0, static_cast<int>(pixels), palette(t), reinterpret_cast<uint32_t*>(block));
    else
      expand<4>(indexUnits(t), 0, static_cast<int>(pixels), palette(t), block);
  } else {
    wide.data = block + (std::size_t{4} << kind);
    std::memcpy(palette(wide), palette(t), std::size_t{4} * t.count);
    const auto& spread = t.kind == 1 ? spread1 : spread2;
    const uint16_t* from = indexUnits(t);
    uint16_t* to = indexUnits(wide);
    // One unit becomes two, low byte first, to keep the pixel order. A 32 by 32 tile of kind 1 has
    // 64 units and fills 128.
    for (unsigned i = 0, units = pixels * t.kind / 16; i < units; ++i) {
      to[2 * i] = spread[from[i] & 0xFF];
      to[2 * i + 1] = spread[from[i] >> 8];
    }
  }
  // Only now may the old block go, since giveBlock overwrites its first bytes, where the palette
  // lies.
  giveBlock(t.kind, reinterpret_cast<uint8_t*>(palette(t)));
  t = wide;
  return true;
}

// The caller owns the context, which writes straight into this image, so the image has to outlive
// it. Null if the image is invalid or memory is short.
ImageContext* Image::createContext(int access, int flags) {
  return m_valid ? new (std::nothrow) ImageContext(*this, access, flags) : nullptr;
}

RowReader* Image::createRowReader(const ImageSize& size, const ImageOffset& offset) const {
  // The area must lie wholly inside the image; nothing is clipped. A height of 0 is accepted but a
  // width of 0 isn't, and the sums are made in long long so that they can't overflow.
  if (!m_valid || size.width <= 0 || size.height < 0 || offset.x < 0 || offset.y < 0 ||
      static_cast<long long>(offset.x) + size.width > m_size.width ||
      static_cast<long long>(offset.y) + size.height > m_size.height)
    return nullptr;
  return new (std::nothrow) RowReader(*this, size, offset);
}

uint32_t Image::pixel(int x, int y) const {
  // Outside the image the answer is 0, not the zero pixel.
  if (!m_valid || x < 0 || y < 0 || x >= m_size.width || y >= m_size.height) return 0;
  const Tile& t = tileAt(x, y);
  const unsigned p = position(x, y);
  if (!t.data) return m_zero;
  if (t.kind != full_tile) return palette(t)[indexAt(t, p)];
  // The first pixel is the most significant bit: p = 10 is in byte 1, shifted down by 5.
  if (m_bpp == 1) return (t.data[p >> 3] >> (7 - (p & 7))) & 1;
  if (m_bpp == 8) return t.data[p];
  return reinterpret_cast<const uint32_t*>(t.data)[p];
}

// The run must stay within one tile row. For 1-bit images p must also be at the start of a byte,
// because the offset is divided down to whole bytes; readRow takes another path otherwise.
inline void Image::copyTileRow(const Tile& t, unsigned p, int count, uint8_t* out) const {
  if (t.data && t.kind != full_tile) {
    if (m_bpp == 32)
      expandRow(t.kind, indexUnits(t), p, count, palette(t), reinterpret_cast<uint32_t*>(out));
    else
      expandRow(t.kind, indexUnits(t), p, count, palette(t), out);
    return;
  }
  const std::size_t bytes = (static_cast<std::size_t>(count) * m_bpp + 7) / 8;
  if (t.data)
    std::memcpy(out, t.data + static_cast<std::size_t>(p) * m_bpp / 8, bytes);
  else
    std::memcpy(out, m_zeroRow.data() + static_cast<std::size_t>(p & m_mask) * m_bpp / 8, bytes);
}

// Copies raw pixel values without translating between palettes, and only between images of equal
// depth. The part that falls outside this image is cut off.
bool Image::paste(const Image& source, int x, int y, bool transparent) {
  if (!m_valid || !source.m_valid || source.m_bpp != m_bpp) return false;
  // Without an RgbPaletteModel this is null, so transparent then has no effect and every pixel is
  // copied.
  const auto* palette = transparent ? dynamic_cast<const RgbPaletteModel*>(source.m_model) : nullptr;
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  // Pasting a source 30 wide at x = 90 into a width of 100 stops at source column 10. A result at
  // or below x0 means no overlap, and the loop doesn't run.
  const long long x1 = std::min<long long>(source.m_size.width, static_cast<long long>(m_size.width) - x);
  const long long y1 = std::min<long long>(source.m_size.height, static_cast<long long>(m_size.height) - y);
  for (long long sy = y0; sy < y1; ++sy)
    for (long long sx = x0; sx < x1; ++sx) {
      uint32_t v = source.pixel(static_cast<int>(sx), static_cast<int>(sy));
      if (palette && palette->color(static_cast<int>(v)).alpha == 0) continue;
      const int dx = static_cast<int>(x + sx), dy = static_cast<int>(y + sy);
      set(tileAt(dx, dy), position(dx, dy), v);
    }
  return true;
}

namespace {
// The indexes are one little-endian stream of bits (16-bit units, least significant bits first),
// so a run is written 64 bits at a time; a tile's indexes are a whole number of 64-bit words.
inline void fillIndexes(uint8_t* bytes, unsigned k, unsigned p, int count, unsigned index) {
  // The index repeated every k bits: times 1s every k bits (k 1, 2 or 4).
  const uint64_t pattern = index * (k == 1 ? ~uint64_t{0} : k == 2 ? 0x5555555555555555u : 0x1111111111111111u);
  // With k = 2, p = 30 and count = 4 the bits run from 60 to 68: the first round sets bits 60 to
  // 63 of word 0, the second bits 0 to 3 of word 1.
  for (unsigned bit = p * k, end = (p + static_cast<unsigned>(count)) * k; bit < end;) {
    const unsigned word = bit >> 6, low = bit & 63, high = std::min(64u, end - 64 * word);
    // A full word is a case of its own because shifting a 64-bit value by 64 is undefined. Bits
    // outside the mask belong to neighboring pixels and are kept.
    const uint64_t mask = (high == 64 ? ~uint64_t{0} : (uint64_t{1} << high) - 1) & ~((uint64_t{1} << low) - 1);
    uint64_t w;
    std::memcpy(&w, bytes + 8 * std::size_t{word}, 8);
    w = (w & ~mask) | (pattern & mask);
    std::memcpy(bytes + 8 * std::size_t{word}, &w, 8);
    bit = 64 * (word + 1);
  }
}

// count pixels from pixel p of packed 1-bit rows (first pixel in the most significant bit), all
// of one value: the bytes between the ends whole.
inline void fillBits(uint8_t* row, unsigned p, int count, uint32_t value) {
  const uint8_t fill = value & 1 ? 0xFF : 0;
  const unsigned end = p + static_cast<unsigned>(count);
  const auto part = [&](unsigned from, unsigned to) {  // within one byte
    const unsigned byte = from >> 3;
    // From 2 to 5 gives 0x3F & ~0x07 = 0x38, the bits of pixels 2, 3 and 4.
    const unsigned mask = (0xFFu >> (from & 7)) & ~(0xFFu >> (to - 8 * byte));
    row[byte] = static_cast<uint8_t>((row[byte] & ~mask) | (fill & mask));
  };
  unsigned q = p;
  if (q & 7) {
    const unsigned stop = std::min(end, (q | 7) + 1);
    part(q, stop);
    q = stop;
  }
  // For p = 5 and count = 14 the end is 19: pixels 5 to 7 are done above, one whole byte covers 8
  // to 15, and 16 to 18 are left for the last part.
  if (const unsigned whole = (end - q) / 8; whole > 0) {
    std::memset(row + (q >> 3), fill, whole);
    q += 8 * whole;
  }
  if (q < end) part(q, end);
}

// Whether the count pixels of a packed 1-bit row from pixel first on are all `bit`.
bool sameBits(const uint8_t* row, long long first, long long count, unsigned bit) {
  long long i = first;
  const long long end = first + count;
  const auto at = [row](long long j) { return static_cast<unsigned>(row[j >> 3] >> (7 - (j & 7))) & 1; };
  for (; i < end && (i & 7); ++i)
    if (at(i) != bit) return false;
  const long long bytes = (end - i) / 8;
  const uint8_t* whole = row + (i >> 3);
  // If the first byte is right and each byte equals the one after it, all are right, so comparing
  // the row with itself one byte on is enough.
  if (bytes > 0 && (whole[0] != (bit ? 0xFF : 0) ||
                    std::memcmp(whole, whole + 1, static_cast<std::size_t>(bytes - 1)) != 0))
    return false;
  for (i += 8 * bytes; i < end; ++i)
    if (at(i) != bit) return false;
  return true;
}
}  // namespace


namespace {
template <int bpp>
uint32_t rowPixel(const uint8_t* pixels, long long i) {
  if constexpr (bpp == 1) return (pixels[i >> 3] >> (7 - (i & 7))) & 1;
  if constexpr (bpp == 8) return pixels[i];
  uint32_t v;
  // memcpy lets the caller's row start at any address, aligned for 32-bit reads or not.
  std::memcpy(&v, pixels + 4 * i, 4);
  return v;
}
}  // namespace

// Fills the count - 1 pixels after p, once p itself has been written with v. False means nothing
// was filled and the caller must go pixel by pixel, or has nothing to do because the tile is still
// unwritten.
template <int bpp>
bool Image::fillAfter(Tile& t, unsigned p, int count, uint32_t v) {
  if (!t.data) return false;
  if constexpr (bpp == 1) {
    fillBits(t.data, p + 1, count - 1, v);
    return true;
  } else if (t.kind == full_tile) {
    if constexpr (bpp == 32)
      std::fill_n(reinterpret_cast<uint32_t*>(t.data) + p + 1, count - 1, v);
    else
      std::memset(t.data + p + 1, static_cast<int>(v), static_cast<std::size_t>(count - 1));
    return true;
  }
  // A write dropped for lack of memory leaves last as it was, so this test also keeps an index
  // that isn't v's from being spread over the run.
  if (t.last != v) return false;  // each pixel would take the last index
  fillIndexes(t.data, t.kind, p + 1, count - 1, t.lastIndex);
  return true;
}

// A run of one value, as the drawing of thick lines writes it, is one write and one fill.
template <int bpp>
void Image::putSegment(Tile& t, unsigned p, int count, const uint8_t* pixels, long long first) {
  const uint32_t v = rowPixel<bpp>(pixels, first);
  int same = 1;
  while (same < count && rowPixel<bpp>(pixels, first + same) == v) ++same;
  // The first write comes ahead of the fill because it may allocate or widen the tile, and it
  // settles the index the fill repeats.
  set<bpp>(t, p, v);
  if (same == count && count > 1 && fillAfter<bpp>(t, p, count, v)) return;
  for (int i = 1; i < count; ++i) set<bpp>(t, p + static_cast<unsigned>(i), rowPixel<bpp>(pixels, first + i));
}

template <int bpp>
void Image::putRow(int y, long long x, long long from, long long end, const uint8_t* pixels) {
  for (long long c = from; c < end;) {
    // Setting the low bits and adding 1 gives the next tile border: column 70 with tiles of 32
    // gives 96.
    const long long stop = std::min<long long>(end, (c | m_mask) + 1);
    const int column = static_cast<int>(c);
    // pixels begins at column x even if x is left of the image, hence c - x and not c - from.
    putSegment<bpp>(tileAt(column, y), position(column, y), static_cast<int>(stop - c), pixels, c - x);
    c = stop;
  }
}

template <int bpp>
void Image::putSameRow(int y, long long from, long long end, uint32_t v) {
  // The fields in locals: the writes below go through byte pointers, which could alias them.
  Tile* const tiles = m_tiles + (static_cast<std::size_t>(y) >> m_shift) * m_across;
  const int shift = m_shift;
  // A position is the row in the tile times its edge, plus the column: with tiles of 32, y = 37
  // and column 70 give 5 * 32 + 6 = 166, in tile 2 of the second tile row.
  const unsigned mask = static_cast<unsigned>(m_mask), row = (static_cast<unsigned>(y) & mask) << shift;
  const uint32_t zero = m_zero;
  for (long long c = from; c < end;) {
    const long long stop = std::min<long long>(end, (c | mask) + 1);
    Tile& t = tiles[static_cast<std::size_t>(c) >> shift];
    const unsigned p = row | (static_cast<unsigned>(c) & mask);
    const int count = static_cast<int>(stop - c);
    c = stop;
    // 1-bit tiles have no palette and no last index, so they go straight to the plain write and
    // fill.
    if constexpr (bpp != 1) {
      if (t.data && t.kind != full_tile && t.last == v) {  // each pixel would take the last index
        fillIndexes(t.data, t.kind, p, count, t.lastIndex);
        continue;
      }
    }
    set<bpp>(t, p, v);
    if (count == 1) continue;
    if (!t.data && v == zero) continue;  // the tile stays unwritten, as each pixel would leave it
    if (fillAfter<bpp>(t, p, count, v)) continue;
    for (int i = 1; i < count; ++i) set<bpp>(t, p + static_cast<unsigned>(i), v);
  }
}

ImageContext::ImageContext(Image& image, int access, int flags) : m_image(image), m_access(access), m_flags(flags) {}

void ImageContext::putRow(int y, int x, int count, const uint8_t* pixels) {
  Image& im = m_image;
  if (!pixels || count <= 0 || y < 0 || y >= im.m_size.height) return;
  // Columns left of the image skip their source pixels; the rest is cut at the right edge.
  const int skip = x < 0 ? static_cast<int>(std::min<long long>(-static_cast<long long>(x), count)) : 0;
  const long long end = std::min<long long>(static_cast<long long>(x) + count, im.m_size.width);
  const long long from = static_cast<long long>(x) + skip;
  // A row of one value (a fill's) is seen at once: each pixel the same as the one after it.
  const std::size_t width = im.m_bpp / 8;
  const uint8_t* first = pixels + width * static_cast<std::size_t>(skip);
  // width is 0 for 1-bit pixels, which leaves same false; sameBits tests them below. The length
  // check also keeps an empty run from giving memcmp a negative size.
  const bool same = width && end - from > 1 &&
                    std::memcmp(first, first + width, width * static_cast<std::size_t>(end - from - 1)) == 0;
  if (im.m_bpp == 32) {
    if (same)
      im.putSameRow<32>(y, from, end, rowPixel<32>(first, 0));
    else
      im.putRow<32>(y, x, from, end, pixels);
  } else if (im.m_bpp == 8) {
    if (same)
      im.putSameRow<8>(y, from, end, rowPixel<8>(first, 0));
    else
      im.putRow<8>(y, x, from, end, pixels);
  } else {
    // The pixel is read only if a column is left, since skip may equal count and point past the
    // row.
    const unsigned bit = from < end ? rowPixel<1>(pixels, skip) : 0;
    if (end - from > 1 && sameBits(pixels, skip, end - from, bit))
      im.putSameRow<1>(y, from, end, bit);
    else
      im.putRow<1>(y, x, from, end, pixels);
  }
}

RowReader::RowReader(const Image& image, const ImageSize& size, const ImageOffset& offset)
    : m_image(image), m_size(size), m_offset(offset) {}

std::size_t RowReader::rowBytes() const {
  return (static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_image.m_bpp) + 7) / 8;
}

bool RowReader::readRow(DataBuffer& buffer) {
  // Neither refusal advances m_next, so the same row can be asked for again with a larger buffer.
  if (rowsAvailable() <= 0 || buffer.size() < rowBytes()) return false;
  const Image& im = m_image;
  const int y = m_offset.y + m_next++;
  uint8_t* out = buffer.data();
  const int edge = 1 << im.m_shift;
  int x = m_offset.x;
  const int end = m_offset.x + m_size.width;
  // Output rows start at a byte's top bit, so tile bytes can be copied as they are only when x is
  // a multiple of 8.
  if (im.m_bpp == 1 && (x & 7)) {
    // An offset inside a byte: gather bit by bit.
    std::memset(out, 0, rowBytes());
    for (int i = 0; x + i < end; ++i)
      if (im.pixel(x + i, y)) out[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
    return true;
  }
  // The tiles of one row lie side by side in the directory.
  for (const Image::Tile* tile = &im.tileAt(x, y); x < end; ++tile) {
    // The run ends at the tile's right border or the area's: x = 70 with tiles of 32 gives at most
    // 26 pixels.
    int count = std::min(end, (x & ~im.m_mask) + edge) - x;
    im.copyTileRow(*tile, im.position(x, y), count, out);
    // For 1-bit rows x starts on a byte and tile edges are multiples of 8, so only the last run
    // can have a remainder, and out is not used after it.
    out += static_cast<std::size_t>(count) * im.m_bpp / 8;
    x += count;
  }
  return true;
}

}  // namespace Pixa
