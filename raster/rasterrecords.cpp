// The records handed to the rendering library, and the texts and paths they point to.
#include <algorithm>
#include <cstring>
#include <string>

#include "name_codes.h"
#include "print_modes.h"
#include "raster.h"
#include "rasteroutput.h"

char User_Name_Text[record_text_size] = {};
char Computer_Name_Text[record_text_size] = {};
char Driver_Name_Text[record_text_size] = {};
char System_Text[record_text_size] = {};
char Job_Name_Text[record_text_size] = {};
char Utf8_Scratch[record_text_size] = {};
static char16_t Wide_Scratch[record_text_size] = {};

char Rendering_Library_Path[library_path_size] = {};
char Module_Paths[3][library_path_size] = {};
const char* Module_Path_List[2] = {};

namespace {

// Interface 9 hands the library texts in the thread's ANSI code page.
constexpr UINT record_code_page = kervo::series::ansi_code_page_texts ? CP_ACP : 1252;

constexpr const char* companion_names[3] = {"K_RBT8D1.DLL", "K_RUPY3C.DLL", "K_FZL5MV.DLL"};

// Copies `text` into a process-wide text buffer and points a record field and its length at it.
void put_text(Job_Identity& identity, size_t offset, char* buffer, const char* text) {
  std::strncpy(buffer, text, record_text_size - 1);
  buffer[record_text_size - 1] = '\0';
  identity.put_ptr(offset, buffer);
  identity.put_i32(offset + 8, static_cast<int32_t>(std::strlen(buffer)));
}

// A system name cut to `limit` bytes in 8 bits, then to `limit` bytes in UTF-8.
void put_system_name(RASTER_Driver& device, Job_Identity& identity, size_t offset, char* buffer,
                     const char16_t* name, int limit) {
  char text[record_text_size];
  to_8bit(name, text, record_text_size);
  if (static_cast<int>(std::strlen(text)) > limit) text[limit] = '\0';
  device.convert_to_utf8(text);
  device.truncate_utf8(Utf8_Scratch, static_cast<int>(std::strlen(Utf8_Scratch)), limit);
  put_text(identity, offset, buffer, Utf8_Scratch);
}

void put_utf8_text(RASTER_Driver& device, Job_Identity& identity, size_t offset, char* buffer, const char* text,
                   int limit) {
  device.convert_to_utf8(text);
  device.truncate_utf8(Utf8_Scratch, static_cast<int>(std::strlen(Utf8_Scratch)), limit);
  put_text(identity, offset, buffer, Utf8_Scratch);
}

std::string system_text() {
  std::string text = "WinNT.";
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 4 &&
      info.dwMajorVersion <= 6)
    text += std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
  return text;
}

MX_Smart_Pointer<MX_Media_Configuration> media_configuration(const MX_Plotter_Definition* definition) {
  if (!definition) return {};
  auto config = definition->get_plotter_configuration();
  return config ? config->get_media_configuration() : MX_Smart_Pointer<MX_Media_Configuration>();
}

// Suction in percent by VacuumIndex.
constexpr uint16_t suction_levels[] = {100, 84, 66, 50, 34};

}  // namespace

