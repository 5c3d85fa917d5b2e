// Copies through the spool file "kervo.cpy" and the "Print Spool Status" window: the steps that
// end_picture runs at its marked places.
#pragma once
#include <cstdint>

class RASTER_Driver;

// Opens the spool file and its chunk table when further copies are to be replayed; lowers the
// copies to 1 when the output name names a file.
void spool_setup(RASTER_Driver& device, const char16_t* output_name);
// Appends a block of printer data to the open spool file and counts it into the current chunk.
void spool_record(const void* data, int length);
void spool_close_chunk();
// Creates the status window and makes its first copies step.
void status_window_open(RASTER_Driver& device, const char16_t* output_name);
// One row of the band loop done.
void status_window_row();
// A cancel in the band loop: no copy is replayed.
void spool_cancel(RASTER_Driver& device);
// After the job: closes the spool file, replays further copies, closes the status window.
void spool_replay(RASTER_Driver& device);
void status_window_close();
// Closes the spool file and frees the chunk table; the file stays on disk.
void spool_cleanup();
