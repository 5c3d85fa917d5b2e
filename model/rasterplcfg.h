// The driver's default plotter configuration: one default object per group.
#pragma once
#include "mx_plotter_def.h"

class MX_RASTER_Plotter_Configuration : public MX_Std_Plotter_Configuration {
 public:
  MX_RASTER_Plotter_Configuration();
  ~MX_RASTER_Plotter_Configuration() override;
};
