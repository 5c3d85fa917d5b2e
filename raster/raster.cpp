/*
 * Builds and configures the plotter device that the host obtains through the exported factory at
 * the end. The constructor fills in the renderer options and action records, set_error_handler
 * creates the plotter output, and set_plotter_definition copies the host's definition and turns
 * its custom items into device settings. set_error_handler has to come before
 * set_plotter_definition, which throws when there is no plotter output to initialise. The item
 * readers treat a missing or wrongly typed item as absent, and each setting decides what absence
 * means. Active_Driver and Maker_DLL_Folder are shared by the whole process, so a second device
 * overwrites what the first one stored there.
 */
#include "raster.h"

#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "custom_items.h"
#include "definition_parts.h"
#include "driver_error.h"
#include "mfcdll1.h"
#include "rasterpldef.h"

RASTER_Driver* Active_Driver = nullptr;
char16_t Maker_DLL_Folder[maker_dll_folder_size] = {};

// LoadStringW returns the number of characters copied, without the terminator, and 0 on failure.
// The string is built from that count, so the uninitialised buffer is never read after a failed
// load. Longer resources are cut to 4,095 characters.
std::u16string resource_text(int id) {
  WCHAR text[4096];
  int n = LoadStringW(get_resource_handle(), static_cast<UINT>(id), text, 4096);
  return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

namespace {

constexpr char16_t where_set_error_handler[] = u"RASTER_Driver::set_error_handler";
constexpr char16_t where_get_plotter_definition[] = u"RASTER_Driver::get_plotter_definition";

// ---- custom configuration items

// The item's data when it is present and of the type the device reads it as.
const MX_Custom_Data* item_data(const MX_Custom_Configurations* items, custom_item::Id id, MX_Custom_Data::Type type) {
  // A null collection, a missing item, an item without data and data of another type all give
  // null. The type test is what makes the static_casts in boolean_item and long_item valid.
  if (!items) return nullptr;
  MX_Smart_Pointer<MX_Custom_Config_Item> item = items->find(custom_item::name(id));
  const MX_Custom_Data* data = item ? item->get_data() : nullptr;
  return data && data->get_type() == type ? data : nullptr;
}

// An absent item stays distinct from one that is present and false; read_substitution depends on
// the difference.
std::optional<bool> boolean_item(const MX_Custom_Configurations* items, custom_item::Id id) {
  auto* data = static_cast<const MX_Std_Boolean_Custom_Data*>(item_data(items, id, MX_Custom_Data::Boolean_Data));
  return data ? std::optional<bool>(data->get_value()) : std::nullopt;
}

std::optional<int32_t> long_item(const MX_Custom_Configurations* items, custom_item::Id id) {
  auto* data = static_cast<const MX_Std_Long_Custom_Data*>(item_data(items, id, MX_Custom_Data::Long_Data));
  return data ? std::optional<int32_t>(data->get_value()) : std::nullopt;
}

// Items hold colours as 0x00BBGGRR.
RGB_Bytes color_bytes(int32_t item) {
  // The unsigned copy keeps the shifts free of sign extension, and each cast keeps the low 8 bits.
  // For example, 0x00FF8000 gives red 0, green 128, blue 255; the top byte is dropped.
  auto v = static_cast<uint32_t>(item);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

// White swaps to 0, 0, 0, which prints black like black itself.
RGB_Bytes swap_bytes(int32_t item) {
  RGB_Bytes bytes = color_bytes(item);
  return bytes == RGB_Bytes{255, 255, 255} ? RGB_Bytes{0, 0, 0} : bytes;
}

// The setting of each long item, in the order the device reads them; an absent item keeps its setting.
struct Long_Item {
  custom_item::Id item;
  // A function returning a reference, not a member pointer, because some settings are elements of
  // arrays inside m_settings.
  int32_t& (*setting)(RASTER_Driver&);
};

// clang-format off
constexpr Long_Item long_items[] = {
  {custom_item::device_id,           [](RASTER_Driver& d) -> int32_t& { return d.m_device_id; }},
  {custom_item::paper_kind_mk_color, [](RASTER_Driver& d) -> int32_t& { return d.m_settings.paper_kind_mk_color; }},
  {custom_item::paper_kind_mk_mono,  [](RASTER_Driver& d) -> int32_t& { return d.m_settings.paper_kind_mk_mono; }},
  {custom_item::paper_kind_pk_color, [](RASTER_Driver& d) -> int32_t& { return d.m_settings.paper_kind_pk_color; }},
  {custom_item::paper_kind_pk_mono,  [](RASTER_Driver& d) -> int32_t& { return d.m_settings.paper_kind_pk_mono; }},
  {custom_item::color_correct_mode,  [](RASTER_Driver& d) -> int32_t& { return d.m_color_correct_mode; }},
  {custom_item::cartridge_option,    [](RASTER_Driver& d) -> int32_t& { return d.m_cartridge_option; }},
  {custom_item::color4_mode,         [](RASTER_Driver& d) -> int32_t& { return d.m_color4_mode; }},
  {custom_item::gamma_360,           [](RASTER_Driver& d) -> int32_t& { return d.m_settings.gamma_mode[at_360]; }},
  {custom_item::gamma_720,           [](RASTER_Driver& d) -> int32_t& { return d.m_settings.gamma_mode[at_720]; }},
  {custom_item::both_side_360,       [](RASTER_Driver& d) -> int32_t& { return d.m_settings.both_side_process[at_360]; }},
  {custom_item::both_side_720,       [](RASTER_Driver& d) -> int32_t& { return d.m_settings.both_side_process[at_720]; }},
  {custom_item::roll_tension_360,    [](RASTER_Driver& d) -> int32_t& { return d.m_settings.roll_tension_mode[at_360]; }},
  {custom_item::roll_tension_720,    [](RASTER_Driver& d) -> int32_t& { return d.m_settings.roll_tension_mode[at_720]; }},
  {custom_item::feed_offset_360,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.feed_offset[at_360]; }},
  {custom_item::feed_offset_720,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.feed_offset[at_720]; }},
  {custom_item::ink_density_360,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.ink_density[at_360]; }},
  {custom_item::ink_density_720,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.ink_density[at_720]; }},
  {custom_item::drying_time_360,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.page_drying_time[at_360]; }},
  {custom_item::drying_time_720,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.page_drying_time[at_720]; }},
  {custom_item::paper_thick_360,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.paper_thick[at_360]; }},
  {custom_item::paper_thick_720,     [](RASTER_Driver& d) -> int32_t& { return d.m_settings.paper_thick[at_720]; }},
  {custom_item::vacuum_360,          [](RASTER_Driver& d) -> int32_t& { return d.m_settings.vacuum_index[at_360]; }},
  {custom_item::vacuum_720,          [](RASTER_Driver& d) -> int32_t& { return d.m_settings.vacuum_index[at_720]; }},
  {custom_item::platen_gap_360,      [](RASTER_Driver& d) -> int32_t& { return d.m_settings.platen_gap_mode[at_360]; }},
  {custom_item::platen_gap_720,      [](RASTER_Driver& d) -> int32_t& { return d.m_settings.platen_gap_mode[at_720]; }},
};
// clang-format on

