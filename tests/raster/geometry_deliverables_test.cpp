// Every deliverable of the series, loaded as the host loads it, with its own capabilities file:
// for each printer variant and media source, every named paper size of the file gives, through
// the deliverable's own device, the Job_Settings geometry that the file itself describes, and every
// row of every list is reached by one of them. Names a list lacks print as its user-defined size.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "deliverables.h"
#include "geometry_support.h"
#include "kervo_host.h"

namespace {

using namespace kervo::test;

// Rows of each list, the UserDefined row included: [Device_ID][source].
constexpr int list_length[3][4] = {{20, 12, 7, 12}, {26, 15, 11, 15}, {27, 15, 11, 15}};

// By media source: source code, media flags (media flag 0), paper size beyond the printable size
// of a user-defined paper, margin and borderless extension; 1/360 inch.
struct Source_Expectation {
  int32_t source_code;
  uint32_t flags;
  int32_t width_extra, length_extra, margin, extension;
};
constexpr Source_Expectation by_source[4] = {
    {530, 0x80000000, 84, 84, 42, 0},
    {256, 0x80000801, 84, 0, 0, 0},
    {531, 0x80000411, -84, 0, 0, 42},
    {4, 0x80000010, 84, 240, 42, 0},
};

// Paper code of a portrait paper of this size (1/360 inch); landscape papers carry 256.
int32_t format_code(int32_t width, int32_t length) {
  static const std::map<std::pair<int32_t, int32_t>, int32_t> codes = {
      {{2976, 4209}, 9},     {{4209, 5953}, 8},     {{5953, 8419}, 257},   {{8419, 11920}, 606},
      {{11920, 16852}, 605}, {{3960, 6120}, 262},   {{6120, 7920}, 261},   {{7920, 12240}, 611},
      {{12240, 15840}, 610}, {{3240, 4320}, 624},   {{4320, 6480}, 625},   {{6480, 8640}, 626},
      {{8640, 12960}, 627},  {{12960, 17280}, 628}};
  if (width > length) return 256;
  auto it = codes.find({width, length});
  return it == codes.end() ? -1 : it->second;
}

int32_t dots_360(double mm) { return static_cast<int32_t>(std::lround(mm / 25.4 * 360)); }

// What the capabilities file says of a named size, at a resolution.
Job_Geometry named_geometry(const MX_Media_Description& d, int source, int scale) {
  const MX_Float_Rect& a = d.get_printable_area();
  const int32_t width = dots_360(d.get_size().x), length = dots_360(d.get_size().y);
  const int32_t printable_width = dots_360(a.x_max - a.x_min), printable_length = dots_360(a.y_max - a.y_min);
  const Source_Expectation& s = by_source[source];
  return {width * scale,           length * scale,           printable_width * scale, printable_length * scale,
          printable_width * scale, printable_length * scale, 0,                       s.margin * scale,
          int32_t(s.flags),        s.source_code,            format_code(width, length), s.extension * scale};
}

Job_Geometry user_defined_geometry(float width_mm, float length_mm, int source, int dpi) {
  const int scale = dpi / 360;
  const int32_t width = static_cast<int32_t>(std::trunc(width_mm / 25.4 * dpi));
  const int32_t length = static_cast<int32_t>(std::trunc(length_mm / 25.4 * dpi));
  const Source_Expectation& s = by_source[source];
  return {width + s.width_extra * scale, length + s.length_extra * scale, width, length, width, length, 0,
          s.margin * scale, int32_t(s.flags), s.source_code, 256, s.extension * scale};
}

struct Device_Deleter {
  void operator()(RASTER_Driver* device) const { delete device; }
};

class Deliverable_Geometry : public ::testing::TestWithParam<std::string> {
 protected:
  std::string name = GetParam();
  Host_Language language{name};
  MX_Smart_Pointer<MX_Error_Handler> handler{new MX_Error_Handler};
};

TEST_P(Deliverable_Geometry, EveryNamedPaperSizeGivesItsRowsGeometryThroughTheDevice) {
  kervo::host::Driver_Library driver(u16(mvx_path(name).string()));
  auto definition = kervo::host::load_definition(driver, handler, MX_Caps_Loader::Load_Capabilities_And_Defaults);
  auto create = driver.entry<MX_Plotter_Device_Data* (*)()>("MV_Create_Plotter_Device");
  std::unique_ptr<RASTER_Driver, Device_Deleter> device(static_cast<RASTER_Driver*>(create()));
  ASSERT_TRUE(device);
  Lent_Definition lent(*device, definition.get());

  auto media_caps = definition->get_plotter_capabilities()->get_media_capabilities();
  auto config = definition->get_plotter_configuration();
  auto media = config->get_media_configuration();
  auto rcm = config->get_res_color_mem_configuration();
  ASSERT_TRUE(media_caps && media && rcm);
  ASSERT_EQ(media_caps->media_sizes().size(), 67u);

  // Rows of each list reached by a named size, by the name that reached them: [Device_ID][source].
  std::map<int, std::u16string> reached[3][4];
  for (const MX_Media_Size& size : media_caps->media_sizes()) {
    const std::u16string& size_name = size.get_name().str();
    SCOPED_TRACE(u8(size_name));
    const MX_Media_Description* description =
        media_caps->get_media_descriptions().find(size.get_description_name().c_str());
    ASSERT_NE(description, nullptr);
    ASSERT_EQ(description->get_units(), MX_Media_Description::units_mm);
    const MX_Float_Rect area = description->get_printable_area();
    const float width = area.x_max - area.x_min + 1, length = area.y_max - area.y_min + 1;
    media->set_media_size_name(size.get_name());
    media->set_area(area);

    for (int sub_entry : {0, 1}) {
      rcm->set_sub_entry_index(sub_entry);
      ASSERT_EQ(device->establish_configuration(), 0);
      const int dpi = device->m_plot_resolution;
      ASSERT_TRUE(dpi == 360 || dpi == 720) << dpi;
      for (int device_id = 0; device_id < 3; ++device_id)
        for (int source = 0; source < 4; ++source) {
          SCOPED_TRACE(testing::Message() << dpi << " dpi, Device_ID " << device_id << ", source P" << source);
          device->m_device_id = device_id;
          media->set_media_source_name(u16("P" + std::to_string(source)));
          device->determine_media_source();
          device->determine_media_size_index();
          Job_Settings job;
          device->compute_page_margins(dpi != 360, width, length, 0, job);
          const Job_Geometry got = job_geometry(job);
          const int row = device->m_media_size_index;
          // The row reached is the named size's own, or that of a size whose name begins it (in
          // some languages a borderless name begins with the roll name of the same paper).
          const MX_Media_Size* matched = nullptr;
          for (const MX_Media_Size& other : media_caps->media_sizes()) {
            const std::u16string& other_name = other.get_name().str();
            if (other_name.starts_with(u"User-") || !size_name.starts_with(other_name)) continue;
            auto* d = media_caps->get_media_descriptions().find(other.get_description_name().c_str());
            if (got == named_geometry(*d, source, dpi / 360) && (!matched || other_name == size_name)) matched = &other;
          }
          if (matched) {
            EXPECT_LT(row, list_length[device_id][source] - 1);
            const std::u16string& by = matched->get_name().str();
            auto [it, fresh] = reached[device_id][source].emplace(row, by);
            EXPECT_TRUE(fresh || it->second == by) << "row " << row << " also reached by " << u8(it->second);
          } else {
            EXPECT_EQ(got, user_defined_geometry(width, length, source, dpi));
            EXPECT_EQ(row, list_length[device_id][source] - 1);
          }
        }
    }
  }
  for (int device_id = 0; device_id < 3; ++device_id)
    for (int source = 0; source < 4; ++source)
      EXPECT_EQ(reached[device_id][source].size(), size_t(list_length[device_id][source] - 1))
          << "Device_ID " << device_id << ", source P" << source;
  EXPECT_TRUE(handler->reports().empty());
}

INSTANTIATE_TEST_SUITE_P(Series, Deliverable_Geometry, ::testing::ValuesIn(series_deliverables()),
                         [](const auto& info) { return info.param; });

}  // namespace
