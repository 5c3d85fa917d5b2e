// The driver's capabilities loader: the platform's loader plus one plotter-output value pair.
#pragma once
#include "pm_object.h"
#include "driver_error.h"

class RASTER_DRC_Caps_Loader : public PM_DRC_Caps_Loader {
 public:
  KERVO_EXPORT explicit RASTER_DRC_Caps_Loader(MX_Smart_Pointer<MX_Error_Handler> handler);
  KERVO_EXPORT RASTER_DRC_Caps_Loader();
  ~RASTER_DRC_Caps_Loader() override;
  KERVO_EXPORT bool Load(MX_Smart_Pointer<MX_Plotter_Definition> definition, Load_Policy policy) override;
};
