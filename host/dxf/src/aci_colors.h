/*
 * Looks up the RGB colour drawn for a DXF colour index.
 */
#pragma once
#include "kervo_dxf/drawing.h"

namespace kervo::dxf {

Rgb aci_color(int index);

}  // namespace kervo::dxf
