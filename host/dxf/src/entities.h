// What a read DXF file holds before it is drawn: layers, block definitions and entities in drawing units.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "geometry.h"
#include "kervo_dxf/drawing.h"

namespace kervo::dxf {

struct Attr {
  std::string layer = "0";
  int color = 256;    // 0 BYBLOCK, 256 BYLAYER
  int color24 = -1;   // 0xRRGGBB, -1 when not given
  int weight = -1;    // hundredths of a mm; -1 BYLAYER, -2 BYBLOCK, -3 default
};

struct Vertex {
  Point p;
  double bulge = 0;
  double w0 = 0, w1 = 0;
};
struct Path {
  std::vector<Vertex> v;
  bool closed = false;
};
struct Arc_Shape {
  Elliptic_Arc arc;
  bool closed = false;
};
using Curve = std::variant<Path, Arc_Shape, Nurbs>;
struct Fill {
  std::vector<std::vector<Curve>> rings;
};
struct Dot_Shape {
  Point p;
};
struct Insert {
  std::string block;
  Point at;
  double sx = 1, sy = 1, angle = 0;
  int cols = 1, rows = 1;
  double col_spacing = 0, row_spacing = 0;
};
using Shape = std::variant<Curve, Fill, Dot_Shape, Insert>;

struct Entity {
  Attr attr;
  Affine ocs;
  Shape shape;
  std::size_t line = 0;
};

struct Layer {
  int color = 7;
  int color24 = -1;
  int weight = -3;
  bool frozen = false;
  bool off = false;
};

struct Block {
  Point base;
  std::vector<Entity> entities;
};

// A drawn entity where block expansion puts it, its colour and weight resolved.
struct Placed {
  const Entity* entity = nullptr;
  Affine t;
  Rgb color;
  double weight_mm = -1;  // negative: the default weight of the flattening
};

struct Dxf_Content {
  std::string name, version;
  std::map<std::string, int> skipped;
  std::map<std::string, Layer> layers;
  std::map<std::string, Block> blocks;
  std::vector<Entity> entities;
  std::vector<Placed> placed;  // points into `entities` and `blocks`, which do not change after reading
  Extents extents;
};

}  // namespace kervo::dxf
