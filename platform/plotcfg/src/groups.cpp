/*
 * Stores and looks up the contents of the capability and configuration groups: named values,
 * media, color entries and custom items. Lookups by name scan a list and compare exactly, except
 * in the custom configurations, which keep a hash index from name to position beside their items.
 * Custom data is held through a base pointer and copied by clone, so each item owns its data. The
 * add and set_value methods replace an entry whose name is already there, which keeps those names
 * unique.
 */
#include <algorithm>

#include "internal.h"
#include "mx_plotter_config.h"

using kervo::plotcfg::internal::new_copy;

namespace {
// A null name matches nothing; the test also keeps null out of the string comparison.
bool same(const MX_String& a, const char16_t* b) { return b && a.str() == b; }
}  // namespace

MX_Named_Values::~MX_Named_Values() = default;
void MX_Named_Values::set_value(const MX_String& name, const MX_String& value) {
  for (auto& [n, v] : m_values)
    if (n == name) {
      v = value;
      return;
    }
  m_values.emplace_back(name, value);
}
// Points at the stored value, not a copy, so a later set_value for the same name shows through it.
const MX_String* MX_Named_Values::find_value(const char16_t* name) const {
  for (auto& [n, v] : m_values)
    if (same(n, name)) return &v;
  return nullptr;
}

MX_Media_Description::~MX_Media_Description() = default;
MX_Media_Size::~MX_Media_Size() = default;

MX_Media_Description_List::~MX_Media_Description_List() = default;
void MX_Media_Description_List::add(const MX_Media_Description& description) { m_entries.push_back(description); }
// An unknown name leaves the default as it was. The loop runs to the end, so among equal names the
// last becomes the default, while find answers the first.
void MX_Media_Description_List::set_default(const char16_t* name) {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (same(m_entries[i].get_name(), name)) m_default = i;
}
const MX_Media_Description* MX_Media_Description_List::find(const char16_t* name) const {
  for (auto& d : m_entries)
    if (same(d.get_name(), name)) return &d;
  // A name that is not found, null included, falls back to the default entry. The bound covers the
  // empty list, where even index 0 is out of range and the answer is null.
  return m_default < m_entries.size() ? &m_entries[m_default] : nullptr;
}

MX_Media_Capabilities::~MX_Media_Capabilities() = default;
// There is no fallback here: an unknown size answers null.
const MX_Media_Size* MX_Media_Capabilities::get_media_size(const char16_t* name) const {
  for (auto& s : m_sizes)
    if (same(s.get_name(), name)) return &s;
  return nullptr;
}

MX_Plotter_IO_Capabilities::~MX_Plotter_IO_Capabilities() = default;
MX_Pen_Capabilities::~MX_Pen_Capabilities() = default;
MX_Raster_Capabilities::~MX_Raster_Capabilities() = default;
MX_Linetype_Capabilities::~MX_Linetype_Capabilities() = default;
MX_InitTerm_Capabilities::~MX_InitTerm_Capabilities() = default;

MX_ResColorMem_Sub_Entry::~MX_ResColorMem_Sub_Entry() = default;
MX_ResColorMem_Entry::~MX_ResColorMem_Entry() = default;
// An index below 0 or equal to the count answers null, so callers can step until null.
const MX_ResColorMem_Sub_Entry* MX_ResColorMem_Entry::get_sub_entry(int index) const {
  return index >= 0 && index < sub_entry_count() ? &m_subs[index] : nullptr;
}
MX_ResColorMem_Capabilities::~MX_ResColorMem_Capabilities() = default;
const MX_ResColorMem_Entry* MX_ResColorMem_Capabilities::get_entry(int index) const {
  return index >= 0 && index < entry_count() ? &m_entries[index] : nullptr;
}

MX_Custom_Capability::~MX_Custom_Capability() = default;
MX_Custom_Capabilities::~MX_Custom_Capabilities() = default;
void MX_Custom_Capabilities::add(const MX_String& name, const MX_String& value) {
  for (auto& c : m_caps)
    if (c.get_name() == name) {
      c = MX_Custom_Capability(name, value);
      return;
    }
  m_caps.emplace_back(name, value);
}
const MX_Custom_Capability* MX_Custom_Capabilities::find(const char16_t* name) const {
  for (auto& c : m_caps)
    if (same(c.get_name(), name)) return &c;
  return nullptr;
}

