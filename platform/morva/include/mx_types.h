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
