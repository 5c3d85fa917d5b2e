#include "rastercopies.h"

#include "raster.h"

void spool_setup(RASTER_Driver& device, const char16_t*) {
  if (device.m_copies > 1) device.m_copies = 1;
}
void spool_record(const void*, int) {}
void spool_close_chunk() {}
void status_window_open(RASTER_Driver&, const char16_t*) {}
void status_window_row() {}
void spool_cancel(RASTER_Driver& device) { device.m_copies = 1; }
void spool_replay(RASTER_Driver&) {}
void status_window_close() {}
void spool_cleanup() {}
