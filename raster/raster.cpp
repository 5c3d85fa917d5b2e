#include "raster.h"

#include "mfcdll1.h"

RASTER_Driver* Active_Driver = nullptr;
char16_t Maker_DLL_Folder[maker_dll_folder_size] = {};

std::u16string resource_text(int id) {
  WCHAR text[4096];
  int n = LoadStringW(get_resource_handle(), static_cast<UINT>(id), text, 4096);
  return std::u16string(text, n > 0 ? static_cast<size_t>(n) : 0);
}

RASTER_Driver::RASTER_Driver() = default;
RASTER_Driver::~RASTER_Driver() = default;

int RASTER_Driver::null_query() { return 0; }
MX_Renderer_Options& RASTER_Driver::get_renderer_options() { return m_device_options; }
const MX_Renderer_Options& RASTER_Driver::get_renderer_options_const() const { return m_device_options; }
MX_Option_Table& RASTER_Driver::get_option_table() { return m_option_table; }
void RASTER_Driver::update() {}
void RASTER_Driver::reserved_hook() {}
void RASTER_Driver::set_plotter_definition(const MX_Plotter_Definition*) {}
void RASTER_Driver::set_error_handler(MX_Smart_Pointer<MX_Error_Handler> handler) { m_error_handler = handler; }
MX_Plotter_Definition* RASTER_Driver::get_plotter_definition() { return nullptr; }
void RASTER_Driver::set_active_driver(RASTER_Driver* driver) { Active_Driver = driver; }

extern "C" __attribute__((visibility("default"))) MX_Plotter_Device_Data* MV_Create_Plotter_Device() {
  return new RASTER_Driver;
}
