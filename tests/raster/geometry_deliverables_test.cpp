// Every deliverable of the series, loaded as the host loads it, with its own capabilities file:
// for each printer variant and media source, every named paper size of the file gives, in the job
// record the rendering library receives, the geometry that the file itself describes, and every
// row of every list is reached by one of them. Names a list lacks print as their user-defined size.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deliverables.h"
#include "kervo_host.h"
#include "mx_plotter_device.h"
#include "win32_windows_stand_in.h"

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

// The geometry fields of Job_Settings: paper width and length, printable width and length (each
// twice), 0x34, margin, media flags, source code, paper code, borderless extension. The rows of a
// list differ in geometry, so the geometry names the row that gave it.
struct Job_Geometry {
  int32_t paper_width, paper_length, printable_width, printable_length, printable_width_again,
      printable_length_again, zero, margin, media_flags, source_code, paper_code, extension;
  friend auto operator<=>(const Job_Geometry&, const Job_Geometry&) = default;
};

constexpr int job_geometry_offsets[] = {0x1C, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34, 0x38, 0x4C, 0x54, 0x58, 0x78};

void PrintTo(const Job_Geometry& g, std::ostream* os) {
  *os << "paper " << g.paper_width << " x " << g.paper_length << ", printable " << g.printable_width << " x "
      << g.printable_length << " (" << g.printable_width_again << " x " << g.printable_length_again << "), 0x34 "
      << g.zero << ", margin " << g.margin << ", flags 0x" << std::hex << static_cast<uint32_t>(g.media_flags)
      << std::dec << ", source " << g.source_code << ", paper code " << g.paper_code << ", extension "
      << g.extension;
}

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

// A record field's number in a line of the rendering library's trace ("Job_Settings", 0x1C).
std::optional<long long> traced_number(const std::string& line, const std::string& record, int offset) {
  size_t at = line.find("\"" + record + "\":{");
  if (at == std::string::npos) return std::nullopt;
  const size_t end = line.find('}', at);
  char key[16];
  std::snprintf(key, sizeof key, "\"0x%02X\":", offset);
  at = line.find(key, at);
  if (at == std::string::npos || at > end) return std::nullopt;
  at += std::char_traits<char>::length(key);
  long long value = 0;
  if (std::from_chars(line.data() + at, line.data() + line.size(), value).ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<Job_Geometry> traced_geometry(const std::string& line) {
  int32_t values[std::size(job_geometry_offsets)];
  for (size_t i = 0; i < std::size(job_geometry_offsets); ++i) {
    std::optional<long long> value = traced_number(line, "Job_Settings", job_geometry_offsets[i]);
    if (!value) return std::nullopt;
    values[i] = static_cast<int32_t>(*value);
  }
  return Job_Geometry{values[0], values[1], values[2], values[3], values[4],  values[5],
                      values[6], values[7], values[8], values[9], values[10], values[11]};
}

struct Device_Deleter {
  void operator()(MX_Plotter_Device_Data* device) const { delete device; }
};

class Deliverable_Geometry : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Held for the whole run, the maker's library is not mapped afresh by every plot's load.
    rendering_library = LoadLibraryW(u16((host_dir() / "drv" / "K_RBN4Q2.DLL").string()).c_str());
    ASSERT_TRUE(rendering_library);
    setenv("KERVO_RENDER_TRACE", trace.c_str(), 1);
    // The shoebox names no output file: the output is the device, whose sink takes everything.
    kervo::plotcfg::set_device_sink([](const void*, size_t length) { return static_cast<long long>(length); });
  }
  void TearDown() override {
    unsetenv("KERVO_RENDER_TRACE");
    kervo::plotcfg::set_device_sink(nullptr);
    kervo::win32::set_window_observer({});
    if (rendering_library) FreeLibrary(rendering_library);
  }

  // One picture through a device of the deliverable, the host's sequence with nothing drawn. The
  // user cancels once the status window shows progress, which it does only after the job has gone
  // to the rendering library. Answers the InitJob line of the library's trace, empty when none.
  std::string plot(kervo::host::Driver_Library& driver, MX_Plotter_Definition& definition) {
    fs::remove(trace);
    MX_Progress progress;
    MX_Vendrak_Shoebox host;
    host.set_progress(&progress);
    MX_Shoebox shoebox;
    shoebox.set_vendrak_shoebox(&host);
    definition.set_shoebox(&shoebox);
    kervo::win32::set_window_observer([&](kervo::win32::Window_Event event, HWND) {
      if (event == kervo::win32::Window_Event::progress_changed) progress.cancel();
    });

    auto create = driver.entry<MX_Plotter_Device_Data* (*)()>("MV_Create_Plotter_Device");
    std::unique_ptr<MX_Plotter_Device_Data, Device_Deleter> device(create());
    if (!device) return "";
    device->set_error_handler(handler);
    device->set_plotter_definition(&definition);
    EXPECT_EQ(device->establish_configuration(), 0);
    const MX_Document_Info info(u"C:\\plans\\geometry.dxf");
    device->begin_picture(&info);
    device->end_picture();
    device.reset();
    kervo::win32::set_window_observer({});

    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("{\"call\":\"InitJob\"")) return line;
    return "";
  }

  std::string name = GetParam();
  Host_Language language{name};
  MX_Smart_Pointer<MX_Error_Handler> handler{new MX_Error_Handler};
  HMODULE rendering_library = nullptr;
  Scratch_Dir scratch{"geometry"};
  fs::path trace = scratch / "trace.jsonl";
};

