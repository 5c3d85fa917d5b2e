// The groups of plotter capabilities: what the printer can do.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "mx_smart_pointer.h"
#include "mx_string.h"
#include "mx_types.h"

struct MX_Float_XY {
  float x = 0;
  float y = 0;
};

struct MX_Float_Rect {
  float x_min = 0;
  float x_max = 0;
  float y_min = 0;
  float y_max = 0;
};

// Named text values, for the groups whose content only the platform itself reads.
class PLOTCFG_API MX_Named_Values : public MX_Object {
 public:
  ~MX_Named_Values() override;
  void set_value(const MX_String& name, const MX_String& value);
  // Null when the name is not there.
  const MX_String* find_value(const char16_t* name) const;
  const std::vector<std::pair<MX_String, MX_String>>& values() const { return m_values; }

 private:
  std::vector<std::pair<MX_String, MX_String>> m_values;
};

class PLOTCFG_API MX_Media_Description : public MX_Object {
 public:
  static constexpr uint8_t units_mm = 1;
  static constexpr uint8_t units_inch = 0;
  ~MX_Media_Description() override;

  void set_name(const MX_String& name) { m_name = name; }
  void set_units(uint8_t units) { m_units = units; }
  void set_size(const MX_Float_XY& size) { m_size = size; }
  void set_printable_area(const MX_Float_Rect& area) { m_printable = area; }
  const MX_String& get_name() const { return m_name; }
  // 1 when sizes and areas are in millimetres.
  uint8_t get_units() const { return m_units; }
  const MX_Float_XY& get_size() const { return m_size; }
  const MX_Float_Rect& get_printable_area() const { return m_printable; }

 private:
  MX_String m_name;
  uint8_t m_units = units_mm;
  MX_Float_XY m_size;
  MX_Float_Rect m_printable;
};

class PLOTCFG_API MX_Media_Size : public MX_Object {
 public:
  MX_Media_Size() = default;
  MX_Media_Size(const MX_String& name, const MX_String& description_name)
      : m_name(name), m_description(description_name) {}
  ~MX_Media_Size() override;
  const MX_String& get_name() const { return m_name; }
  const MX_String& get_description_name() const { return m_description; }

 private:
  MX_String m_name;
  MX_String m_description;
};

class PLOTCFG_API MX_Media_Description_List : public MX_Object {
 public:
  ~MX_Media_Description_List() override;
  void add(const MX_Media_Description& description);
  // The first entry is the default unless another is named.
  void set_default(const char16_t* name);
  // Exact, case-sensitive match; the default description when no entry has the name; null when empty.
  const MX_Media_Description* find(const char16_t* name) const;
  const std::vector<MX_Media_Description>& entries() const { return m_entries; }

 private:
  std::vector<MX_Media_Description> m_entries;
  size_t m_default = 0;
};

class PLOTCFG_API MX_Media_Capabilities : public MX_Object {
 public:
  ~MX_Media_Capabilities() override;
  void add_media_size(const MX_Media_Size& size) { m_sizes.push_back(size); }
  void add_media_source(const MX_String& name) { m_sources.push_back(name); }
  // Null when no media size has the name.
  const MX_Media_Size* get_media_size(const char16_t* name) const;
  const std::vector<MX_Media_Size>& media_sizes() const { return m_sizes; }
  const std::vector<MX_String>& media_sources() const { return m_sources; }
  const MX_Media_Description_List& get_media_descriptions() const { return m_descriptions; }
  MX_Media_Description_List& media_descriptions() { return m_descriptions; }

 private:
  std::vector<MX_Media_Size> m_sizes;
  std::vector<MX_String> m_sources;
  MX_Media_Description_List m_descriptions;
};

class PLOTCFG_API MX_Plotter_IO_Capabilities : public MX_Named_Values {
 public:
  ~MX_Plotter_IO_Capabilities() override;
  // Adds an (operation, value) pair of the plotter output; pairs are kept in the order given.
  void add_value_pair(int first, int second) { m_pairs.emplace_back(first, second); }
  const std::vector<std::pair<int, int>>& value_pairs() const { return m_pairs; }

