#include "raster.h"

void raster_plotter_draw_dci_dot(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&, const uint32_t*) {}
void raster_plotter_draw_over400dpi_dci_dot(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&,
                                            const uint32_t*) {}
void raster_plotter_draw_dci_polytriangle(MX_Renderer_Data*, const MX_Rendition&, int, const MX_DCI_Point*) {}
void dci_image_action(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&, const MX_Shared_Image&) {}
void dc_image_action(MX_Renderer_Data*, const MX_Rendition&, const MX_DC_Point&, const MX_Shared_Image&) {}
void raster_plotter_draw_dci_image(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&,
                                   const MX_Shared_Image&) {}
void raster_plotter_draw_dc_image(MX_Renderer_Data*, const MX_Rendition&, const MX_DC_Point&, const MX_Shared_Image&) {}
void raster_plotter_clear_drawing_buffer(MX_Renderer_Data*) {}
void raster_plotter_draw_index8_image(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&,
                                      const MX_DCI_Point&, int, const uint8_t*) {}
void raster_plotter_draw_rgb32_image(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&,
                                     const MX_DCI_Point&, int, const uint8_t*) {}
void raster_plotter_draw_dci_bitonal_image(MX_Renderer_Data*, const MX_Rendition&, const MX_DCI_Point&,
                                           const MX_DCI_Point&, int, const uint8_t*, MX_Bitonal_Format) {}
