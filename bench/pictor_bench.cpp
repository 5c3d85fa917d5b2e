// The page raster's hot paths: single-pixel writes, 1-bit rows and row reading of an A0 page at 720 dpi.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pixa.h"

namespace {
constexpr int a0_width = 23700;
constexpr int a0_height = 33900;

std::unique_ptr<Pixa::Image> page(int bits) {
  Pixa::DataModel model(3, bits == 1 ? 0 : bits == 8 ? 1 : 3, bits);
  // The fill pixel takes its type from the model, so the two agree for each depth.
  Pixa::ImagePixel zero(model.pixelType());
  zero.setToZero();
  return std::make_unique<Pixa::Image>(Pixa::ImageSize{a0_width, a0_height}, model, zero, 5);
}

// Dots along a line, as the drawing actions write them.
void put32_line(benchmark::State& state) {
  auto image = page(32);
  std::unique_ptr<Pixa::ImageContext> context(image->createContext(1, 4));
  int y = 0;
  for (auto _ : state) {
    for (int x = 0; x < a0_width; ++x) context->put32(x, y, 0x00FFFFFFu);
    // 7 shares no factor with 33,900, so every row is visited once before any repeats, and
    // successive lines fall on different rows.
    y = (y + 7) % a0_height;
  }
  state.SetItemsProcessed(state.iterations() * a0_width);
}
BENCHMARK(put32_line);

void put32_blocks_720dpi(benchmark::State& state) {
  auto image = page(32);
  std::unique_ptr<Pixa::ImageContext> context(image->createContext(1, 4));
  int x = 0, y = 1000;
  for (auto _ : state) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) context->put32(x + c, y + r, 0x00FFFFFFu);
    // Half a block's width: each block overlaps the one before it by two columns.
    x += 2;
    // The last block of a row starts at x = 23,696 and ends on the final column, 23,699. The
    // modulus likewise keeps all four rows of a block on the page.
    if (x > a0_width - 4) x = 0, y = (y + 13) % (a0_height - 4);
  }
  // An item here is a block of 16 writes, whereas put32_line counts single pixels.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(put32_blocks_720dpi);

// Reading a whole A0 page in 32 bits with a line drawn every 64 rows.
void read_page_rows(benchmark::State& state) {
  auto image = page(32);
  {
    // The inner scope destroys the writing context before any reader is made.
    std::unique_ptr<Pixa::ImageContext> context(image->createContext(1, 4));
    // Draws 530 full rows, the last at y = 33,856, and leaves the others as created.
    for (int y = 0; y < a0_height; y += 64)
      for (int x = 0; x < a0_width; ++x) context->put32(x, y, 0x00FFFFFFu);
  }
  Pixa::DataBuffer buffer(4 * static_cast<std::size_t>(a0_width));
  for (auto _ : state) {
    // The loop below uses up the reader, so each pass over the page needs a new one.
    std::unique_ptr<Pixa::RowReader> reader(image->createRowReader(image->size(), {0, 0}));
    while (reader->rowsAvailable() > 0) reader->readRow(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  // The int64_t matters: a page is about 3.2e9 bytes, more than a 32-bit int holds.
  state.SetBytesProcessed(state.iterations() * int64_t{a0_width} * a0_height * 4);
}
BENCHMARK(read_page_rows)->Unit(benchmark::kMillisecond);

void put_row_1bit(benchmark::State& state) {
  auto image = page(1);
  std::unique_ptr<Pixa::ImageContext> context(image->createContext(1, 4));
  // Rounded up to whole bytes: 23,700 bits take 2,963 bytes, the last only half used.
  std::vector<uint8_t> row((a0_width + 7) / 8, 0xA5);
  int y = 0;
  for (auto _ : state) {
    context->putRow(y, 0, a0_width, row.data());
    y = (y + 1) % a0_height;
  }
  state.SetItemsProcessed(state.iterations() * a0_width);
}
BENCHMARK(put_row_1bit);
}  // namespace