// Every long item from Device_ID on, in the table's order, and nothing else.
constexpr bool long_items_follow_the_table() {
  // Evaluated at compile time, so a long item added to the item table without a row here, or in
  // another position, stops the build. The size test comes first because the loop compares
  // position by position: row i must be item device_id + i.
  if (std::size(long_items) != custom_item::count - custom_item::device_id) return false;
  for (size_t i = 0; i < std::size(long_items); ++i) {
    const custom_item::Row& row = custom_item::table[long_items[i].item];
    // Only items declared as unchanged when absent may be listed, since read_long_settings writes
    // nothing for an absent item.
    if (row.id != custom_item::device_id + static_cast<int>(i) || row.type != custom_item::long_data ||
        row.absent != custom_item::unchanged)
      return false;
  }
  return true;
}
static_assert(long_items_follow_the_table());

void read_background_color(RASTER_Driver& d, const MX_Custom_Configurations* items) {
  // An absent item counts as 0, which gives opaque black, 0xFF000000. The OR forces alpha to 255
  // whatever the item's top byte holds.
  d.m_background_color = static_cast<uint32_t>(long_item(items, custom_item::back_color).value_or(0)) | 0xFF000000u;
}

// Reads substitution n, 0 to 2. It stays active only when its switch is present and true and both
// of its colours are present; one missing colour turns it off.
void read_substitution(Custom_Settings& s, const MX_Custom_Configurations* items, int n) {
  static constexpr custom_item::Id convert[] = {custom_item::convert_1, custom_item::convert_2, custom_item::convert_3};
  static constexpr custom_item::Id compare[] = {custom_item::compare_1, custom_item::compare_2, custom_item::compare_3};
  static constexpr custom_item::Id swap[] = {custom_item::swap_1, custom_item::swap_2, custom_item::swap_3};
  std::optional<bool> on = boolean_item(items, convert[n]);
  s.convert[n] = on.value_or(false);
  // Without a switch the colours are not looked up, and s.compare[n] and s.swap[n] keep their
  // earlier values; they count only while s.convert[n] is set.
  if (!on) return;
  if (auto color = long_item(items, compare[n]))
    s.compare[n] = color_bytes(*color);
  else
    s.convert[n] = 0;
  if (auto color = long_item(items, swap[n]))
    s.swap[n] = swap_bytes(*color);
  else
    s.convert[n] = 0;
}

