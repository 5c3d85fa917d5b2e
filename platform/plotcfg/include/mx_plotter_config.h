// The groups of a plotter configuration: what the user chose, and the custom configuration items.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mx_plotter_caps.h"

// The media configuration's second object: one integer setting (non-zero: the media flag is set).
class PLOTCFG_API MX_Media_Flag : public MX_Object {
 public:
  ~MX_Media_Flag() override;
  void set_value(int value) { m_value = value; }
  int get_value() const { return m_value; }

 private:
  int m_value = 0;
};

class PLOTCFG_API MX_Media_Configuration : public MX_Object {
 public:
  ~MX_Media_Configuration() override;
  void set_media_size_name(const MX_String& name) { m_size_name = name; }
  void set_media_source_name(const MX_String& name) { m_source_name = name; }
  void set_copies(int copies) { m_copies = copies; }
  // x minimum, x maximum, y minimum, y maximum, in the units of the size's media description.
  void set_area(const MX_Float_Rect& area) { m_area = area; }
  const MX_String& get_media_size_name() const { return m_size_name; }
  const MX_String& get_media_source_name() const { return m_source_name; }
  int get_copies() const { return m_copies; }
  const MX_Float_Rect& get_area() const { return m_area; }
  const MX_Media_Flag& get_media_flag() const { return m_flag; }
  MX_Media_Flag& media_flag() { return m_flag; }

 private:
  MX_String m_size_name;
  MX_String m_source_name;
  int m_copies = 1;
  MX_Float_Rect m_area;
  MX_Media_Flag m_flag;
};

class PLOTCFG_API MX_Plotter_IO_Configuration : public MX_Named_Values {
 public:
  ~MX_Plotter_IO_Configuration() override;
};
class PLOTCFG_API MX_Pen_Configuration : public MX_Named_Values {
 public:
  ~MX_Pen_Configuration() override;
};
class PLOTCFG_API MX_InitTerm_Configuration : public MX_Named_Values {
 public:
  ~MX_InitTerm_Configuration() override;
};

// The selected entry's colour depth and resolution.
class PLOTCFG_API MX_Color_Depth : public MX_Object {
 public:
  ~MX_Color_Depth() override;
  void set_depth_code(int code) { m_depth_code = code; }
  void set_resolution(const MX_Float_XY& resolution) { m_resolution = resolution; }
  int get_depth_code() const { return m_depth_code; }
  const MX_Float_XY& get_resolution() const { return m_resolution; }

 private:
  int m_depth_code = 4;
  MX_Float_XY m_resolution;
};

class PLOTCFG_API MX_ResColorMem_Configuration : public MX_Object {
 public:
  ~MX_ResColorMem_Configuration() override;
  void set_entry_index(int index) { m_entry = index; }
  void set_sub_entry_index(int index) { m_sub = index; }
  int get_entry_index() const { return m_entry; }
  int get_sub_entry_index() const { return m_sub; }
  const MX_Color_Depth& get_color_depth() const { return m_depth; }
  MX_Color_Depth& color_depth() { return m_depth; }

 private:
  int m_entry = 0;
  int m_sub = 0;
  MX_Color_Depth m_depth;
};

class PLOTCFG_API MX_Custom_Data : public MX_Object {
 public:
  enum Type { Long_Data = 1, Boolean_Data = 2 };
  ~MX_Custom_Data() override;
  virtual Type get_type() const = 0;
  // A new copy, owned by the caller; null when memory runs out.
  virtual MX_Custom_Data* clone() const = 0;
};

class PLOTCFG_API MX_Std_Long_Custom_Data : public MX_Custom_Data {
 public:
  MX_Std_Long_Custom_Data() = default;
  explicit MX_Std_Long_Custom_Data(int32_t value) : m_value(value) {}
  ~MX_Std_Long_Custom_Data() override;
  Type get_type() const override { return Long_Data; }
  MX_Custom_Data* clone() const override;
  void set_value(int32_t value) { m_value = value; }
  int32_t get_value() const { return m_value; }

 private:
  int32_t m_value = 0;
};

class PLOTCFG_API MX_Std_Boolean_Custom_Data : public MX_Custom_Data {
 public:
  MX_Std_Boolean_Custom_Data() = default;
  explicit MX_Std_Boolean_Custom_Data(bool value) : m_value(value) {}
  ~MX_Std_Boolean_Custom_Data() override;
  Type get_type() const override { return Boolean_Data; }
  MX_Custom_Data* clone() const override;
  void set_value(bool value) { m_value = value; }
  bool get_value() const { return m_value; }

 private:
  bool m_value = false;
};

// A named custom configuration item; it keeps its own copy of the data it is given.
class PLOTCFG_API MX_Custom_Config_Item : public MX_Object {
 public:
  MX_Custom_Config_Item(const MX_String& name, const MX_Custom_Data& data);
  MX_Custom_Config_Item(const MX_Custom_Config_Item& other);
  MX_Custom_Config_Item& operator=(const MX_Custom_Config_Item&) = delete;
  ~MX_Custom_Config_Item() override;
  const MX_String& get_name() const { return m_name; }
  const MX_Custom_Data* get_data() const { return m_data; }
  // Keeps a copy; a null argument changes nothing.
  void set_data(const MX_Custom_Data* data);

 private:
  MX_String m_name;
  MX_Custom_Data* m_data = nullptr;
};

class PLOTCFG_API MX_Custom_Configurations : public MX_Object {
 public:
  MX_Custom_Configurations() = default;
  // Copies hold copies of the items, not the same items.
  MX_Custom_Configurations(const MX_Custom_Configurations& other);
  MX_Custom_Configurations& operator=(const MX_Custom_Configurations& other);
  ~MX_Custom_Configurations() override;
  // A second item of a name replaces the first's data.
  void add(const MX_String& name, const MX_Custom_Data& data);
  // Null when absent.
  MX_Smart_Pointer<MX_Custom_Config_Item> find(const char16_t* name) const;
  const std::vector<MX_Smart_Pointer<MX_Custom_Config_Item>>& items() const { return m_items; }

 private:
  std::vector<MX_Smart_Pointer<MX_Custom_Config_Item>> m_items;
  // Item names to their place in m_items, so that a configuration of many items reads in linear time.
  std::unordered_map<std::u16string, std::size_t> m_index;
};
