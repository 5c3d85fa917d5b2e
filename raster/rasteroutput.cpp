#include "raster.h"

bool Grey_Output = false;
bool Grey_Palette = false;

void RASTER_Driver::begin_picture(const MX_Document_Info*) {}
void RASTER_Driver::end_picture() {}
bool RASTER_Driver::is_print_cancelled() { return false; }
int RASTER_Driver::write_output(const void*, int) { return 0; }