// Colour conversion stays on only when it has something to do; the image actions rely on that.
void read_color_conversion(Custom_Settings& s, const MX_Custom_Configurations* items) {
  s.change_color = boolean_item(items, custom_item::change_color).value_or(false);
  // Cleared before the early return, so nothing from a previously set definition stays active when
  // conversion is off.
  s.draw_to_black = 0;
  for (int32_t& on : s.convert) on = 0;
  if (!s.change_color) return;
  s.draw_to_black = boolean_item(items, custom_item::draw_to_black).value_or(false);
  // All-black printing excludes the substitutions, so their items are not even read and convert
  // stays 0.
  if (!s.draw_to_black)
    for (int n = 0; n < 3; ++n) read_substitution(s, items, n);
  if (!s.draw_to_black && !s.convert[0] && !s.convert[1] && !s.convert[2]) s.change_color = 0;
}

void read_long_settings(RASTER_Driver& d, const MX_Custom_Configurations* items) {
  // A setting whose item is absent keeps its present value, including one read from an earlier
  // definition; the colour conversion switches are reset instead.
  for (const Long_Item& row : long_items)
    if (auto value = long_item(items, row.item)) row.setting(d) = *value;
}

[[noreturn]] void throw_copy_null() { throw_mx_error(101, where_set_error_handler, where_raster, revision_raster); }

// The own definition takes copies of the host definition's meta capabilities, capabilities and
// configuration, and its shoebox when it has one (else the default shoebox stays).
void adopt_host_parts(MX_Plotter_Definition& own, const MX_Plotter_Definition* host) {
  // All three copies are made and checked before the first setter runs, so a failed copy throws
  // with own still unchanged. The shoebox is optional and its absence is no error.
  if (!host) throw_copy_null();
  MX_Smart_Pointer<MX_Meta_Capabilities> meta;
  MX_Smart_Pointer<MX_Plotter_Capabilities> caps;
  MX_Smart_Pointer<MX_Plotter_Configuration> config;
  if (auto part = host->get_meta_capabilities()) meta = part->copy();
  if (auto part = host->get_plotter_capabilities()) caps = part->clone();
  if (auto part = host->get_plotter_configuration()) config = part->clone();
  if (!meta || !caps || !config) throw_copy_null();
  own.set_meta_capabilities(meta.get());
  own.set_plotter_capabilities(caps.get());
  own.set_plotter_configuration(config.get());
  if (auto shoebox = host->get_shoebox()) own.set_shoebox(shoebox.get());
}

void store_host_program_folder() {
  WCHAR program[2048];
  // A null module handle asks for the path of the process's executable. The call returns 0 on
  // failure and the full buffer size, 2048, when the path was cut; both lead to an empty folder.
  DWORD n = GetModuleFileNameW(nullptr, program, 2048);
  // A cut path names no folder we can trust.
  store_maker_dll_folder(n > 0 && n < 2048 ? program : nullptr);
}

}  // namespace

void store_maker_dll_folder(const char16_t* program_path) {
  // Emptied first, so every early return leaves an empty string and not the folder of an earlier
  // call.
  Maker_DLL_Folder[0] = 0;
  // Room for a letter, a colon and the terminator, and for 255 folder characters and the
  // terminator. _wsplitpath_s returns an error when a part does not fit.
  WCHAR drive[3], folder[256];
  if (!program_path || _wsplitpath_s(program_path, drive, 3, folder, 256, nullptr, 0, nullptr, 0) != 0) return;
  // The split folder keeps its trailing backslash, so "drv\" can follow directly: C:\App\host.exe
  // becomes C:\App\drv\.
  std::u16string text = std::u16string(drive) + folder + u"drv\\";
  // A length equal to the buffer size is refused too, because the terminator needs the last place.
  if (text.size() >= maker_dll_folder_size) return;
  // basic_string::copy writes no terminator, hence the line after it.
  text.copy(Maker_DLL_Folder, text.size());
  Maker_DLL_Folder[text.size()] = 0;
}

// ---- the device object