 private:
  std::vector<std::pair<int, int>> m_pairs;
};

class PLOTCFG_API MX_Pen_Capabilities : public MX_Named_Values {
 public:
  ~MX_Pen_Capabilities() override;
};
class PLOTCFG_API MX_Raster_Capabilities : public MX_Named_Values {
 public:
  ~MX_Raster_Capabilities() override;
};
class PLOTCFG_API MX_Linetype_Capabilities : public MX_Named_Values {
 public:
  ~MX_Linetype_Capabilities() override;
};
class PLOTCFG_API MX_InitTerm_Capabilities : public MX_Named_Values {
 public:
  ~MX_InitTerm_Capabilities() override;
};

class PLOTCFG_API MX_ResColorMem_Sub_Entry : public MX_Object {
 public:
  MX_ResColorMem_Sub_Entry() = default;
  explicit MX_ResColorMem_Sub_Entry(const MX_Float_XY& resolution) : m_resolution(resolution) {}
  ~MX_ResColorMem_Sub_Entry() override;
  // Dots per inch, x and y.
  const MX_Float_XY& get_resolution() const { return m_resolution; }

 private:
  MX_Float_XY m_resolution;
};

class PLOTCFG_API MX_ResColorMem_Entry : public MX_Object {
 public:
  ~MX_ResColorMem_Entry() override;
  void set_color_system(MX_Color_System system) { m_color_system = system; }
  // 4 or 256 for colour, -4 or -256 for grey or monochrome.
  void set_depth_code(int code) { m_depth_code = code; }
  void set_memory(int kilobytes) { m_memory = kilobytes; }
  void add_sub_entry(const MX_ResColorMem_Sub_Entry& sub) { m_subs.push_back(sub); }
  MX_Color_System get_color_system() const { return m_color_system; }
  int get_depth_code() const { return m_depth_code; }
  int get_memory() const { return m_memory; }
  // Null for an index outside the entry.
  const MX_ResColorMem_Sub_Entry* get_sub_entry(int index) const;
  int sub_entry_count() const { return static_cast<int>(m_subs.size()); }

 private:
  MX_Color_System m_color_system = MX_True_Color_System;
  int m_depth_code = 4;
  int m_memory = 0;
  std::vector<MX_ResColorMem_Sub_Entry> m_subs;
};

class PLOTCFG_API MX_ResColorMem_Capabilities : public MX_Object {
 public:
  ~MX_ResColorMem_Capabilities() override;
  void add_entry(const MX_ResColorMem_Entry& entry) { m_entries.push_back(entry); }
  // Null for an index outside the list.
  const MX_ResColorMem_Entry* get_entry(int index) const;
  int entry_count() const { return static_cast<int>(m_entries.size()); }

 private:
  std::vector<MX_ResColorMem_Entry> m_entries;
};

class PLOTCFG_API MX_Custom_Capability : public MX_Object {
 public:
  MX_Custom_Capability() = default;
  MX_Custom_Capability(const MX_String& name, const MX_String& value) : m_name(name), m_value(value) {}
  ~MX_Custom_Capability() override;
  const MX_String& get_name() const { return m_name; }
  const MX_String& get_value() const { return m_value; }

 private:
  MX_String m_name;
  MX_String m_value;
};

class PLOTCFG_API MX_Custom_Capabilities : public MX_Object {
 public:
  ~MX_Custom_Capabilities() override;
  // A second capability of a name replaces the first.
  void add(const MX_String& name, const MX_String& value);
  // Null when absent.
  const MX_Custom_Capability* find(const char16_t* name) const;
  const std::vector<MX_Custom_Capability>& capabilities() const { return m_caps; }

 private:
  std::vector<MX_Custom_Capability> m_caps;
};
