// Steps of the device's set-up that tests reach on their own.
#pragma once
#include "raster.h"

// Maker_DLL_Folder from the full path of the host program: its drive and folder followed by "drv\";
// empty when the path does not split into a drive of 2 and a folder of 255 characters or the
// result would not fit.
void store_maker_dll_folder(const char16_t* program_path);