MX_Media_Flag::~MX_Media_Flag() = default;
MX_Media_Configuration::~MX_Media_Configuration() = default;
MX_Plotter_IO_Configuration::~MX_Plotter_IO_Configuration() = default;
MX_Pen_Configuration::~MX_Pen_Configuration() = default;
MX_InitTerm_Configuration::~MX_InitTerm_Configuration() = default;
MX_Color_Depth::~MX_Color_Depth() = default;
MX_ResColorMem_Configuration::~MX_ResColorMem_Configuration() = default;

MX_Custom_Data::~MX_Custom_Data() = default;
MX_Std_Long_Custom_Data::~MX_Std_Long_Custom_Data() = default;
MX_Std_Boolean_Custom_Data::~MX_Std_Boolean_Custom_Data() = default;
MX_Custom_Data* MX_Std_Long_Custom_Data::clone() const { return new MX_Std_Long_Custom_Data(*this); }
MX_Custom_Data* MX_Std_Boolean_Custom_Data::clone() const { return new MX_Std_Boolean_Custom_Data(*this); }

namespace {
// clone keeps the derived type, long or boolean, that a copy through the base class would lose. A
// clone that answers null becomes an exception, so m_data of an item is not null.
MX_Custom_Data* data_copy(const MX_Custom_Data& data) {
  MX_Custom_Data* copy = data.clone();
  if (!copy) kervo::plotcfg::internal::throw_no_memory(u"custom data");
  return copy;
}
}  // namespace

MX_Custom_Config_Item::MX_Custom_Config_Item(const MX_String& name, const MX_Custom_Data& data)
    : m_name(name), m_data(data_copy(data)) {}
MX_Custom_Config_Item::MX_Custom_Config_Item(const MX_Custom_Config_Item& other)
    : MX_Object(other), m_name(other.m_name), m_data(data_copy(*other.m_data)) {}
MX_Custom_Config_Item::~MX_Custom_Config_Item() { delete m_data; }
// Null is ignored to keep m_data set, which the copy constructor relies on. Copying before
// deleting keeps the old data if the copy throws, and allows the item's own data to be passed in.
void MX_Custom_Config_Item::set_data(const MX_Custom_Data* data) {
  if (!data) return;
  MX_Custom_Data* copy = data_copy(*data);
  delete m_data;
  m_data = copy;
}

MX_Custom_Configurations::MX_Custom_Configurations(const MX_Custom_Configurations& other) : MX_Object(other) {
  *this = other;
}
// Both parts are built aside and then moved in, so a throw while copying leaves this object
// unchanged. Items are copied one by one because copying the smart pointers would share them, and
// their order is kept so that the copied index still fits.
MX_Custom_Configurations& MX_Custom_Configurations::operator=(const MX_Custom_Configurations& other) {
  if (this == &other) return *this;
  std::vector<MX_Smart_Pointer<MX_Custom_Config_Item>> items;
  for (auto& item : other.m_items) items.emplace_back(new_copy(item.get(), u"custom configuration item"));
  std::unordered_map<std::u16string, std::size_t> index = other.m_index;
  m_items = std::move(items);
  m_index = std::move(index);
  return *this;
}
MX_Custom_Configurations::~MX_Custom_Configurations() = default;
void MX_Custom_Configurations::add(const MX_String& name, const MX_Custom_Data& data) {
  if (auto item = find(name.c_str())) {
    // Changes the held item in place, so those who got it from find see the new data.
    item->set_data(&data);
    return;
  }
  auto* item = new MX_Custom_Config_Item(name, data);
  if (!item) kervo::plotcfg::internal::throw_no_memory(u"custom configuration item");
  // Holds the item before push_back, so that it is deleted if the list cannot grow.
  MX_Smart_Pointer<MX_Custom_Config_Item> kept(item);
  m_items.push_back(kept);
  try {
    // The index stores the position: the third item gets 2. Removing or reordering items would
    // need the index rebuilt.
    m_index.emplace(name.str(), m_items.size() - 1);
  } catch (...) {
    // Takes the item back out, as one missing from the index could not be found and a second add
    // would store the name twice.
    m_items.pop_back();
    throw;
  }
}
MX_Smart_Pointer<MX_Custom_Config_Item> MX_Custom_Configurations::find(const char16_t* name) const {
  // A null name cannot be made into a key, so it is answered before the lookup.
  if (!name) return {};
  const auto it = m_index.find(name);
  return it == m_index.end() ? MX_Smart_Pointer<MX_Custom_Config_Item>() : m_items[it->second];
}
