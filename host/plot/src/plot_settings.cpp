/*
 * Turns a saved plotter configuration and the command line's choices into the configuration held
 * by a plotter definition. check_setting_ranges needs only the parsed options and the static item
 * table, so it can run before a definition exists. apply_settings then reads the configuration
 * file and lays media, resolution with colour, and custom items over it, each checked against the
 * definition's capabilities. check_variant_offers reads back the result and compares it with the
 * driver's paper-size tables, so it has to follow apply_settings. Wrong choices leave as
 * exceptions: Settings_Error for what the deliverable lacks, Usage_Error for a range or a
 * combination that does not hold.
 */
#include "plot_settings.h"

#include <charconv>
#include <optional>
#include <vector>

#include "custom_items.h"
#include "deliverable_lookup.h"
#include "kervo_plotcfg.h"
#include "kervo_resource.h"
#include "media_names.h"
#include "paper_size_table.h"
#include "win32_stand_in.h"

namespace kervo::plot {

namespace {

using win32::from_utf8;
using win32::to_utf8;

std::string quoted(const MX_String& s) { return "\"" + to_utf8(s.str()) + "\""; }

// The media sources P0 to P3 in the order of the driver's paper-size name tables.
constexpr const char* source_names[media_source_count] = {"roll", "roll saving", "borderless roll", "manual feed"};

// The source the driver reads from a source name: P0 to P3, anything else the roll.
int source_number(const std::string& name) {
  for (int source = 0; source < media_source_count; ++source)
    if (name == "P" + std::to_string(source)) return source;
  return media_roll;
}

}  // namespace

// Searches the tables from P0 to P3 and returns the first exact, case-sensitive match, so a name
// standing in two tables is reported for the lower source. A null driver finds no table and gives
// nullopt, the same answer as for a user size.
std::optional<Listed_Size> listed_size(HMODULE driver, const std::string& size) {
  const std::u16string wide = from_utf8(size);
  for (int source = 0; source < media_source_count; ++source) {
    HRSRC found = driver ? FindResourceW(driver, paper_size_name_tables[source], RT_TEXT_TABLE) : nullptr;
    const auto* table = found ? static_cast<const RES_TEXT_TABLE*>(LockResource(LoadResource(driver, found))) : nullptr;
    // A source without a usable table is passed over, and the search goes on with the next one.
    if (!table || !table->texts) continue;
    // A null text is skipped but still counts as a row: with texts "A", null, "B", the size "B" is
    // row 2. The row must stay the table's own index because variant_offers hands it to
    // paper_size_list_index.
    for (uint32_t i = 0; i < table->count; ++i)
      if (table->texts[i] && wide == table->texts[i]) return Listed_Size{source, i};
  }
  return std::nullopt;
}

bool is_printer_variant(int variant) { return variant >= 0 && variant < device_id_count; }

// The variant is checked first, so paper_size_list_index is asked only about variants within
// range. Its negative result means that the variant's list lacks the row.
bool variant_offers(int variant, const std::optional<Listed_Size>& size) {
  if (!is_printer_variant(variant)) return false;
  return !size || paper_size_list_index(variant, size->source, size->row) >= 0;
}

// Each step allows for the one before having found nothing, so a missing configuration, item list,
// item or value ends as 0. A caller cannot tell that 0 from a stored variant 0. The type is tested
// before the static_cast, which checks nothing itself.
int configured_variant(const MX_Plotter_Definition& definition) {
  MX_Smart_Pointer<MX_Plotter_Configuration> config = definition.get_plotter_configuration();
  MX_Smart_Pointer<MX_Custom_Configurations> items = config ? config->get_custom_configuration() : nullptr;
  MX_Smart_Pointer<MX_Custom_Config_Item> item = items ? items->find(u"Device_ID") : nullptr;
  const MX_Custom_Data* data = item ? item->get_data() : nullptr;
  return data && data->get_type() == MX_Custom_Data::Long_Data
             ? static_cast<const MX_Std_Long_Custom_Data*>(data)->get_value()
             : 0;
}

namespace {

std::vector<std::string> own_media_names(const MX_Media_Capabilities& caps) {
  std::vector<std::string> names;
  for (const MX_Media_Size& size : caps.media_sizes()) names.push_back(to_utf8(size.get_name().str()));
  return names;
}

// A name of the deliverable's language, or of any other (the shipped configuration holds English
// names), as the deliverable's own.
std::string resolved_media_name(const Media_Names& names, const std::string& name) {
  if (std::optional<std::string> own = names.own_name(name)) return *own;
  std::string line = "media size \"" + name + "\" is not offered by this deliverable; the closest are";
  const std::vector<std::string> closest = names.closest(name, 3);
  for (size_t i = 0; i < closest.size(); ++i) line += (i ? ", " : " ") + closest[i];
  throw Settings_Error(line + " (--describe lists them)");
}

// Works on a local copy and hands it back as the last step, so a size or source that is refused
// throws before set_media_configuration is reached.
void apply_media(const MX_Plotter_Capabilities& caps, MX_Plotter_Configuration& config, const Plot_Options& o,
                 HMODULE driver) {
  MX_Smart_Pointer<MX_Media_Capabilities> media_caps = caps.get_media_capabilities();
  MX_Smart_Pointer<MX_Media_Configuration> held = config.get_media_configuration();
  if (!media_caps || !held) throw Settings_Error("the plotter definition has no media capabilities or configuration");
  MX_Media_Configuration media(*held);
  const Media_Names names(own_media_names(*media_caps));
  // The saved name is resolved even without --media, since the file may hold it in another
  // language. The lookups below, in the capabilities and in the driver's tables, need the
  // deliverable's own name.
  const std::string size_name =
      resolved_media_name(names, o.media ? *o.media : to_utf8(media.get_media_size_name().str()));
  media.set_media_size_name(from_utf8(size_name));
  const MX_Media_Size* size = media_caps->get_media_size(media.get_media_size_name().c_str());
  if (!size) throw Settings_Error("media size " + quoted(media.get_media_size_name()) + " is not offered by this deliverable");
  // Only a size from the command line brings its printable area along; without --media the area
  // read from the configuration file stays.
  if (o.media) {
    const MX_Media_Description* description =
        media_caps->get_media_descriptions().find(size->get_description_name().c_str());
    if (!description) throw Settings_Error("media size " + quoted(size->get_name()) + " has no description");
    media.set_area(description->get_printable_area());
  }
  // A size of a source's list is printed from that source only (check_variant_offers refuses
  // --source naming another).
  std::optional<std::string> source = o.source;
  // The source follows the size only when --media is given without --source: a size found in the
  // third table, source 2, selects "P2". An explicit --source is kept, and a user size leaves the
  // configured source alone.
  if (const std::optional<Listed_Size> listed = o.media && !source ? listed_size(driver, size_name) : std::nullopt)
    source = "P" + std::to_string(listed->source);
  if (source) {
    bool offered = false;
    for (const MX_String& s : media_caps->media_sources()) offered = offered || to_utf8(s.str()) == *source;
    if (!offered) throw Settings_Error("media source " + *source + " is not offered by this deliverable");
    media.set_media_source_name(from_utf8(*source));
  }
  if (o.copies) media.set_copies(*o.copies);
  config.set_media_configuration(&media);
}

// Colour and grey share the true colour system and differ by the sign of the depth code: positive
// is colour, negative is grey, and 0 fits neither. For bitonal the depth code does not matter.
bool entry_fits(const MX_ResColorMem_Entry& entry, Color_Choice choice) {
  switch (choice) {
    case Color_Choice::truecolor:
      return entry.get_color_system() == MX_True_Color_System && entry.get_depth_code() > 0;
    case Color_Choice::grey:
      return entry.get_color_system() == MX_True_Color_System && entry.get_depth_code() < 0;
    case Color_Choice::palette:
      return entry.get_color_system() == MX_Palette_Color_System && entry.get_depth_code() > 0;
    case Color_Choice::bitonal:
      return entry.get_color_system() == MX_Bitonal_Color_System;
  }
  return false;
}

// Several entries may fit a choice; the first in the order of the capabilities is taken.
int find_entry(const MX_ResColorMem_Capabilities& caps, Color_Choice choice) {
  for (int i = 0; i < caps.entry_count(); ++i)
    if (entry_fits(*caps.get_entry(i), choice)) return i;
  throw Settings_Error("this deliverable offers no entry for the colour system asked for");
}

// Compares only the x resolution, converted to a whole number.
int find_sub_entry(const MX_ResColorMem_Entry& entry, int dpi) {
  for (int i = 0; i < entry.sub_entry_count(); ++i)
    if (static_cast<int>(entry.get_sub_entry(i)->get_resolution().x) == dpi) return i;
  throw Settings_Error("the colour system chosen is not offered at " + std::to_string(dpi) + " dpi");
}

// Entry index, sub-entry index, depth code and resolution describe one choice and must agree, so
// all four are set together, after the lookups that can throw. With neither option given, the
// configuration's own values stay untouched.
void apply_res_color_mem(const MX_Plotter_Capabilities& caps, MX_Plotter_Configuration& config, const Plot_Options& o) {
  if (!o.color && !o.resolution) return;
  MX_Smart_Pointer<MX_ResColorMem_Capabilities> rcm_caps = caps.get_res_color_mem_capabilities();
  MX_Smart_Pointer<MX_ResColorMem_Configuration> held = config.get_res_color_mem_configuration();
  if (!rcm_caps || !held) throw Settings_Error("the plotter definition has no resolution and colour entries");
  MX_ResColorMem_Configuration rcm(*held);
  const int index = o.color ? find_entry(*rcm_caps, *o.color) : rcm.get_entry_index();
  const MX_ResColorMem_Entry* entry = rcm_caps->get_entry(index);
  if (!entry)
    throw Settings_Error("the configuration's resolution and colour entry is not offered by this deliverable");
  // With --color alone the configured resolution is looked up in the new entry: a configuration at
  // 600 dpi is refused if that entry has no 600 dpi sub-entry.
  const int dpi = o.resolution ? *o.resolution : static_cast<int>(rcm.get_color_depth().get_resolution().x);
  const int sub = find_sub_entry(*entry, dpi);
  rcm.set_entry_index(index);
  rcm.set_sub_entry_index(sub);
  rcm.color_depth().set_depth_code(entry->get_depth_code());
  rcm.color_depth().set_resolution(entry->get_sub_entry(sub)->get_resolution());
  config.set_res_color_mem_configuration(&rcm);
}

// Accepts decimal, or hexadecimal after 0x, from INT32_MIN up to UINT32_MAX, so that a 32-bit
// pattern can be written unsigned as well.
int parse_long(const std::string& item, const std::string& text) {
  long long value = 0;
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  const char* first = text.data() + (hex ? 2 : 0);
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), value, hex ? 16 : 10);
  // The whole text has to be used up: "12a" stops at the "a" and is refused, as are an empty text
  // and a bare "0x".
  if (ec != std::errc() || end != text.data() + text.size() || first == end || value < INT32_MIN || value > UINT32_MAX)
    throw Settings_Error("--set " + item + ": \"" + text + "\" is not a 32-bit number");
  // Values above INT32_MAX wrap to negative ones: 0xFFFFFFFF, or 4294967295, becomes -1, while
  // 4294967296 has already been refused.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The words are matched exactly, so "On" or "TRUE" is refused.
bool parse_boolean(const std::string& item, const std::string& text) {
  if (text == "on" || text == "true" || text == "1") return true;
  if (text == "off" || text == "false" || text == "0") return false;
  throw Settings_Error("--set " + item + ": \"" + text + "\" is neither on nor off");
}

// The item's type: that of the configuration's item of the name, else of the capability.
MX_Custom_Data::Type item_type(const MX_Custom_Configurations& items, const MX_Plotter_Capabilities& caps,
                               const std::string& name) {
  const std::u16string wide = from_utf8(name);
  if (auto item = items.find(wide.c_str()); item && item->get_data()) return item->get_data()->get_type();
  MX_Smart_Pointer<MX_Custom_Capabilities> custom = caps.get_custom_capabilities();
  // The capability's value text begins with its type name. A text beginning with neither "long"
  // nor "boolean" falls through to the same error as an unknown name.
  if (const MX_Custom_Capability* cap = custom ? custom->find(wide.c_str()) : nullptr) {
    const std::string value = to_utf8(cap->get_value().str());
    if (value.rfind("long", 0) == 0) return MX_Custom_Data::Long_Data;
    if (value.rfind("boolean", 0) == 0) return MX_Custom_Data::Boolean_Data;
  }
  throw Settings_Error("--set: \"" + name + "\" is no custom item of this printer");
}

// Collects the settings in command-line order in a copy of the list, or in a new one if the
// configuration has none. The list is set only after every value has parsed, so one bad --set
// keeps all of them out.
void apply_custom(const MX_Plotter_Capabilities& caps, MX_Plotter_Configuration& config, const Plot_Options& o) {
  if (o.settings.empty()) return;
  MX_Smart_Pointer<MX_Custom_Configurations> held = config.get_custom_configuration();
  MX_Custom_Configurations items = held ? MX_Custom_Configurations(*held) : MX_Custom_Configurations();
  for (const auto& [name, value] : o.settings) {
    if (item_type(items, caps, name) == MX_Custom_Data::Boolean_Data)
      items.add(from_utf8(name), MX_Std_Boolean_Custom_Data(parse_boolean(name, value)));
    else
      items.add(from_utf8(name), MX_Std_Long_Custom_Data(parse_long(name, value)));
  }
  config.set_custom_configuration(&items);
}

}  // namespace

