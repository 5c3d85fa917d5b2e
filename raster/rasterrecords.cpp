// The records handed to the rendering library, and the texts and paths they point to.
#include <algorithm>
#include <cstring>
#include <string>

#include "definition_parts.h"
#include "name_codes.h"
#include "print_modes.h"
#include "raster.h"
#include "rasteroutput.h"

// Turns the driver's state, the print-mode row and the system's names into the records the
// rendering library reads. The records hold plain pointers into the static buffers below, so
// refilling a buffer changes what an already filled record points to. fill_job_settings chooses
// the print-mode row and keeps its number, from which fill_page_settings later takes the mode
// code. Names pass from UTF-16 through 8 bits to UTF-8 in one shared scratch buffer, and put_text
// copies each out before the next conversion overwrites it.
char User_Name_Text[record_text_size] = {};
char Computer_Name_Text[record_text_size] = {};
char Driver_Name_Text[record_text_size] = {};
char System_Text[record_text_size] = {};
char Job_Name_Text[record_text_size] = {};
char Utf8_Scratch[record_text_size] = {};
// Holds the UTF-16 step of convert_to_utf8; a text too long for it uses a local string instead.
static char16_t Wide_Scratch[record_text_size] = {};

char Rendering_Library_Path[library_path_size] = {};
char Module_Paths[3][library_path_size] = {};
const char* Module_Path_List[2] = {};

namespace {

// Interface 9 hands the library texts in the thread's ANSI code page.
constexpr UINT record_code_page = kervo::series::ansi_code_page_texts ? CP_ACP : 1252;

// The first two always go out as modules, the third only with m_color4_mode, yet
// maker_library_paths_fit checks all three.
constexpr const char* companion_names[3] = {"K_RBT8D1.DLL", "K_RUPY3C.DLL", "K_FZL5MV.DLL"};

// A text field of Job_Identity and the length field that goes with it.
struct Identity_Text {
  job_identity::Field<const char*> text;
  job_identity::Field<int32_t> length;
};
constexpr Identity_Text user_name_field{job_identity::user_name, job_identity::user_name_length};
constexpr Identity_Text computer_name_field{job_identity::computer_name, job_identity::computer_name_length};
constexpr Identity_Text driver_name_field{job_identity::driver_name, job_identity::driver_name_length};
constexpr Identity_Text system_text_field{job_identity::system_text, job_identity::system_text_length};

// Copies `text` into a process-wide text buffer and points a record field and its length at it.
void put_text(Job_Identity& identity, Identity_Text field, char* buffer, const char* text) {
  // The search stops after 259 bytes, so the cleared buffer always keeps a final NUL. "KERVO MVX
  // 1.00" gives a length of 14.
  const size_t length = static_cast<size_t>(std::find(text, text + record_text_size - 1, '\0') - text);
  // Clearing the whole buffer leaves no tail of a longer earlier text; `text` must therefore not
  // point into `buffer`.
  std::memset(buffer, 0, record_text_size);
  std::memcpy(buffer, text, length);
  identity.put(field.text, buffer);
  identity.put(field.length, static_cast<int32_t>(length));
}

// A system name cut to `limit` bytes in 8 bits, then to `limit` bytes in UTF-8.
void put_system_name(RASTER_Driver& device, Job_Identity& identity, Identity_Text field, char* buffer,
                     const char16_t* name, int limit) {
  char text[record_text_size];
  to_8bit(name, text, record_text_size);
  // The second cut is still needed because UTF-8 can be longer: 48 accented letters of one byte
  // each take 96 bytes, and a limit of 48 then keeps 24 of them.
  if (static_cast<int>(std::strlen(text)) > limit) text[limit] = '\0';
  put_text(identity, field, buffer, utf8_cut(device, text, limit));
}

void put_utf8_text(RASTER_Driver& device, Job_Identity& identity, Identity_Text field, char* buffer,
                   const char* text, int limit) {
  put_text(identity, field, buffer, utf8_cut(device, text, limit));
}

std::string system_text() {
  std::string text = "WinNT.";
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // A failed call or a major version outside 4 to 6 leaves the bare "WinNT."; version 6.1 gives
  // "WinNT.6.1".
  if (GetVersionExW(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 4 &&
      info.dwMajorVersion <= 6)
    text += std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion);
  return text;
}

// Suction in percent by VacuumIndex.
constexpr uint16_t suction_levels[] = {100, 84, 66, 50, 34};

}  // namespace

// The text is measured, converted whole and only then cut, because WideCharToMultiByte fails on a
// short buffer instead of filling it. Clearing `out` first makes a failed conversion an empty
// text. `size` must be at least 1.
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

// Folder and name are joined with no separator added, so Maker_DLL_Folder has to end with its own.
bool maker_library_path(const char* name, char* path) {
  // Converted whole, so a folder that does not fit is seen rather than cut.
  std::string folder(static_cast<size_t>(library_path_size) * 3, '\0');
  to_8bit(Maker_DLL_Folder, folder.data(), static_cast<int>(folder.size()));
  // Drops the padding NULs; with them the size would stay 3072 and every path would be refused.
  folder.resize(std::strlen(folder.c_str()));
  path[0] = '\0';
  // The equal case is refused to keep room for the NUL: with a 12-character name, a folder of 1011
  // bytes fits and one of 1012 does not.
  if (folder.size() + std::strlen(name) >= static_cast<size_t>(library_path_size)) return false;
  std::strcpy(path, (folder + name).c_str());
  return true;
}

