// The drawing actions through the driver's own code on a true-colour page: single dots at 360 dpi,
// 4 x 4 blocks at 720 dpi, filled triangles and a large deferred true-colour image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "mx_renderer.h"
#include "raster.h"

namespace {

// A device ready to draw, as spd_initialize_palette would leave it, without a plotter definition.
struct Bench_Device {
  Bench_Device(int resolution, int width, int height) : device(new RASTER_Driver) {
    RASTER_Driver& d = *device;
    d.m_plot_resolution = resolution;
    d.m_raster_max_x = width - 1;
    d.m_raster_max_y = height - 1;
    d.m_raster_origin = {0, 0};
    d.m_background_color = 0xFFFFFFFFu;
    d.m_color_system = MX_True_Color_System;
    d.m_progress = &progress;
    MX_Renderer_Options& current = d.current_renderer_options();
    current.set_color_system(MX_True_Color_System);
    current.set_window_size({width - 1, height - 1});
    d.actions().rgb32_image.set(&d, raster_plotter_draw_rgb32_image, 0, 1);
    if (resolution > 400) d.actions().dot.set(&d, raster_plotter_draw_over400dpi_dci_dot, 0, 1);
    d.m_raster.create(width, height, Raster_Buffer::kind_32bit, 3);
  }
  ~Bench_Device() {
    device.reset();
    Active_Driver = nullptr;
  }
  bool ready() const { return device->m_raster.image && device->m_raster.context; }
  MX_Renderer_Data* data() { return device.get(); }

  MX_Progress progress;
  std::unique_ptr<RASTER_Driver> device;
};

constexpr int page = 2048;

// Rows of consecutive dots across the page, as long horizontal lines draw them.
void dots_360dpi(benchmark::State& state) {
  Bench_Device dev(360, page, page);
  if (!dev.ready()) return state.SkipWithError("no page raster");
  const uint32_t color = 0x00204080u;
  const MX_Rendition rendition;
  for (auto _ : state)
    for (int y = 0; y < page; ++y)
      for (int x = 0; x < page; ++x) raster_plotter_draw_dci_dot(dev.data(), rendition, {x, y, 0}, &color);
  state.SetItemsProcessed(state.iterations() * page * page);
}
BENCHMARK(dots_360dpi)->Unit(benchmark::kMillisecond);

// Every pixel of every fourth row: each call fills its 4 x 4 block, overlapping its neighbours
// along the row as a 720-dpi line does.
void blocks_720dpi(benchmark::State& state) {
  Bench_Device dev(720, page, page);
  if (!dev.ready()) return state.SkipWithError("no page raster");
  const uint32_t color = 0x00204080u;
  const MX_Rendition rendition;
  for (auto _ : state)
    for (int y = 0; y < page; y += 4)
      for (int x = 0; x < page; ++x) raster_plotter_draw_over400dpi_dci_dot(dev.data(), rendition, {x, y, 0}, &color);
  state.SetItemsProcessed(state.iterations() * page * (page / 4));
}
BENCHMARK(blocks_720dpi)->Unit(benchmark::kMillisecond);

// Two triangles covering the whole page; items are page pixels filled.
void triangle_pixels(benchmark::State& state) {
  const int resolution = static_cast<int>(state.range(0));
  Bench_Device dev(resolution, page, page);
  if (!dev.ready()) return state.SkipWithError("no page raster");
  const int m = page - 1;
  const std::vector<MX_DCI_Point> strip = {{0, 0, 0}, {m, 0, 0}, {0, m, 0}, {m, m, 0}};
  for (auto _ : state) {
    raster_plotter_draw_dci_polytriangle(dev.data(), MX_Rendition(), static_cast<int>(strip.size()), strip.data());
    kervo::morva::clear_fill_calls();
  }
  state.SetItemsProcessed(state.iterations() * page * page);
}
BENCHMARK(triangle_pixels)->Arg(360)->Arg(720)->Unit(benchmark::kMillisecond);

// A photograph-sized true-colour image whose rows the host hands out in strips.
void deferred_image_pixels(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  Bench_Device dev(360, side, side);
  if (!dev.ready()) return state.SkipWithError("no page raster");
  std::vector<uint8_t> rgba(4 * static_cast<std::size_t>(side) * side);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::size_t p = i / 4;
    rgba[i] = uint8_t(p % side);
    rgba[i + 1] = uint8_t(p / side);
    rgba[i + 2] = uint8_t(p * 7);
    rgba[i + 3] = 0xFF;
  }
  MX_Deferred_Source source(side, side, std::move(rgba));
  source.place(0, 0);
  for (auto _ : state) raster_plotter_draw_dci_ism_image(dev.data(), MX_Rendition(), {0, 0, 0}, &source.record());
  if (source.protocol_errors() != 0) state.SkipWithError("the strip protocol was broken");
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(deferred_image_pixels)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
