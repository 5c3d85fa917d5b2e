// What a read DXF file holds before it is drawn: layers, block definitions and entities in drawing units.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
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
  auto operator<=>(const Attr&) const = default;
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
  std::deque<Entity> entities;  // grown without copies, as the drawing's own
};

// A LINE of the drawing itself, the bulk of a large drawing, in 40 bytes: its attributes are one of
// the drawing's few combinations. A line number past 32 bits is kept as the largest that fits.
struct Line_Entity {
  Point from, to;
  std::uint32_t attr = 0;  // into Dxf_Content::line_attrs
  std::uint32_t line = 0;
};

// A list of plain values grown a block at a time: growing it never copies it, seldom allocates and
// touches no memory before an entry is written there.
template <class T>
class Block_List {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr std::size_t per_block = 1 << 16;
  void push_back(const T& value) {
    if (size_ % per_block == 0) blocks_.emplace_back(new std::byte[per_block * sizeof(T)]);
    new (blocks_.back().get() + size_ % per_block * sizeof(T)) T(value);
    ++size_;
  }
  std::size_t size() const { return size_; }
  const T& operator[](std::size_t i) const {
    return *std::launder(reinterpret_cast<const T*>(blocks_[i / per_block].get() + i % per_block * sizeof(T)));
  }

 private:
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::size_t size_ = 0;
};

// Consecutive entities of the drawing that are kept in the same list.
struct Run {
  bool lines = false;  // Dxf_Content::lines, else Dxf_Content::entities
  std::size_t count = 0;
};

struct Dxf_Content {
  std::string name, version;
  std::map<std::string, int> skipped;
  std::map<std::string, Layer> layers;
  std::map<std::string, Block> blocks;
  // The drawing's own entities in file order: `runs` take turns from `lines` and `entities`.
  // Growing lists that are never copied, so reading takes no more than the lists.
  Block_List<Line_Entity> lines;
  std::vector<Attr> line_attrs;
  std::deque<Entity> entities;
  std::vector<Run> runs;
  std::size_t bytes = 0;  // what reading has kept so far, the library's lists and the open entity's included
  Extents extents;
};

// About what an entity takes in memory, its own lists included.
std::size_t entity_bytes(const Entity& e);

}  // namespace kervo::dxf
