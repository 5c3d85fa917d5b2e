// The driver's class factory: the first object the platform constructs from the driver.
#pragma once
#include "mx_plotter_def.h"
#include "driver_error.h"

class MX_RASTER_Plotter_Class_Factory : public MX_Std_Plotter_Class_Factory {
 public:
  KERVO_EXPORT MX_RASTER_Plotter_Class_Factory();
  KERVO_EXPORT ~MX_RASTER_Plotter_Class_Factory() override;
  KERVO_EXPORT MX_Caps_Loader* MV_Create_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler) const override;
  KERVO_EXPORT MX_Plotter_Capabilities* MV_Create_Plotter_Capabilities(const char16_t* a, const char16_t* b,
                                                                       const char16_t* c) const override;
  KERVO_EXPORT MX_Plotter_Configuration* MV_Create_Plotter_Configuration(const char16_t* a, const char16_t* b,
                                                                         const char16_t* c) const override;
  KERVO_EXPORT MX_Plotter_Definition* MV_Create_Plotter_Definition(
      MX_Smart_Pointer<MX_Error_Handler> handler) const override;
};

// The host constructs the factory in memory sized for the platform's factory.
static_assert(sizeof(MX_RASTER_Plotter_Class_Factory) == sizeof(MX_Std_Plotter_Class_Factory));
