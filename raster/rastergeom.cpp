// Page geometry of a plot: resolution, printable area and page raster size, the renderer set-up,
// and the paper size, margins and codes of the media-size tables.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "definition_parts.h"
#include "driver_error.h"
#include "media_sizes.h"
#include "raster.h"

namespace {

constexpr char16_t where_establish[] = u"RASTER_Driver::establish_configuration";

[[noreturn]] void fail_configuration() { throw_mx_error(101, where_establish, where_raster, revision_raster); }

// Just below one half, so that a negative value at exactly .5 rounds toward zero.
const float below_half = std::bit_cast<float>(0x3EFFFFDEu);

// R(v): the dot a printable-area coordinate falls on, in single precision. The caller makes sure
// v is finite and well inside the int64 range.
int64_t round_to_dot(float v) {
  return static_cast<int64_t>(v >= 0 ? std::trunc(v + 0.5f) : std::trunc(v - below_half));
}

// A coordinate R can take without overflowing; the raster size is checked apart.
bool is_usable_coordinate(float v) { return std::isfinite(v) && std::fabs(v) < 0x1p40f; }

bool fits_int32(double v) {
  return std::isfinite(v) && v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Keeps a direct call with an absurd size defined; establish_configuration has checked the area.
int32_t clamp_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// Unit flag of the configured media size's description; fails when the size or its description
// is not in the capabilities.
bool configured_area_in_mm(const MX_Media_Configuration& media, const MX_Media_Capabilities& capabilities) {
  const MX_Media_Size* size = capabilities.get_media_size(media.get_media_size_name().c_str());
  if (!size) fail_configuration();
  const MX_Media_Description* description =
      capabilities.get_media_descriptions().find(size->get_description_name().c_str());
  if (!description) fail_configuration();
  return description->get_units() == MX_Media_Description::units_mm;
}

// Resolution pair of the sub-entry the configuration selects.
MX_Float_XY configured_resolution(const MX_ResColorMem_Configuration& configuration,
                                  const MX_ResColorMem_Capabilities& capabilities) {
  const MX_ResColorMem_Entry* entry = capabilities.get_entry(configuration.get_entry_index());
  const MX_ResColorMem_Sub_Entry* sub = entry ? entry->get_sub_entry(configuration.get_sub_entry_index()) : nullptr;
  if (!sub) fail_configuration();
  return sub->get_resolution();
}

// Page geometry in dots, worked out before any member changes.
struct Page_Geometry {
  int32_t plot_resolution;
  float area[4];  // x min, x max, y min, y max
  int32_t width;  // W: largest column of a band row
  int32_t height; // H
};

Page_Geometry page_geometry(const MX_Float_Rect& area, bool in_mm, const MX_Float_XY& resolution) {
  Page_Geometry page{100, {area.x_min, area.x_max, area.y_min, area.y_max}, 0, 0};
  if (in_mm) {
    if (!fits_int32(resolution.x)) fail_configuration();
    page.plot_resolution = static_cast<int32_t>(resolution.x);
    page.area[0] = area.x_min / 25.4f * resolution.x;
    page.area[1] = area.x_max / 25.4f * resolution.x;
    page.area[2] = area.y_min / 25.4f * resolution.y;
    page.area[3] = area.y_max / 25.4f * resolution.y;
  }
  for (float v : page.area)
    if (!is_usable_coordinate(v)) fail_configuration();
  const int64_t lowered = in_mm ? 1 : 0;
  const int64_t width = round_to_dot(page.area[1]) - round_to_dot(page.area[0]) - lowered;
  const int64_t height = round_to_dot(page.area[3]) - round_to_dot(page.area[2]) - lowered;
  // The page raster is ten columns wider than a band row and one row taller than H.
  if (width < 0 || height < 0 || width + 10 > std::numeric_limits<int32_t>::max() ||
      height + 1 > std::numeric_limits<int32_t>::max())
    fail_configuration();
  page.width = static_cast<int32_t>(width);
  page.height = static_cast<int32_t>(height);
  return page;
}

// What each media source adds to the job record, in dots at 360 dpi (doubled at 720).
struct Source_Margins {
  int32_t source_code;
  uint32_t media_flags;             // media flag 0
  uint32_t media_flags_with_flag;   // media flag set
  int32_t paper_width_extra;        // UserDefined paper width beyond the printable width
  int32_t paper_length_extra;       // UserDefined paper length beyond the printable length
  int32_t margin;                   // job_settings::margin
  int32_t borderless_extension;     // job_settings::borderless_extension
};

// clang-format off
constexpr Source_Margins source_margins[media_source_count] = {
//   code  flags        flags, media flag  width  length  margin  extension
    {530,  0x80000000u, 0x80000020u,        84,    84,     42,     0},   // roll
    {256,  0x80000801u, 0x80000821u,        84,     0,      0,     0},   // roll saving
    {531,  0x80000411u, 0x80000431u,       -84,     0,      0,    42},   // borderless roll
    {  4,  0x80000010u, 0x80000010u,        84,   240,     42,     0},   // manual feed
};
// clang-format on

void put_sizes(Job_Settings& job, int32_t paper_width, int32_t paper_length, int32_t printable_width,
               int32_t printable_length) {
  job.put(job_settings::paper_width, paper_width);
  job.put(job_settings::paper_length, paper_length);
  job.put(job_settings::printable_width, printable_width);
  job.put(job_settings::printable_length, printable_length);
  job.put(job_settings::printable_width_again, printable_width);
  job.put(job_settings::printable_length_again, printable_length);
}

void put_row_sizes(Job_Settings& job, const Paper_Size_Row& row, int scale) {
  put_sizes(job, row.width * scale, row.length * scale, row.printable_width * scale, row.printable_length * scale);
}

// A user-defined paper: the printable size is the configured size, the paper size follows the source.
void put_user_defined_sizes(Job_Settings& job, const Source_Margins& source, double width_mm, double length_mm,
                            int dpi, int scale) {
  const double width = std::trunc(width_mm / 25.4 * dpi);
  const double length = std::trunc(length_mm / 25.4 * dpi);
  put_sizes(job, clamp_to_int32(width + source.paper_width_extra * scale),
            clamp_to_int32(length + source.paper_length_extra * scale), clamp_to_int32(width),
            clamp_to_int32(length));
}

}  // namespace

int RASTER_Driver::establish_configuration() {
  auto media = media_configuration_of(own_definition());
  auto media_capabilities = media_capabilities_of(own_definition());
  if (!media || !media_capabilities) fail_configuration();
  const bool in_mm = configured_area_in_mm(*media, *media_capabilities);
  m_area_in_mm = in_mm ? 1 : 0;

  auto rcm_capabilities = rcm_capabilities_of(own_definition());
  if (!rcm_capabilities) fail_configuration();
  auto rcm = rcm_configuration_of(own_definition());
  if (!rcm) fail_configuration();
  const MX_Float_XY resolution = in_mm ? configured_resolution(*rcm, *rcm_capabilities) : MX_Float_XY{};
  const Page_Geometry page = page_geometry(media->get_area(), in_mm, resolution);

  m_plot_resolution = page.plot_resolution;
  for (int i = 0; i < 4; ++i) m_printable_area[i] = page.area[i];
  m_row_pixels = page.width + 1;
  m_raster_origin = {0, 0};
  m_raster_max_x = page.width + 10;
  m_raster_max_y = page.height + 1;

  m_actions.dot.set(this, m_plot_resolution > 400 ? raster_plotter_draw_over400dpi_dci_dot : raster_plotter_draw_dci_dot,
                    0, 1);
  m_current_options.set_pattern_scale(m_plot_resolution * 0.5);
  m_plotter_options.set_fat_dots_as_squares(false);
  m_current_options.set_color_system(static_cast<MX_Color_System>(m_color_system));
  m_current_options.set_window_size({m_raster_max_x, m_raster_max_y});
  if (m_color_system == MX_Bitonal_Color_System)
    m_current_options.set_bitonal_format((m_background_color & 0xFFFFFFu) == 0 ? MX_Bitonal_Msb_White
                                                                               : MX_Bitonal_Msb_Black);

  const int slot = m_plot_resolution == 360 ? at_360 : at_720;
  m_resolution_settings = {m_settings.gamma_mode[slot],      m_settings.both_side_process[slot],
                           m_settings.vacuum_index[slot],    m_settings.feed_offset[slot],
                           m_settings.paper_thick[slot],     m_settings.ink_density[slot],
                           m_settings.platen_gap_mode[slot], m_settings.roll_tension_mode[slot],
                           m_settings.page_drying_time[slot]};
  return 0;
}

void RASTER_Driver::determine_media_source() {
  static constexpr const char16_t* source_names[media_source_count] = {u"P0", u"P1", u"P2", u"P3"};
  m_media_source = media_roll;
  auto media = media_configuration_of(own_definition());
  if (!media) return;
  for (int source = 0; source < media_source_count; ++source)
    if (media->get_media_source_name().str() == source_names[source]) m_media_source = source;
}

void RASTER_Driver::determine_media_size_index() {
  auto media = media_configuration_of(own_definition());
  std::span<const Paper_Size_Row> list = paper_size_list(m_device_id, m_media_source);
  if (!media || list.empty()) return;
  int row = find_paper_size_row(list, media->get_media_size_name().str());
  // A size this list lacks prints as a user-defined size rather than as a row of another list.
  if (row < 0) row = find_paper_size_row(list, user_defined_name);
  if (row >= 0) m_media_size_index = row;
}

void RASTER_Driver::determine_color_output() {
  auto rcm = rcm_configuration_of(own_definition());
  if (!rcm) return;
  const int depth = rcm->get_color_depth().get_depth_code();
  m_color_output = depth == 4 || depth == 256 ? 1 : 0;
}

void RASTER_Driver::determine_copy_count() {
  auto media = media_configuration_of(own_definition());
  if (media) m_copies = media->get_copies();
}

void RASTER_Driver::compute_page_margins(int, float width, float length, int media_flag, Job_Settings& job) {
  std::span<const Paper_Size_Row> list = paper_size_list(m_device_id, m_media_source);
  if (m_media_size_index < 0 || static_cast<size_t>(m_media_size_index) >= list.size()) return;
  const Paper_Size_Row& row = list[m_media_size_index];
  const Source_Margins& source = source_margins[m_media_source];
  const int dpi = m_plot_resolution;

  if (dpi == 360 || dpi == 720) {
    const int scale = dpi / 360;
    if (is_user_defined(row))
      put_user_defined_sizes(job, source, width, length, dpi, scale);
    else
      put_row_sizes(job, row, scale);
    job.put(job_settings::reserved_34, 0);
    job.put(job_settings::margin, source.margin * scale);
    job.put(job_settings::borderless_extension, source.borderless_extension * scale);
  }
  job.put(job_settings::paper_code, row.paper_code);
  job.put(job_settings::media_source, source.source_code);
  job.put(job_settings::media_flags,
          static_cast<int32_t>(media_flag ? source.media_flags_with_flag : source.media_flags));
}
