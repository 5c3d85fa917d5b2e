#include "raster.h"

int RASTER_Driver::establish_configuration() { return 0; }
void RASTER_Driver::determine_media_source() {}
void RASTER_Driver::determine_media_size_index() {}
void RASTER_Driver::determine_color_output() {}
void RASTER_Driver::determine_copy_count() {}
void RASTER_Driver::compute_page_margins(int, float, float, int, Job_Settings&) {}
