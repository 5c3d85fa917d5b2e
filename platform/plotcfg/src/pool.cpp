/*
 * Keeps the holder counts of MX_Object pointers outside the objects, in one process-wide map whose
 * every access takes the same lock.
 */
#include <mutex>
#include <unordered_map>

#include "mx_smart_pointer.h"

namespace {
std::mutex pool_lock;
std::unordered_map<const MX_Object*, int>& counts() {
  static auto* map = new std::unordered_map<const MX_Object*, int>;  // outlives every static holder
  return *map;
}
}  // namespace

void MX_SPMem_Pool::add(const MX_Object* object) {
  std::lock_guard lock(pool_lock);
  ++counts()[object];
}

int MX_SPMem_Pool::release(const MX_Object* object) {
  std::lock_guard lock(pool_lock);
  auto it = counts().find(object);
  // An unknown object answers 0, just as the last release does.
  if (it == counts().end()) return 0;
  int left = --it->second;
  // The entry goes with its last count, so the map does not grow with dead objects.
  if (left <= 0) counts().erase(it);
  return left < 0 ? 0 : left;
}

int MX_SPMem_Pool::count(const MX_Object* object) const {
  std::lock_guard lock(pool_lock);
  auto it = counts().find(object);
  return it == counts().end() ? 0 : it->second;
}

MX_SPMem_Pool& SPMP() {
  static MX_SPMem_Pool pool;
  return pool;
}
