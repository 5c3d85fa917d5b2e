// The device's page raster costs memory in proportion to what is drawn: an A0 page at 720 dpi
// (23,839 x 33,704 pixels) in each kind, with a few lines drawn across it.
#include <benchmark/benchmark.h>

#include "raster.h"

namespace {
constexpr int a0_width = 23839;
constexpr int a0_height = 33704;

// Horizontal and vertical lines 8 pixels wide through the page, as a drawing's frame and axes.
void draw_lines(Raster_Buffer& raster, int bits) {
  auto put = [&](int x, int y) {
    if (bits == 1) raster.context->put1(x, y, 1);
    else if (bits == 8) raster.context->put8(x, y, 5);
    else raster.context->put32(x, y, 0x00FFFFFFu);
  };
  for (int y : {0, a0_height / 2, a0_height - 8})
    for (int w = 0; w < 8; ++w)
      for (int x = 0; x < a0_width; ++x) put(x, y + w);
  for (int x : {0, a0_width / 2, a0_width - 8})
    for (int w = 0; w < 8; ++w)
      for (int y = 0; y < a0_height; ++y) put(x + w, y);
}

void page_raster_with_lines(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int bits = kind == Raster_Buffer::kind_1bit ? 1 : kind == Raster_Buffer::kind_8bit ? 8 : 32;
  double tile_bytes = 0, dense_bytes = 0;
  for (auto _ : state) {
    Raster_Buffer raster;
    raster.create(a0_width, a0_height, kind, 3);
    if (!raster.context) {
      state.SkipWithError("no page raster");
      return;
    }
    draw_lines(raster, bits);
    tile_bytes = static_cast<double>(raster.image->storageBytes());
    dense_bytes = static_cast<double>(a0_width) * a0_height * bits / 8;
  }
  state.counters["tile_MB"] = tile_bytes / 1e6;
  state.counters["dense_MB"] = dense_bytes / 1e6;
  state.counters["share_%"] = 100 * tile_bytes / dense_bytes;
}
BENCHMARK(page_raster_with_lines)
    ->Arg(Raster_Buffer::kind_1bit)
    ->Arg(Raster_Buffer::kind_8bit)
    ->Arg(Raster_Buffer::kind_32bit)
    ->Unit(benchmark::kMillisecond);
}  // namespace