void to_8bit(const char16_t* text, char* out, int size) {
  out[0] = '\0';
  int count = WideCharToMultiByte(record_code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return;
  std::string whole(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(record_code_page, 0, text, -1, whole.data(), count, nullptr, nullptr);
  size_t n = std::min(std::strlen(whole.c_str()), static_cast<size_t>(size - 1));
  std::memcpy(out, whole.data(), n);
  out[n] = '\0';
}

bool maker_library_path(const char* name, char* path) {
  // Converted whole, so a folder that does not fit is seen rather than cut.
  std::string folder(static_cast<size_t>(library_path_size) * 3, '\0');
  to_8bit(Maker_DLL_Folder, folder.data(), static_cast<int>(folder.size()));
  folder.resize(std::strlen(folder.c_str()));
  path[0] = '\0';
  if (folder.size() + std::strlen(name) >= static_cast<size_t>(library_path_size)) return false;
  std::strcpy(path, (folder + name).c_str());
  return true;
}

bool maker_library_paths_fit() {
  char path[library_path_size];
  return maker_library_path("K_RBN4Q2.DLL", path) &&
         std::all_of(std::begin(companion_names), std::end(companion_names),
                     [&](const char* name) { return maker_library_path(name, path); });
}

void RASTER_Driver::fill_job_settings(Job_Settings& job) {
  float width = 0, length = 0;
  int media_flag = 0;
  if (auto media = media_configuration(own_definition())) {
    const MX_Float_Rect& area = media->get_area();
    width = area.x_max - area.x_min + 1;
    length = area.y_max - area.y_min + 1;
    media_flag = media->get_media_flag().get_value() != 0 ? 1 : 0;
  }
  maker_library_path("K_RBN4Q2.DLL", Rendering_Library_Path);

  const bool color = m_color_output != 0;
  const bool second = m_cartridge_option != 0;
  m_print_mode_row = print_mode_row_number(color, second, m_page_paper_kind[second ? 1 : 0], m_plot_resolution);
  const Print_Mode_Row& row = print_mode_set(color)[m_print_mode_row];

  job.put_u16(0x00, 8);
  job.put_i32(0x04, row[pm_fixed_7]);
  job.put_i32(0x08, row[pm_color_mode]);
  job.put_i32(0x0C, row[pm_resolution_1]);
  job.put_i32(0x10, row[pm_resolution_2]);
  job.put_i32(0x14, row[pm_resolution_3]);
  job.put_i32(0x18, row[pm_resolution_4]);
  compute_page_margins(m_plot_resolution != 360 ? 1 : 0, width, length, media_flag, job);
  job.put_i32(0x3C, row[pm_media_type]);
  job.put_i32(0x40, row[pm_mode_source]);
  job.put_i32(0x44, 0);
  job.put_i32(0x48, row[pm_print_flags] | (m_resolution_settings.both_side_process ? 4 : 0));
  job.put_i32(0x50, 0);
  job.put_u16(0x5C, 0xFFFF);
  job.put_u64(0x60, 0);
  job.put_i32(0x68, row[pm_color_mode_2]);
  job.put_ptr(0x70, nullptr);
  job.put_u64(0x80, 0);
  job.put_u64(0x98, 0);
  job.put_i32(0xA0, 0);
  job.put_u64(0xA8, 0);
  job.put_i32(0xB0, 0);
  job.put_ptr(0xB8, Rendering_Library_Path);
}

void RASTER_Driver::fill_paper_settings(Paper_Settings& paper) {
  const Resolution_Settings& s = m_resolution_settings;
  paper.put_u16(0x00, 3);
  paper.put_i32(0x04, 1759);
  paper.put_i32(0x08, static_cast<int32_t>(std::clamp((s.ink_density / 100.0 + 1) * 1024, -2147483648.0, 2147483647.0)));
  paper.put_u16(0x0C, static_cast<uint16_t>(s.feed_offset));
  paper.put_u16(0x0E, 0);
  paper.put_u16(0x10, static_cast<uint16_t>(s.paper_thick));
  if (s.vacuum_index >= 0 && s.vacuum_index < static_cast<int>(std::size(suction_levels)))
    paper.put_u16(0x12, suction_levels[s.vacuum_index]);
  paper.put_u16(0x18, static_cast<uint16_t>(s.page_drying_time));
  paper.put_u16(0x1A, static_cast<uint16_t>(name_code(platen_gap_list, s.platen_gap_mode)));
  paper.put_u16(0x1E, 0);
  paper.put_u16(0x20, static_cast<uint16_t>(name_code(roll_tension_list, s.roll_tension_mode)));
}

void RASTER_Driver::fill_job_identity(Job_Identity& identity) {
  identity.put_u16(0x00, 5);
  if (m_color4_mode) identity.put_u64(0x08, 0);
  identity.put_i32(0x10, 0);

  WCHAR user[64] = {};
  DWORD size = 64;
  if (!GetUserNameW(user, &size)) user[0] = 0;
  put_system_name(*this, identity, 0x18, User_Name_Text, user, 48);

  identity.put_ptr(0x28, Job_Name_Text);
  identity.put_i32(0x30, static_cast<int32_t>(std::strlen(Job_Name_Text)));

  WCHAR computer[16] = {};
  size = 16;
  if (!GetComputerNameW(computer, &size)) computer[0] = 0;
  put_system_name(*this, identity, 0x38, Computer_Name_Text, computer, 32);
  identity.put_i32(0x44, 0);
  identity.put_i32(0x48, 0);

  put_utf8_text(*this, identity, 0x50, Driver_Name_Text, "KERVO MVX 1.00", 40);
  put_utf8_text(*this, identity, 0x60, System_Text, system_text().c_str(), 40);

  identity.put_ptr(0x70, nullptr);
  identity.put_i32(0x78, 0);
  identity.put_ptr(0x80, nullptr);
  identity.put_i32(0x88, 0);
}

void RASTER_Driver::fill_module_list(Module_List& modules) {
  maker_library_path(companion_names[0], Module_Paths[0]);
  maker_library_path(companion_names[1], Module_Paths[1]);
  maker_library_path(m_color4_mode ? companion_names[2] : "", Module_Paths[2]);
  Module_Path_List[0] = Module_Paths[2];
  Module_Path_List[1] = nullptr;

  modules.put_ptr(0x00, Module_Paths[0]);
  modules.put_ptr(0x08, Module_Paths[1]);
  modules.put_ptr(0x10, Module_Path_List);
  modules.put_i32(0x18, 1);
  modules.put_ptr(0x20, reinterpret_cast<const void*>(&spool_write_callback));
  modules.put_u64(0x28, 0);
}

void RASTER_Driver::fill_page_settings(Page_Settings& page) {
  const bool color = m_color_output != 0;
  const bool second = m_cartridge_option != 0;
  auto set = print_mode_set(color);
  int index = m_print_mode_row;
  if (index < 0 || static_cast<size_t>(index) >= set.size())
    index = print_mode_row_number(color, second, m_page_paper_kind[second ? 1 : 0], m_plot_resolution);
  const Print_Mode_Row& row = set[index];

  int32_t mode = row[pm_mode_code];
  if (color && (second || row[pm_mode_source] != 1)) mode = name_code(color_correction_list, m_color_correct_mode);

  page.put_u16(0x00, 3);
  page.put_i32(0x04, mode);
  page.put_i32(0x08, 0);
  page.put_i32(0x0C, 3);
  for (size_t offset = 0x10; offset <= 0x24; offset += 4) page.put_i32(offset, 0);
  page.put_i32(0x28, name_code(gamma_list, m_resolution_settings.gamma_mode));
  page.put_i32(0x2C, 0);
  for (size_t offset = 0x30; offset < 0x60; offset += 8) page.put_u64(offset, 0);
}

int RASTER_Driver::convert_to_utf8(const char* text) {
  int wide_count = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (wide_count <= 0) {
    Utf8_Scratch[0] = '\0';
    return wide_count;
  }
  // A text beyond the scratch buffers is still converted whole and then cut, so no earlier
  // text is left behind in Utf8_Scratch.
  std::u16string long_wide;
  char16_t* wide = Wide_Scratch;
  if (wide_count > record_text_size) {
    long_wide.resize(static_cast<size_t>(wide_count));
    wide = long_wide.data();
  }
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, wide_count);
  int utf8_count = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (utf8_count <= record_text_size) {
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, Utf8_Scratch, record_text_size, nullptr, nullptr);
    return utf8_count;
  }
  std::string whole(static_cast<size_t>(utf8_count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, whole.data(), utf8_count, nullptr, nullptr);
  std::memcpy(Utf8_Scratch, whole.data(), record_text_size);
  truncate_utf8(Utf8_Scratch, record_text_size, record_text_size - 1);
  return utf8_count;
}

void RASTER_Driver::truncate_utf8(char* text, int length, int limit) {
  if (length <= limit || limit <= 0) return;
  auto continuation = [&](int i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  const auto last = static_cast<unsigned char>(text[limit - 1]);
  int cut = limit;
  if (last >= 0xC0) {
    cut = limit - 1;
  } else if (last >= 0x80 && continuation(limit)) {
    cut = limit - 1;
    while (cut > 0 && continuation(cut)) --cut;
  }
  text[cut] = '\0';
}
