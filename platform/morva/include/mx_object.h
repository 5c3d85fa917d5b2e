// The platform's root class.
#pragma once
#include <cstddef>

#include "kervo_series.h"

#define MORVA_API __attribute__((visibility("default")))

class MORVA_API MX_Object {
 public:
  MX_Object() = default;
  MX_Object(const MX_Object&) = default;
  MX_Object& operator=(const MX_Object&) = default;
  virtual ~MX_Object();

#if KERVO_SERIES_MX_OBJECT_ALLOCATORS
  // Every MX_Object-derived object comes from here; null (and no construction) when memory runs out.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p) noexcept;
  static void* operator new(std::size_t size, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
#endif
};

// A counted object: the count of holders lives in the object.
class MORVA_API MX_Counted : public MX_Object {
 public:
  void add_reference() { ++m_count; }
  // Drops one holder and answers the count left.
  int release_reference() { return --m_count; }
  int reference_count() const { return m_count; }

 protected:
  int m_count = 0;
};

namespace kervo::morva {
// Test switch: the allocation after the next `skip` ones fails (interfaces 9 to 13).
MORVA_API void fail_object_allocation(int skip = 0);
// Bytes held by MX_Object's allocator right now (interfaces 9 to 13).
MORVA_API std::size_t object_bytes_in_use();
}  // namespace kervo::morva
