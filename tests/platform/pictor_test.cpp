// The imaging library: sparse tiles, write contexts, row reader, paste.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "pixa.h"

namespace {
using namespace Pixa;

// The format code follows from the bits: 1 gives 0, 8 gives 1 and anything else gives 3. tile_size
// is a power of two, so the default 5 means tiles of 32 by 32 pixels. The image may come back
// invalid, and a test that passes odd sizes has to ask isValid() itself.
std::unique_ptr<Image> make_image(int width, int height, int bits, int tile_size = 5) {
  const int code = bits == 1 ? 0 : bits == 8 ? 1 : 3;
  DataModel model(3, code, bits);
  ImagePixel zero(model.pixelType());
  zero.setToZero();
  return std::make_unique<Image>(ImageSize{width, height}, model, zero, tile_size);
}

// Reads the whole image through one reader. The buffer has 4 bytes for each pixel, enough for the
// widest format, and rowBytes() then says how much of it belongs to the row.
std::vector<std::vector<uint8_t>> read_all_rows(const Image& image) {
  std::vector<std::vector<uint8_t>> rows;
  std::unique_ptr<RowReader> reader(image.createRowReader(image.size(), {0, 0}));
  DataBuffer buffer(4 * static_cast<std::size_t>(reader->rowWidth()));
  while (reader->rowsAvailable() > 0) {
    EXPECT_TRUE(reader->readRow(buffer));
    rows.emplace_back(buffer.data(), buffer.data() + reader->rowBytes());
  }
  // With no rows left, one more read has to fail instead of handing out the last row again.
  EXPECT_FALSE(reader->readRow(buffer));
  return rows;
}

TEST(PixaModel, BitsPerPixelMustAgreeWithTheCode) {
  const struct {
    int code, bits;
    bool valid;
  } cases[] = {{0, 1, true}, {1, 8, true}, {3, 32, true}, {1, 1, false}, {3, 24, false}, {2, 16, false}};
  for (const auto& c : cases) {
    DataModel model(3, c.code, c.bits);
    EXPECT_EQ(model.isValid(), c.valid) << c.code << "/" << c.bits;
    ImagePixel zero(model.pixelType());
    zero.setToZero();
    // Size and tile size are good in every case, so only the model can make this image invalid.
    Image image({4, 4}, model, zero, 5);
    EXPECT_EQ(image.isValid(), c.valid) << c.code << "/" << c.bits;
  }
}

TEST(PixaImage, RefusesBadSizesAndTileSizes) {
  EXPECT_FALSE(make_image(0, 10, 8)->isValid());
  EXPECT_FALSE(make_image(10, -1, 8)->isValid());
  // Tile size 2 lies just under the smallest one the other tests use, 3, and 13 well over their
  // largest, 5.
  EXPECT_FALSE(make_image(10, 10, 8, 2)->isValid());
  EXPECT_FALSE(make_image(10, 10, 8, 13)->isValid());
  // A refused image is still an object that can be called; both of its factories answer null, so
  // callers have to test the pointer.
  auto bad = make_image(0, 10, 8);
  EXPECT_EQ(bad->createContext(1, 4), nullptr);
  EXPECT_EQ(bad->createRowReader({1, 1}, {0, 0}), nullptr);
}

// The parameter is the bits per pixel. These tests run under the name Formats/PixaWrites, so the
// plain PixaWrites tests below can share the name without using this class.
class PixaWrites : public ::testing::TestWithParam<int> {};

// Every format: a new image reads the zero pixel, tiles come only with writes, writes outside
// are ignored, clear gives every tile back.
TEST_P(PixaWrites, TilesComeWithTheFirstWriteAndGoWithClear) {
  const int bits = GetParam();
  auto image = make_image(100, 70, bits);
  ASSERT_TRUE(image->isValid());
  EXPECT_EQ(image->allocatedTiles(), 0u);
  EXPECT_EQ(image->pixel(99, 69), 0u);

  std::unique_ptr<ImageContext> context(image->createContext(1, 4));
  ASSERT_NE(context, nullptr);
  // The 8-bit value has its top bit set, so a signed read would show, and the 32-bit one has four
  // different bytes, so a lost or swapped byte would.
  const uint32_t value = bits == 1 ? 1 : bits == 8 ? 0xAB : 0x80FF0102u;
  auto put = [&](int x, int y) {
    if (bits == 1) context->put1(x, y, 1);
    if (bits == 8) context->put8(x, y, static_cast<int>(value));
    if (bits == 32) context->put32(x, y, value);
  };
  // Opposite corners: with 32-pixel tiles (99, 69) falls in tile (3, 2), since 99 / 32 = 3 and 69
  // / 32 = 2. Two writes therefore make two tiles.
  put(0, 0);
  put(99, 69);
  EXPECT_EQ(image->allocatedTiles(), 2u);
  // One step outside each edge. Tile column 3 covers x up to 127 and tile row 2 covers y up to 95,
  // so a check against the tiles instead of the image size would let (100, 0) and (0, 70) through
  // and add tiles.
  put(-1, 0);
  put(0, -1);
  put(100, 0);
  put(0, 70);
  EXPECT_EQ(image->allocatedTiles(), 2u);
  EXPECT_EQ(image->pixel(0, 0), value);
  EXPECT_EQ(image->pixel(99, 69), value);
  // (1, 0) lies in a tile that exists and (50, 50) in one that does not; both have to read as the
  // zero pixel.
  EXPECT_EQ(image->pixel(1, 0), 0u);
  EXPECT_EQ(image->pixel(50, 50), 0u);

  image->clear();
  EXPECT_EQ(image->allocatedTiles(), 0u);
  EXPECT_EQ(image->pixel(0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, PixaWrites, ::testing::Values(1, 8, 32));

TEST(PixaWrites, PutOfAnotherWidthIsIgnored) {
  auto image = make_image(8, 8, 8);
  std::unique_ptr<ImageContext> context(image->createContext(1, 4));
  context->put32(1, 1, 7);
  context->put1(1, 1, 1);
  // The tile count shows that the call is dropped before it makes a tile, which a look at the
  // pixel alone would not tell.
  EXPECT_EQ(image->allocatedTiles(), 0u);
}

TEST(PixaWrites, OneBitPixelsClearAgain) {
  auto image = make_image(16, 2, 1, 3);
  std::unique_ptr<ImageContext> context(image->createContext(1, 4));
  context->put1(9, 1, 1);
  context->put1(10, 1, 1);
  // Tiles are 8 pixels wide here, so columns 9 and 10 share the second one. Clearing a bit must
  // leave its neighbour set.
  context->put1(9, 1, 0);
  EXPECT_EQ(image->pixel(9, 1), 0u);
  EXPECT_EQ(image->pixel(10, 1), 1u);
}

TEST(PixaWrites, PutRowIsClippedAtBothEnds) {
  auto image = make_image(40, 3, 1);
  std::unique_ptr<ImageContext> context(image->createContext(1, 4));
  // Eight bytes are 64 one-bit pixels, exactly what the longest run below asks for.
  const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // putRow takes the row first, then the start column, the number of pixels and the data.
  context->putRow(1, -4, 12, ones);  // columns 0..7
  context->putRow(2, 36, 64, ones);  // columns 36..39
  context->putRow(3, 0, 8, ones);    // below the image
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(image->pixel(x, 1), x < 8 ? 1u : 0u) << x;
    EXPECT_EQ(image->pixel(x, 2), x >= 36 ? 1u : 0u) << x;
  }
  // a 1-bit row keeps its bit positions when it starts left of the image
  const uint8_t pattern[2] = {0x0F, 0x80};  // pixels 4..8 set
  // Pixel 4 of the pattern lands in column 0 and pixel 8 in column 4, so columns 0 to 4 are set.
  // Skipping whole bytes instead of 4 bits at the left edge would shift them.
  context->putRow(0, -4, 16, pattern);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(image->pixel(x, 0), x < 5 ? 1u : 0u) << x;
}

TEST(PixaWrites, PutRowOf32BitPixels) {
  auto image = make_image(5, 1, 32);
  std::unique_ptr<ImageContext> context(image->createContext(1, 4));
  const uint32_t row[3] = {1, 2, 3};
  // The run covers columns 3 to 5 of an image 5 wide: the value 3 is dropped, and column 2 before
  // the run stays zero.
  context->putRow(0, 3, 3, reinterpret_cast<const uint8_t*>(row));
  EXPECT_EQ(image->pixel(3, 0), 1u);
  EXPECT_EQ(image->pixel(4, 0), 2u);
  EXPECT_EQ(image->pixel(2, 0), 0u);
}

TEST(PixaRows, ComeTopToBottomInTheImagesPacking) {
  const struct {
    int bits;
    int width;
  } cases[] = {{1, 75}, {8, 75}, {32, 75}, {1, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    auto image = make_image(c.width, 40, c.bits);
    std::unique_ptr<ImageContext> context(image->createContext(1, 4));
    for (int y = 0; y < 40; ++y) {
      // One pixel a row, moving seven columns each time and wrapping: at width 75 row 10 has it in
      // column 70 and row 11 in column 2, so all three tile columns are used. At width 7 it stays
      // in column 0.
      const int x = (y * 7) % c.width;
      if (c.bits == 1) context->put1(x, y, 1);
      // Adding 1 keeps row 0 apart from the zero pixel; the 32-bit value also carries y in its top
      // byte, so row 5 holds 0x05000001.
      if (c.bits == 8) context->put8(x, y, y + 1);
      if (c.bits == 32) context->put32(x, y, 0x01000000u * y + 1);
    }
    const auto rows = read_all_rows(*image);
    ASSERT_EQ(rows.size(), 40u);
    for (int y = 0; y < 40; ++y) {
      const int x = (y * 7) % c.width;
      const auto& row = rows[static_cast<std::size_t>(y)];
      if (c.bits == 1) {
        // A 1-bit row is rounded up to whole bytes and no further: 75 pixels take 10 bytes, 7
        // pixels take one. The leftmost pixel is the top bit of its byte.
        EXPECT_EQ(row.size(), static_cast<std::size_t>((c.width + 7) / 8));
        for (int i = 0; i < c.width; ++i) EXPECT_EQ((row[i >> 3] >> (7 - (i & 7))) & 1, i == x ? 1 : 0);
      } else if (c.bits == 8) {
        for (int i = 0; i < c.width; ++i) EXPECT_EQ(row[i], i == x ? y + 1 : 0);
      } else {
        uint32_t v;
        std::memcpy(&v, row.data() + 4 * x, 4);
        EXPECT_EQ(v, 0x01000000u * y + 1);
        std::memcpy(&v, row.data() + 4 * ((x + 1) % c.width), 4);
        EXPECT_EQ(v, 0u);
      }
    }
  }
}

TEST(PixaRows, ReaderOverAPartAndOutside) {
  auto image = make_image(64, 64, 8);
  std::unique_ptr<ImageContext> context(image->createContext(1, 4));
  context->put8(40, 33, 9);
  // The reader takes its size first and its origin second. Pixel (40, 33) seen from (35, 32) is
  // column 5 of the second row.
  std::unique_ptr<RowReader> reader(image->createRowReader({10, 2}, {35, 32}));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->rowWidth(), 10);
  DataBuffer buffer(10);
  ASSERT_TRUE(reader->readRow(buffer));
  EXPECT_EQ(buffer.data()[5], 0);
  ASSERT_TRUE(reader->readRow(buffer));
  EXPECT_EQ(buffer.data()[5], 9);
  EXPECT_EQ(reader->rowsAvailable(), 0);

  // Columns 60 to 69 pass the right edge at 64. A reader that lies partly outside is refused, not
  // clipped as putRow and paste are.
  EXPECT_EQ(image->createRowReader({10, 2}, {60, 0}), nullptr);
  EXPECT_EQ(image->createRowReader({1, 1}, {-1, 0}), nullptr);
  std::unique_ptr<RowReader> whole(image->createRowReader({64, 64}, {0, 0}));
  DataBuffer small(63);
  EXPECT_FALSE(whole->readRow(small));  // never written past a short buffer
}

TEST(PixaPaste, CopiesClipsAndLeavesTransparentEntries) {
  auto page = make_image(20, 10, 8);
  // Every entry is opaque but 254, which the strip uses for its column 1. All the colours are
  // zero, so the values expected on the page below can only be entry numbers copied as they are.
  RgbColor colors[256] = {};
  for (auto& c : colors) c.alpha = 255;
  colors[254].alpha = 0;
  RgbPaletteModel palette(256, colors);
  ImagePixel zero(palette.pixelType());
  zero.setToZero();
  Image strip({4, 3}, palette, zero, 5);
  ASSERT_TRUE(strip.isValid());
  {
    std::unique_ptr<ImageContext> context(strip.createContext(1, 4));
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) context->put8(x, y, x == 1 ? 254 : 10 * y + x + 1);
  }
  std::unique_ptr<ImageContext> page_context(page->createContext(1, 4));
  page_context->put8(3, 2, 77);  // under a transparent strip pixel

  // With the last argument true, transparent entries leave the page alone: strip pixel (1, 0)
  // falls on (3, 2), where 77 stays. Strip pixel (3, 2) holds 10 * 2 + 3 + 1 = 24 and lands on (5,
  // 4).
  ASSERT_TRUE(page->paste(strip, 2, 2, true));
  EXPECT_EQ(page->pixel(2, 2), 1u);
  EXPECT_EQ(page->pixel(3, 2), 77u);
  EXPECT_EQ(page->pixel(5, 4), 24u);

  // With false, transparent entries are copied too, so (19, 9) gets 254 from strip pixel (1, 1).
  ASSERT_TRUE(page->paste(strip, 18, 8, false));  // clipped at the right and bottom
  EXPECT_EQ(page->pixel(18, 8), 1u);
  EXPECT_EQ(page->pixel(19, 9), 254u);
  // Only the strip's last pixel, (3, 2), still falls on the page.
  ASSERT_TRUE(page->paste(strip, -3, -2, false));  // clipped at the left and top
  EXPECT_EQ(page->pixel(0, 0), 24u);

  // Pixels of another width are refused, not converted.
  auto wide = make_image(4, 4, 32);
  EXPECT_FALSE(page->paste(*wide, 0, 0, false));
}

// Tiles keep a palette of the values written into them and widen as values come: whatever the
// number of values, every pixel written one by one or in runs reads back as last written, through
// pixel() and the row reader, also after clear() hands the tiles' memory back for reuse.
TEST(PixaStorage, EveryPixelReadsBackAsTheTileWidens) {
  // values is how many different values are drawn at random. Mixed runs can add one more, which is
  // why the case with a single value, always 0, still writes a second one.
  const struct {
    int bits, tile_size, values;
  } cases[] = {{32, 5, 1}, {32, 5, 2}, {32, 5, 3}, {32, 5, 5}, {32, 5, 16}, {32, 5, 17},
               {32, 3, 300}, {8, 5, 2}, {8, 5, 17}, {8, 4, 256}, {1, 5, 2}, {1, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, tile size " << c.tile_size << ", " << c.values << " values");
    const int width = 77, height = 45;
    auto image = make_image(width, height, c.bits, c.tile_size);
    std::unique_ptr<ImageContext> context(image->createContext(1, 4));
    // Seeding with the count makes every run of the test write the same pixels, so a failure can
    // be repeated.
    std::mt19937 random(c.values);
    // The second round starts from a cleared image and fresh zeros, so anything left over from the
    // first would show.
    for (int round = 0; round < 2; ++round) {
      std::vector<uint32_t> expected(static_cast<std::size_t>(width) * height, 0);
      for (int n = 0; n < 4000; ++n) {
        const int x = static_cast<int>(random() % width), y = static_cast<int>(random() % height);
        // value 0 among them: writing the zero pixel back must stick too
        uint32_t v = static_cast<uint32_t>(random() % c.values);
        // Multiplying by an odd number keeps different values different even where it wraps round,
        // as it does for 299.
        if (c.bits == 32) v *= 0x01010101u;
        if (c.bits == 1) v &= 1;
        if (c.bits == 8) v &= 0xFF;
        if (n % 3 == 0) {
          // a run across tile edges through putRow: one value, or every other pixel another
          const int length = 1 + static_cast<int>(random() % 19);
          // n is a multiple of 3 here, so runs are mixed when n is also even (0, 6, 12) and of one
          // value otherwise (3, 9, 15).
          const bool mixed = n % 2 == 0;
          const uint32_t other = c.bits == 1 ? 1 - v : c.bits == 8 ? 0x5A : 0x12345678u;
          std::vector<uint8_t> row(4 * 20, 0);
          for (int i = 0; i < length; ++i) {
            const uint32_t w = mixed && i % 2 ? other : v;
            // The expected picture is clipped as putRow clips; without the test, column 80 of a
            // 77-wide row would land in column 3 of the next.
            if (x + i < width) expected[static_cast<std::size_t>(y) * width + x + i] = w;
            if (c.bits == 1 && w) row[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
            if (c.bits == 8) row[i] = static_cast<uint8_t>(w);
            if (c.bits == 32) std::memcpy(row.data() + 4 * i, &w, 4);
          }
          context->putRow(y, x, length, row.data());
          continue;
        }
        expected[static_cast<std::size_t>(y) * width + x] = v;
        if (c.bits == 1) context->put1(x, y, static_cast<int>(v));
        if (c.bits == 8) context->put8(x, y, static_cast<int>(v));
        if (c.bits == 32) context->put32(x, y, v);
      }
      const auto rows = read_all_rows(*image);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const uint32_t want = expected[static_cast<std::size_t>(y) * width + x];
          // pixel() and the reader are each compared with the expected value, not with each other,
          // so they cannot pass by agreeing on a wrong one.
          ASSERT_EQ(image->pixel(x, y), want) << x << "," << y;
          const uint8_t* row = rows[static_cast<std::size_t>(y)].data();
          uint32_t got = 0;
          if (c.bits == 1) got = (row[x >> 3] >> (7 - (x & 7))) & 1;
          if (c.bits == 8) got = row[x];
          if (c.bits == 32) std::memcpy(&got, row + 4 * x, 4);
          ASSERT_EQ(got, want) << x << "," << y;
        }
      image->clear();
      EXPECT_EQ(image->storageBytes(), 0u);
    }
  }
}

// A row of one value (a fill's) takes a quicker way through the tiles; it must leave every pixel,
// and the tiles' storage, as the same pixels put one by one leave them: long rows across many
// tiles, partly left of the image, of the zero pixel, of values enough to widen tiles to full,
// and rows of one value but their last pixel.
TEST(PixaStorage, RowsOfOneValueWriteWhatTheirPixelsWrite) {
  const struct {
    int bits, tile_size, values;
  } cases[] = {{32, 5, 2}, {32, 5, 5}, {32, 5, 40}, {32, 3, 3}, {8, 5, 2}, {8, 5, 17}, {8, 4, 300}, {1, 5, 2}, {1, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, tile size " << c.tile_size << ", " << c.values << " values");
    const int width = 150, height = 40;
    auto by_rows = make_image(width, height, c.bits, c.tile_size);
    auto by_pixels = make_image(width, height, c.bits, c.tile_size);
    std::unique_ptr<ImageContext> rows(by_rows->createContext(1, 4)), pixels(by_pixels->createContext(1, 4));
    std::mt19937 random(c.values);
    std::vector<uint8_t> row(4 * 200);
    for (int n = 0; n < 3000; ++n) {
      // x runs from -20 to 149 and the length from 2 to 171, so one row can cover the whole width
      // and start left of it. The buffer's 800 bytes hold 200 pixels of 32 bits.
      const int x = static_cast<int>(random() % (width + 20)) - 20, y = static_cast<int>(random() % height);
      const int length = 2 + static_cast<int>(random() % 170);
      uint32_t v = static_cast<uint32_t>(random() % c.values);
      if (c.bits == 32) v *= 0x01030507u;
      if (c.bits == 8) v &= 0xFF;
      if (c.bits == 1) v &= 1;
      // The 1-bit branch only sets bits, so those of the row before have to go first.
      std::fill(row.begin(), row.end(), uint8_t{0});
      for (int i = 0; i < length; ++i) {
        // Every fourth row ends in a different pixel, which catches a test for one value that
        // stops before the last pixel.
        const uint32_t w = n % 4 == 0 && i == length - 1 ? (c.bits == 1 ? 1 - v : v + 1) : v;
        if (c.bits == 1 && w) row[static_cast<std::size_t>(i >> 3)] |= static_cast<uint8_t>(0x80u >> (i & 7));
        if (c.bits == 8) row[static_cast<std::size_t>(i)] = static_cast<uint8_t>(w);
        if (c.bits == 32) std::memcpy(row.data() + 4 * i, &w, 4);
        if (c.bits == 1) pixels->put1(x + i, y, static_cast<int>(w));
        if (c.bits == 8) pixels->put8(x + i, y, static_cast<int>(w));
        if (c.bits == 32) pixels->put32(x + i, y, w);
      }
      rows->putRow(y, x, length, row.data());
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) ASSERT_EQ(by_rows->pixel(x, y), by_pixels->pixel(x, y)) << x << "," << y;
    EXPECT_EQ(by_rows->storageBytes(), by_pixels->storageBytes());
    EXPECT_EQ(by_rows->allocatedTiles(), by_pixels->allocatedTiles());
  }
}

// A tile written with few values holds far less than its full pixels.
TEST(PixaStorage, FewValuesTakeFewBytes) {
  auto image = make_image(32, 32, 32);
  std::unique_ptr<ImageContext> context(image->createContext(1, 4));
  for (int x = 0; x < 32; ++x) context->put32(x, x, 0xFF0000u);
  const std::size_t two_values = image->storageBytes();
  // At one bit a pixel the 1024 pixels take 128 bytes, which leaves 16 for the two values
  // themselves. The full tile would be 4096.
  EXPECT_LE(two_values, 32u * 32 / 8 + 16);
  for (int x = 0; x < 32; ++x) context->put32(x, 0, static_cast<uint32_t>(x) + 1);  // 33 values
  // The tile now holds its full pixels and nothing besides. The diagonal written earlier has to
  // survive the change, except at (0, 0), which the new row overwrites.
  EXPECT_EQ(image->storageBytes(), 32u * 32 * 4);
  EXPECT_EQ(image->allocatedTiles(), 1u);
  EXPECT_EQ(image->pixel(31, 31), 0xFF0000u);
  EXPECT_EQ(image->pixel(31, 0), 32u);
}

// An A0 page at 720 dpi in 32 bits, dense about 3.2 GB, costs only what is drawn on it.
TEST(PixaImage, HugePageStaysSmall) {
  auto page = make_image(23700, 33900, 32);
  ASSERT_TRUE(page->isValid());
  std::unique_ptr<ImageContext> context(page->createContext(1, 4));
  for (int x = 0; x < 23700; ++x) context->put32(x, 33899, 0xFFFFFFFFu);
  EXPECT_EQ(page->allocatedTiles(), (23700u + 31) / 32);
  EXPECT_EQ(page->pixel(23699, 33899), 0xFFFFFFFFu);
  EXPECT_EQ(page->pixel(23699, 0), 0u);
  // The row touches 741 tiles. At no more than 144 bytes each, as in the test above, that is about
  // 104 KB, while full tiles would take about 3 MB.
  EXPECT_LT(page->storageBytes(), 200u * 1024);
}

}  // namespace
