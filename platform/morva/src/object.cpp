/*
 * Allocates MX_Object blocks, counts the bytes they hold and can make one allocation fail on
 * request.
 */
#include <atomic>
#include <cstdlib>
#include <new>

#include "mx_object.h"

MX_Object::~MX_Object() = default;

namespace {
std::atomic<int> fail_after{-1};
std::atomic<std::size_t> bytes_in_use{0};
}  // namespace

// The count is of allocations that still succeed: 0 fails the next one, 2 the third. After that
// failure the counter is -1 and allocation works again; a negative count cancels a pending
// failure.
void kervo::morva::fail_object_allocation(int skip) { fail_after = skip; }
std::size_t kervo::morva::object_bytes_in_use() { return bytes_in_use; }

#if KERVO_SERIES_MX_OBJECT_ALLOCATORS
// Each block carries its size in front so the count of bytes in use stays exact.
void* MX_Object::operator new(std::size_t size) noexcept {
  int f = fail_after.load();
  if (f >= 0) {
    fail_after = f - 1;
    if (f == 0) return nullptr;
  }
  // A whole max_align_t goes in front so that the object behind it keeps full alignment.
  auto* block = static_cast<std::max_align_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  bytes_in_use += size;
  return block + 1;
}

void MX_Object::operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = static_cast<std::max_align_t*>(p) - 1;
  bytes_in_use -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}
#endif