RASTER_Driver::RASTER_Driver() {
  m_device_options.set_buffer_depth(8);
  m_device_options.set_pixel_aspect(1.0);
  m_device_options.set_window_origin({0, 0});
  m_device_options.set_window_size({32767, 32767});
  // The standard actions go in first; the device's own five are set afterwards so that they are
  // the ones in force.
  set_standard_actions(false);
  m_actions.dot.set(this, raster_plotter_draw_dci_dot, 0, 1);
  m_actions.polytriangle.set(this, raster_plotter_draw_dci_polytriangle, 0, 1);
  m_actions.dc_image.set(this, dc_image_action, 0, 1);
  m_actions.dci_image.set(this, dci_image_action, 0, 1);
  m_actions.clear.set(this, raster_plotter_clear_drawing_buffer, 0, 1);
}

RASTER_Driver::~RASTER_Driver() {
  // Another device may have become the active one since; its pointer must survive the destruction
  // of this device.
  if (Active_Driver == this) Active_Driver = nullptr;
  // The plotter output goes first: it was initialised with the definition.
  m_plotter_io.reset();
  // The member is nulled before the delete, so nothing that runs later in the destruction finds a
  // dangling pointer.
  delete std::exchange(m_plotter_definition, nullptr);
  m_raster.release();
}

int RASTER_Driver::null_query() { return 0; }
MX_Renderer_Options& RASTER_Driver::get_renderer_options() { return m_device_options; }
const MX_Renderer_Options& RASTER_Driver::get_renderer_options_const() const { return m_device_options; }
MX_Option_Table& RASTER_Driver::get_option_table() { return m_option_table; }
void RASTER_Driver::update() {}
void RASTER_Driver::reserved_hook() {}
void RASTER_Driver::set_active_driver(RASTER_Driver* driver) {
  Active_Driver = driver;
  // Counts every call, even one with the same driver. Raster_Buffer::Dot_Memo records this count
  // to tell whether another action came after the last dot.
  ++m_action_count;
}

void RASTER_Driver::set_error_handler(MX_Smart_Pointer<MX_Error_Handler> handler) {
  m_error_handler = handler;
  std::unique_ptr<MX_Std_Plotter_Class_Factory> factory(new MX_Std_Plotter_Class_Factory);
  if (!factory) throw_mx_error(100, where_raster, u"pCF", revision_raster);
  // The factory is needed only for this call and is destroyed on return, while the device keeps
  // the output object.
  m_plotter_io = factory->MV_Create_Plotter_IO(handler);
  if (!m_plotter_io) throw_mx_error(100, where_raster, u"m_plotter_io", revision_raster);
}

// Makes a new definition on each call and keeps no pointer to it, so the caller has to dispose of
// it. The definition the device itself works with comes from own_definition.
MX_Plotter_Definition* RASTER_Driver::get_plotter_definition() {
  auto* definition = new MX_RASTER_Plotter_Definition(m_error_handler);
  if (!definition) throw_mx_error(101, where_get_plotter_definition, where_raster, revision_raster);
  return definition;
}

void RASTER_Driver::set_plotter_definition(const MX_Plotter_Definition* definition) {
  // The old definition goes before the new one is copied, so the argument must not be the device's
  // own definition. If copying throws, the member is left null and the unique_ptr frees the
  // unfinished definition.
  delete std::exchange(m_plotter_definition, nullptr);
  std::unique_ptr<MX_Plotter_Definition> own(new MX_RASTER_Plotter_Definition(m_error_handler));
  if (!own) throw_copy_null();
  adopt_host_parts(*own, definition);
  m_plotter_definition = own.release();

  // The items are read from the device's own copy, not from the host's object.
  auto items = custom_configuration_of(m_plotter_definition);
  read_background_color(*this, items.get());
  read_color_conversion(m_settings, items.get());
  read_long_settings(*this, items.get());
  store_host_program_folder();
  if (!m_plotter_io) throw_mx_error(101, where_set_error_handler, u"m_plotter_io", revision_raster);
  m_plotter_io->initialize(m_plotter_definition);
  spd_initialize_palette();
}

// C linkage and default visibility export the plain name, so the host can look it up in the
// library. The caller receives a new device, or null when memory ran out.
extern "C" __attribute__((visibility("default"))) MX_Plotter_Device_Data* MV_Create_Plotter_Device() {
#if KERVO_SERIES_MX_OBJECT_ALLOCATORS
  return new RASTER_Driver;  // MX_Object's allocator answers null and nothing is constructed
#else
  // The nothrow form covers the allocation only; an exception from the constructor would still
  // reach the caller.
  return new (std::nothrow) RASTER_Driver;
#endif
}
