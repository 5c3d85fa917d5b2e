#include "raster.h"

int32_t Palette_RGB_Table[256][3] = {};

Raster_Buffer::~Raster_Buffer() { release(); }
void Raster_Buffer::create(int, int, int, int) {}
void Raster_Buffer::create_with_palette(int, int, const Pixa::RgbColor*) {}
void Raster_Buffer::release() {}
void Raster_Buffer::put_row8(int, int, int, const uint8_t*) {}

void RASTER_Driver::spd_initialize_palette() {}
