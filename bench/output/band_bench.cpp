// The driver's band conversion alone: rows of an A0-wide page at 720 dpi read from the page raster
// and converted into cells (red, green, blue, 0), in each colour system, beside a memcpy of the
// same cells measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "raster.h"
#include "rasteroutput.h"

namespace {

constexpr int a0_width = 23700;
constexpr int rows = 1024;  // a slice of the page, enough to leave the caches

// A line drawing: a dozen strokes of 3 to 32 pixels a row, as on a plotted sheet.
void draw_strokes(Raster_Buffer& raster, int bits) {
  std::mt19937 random(1);
  for (int y = 0; y < rows; ++y)
    for (int stroke = 0; stroke < 12; ++stroke) {
      const int x = static_cast<int>(random() % (a0_width - 40));
      const uint32_t color = random() & 0x00FFFFFFu;
      for (int k = 0, n = 3 + static_cast<int>(random() % 30); k < n; ++k) {
        if (bits == 1) raster.context->put1(x + k, y, 1);
        else if (bits == 8) raster.context->put8(x + k, y, static_cast<int>(color & 0xFF));
        else raster.context->put32(x + k, y, color);
      }
    }
}

// Case arguments: bits per pixel of the band (24, 8 or 1) and grey output.
void band_conversion(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const bool grey = state.range(1) != 0;
  Raster_Buffer raster;
  raster.create(a0_width, rows,
                bits == 1 ? Raster_Buffer::kind_1bit : bits == 8 ? Raster_Buffer::kind_8bit : Raster_Buffer::kind_32bit,
                3);
  if (!raster.context) return state.SkipWithError("no page raster");
  draw_strokes(raster, bits == 24 ? 32 : bits);
  Pixa::DataBuffer row_data(static_cast<std::size_t>(a0_width) * 4);
  std::vector<uint8_t> cells(static_cast<std::size_t>(a0_width) * 4);
  for (auto _ : state) {
    std::unique_ptr<Pixa::RowReader> reader(raster.image->createRowReader(raster.image->size(), {0, 0}));
    while (fetch_band_row(*reader, row_data, bits, grey, a0_width, cells.data())) benchmark::DoNotOptimize(cells.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{a0_width} * rows * 4);
}
BENCHMARK(band_conversion)
    ->ArgNames({"bits", "grey"})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Args({8, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// The same cells copied once, page to band: the memory bus's rate for comparison.
void band_memcpy(benchmark::State& state) {
  std::vector<uint8_t> page(static_cast<std::size_t>(a0_width) * rows * 4, 0xFF);
  std::vector<uint8_t> cells(static_cast<std::size_t>(a0_width) * 4);
  for (auto _ : state)
    for (int y = 0; y < rows; ++y) {
      std::memcpy(cells.data(), page.data() + static_cast<std::size_t>(y) * cells.size(), cells.size());
      benchmark::ClobberMemory();
    }
  state.SetBytesProcessed(state.iterations() * int64_t{a0_width} * rows * 4);
}
BENCHMARK(band_memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