TEST_P(Deliverable_Geometry, EveryNamedPaperSizeGivesItsRowsGeometryToTheRenderingLibrary) {
  kervo::host::Driver_Library driver(u16(mvx_path(name).string()));
  auto definition = kervo::host::load_definition(driver, handler, MX_Caps_Loader::Load_Capabilities_And_Defaults);

  auto caps = definition->get_plotter_capabilities();
  auto media_caps = caps->get_media_capabilities();
  auto rcm_caps = caps->get_res_color_mem_capabilities();
  auto config = definition->get_plotter_configuration();
  auto media = config->get_media_configuration();
  auto rcm = config->get_res_color_mem_configuration();
  ASSERT_TRUE(media_caps && rcm_caps && media && rcm);
  ASSERT_EQ(media_caps->media_sizes().size(), 67u);
  const MX_ResColorMem_Entry* entry = rcm_caps->get_entry(rcm->get_entry_index());
  ASSERT_TRUE(entry);
  ASSERT_EQ(entry->sub_entry_count(), 2);
  media->media_flag().set_value(0);
  MX_Custom_Configurations items = config->get_custom_configuration() ? *config->get_custom_configuration()
                                                                      : MX_Custom_Configurations();

  // Rows of each list reached by a named size, by the name that reached them:
  // [sub-entry][Device_ID][source].
  std::map<Job_Geometry, std::u16string> reached[2][3][4];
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
      const MX_Float_XY resolution = entry->get_sub_entry(sub_entry)->get_resolution();
      rcm->set_sub_entry_index(sub_entry);
      rcm->color_depth().set_resolution(resolution);
      const int dpi = static_cast<int>(resolution.x);
      ASSERT_TRUE(dpi == 360 || dpi == 720) << dpi;
      for (int device_id = 0; device_id < 3; ++device_id)
        for (int source = 0; source < 4; ++source) {
          SCOPED_TRACE(testing::Message() << dpi << " dpi, Device_ID " << device_id << ", source P" << source);
          items.add(u"Device_ID", MX_Std_Long_Custom_Data(device_id));
          config->set_custom_configuration(&items);
          media->set_media_source_name(u16("P" + std::to_string(source)));
          const std::string line = plot(driver, *definition);
          ASSERT_FALSE(line.empty()) << "the job did not reach the rendering library";
          const std::optional<Job_Geometry> got = traced_geometry(line);
          ASSERT_TRUE(got) << line;
          // The row reached is the named size's own, or that of a size whose name begins it (in
          // some languages a borderless name begins with the roll name of the same paper).
          const MX_Media_Size* matched = nullptr;
          for (const MX_Media_Size& other : media_caps->media_sizes()) {
            const std::u16string& other_name = other.get_name().str();
            if (other_name.starts_with(u"User-") || !size_name.starts_with(other_name)) continue;
            auto* d = media_caps->get_media_descriptions().find(other.get_description_name().c_str());
            if (*got == named_geometry(*d, source, dpi / 360) && (!matched || other_name == size_name)) matched = &other;
          }
          if (matched) {
            const std::u16string& by = matched->get_name().str();
            auto [it, fresh] = reached[sub_entry][device_id][source].emplace(*got, by);
            EXPECT_TRUE(fresh || it->second == by) << "row also reached by " << u8(it->second);
          } else {
            EXPECT_EQ(*got, user_defined_geometry(width, length, source, dpi));
          }
        }
    }
  }
  for (int sub_entry : {0, 1})
    for (int device_id = 0; device_id < 3; ++device_id)
      for (int source = 0; source < 4; ++source)
        EXPECT_EQ(reached[sub_entry][device_id][source].size(), size_t(list_length[device_id][source] - 1))
            << "sub-entry " << sub_entry << ", Device_ID " << device_id << ", source P" << source;
  EXPECT_TRUE(handler->reports().empty());
}

// The sanitizer build takes one deliverable of the series: the others differ only in their capabilities
// files, which it reads and plots with in the loader and plot tests.
std::vector<std::string> geometry_deliverables() {
  std::vector<std::string> names = series_deliverables();
#ifdef KERVO_GEOMETRY_FIRST_DELIVERABLE_ONLY
  names.resize(1);
#endif
  return names;
}

INSTANTIATE_TEST_SUITE_P(Series, Deliverable_Geometry, ::testing::ValuesIn(geometry_deliverables()),
                         [](const auto& info) { return info.param; });

}  // namespace