// Builds the paths in a local buffer, so those a running job points to stay untouched. The fill
// methods ignore the result of maker_library_path and would send an empty path, so this check
// belongs before them.
bool maker_library_paths_fit() {
  char path[library_path_size];
  return maker_library_path("K_RBN4Q2.DLL", path) &&
         std::all_of(std::begin(companion_names), std::end(companion_names),
                     [&](const char* name) { return maker_library_path(name, path); });
}

void RASTER_Driver::fill_job_settings(Job_Settings& job) {
  float width = 0, length = 0;
  int media_flag = 0;
  if (auto media = media_configuration_of(own_definition())) {
    const MX_Float_Rect& area = media->get_area();
    // Both bounds count as part of the area: 0 to 99 gives a width of 100. Without a media
    // configuration both sizes stay 0.
    width = area.x_max - area.x_min + 1;
    length = area.y_max - area.y_min + 1;
    media_flag = media->get_media_flag().get_value() != 0 ? 1 : 0;
  }
  maker_library_path("K_RBN4Q2.DLL", Rendering_Library_Path);

  const bool color = m_color_output != 0;
  const bool second = m_cartridge_option != 0;
  // The row number is kept in the driver for fill_page_settings; the cartridge option also decides
  // which of the paper kinds is used.
  m_print_mode_row = print_mode_row_number(color, second, m_page_paper_kind[second ? 1 : 0], m_plot_resolution);
  const Print_Mode_Row& row = print_mode_set(color)[m_print_mode_row];

  job.put(job_settings::version, 8);
  job.put(job_settings::print_mode, row[pm_fixed_7]);
  job.put(job_settings::color_mode, row[pm_color_mode]);
  job.put(job_settings::resolution_1, row[pm_resolution_1]);
  job.put(job_settings::resolution_2, row[pm_resolution_2]);
  job.put(job_settings::resolution_3, row[pm_resolution_3]);
  job.put(job_settings::resolution_4, row[pm_resolution_4]);
  // The first argument is 0 at a resolution of 360 and 1 at any other.
  compute_page_margins(m_plot_resolution != 360 ? 1 : 0, width, length, media_flag, job);
  job.put(job_settings::media_type, row[pm_media_type]);
  job.put(job_settings::mode_source, row[pm_mode_source]);
  job.put(job_settings::reserved_44, 0);
  job.put(job_settings::print_flags, row[pm_print_flags] | (m_resolution_settings.both_side_process ? 4 : 0));
  job.put(job_settings::reserved_50, 0);
  job.put(job_settings::reserved_5C, 0xFFFF);
  job.put(job_settings::reserved_60, 0);
  job.put(job_settings::color_mode_2, row[pm_color_mode_2]);
  job.put(job_settings::borderless, nullptr);
  job.put(job_settings::reserved_80, 0);
  job.put(job_settings::reserved_98, 0);
  job.put(job_settings::reserved_A0, 0);
  job.put(job_settings::reserved_A8, 0);
  job.put(job_settings::reserved_B0, 0);
  job.put(job_settings::library_path, Rendering_Library_Path);
}

void RASTER_Driver::fill_paper_settings(Paper_Settings& paper) {
  const Resolution_Settings& s = m_resolution_settings;
  paper.put(paper_settings::version, 3);
  paper.put(paper_settings::paper_id, 1759);
  // A density of 0 gives 1024, 50 gives 1536 and -100 gives 0. The clamp comes before the cast
  // because converting a double outside the int32_t range is undefined.
  paper.put(paper_settings::ink_density_scale,
            static_cast<int32_t>(std::clamp((s.ink_density / 100.0 + 1) * 1024, -2147483648.0, 2147483647.0)));
  // The cast wraps a negative offset, so -5 is sent as 65531.
  paper.put(paper_settings::feed_offset, static_cast<uint16_t>(s.feed_offset));
  paper.put(paper_settings::reserved_0E, 0);
  paper.put(paper_settings::thickness, static_cast<uint16_t>(s.paper_thick));
  // An index outside the table writes nothing, which leaves the record's initial 0; index 2 sends
  // 66.
  if (s.vacuum_index >= 0 && s.vacuum_index < static_cast<int>(std::size(suction_levels)))
    paper.put(paper_settings::suction, suction_levels[s.vacuum_index]);
  paper.put(paper_settings::drying_time, static_cast<uint16_t>(s.page_drying_time));
  paper.put(paper_settings::platen_gap, static_cast<uint16_t>(name_code(platen_gap_list, s.platen_gap_mode)));
  paper.put(paper_settings::reserved_1E, 0);
  paper.put(paper_settings::roll_tension,
            static_cast<uint16_t>(name_code(roll_tension_list, s.roll_tension_mode)));
}

