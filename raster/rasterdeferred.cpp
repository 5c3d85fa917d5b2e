#include "raster.h"

void raster_plotter_draw_dci_ism_image(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&,
                                       const MX_Shared_Image&) {}
