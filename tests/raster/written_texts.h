// The texts the device's exceptions carry, written out rather than taken from the driver's constants.
#pragma once
#include <string>

#include "kervo_series.h"

namespace kervo::test {

// The source file the device names, with ".\\" in front for interfaces 9 and 10, and its revision.
inline const std::u16string written_where_raster = kervo::series::interface_version <= 10 ? u".\\raster" : u"raster";
inline const std::u16string written_revision_raster = u"$Workfile: raster $ $Revision: 37 $";

}  // namespace kervo::test
