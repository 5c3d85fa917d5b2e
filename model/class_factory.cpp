/*
 * Supplies the driver's own classes wherever the platform asks its factory for a loader,
 * capabilities, a configuration or a definition. Each call returns a new object as a raw pointer
 * and the factory keeps no reference to it.
 */
#include "class_factory.h"

#include "rasterdrcld.h"
#include "rasterplcaps.h"
#include "rasterplcfg.h"
#include "rasterpldef.h"

MX_RASTER_Plotter_Class_Factory::MX_RASTER_Plotter_Class_Factory() = default;
MX_RASTER_Plotter_Class_Factory::~MX_RASTER_Plotter_Class_Factory() = default;

MX_Caps_Loader* MX_RASTER_Plotter_Class_Factory::MV_Create_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler) const {
  return new RASTER_DRC_Caps_Loader(handler);
}

// The three strings are ignored here and for the configuration, so the same kind of object results
// whatever is passed.
MX_Plotter_Capabilities* MX_RASTER_Plotter_Class_Factory::MV_Create_Plotter_Capabilities(const char16_t*, const char16_t*,
                                                                                         const char16_t*) const {
  return new MX_RASTER_Plotter_Capabilities;
}

MX_Plotter_Configuration* MX_RASTER_Plotter_Class_Factory::MV_Create_Plotter_Configuration(const char16_t*, const char16_t*,
                                                                                           const char16_t*) const {
  return new MX_RASTER_Plotter_Configuration;
}

MX_Plotter_Definition* MX_RASTER_Plotter_Class_Factory::MV_Create_Plotter_Definition(
    MX_Smart_Pointer<MX_Error_Handler> handler) const {
  return new MX_RASTER_Plotter_Definition(handler);
}
