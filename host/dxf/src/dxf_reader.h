// Turning the groups of a checked DXF file into layers, blocks and entities.
#pragma once
#include <cstddef>
#include <memory>

#include "entities.h"
#include "groups.h"

namespace kervo::dxf {

// Adds to `content` what the groups define, as they pass; kinds that cannot be drawn are counted in its
// `skipped`. Throws Dxf_Error at the group where what is kept would pass `budget` bytes.
class Entity_Reader : public Group_Sink {
 public:
  Entity_Reader(Dxf_Content& content, std::size_t budget);
  ~Entity_Reader();
  void group(const Group& g) override;
  void kept(std::size_t bytes, std::size_t line) override;
  void finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kervo::dxf
