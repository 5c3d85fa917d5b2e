// Small value types of the graphics library.
#pragma once
#include <cstdint>

struct MX_Int_XY {
  int x = 0;
  int y = 0;
};

struct MX_Int_RGB {
  int r = 0;
  int g = 0;
  int b = 0;
};

// A point of the drawing, floating point.
struct MX_Point {
  double x = 0;
  double y = 0;
  double z = 0;
};

// A device point: integer pixels of the renderer's window, x to the right, y upward.
struct MX_DCI_Point {
  int x = 0;
  int y = 0;
  int z = 0;
};

// Colour systems of the renderer.
enum MX_Color_System : int { MX_Palette_Color_System = 0, MX_True_Color_System = 1, MX_Bitonal_Color_System = 2 };

// A device point with floating-point coordinates.
struct MX_DC_Point {
  float x = 0;
  float y = 0;
  float z = 0;
};

// Packing of 1-bit image rows: bit 0 set, the first pixel of a byte is its most significant bit
// (else its least significant); bit 1 set, a set bit is black (else a set bit is white and a
// clear bit black).
enum MX_Bitonal_Format : int {
  MX_Bitonal_Lsb_White = 0,
  MX_Bitonal_Msb_White = 1,
  MX_Bitonal_Lsb_Black = 2,
  MX_Bitonal_Msb_Black = 3,
};
inline constexpr int MX_Bitonal_Msb_First = 1;
inline constexpr int MX_Bitonal_Set_Is_Black = 2;
