// The plotter definition: meta capabilities, default capabilities, configuration and shoebox.
#pragma once
#include "mx_plotter_def.h"
#include "driver_error.h"

class MX_RASTER_Plotter_Definition : public MX_Std_Plotter_Definition {
 public:
  explicit MX_RASTER_Plotter_Definition(MX_Smart_Pointer<MX_Error_Handler> handler);
  ~MX_RASTER_Plotter_Definition() override;
  // The Custom Properties dialog (ui/custom_configure.cpp).
  KERVO_EXPORT bool Custom_Config_UI_Available() override;
  KERVO_EXPORT bool CustomConfigure(HWND parent) override;
  KERVO_EXPORT bool get_driver_hints_helpfile(MX_String& file, MX_String& topic) override;
  KERVO_EXPORT bool get_true_device_colors(MX_Smart_Pointer<MX_Palette> palette) const override;

 private:
  void initMetaCaps();
  void initPlotterCaps();
  void initPlotterConfig();
  void initShoebox();
};

// The description from the resource library's pattern, with the maker name in its first "%s".
std::u16string driver_description(const std::u16string& pattern);
// The full file name of the driver library; false when the system gives none.
bool get_driver_path(MX_String& path);
// Appends the locale text of a file's version resource ("4B00409"); false without one.
bool get_driver_locale(const char16_t* file, MX_String& locale);
