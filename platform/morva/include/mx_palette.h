// Palettes of 256 entries of 32 bits: blue in bits 0-7, green 8-15, red 16-23, alpha 24-31.
// Palettes share their entries until one of them is written (copy on write).
#pragma once
#include <cstdint>

#include "mx_object.h"
#include "mx_types.h"

// The library's global object: it stamps every palette change with a new change count.
class MORVA_API MX_Morva {
 public:
  uint32_t next_change_count() { return ++m_change_count; }
  uint32_t change_count() const { return m_change_count; }

 private:
  uint32_t m_change_count = 0;
};
extern MORVA_API MX_Morva MORVA;

// A colour cube: `levels` per primary spread evenly from 0 to 255, installed at palette
// index first + r * (levels.g * levels.b) + g * levels.b + b; with 6 levels that is
// first + 36r + 6g + b and the levels are 0, 51, 102, 153, 204, 255.
class MORVA_API MX_Color_Cube : public MX_Object {
 public:
  MX_Color_Cube(const MX_Int_RGB& levels, float gamma, int first_index);
  ~MX_Color_Cube() override;
  void set_levels(const MX_Int_RGB& levels);
  void set_first_index(int first_index);
  // Checks levels and first index after the levels change; install refuses a cube that is not valid
  // or, moved since, no longer fits the 256 entries.
  bool validate();
  bool valid() const { return m_valid; }
  bool fits() const;
  const MX_Int_RGB& levels() const { return m_levels; }
  int first_index() const { return m_first; }
  int size() const { return m_levels.r * m_levels.g * m_levels.b; }
  // The palette value of cube cell (r, g, b), alpha 255.
  uint32_t color(int r, int g, int b) const;

 private:
  MX_Int_RGB m_levels;
  float m_gamma;
  int m_first;
  bool m_valid = false;
};

struct MX_Palette_Data : MX_Counted {
  uint32_t entries[256];
  uint32_t change_count = 0;
};

class MORVA_API MX_Palette : public MX_Object {
 public:
  MX_Palette();  // shares the default palette's entries
  MX_Palette(const MX_Palette& other);
  MX_Palette& operator=(const MX_Palette& other);
  ~MX_Palette() override;

  // The default palette: entry 0 black, 1 to 216 the 6-level cube from index 1, 217 to 255 a grey ramp.
  static const MX_Palette& default_palette();

  uint32_t entry(int index) const;
  // Writes one entry (index 0 to 255; others are ignored). Never changes data another palette shares.
  void set_entry(int index, uint32_t value);
  // Writes the cube's cells into the entries it covers; false when the cube is not valid or does not fit.
  bool install(const MX_Color_Cube& cube);

  bool shares_data_with(const MX_Palette& other) const { return m_data == other.m_data; }
  uint32_t change_count() const { return m_data->change_count; }
  const uint32_t* entries() const { return m_data->entries; }

 protected:
  // Prepares entry `index` for a write (interfaces 10 to 14).
  void entry_helper(int index);

 private:
  bool make_own_data();
  MX_Palette_Data* m_data;
};
