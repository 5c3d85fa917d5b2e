// Options of the renderer and of plotter devices.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "mx_object.h"
#include "mx_palette.h"
#include "mx_types.h"

class MORVA_API MX_Renderer_Options : public MX_Object {
 public:
  MX_Renderer_Options() = default;
  MX_Renderer_Options(const MX_Renderer_Options&) = default;
  MX_Renderer_Options& operator=(const MX_Renderer_Options&) = default;
  ~MX_Renderer_Options() override;

  void set_buffer_depth(int bits) { m_buffer_depth = bits; }
  void set_pixel_aspect(double aspect) { m_pixel_aspect = aspect; }
  // The window is the device area drawn into: device points from the origin, x from 0 to
  // size.x and y from 0 to size.y inclusive.
  void set_window_origin(const MX_Int_XY& origin) { m_window_origin = origin; }
  void set_window_size(const MX_Int_XY& size) { m_window_size = size; }
  void set_pattern_scale(double scale) { m_pattern_scale = scale; }
  void set_color_system(MX_Color_System system) { m_color_system = system; }
  void set_bitonal_format(MX_Bitonal_Format format) { m_bitonal_format = format; }
  void set_palette(const MX_Palette& palette) { m_palette = palette; }

  int buffer_depth() const { return m_buffer_depth; }
  double pixel_aspect() const { return m_pixel_aspect; }
  const MX_Int_XY& window_origin() const { return m_window_origin; }
  const MX_Int_XY& window_size() const { return m_window_size; }
  double pattern_scale() const { return m_pattern_scale; }
  MX_Color_System color_system() const { return m_color_system; }
  MX_Bitonal_Format bitonal_format() const { return m_bitonal_format; }
  const MX_Palette& palette() const { return m_palette; }

 private:
  int m_buffer_depth = 32;
  double m_pixel_aspect = 1.0;
  MX_Int_XY m_window_origin;
  MX_Int_XY m_window_size;
  double m_pattern_scale = 1.0;
  MX_Color_System m_color_system = MX_True_Color_System;
  MX_Bitonal_Format m_bitonal_format = MX_Bitonal_Msb_Black;
  MX_Palette m_palette;
};

// Named integer options of a device.
class MORVA_API MX_Option_Table : public MX_Object {
 public:
  ~MX_Option_Table() override;
  void set_option(const std::u16string& name, int value);
  // The option's value, or `otherwise` when the table has no option of that name.
  int option(const std::u16string& name, int otherwise) const;
  int size() const { return static_cast<int>(m_options.size()); }

 private:
  std::vector<std::pair<std::u16string, int>> m_options;
};

class MORVA_API MX_Plotter_Options : public MX_Object {
 public:
  ~MX_Plotter_Options() override;
  // Wide dots drawn as squares instead of discs.
  void set_fat_dots_as_squares(bool squares) { m_fat_dots_as_squares = squares; }
  bool fat_dots_as_squares() const { return m_fat_dots_as_squares; }

 private:
  bool m_fat_dots_as_squares = false;
};