// An item name that is not in the table passes here; item_type refuses it later, when the
// configuration and capabilities are at hand.
void check_setting_ranges(const Plot_Options& options) {
  for (const auto& [name, value] : options.settings) {
    const std::u16string wide = from_utf8(name);
    for (const custom_item::Row& row : custom_item::table) {
      if (wide != row.name || row.type != custom_item::long_data) continue;
      // A row with both limits open has no range to check.
      if (row.min == custom_item::any_min && row.max == custom_item::any_max) continue;
      int number = 0;
      try {
        number = parse_long(name, value);
      } catch (const Settings_Error&) {
        continue;  // not a number: said once the item's type is known
      }
      // The comparison uses the signed result of parse_long. For a range of 0 to 2, "0x2" passes,
      // "3" is refused, and so is "0xFFFFFFFF", which counts as -1.
      if (number < row.min || number > row.max)
        throw Usage_Error("--set " + name + "=" + value + ": " + name + " takes " + std::to_string(row.min) + " to " +
                          std::to_string(row.max));
    }
  }
}

// The file has to be read first, since the options override what it holds. A throw in a later step
// does not undo the earlier ones, so after an exception the definition may be partly changed.
void apply_settings(MX_Plotter_Definition& definition, const Plot_Options& options, HMODULE driver) {
  MX_Smart_Pointer<MX_Plotter_Configuration> config = definition.get_plotter_configuration();
  MX_Smart_Pointer<MX_Plotter_Capabilities> caps = definition.get_plotter_capabilities();
  if (!config || !caps) throw Settings_Error("the driver's plotter definition has no configuration or capabilities");
  kervo::plotcfg::read_configuration(options.config.empty() ? shipped_configuration() : options.config, *config);
  apply_media(*caps, *config, options, driver);
  apply_res_color_mem(*caps, *config, options);
  apply_custom(*caps, *config, options);
}

