// The driver's default plotter capabilities: one default object per group.
#pragma once
#include "mx_plotter_def.h"

class MX_RASTER_Plotter_Capabilities : public MX_Std_Plotter_Capabilities {
 public:
  MX_RASTER_Plotter_Capabilities();
  ~MX_RASTER_Plotter_Capabilities() override;
};
