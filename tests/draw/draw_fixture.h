// A device ready to draw: page geometry, colour system, page raster and the row action that
// spd_initialize_palette would install, without a plotter definition.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "raster.h"
#include "driver_error.h"
#include "rasterdraw.h"

namespace kervo::test {

// The limits are inclusive, so the defaults give a page of 100 x 80 pixels.
struct Page_Setup {
  int color_system = MX_True_Color_System;
  int resolution = 360;
  int max_x = 99;
  int max_y = 79;
  MX_Int_XY origin{0, 0};
  uint32_t background = 0xFFFFFFFFu;  // as the device keeps it: top byte set
};

class Draw_Test : public ::testing::Test {
 protected:
  void SetUp() override { make_device({}); }
  void TearDown() override {
    device.reset();
    // The global pointer outlives the test and would otherwise keep the address of a destroyed
    // device.
    Active_Driver = nullptr;
  }

  // Replaces the whole driver, so settings made on the old one are lost and pointers taken from
  // data() are no longer valid. Geometry, colour system and palette have to be in place before
  // new_page, which reads them.
  void make_device(const Page_Setup& s) {
    device.reset(new RASTER_Driver);
    RASTER_Driver& d = *device;
    d.m_plot_resolution = s.resolution;
    d.m_raster_max_x = s.max_x;
    d.m_raster_max_y = s.max_y;
    d.m_raster_origin = s.origin;
    d.m_background_color = s.background;
    d.m_color_system = s.color_system;
    d.m_progress = &progress;
    MX_Renderer_Options& current = d.current_renderer_options();
    current.set_color_system(static_cast<MX_Color_System>(s.color_system));
    current.set_window_size({s.max_x, s.max_y});
    switch (s.color_system) {
      case MX_Palette_Color_System:
        d.actions().index8_image.set(&d, raster_plotter_draw_index8_image, 0, 1);
        d.get_renderer_options().set_palette(d.m_palette);
        break;
      case MX_True_Color_System:
        d.actions().rgb32_image.set(&d, raster_plotter_draw_rgb32_image, 0, 1);
        break;
      case MX_Bitonal_Color_System:
        d.actions().bitonal_image.set(&d, raster_plotter_draw_dci_bitonal_image, 0, 1);
        // The set bit stands for the colour that contrasts with the background. The top byte is
        // masked off, so 0xFF000000 counts as black and selects the white format.
        current.set_bitonal_format((s.background & 0xFFFFFFu) == 0 ? MX_Bitonal_Msb_White : MX_Bitonal_Msb_Black);
        break;
    }
    // The block action replaces the dot action strictly above 400 dpi; at 400 the driver keeps its
    // own.
    if (s.resolution > 400) d.actions().dot.set(&d, raster_plotter_draw_over400dpi_dci_dot, 0, 1);
    new_page();
  }

  // Gives the same device an empty page and leaves its settings and actions alone.
  void new_page() {
    RASTER_Driver& d = *device;
    const int w = d.m_raster_max_x + 1, h = d.m_raster_max_y + 1;
    if (d.m_color_system == MX_Palette_Color_System) {
      std::vector<Pixa::RgbColor> colors(256);
      for (int i = 0; i < 256; ++i) {
        // Entries hold red in bits 16 to 23, so 0xFF123456 becomes 0x12, 0x34, 0x56. The entry's
        // top byte is dropped and alpha is always 255.
        uint32_t e = d.m_palette.entry(i);
        colors[i] = {uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e), 255};
      }
      d.m_raster.create_with_palette(w, h, colors.data());
    } else {
      d.m_raster.create(w, h, d.m_color_system == MX_Bitonal_Color_System ? Raster_Buffer::kind_1bit
                                                                          : Raster_Buffer::kind_32bit,
                        3);
    }
    // A failed ASSERT leaves only this function; a test that called it goes on running.
    ASSERT_TRUE(d.m_raster.image && d.m_raster.context);
  }

  RASTER_Driver& d() { return *device; }
  MX_Renderer_Data* data() { return device.get(); }
  // Takes page coordinates with row 0 at the top. With a zero origin, device point (x, y) is at
  // row m_raster_max_y - y.
  uint32_t pixel(int col, int row) const { return device->m_raster.image->pixel(col, row); }

  // Every page pixel that is not 0, as (column, row).
  std::set<std::pair<int, int>> inked() const {
    // White on a true-colour page is stored as 0 and does not appear here, while black does.
    std::set<std::pair<int, int>> out;
    const Pixa::Image& im = *device->m_raster.image;
    for (int r = 0; r < im.size().height; ++r)
      for (int c = 0; c < im.size().width; ++c)
        if (im.pixel(c, r)) out.insert({c, r});
    return out;
  }

  // Both corners are included, so rect(0, 76, 3, 79) holds 16 pixels.
  static std::set<std::pair<int, int>> rect(int c0, int r0, int c1, int r1) {
    std::set<std::pair<int, int>> out;
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) out.insert({c, r});
    return out;
  }

  // A clip region of one contour; the rendition keeps its own reference.
  static void clip_to(MX_Rendition& r, const std::vector<MX_Point>& points) {
    auto* region = new MX_Contour_Set_Data;
    region->add_contour(points.data(), static_cast<int>(points.size()));
    r.set_clip_region(region);
  }

  // Declared before device so that it is destroyed after it, as the device keeps a pointer to it.
  MX_Progress progress;
  std::unique_ptr<RASTER_Driver> device;
};

// Runs f and expects the device's form of an invalid-colour-system failure.
template <class F>
void expect_invalid_color_system(F f, const std::u16string& where) {
  try {
    f();
    // Reached only when f returns normally. An exception of another type passes through and is
    // reported by the test framework.
    ADD_FAILURE() << "no exception";
  } catch (const MX_Severe_Error& e) {
    EXPECT_EQ(e.m_code, 102);
    EXPECT_EQ(std::u16string(e.m_where), where);
    EXPECT_EQ(std::u16string(e.m_detail), resource_text(116));
    EXPECT_EQ(std::u16string(e.m_revision), u"$Workfile: rasterdraw $ $Revision: 33 $");
  }
}

}  // namespace kervo::test