// Judges the finished configuration rather than the options, so a conflict that comes from the
// saved file alone is caught too.
void check_variant_offers(const MX_Plotter_Definition& definition, const Plot_Options& options, HMODULE driver) {
  MX_Smart_Pointer<MX_Plotter_Configuration> config = definition.get_plotter_configuration();
  MX_Smart_Pointer<MX_Media_Configuration> media = config ? config->get_media_configuration() : nullptr;
  if (!media) return;
  const std::string size = to_utf8(media->get_media_size_name().str());
  const std::string source_name = to_utf8(media->get_media_source_name().str());
  const int source = source_number(source_name);
  const std::optional<Listed_Size> listed = listed_size(driver, size);
  // Through the command line or the configuration file: the user should know which to change.
  const std::string file = options.config.empty() ? shipped_configuration() : options.config;
  // A size of P1 with the configured source P0 is refused here. A user size has no list and goes
  // with any source. A source name outside P0 to P3 counts as the roll.
  if (listed && listed->source != source) {
    const std::string given =
        options.source ? "--source " + *options.source : "the source \"" + source_name + "\" of " + file;
    throw Usage_Error("media size \"" + size + "\" is a size of P" + std::to_string(listed->source) + " (" +
                      source_names[listed->source] + "), not of " + given);
  }
  const int variant = configured_variant(definition);
  // Names the origin of the variant for the messages below: the file, unless Device_ID was set on
  // the command line, where the last such setting is the one quoted.
  std::string given = file;
  for (const auto& [name, value] : options.settings)
    if (name == "Device_ID") given = "--set Device_ID=" + value;
  // variant_offers would also say no to such a variant, but its message would blame the paper
  // size; testing the variant first names the real cause.
  if (!is_printer_variant(variant))
    throw Usage_Error("printer variant Device_ID " + std::to_string(variant) + " (" + given +
                      ") is none of the printer's variants 0 to 2: it has no paper sizes");
  if (!variant_offers(variant, listed))
    throw Usage_Error("media size \"" + size + "\" is not offered by printer variant Device_ID " +
                      std::to_string(variant) + " (" + given + "); --describe lists the sizes it offers");
}

}  // namespace kervo::plot
