#include "rasterdrcld.h"

RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler)
    : PM_DRC_Caps_Loader(handler) {}
RASTER_DRC_Caps_Loader::RASTER_DRC_Caps_Loader() = default;
RASTER_DRC_Caps_Loader::~RASTER_DRC_Caps_Loader() = default;

bool RASTER_DRC_Caps_Loader::Load(MX_Smart_Pointer<MX_Plotter_Definition> definition, Load_Policy policy) {
  bool loaded = PM_DRC_Caps_Loader::Load(definition, policy);
  if (!loaded) return false;
  // A definition without capabilities or plotter-output capabilities keeps the load's answer.
  if (auto caps = definition->get_plotter_capabilities())
    if (auto io = caps->get_io_capabilities()) io->add_value_pair(5, 4);
  return true;
}