void RASTER_Driver::fill_job_identity(Job_Identity& identity) {
  identity.put(job_identity::version, 5);
  if (m_color4_mode) identity.put(job_identity::reserved_08, 0);
  identity.put(job_identity::reserved_10, 0);

  WCHAR user[64] = {};
  DWORD size = 64;
  // The size counts the NUL, so a name of more than 63 characters makes the call fail and goes out
  // as an empty text.
  if (!GetUserNameW(user, &size)) user[0] = 0;
  put_system_name(*this, identity, user_name_field, User_Name_Text, user, 48);

  // Only the pointer and the current length are taken here, so Job_Name_Text must be filled before
  // this method runs.
  identity.put(job_identity::job_name, Job_Name_Text);
  identity.put(job_identity::job_name_length, static_cast<int32_t>(std::strlen(Job_Name_Text)));

  WCHAR computer[16] = {};
  // Set again because GetUserNameW has overwritten it; 16 is the longest NetBIOS name of 15
  // characters and its NUL.
  size = 16;
  if (!GetComputerNameW(computer, &size)) computer[0] = 0;
  put_system_name(*this, identity, computer_name_field, Computer_Name_Text, computer, 32);
  identity.put(job_identity::reserved_44, 0);
  identity.put(job_identity::reserved_48, 0);

  put_utf8_text(*this, identity, driver_name_field, Driver_Name_Text, "KERVO MVX 1.00", 40);
  // The temporary string lives until the end of this statement, by which time put_text has copied
  // its text.
  put_utf8_text(*this, identity, system_text_field, System_Text, system_text().c_str(), 40);

  identity.put(job_identity::reserved_70, nullptr);
  identity.put(job_identity::reserved_78, 0);
  identity.put(job_identity::reserved_80, nullptr);
  identity.put(job_identity::reserved_88, 0);
}

void RASTER_Driver::fill_module_list(Module_List& modules) {
  maker_library_path(companion_names[0], Module_Paths[0]);
  maker_library_path(companion_names[1], Module_Paths[1]);
  // With an empty name the result is the folder alone, so the list still has one entry and the
  // count of 1 holds in both cases.
  maker_library_path(m_color4_mode ? companion_names[2] : "", Module_Paths[2]);
  Module_Path_List[0] = Module_Paths[2];
  Module_Path_List[1] = nullptr;

  modules.put(module_list::first_module, Module_Paths[0]);
  modules.put(module_list::second_module, Module_Paths[1]);
  modules.put(module_list::path_list, Module_Path_List);
  modules.put(module_list::count, 1);
  modules.put(module_list::write_callback, &spool_write_callback);
  modules.put(module_list::reserved_28, 0);
}

void RASTER_Driver::fill_page_settings(Page_Settings& page) {
  const bool color = m_color_output != 0;
  const bool second = m_cartridge_option != 0;
  auto set = print_mode_set(color);
  int index = m_print_mode_row;
  // A stored number that does not fit the current set, such as -1, is worked out again from the
  // same inputs as in fill_job_settings, which keeps the index below inside the table.
  if (index < 0 || static_cast<size_t>(index) >= set.size())
    index = print_mode_row_number(color, second, m_page_paper_kind[second ? 1 : 0], m_plot_resolution);
  const Print_Mode_Row& row = set[index];

  int32_t mode = row[pm_mode_code];
  // Grey output keeps the row's own code. Colour keeps it only without the cartridge option and
  // with a mode source of 1; otherwise the user's colour correction replaces it.
  if (color && (second || row[pm_mode_source] != 1)) mode = name_code(color_correction_list, m_color_correct_mode);

  page.put(page_settings::version, 3);
  page.put(page_settings::mode_code, mode);
  page.put(page_settings::reserved_08, 0);
  page.put(page_settings::reserved_0C, 3);
  page.put(page_settings::reserved_10, {});
  page.put(page_settings::gamma, name_code(gamma_list, m_resolution_settings.gamma_mode));
  page.put(page_settings::reserved_2C, 0);
  page.put(page_settings::reserved_30, {});
}

// Each call overwrites the result of the one before, so copy it first. A limit of 0 or less does
// not cut.
const char* utf8_cut(RASTER_Driver& device, const char* text, int limit) {
  device.convert_to_utf8(text);
  device.truncate_utf8(Utf8_Scratch, static_cast<int>(std::strlen(Utf8_Scratch)), limit);
  return Utf8_Scratch;
}

// Returns the UTF-8 size with its NUL, which can exceed what Utf8_Scratch holds after a cut, or
// the non-positive count of a failed first conversion.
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
  // The count includes the NUL, so 259 UTF-16 units still fit the static buffer.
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
  // The copy filled all 260 bytes without a NUL; this call writes one at index 259 or at the
  // character boundary just before it.
  truncate_utf8(Utf8_Scratch, record_text_size, record_text_size - 1);
  return utf8_count;
}

// Requires `length` to be the real byte count: it is what makes reading text[limit] valid. Take
// the bytes 61 C3 A9 E2 82 AC. A limit of 4 ends on the lead byte E2 and cuts at 3; a limit of 5
// ends inside that character and steps back to 3; a limit of 3 ends on a whole character and
// stays.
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
