// The records handed to the maker's rendering library: little-endian fields at fixed offsets,
// 64-bit pointers. Each record starts zero-filled, so no stale byte reaches the library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>

template <size_t Size>
struct Library_Record {
  static constexpr size_t size = Size;
  alignas(8) unsigned char bytes[Size] = {};

  void put_u16(size_t offset, uint16_t v) { put(offset, v); }
  void put_i32(size_t offset, int32_t v) { put(offset, v); }
  void put_u64(size_t offset, uint64_t v) { put(offset, v); }
  void put_ptr(size_t offset, const void* p) { put(offset, reinterpret_cast<uint64_t>(p)); }
  uint16_t u16(size_t offset) const { return get<uint16_t>(offset); }
  int32_t i32(size_t offset) const { return get<int32_t>(offset); }
  uint64_t u64(size_t offset) const { return get<uint64_t>(offset); }
  const void* ptr(size_t offset) const { return reinterpret_cast<const void*>(get<uint64_t>(offset)); }

 private:
  template <class T>
  void put(size_t offset, T v) {
    static_assert(std::endian::native == std::endian::little);
    std::memcpy(bytes + offset, &v, sizeof v);
  }
  template <class T>
  T get(size_t offset) const {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
  }
};

struct Job_Settings : Library_Record<192> {};
struct Paper_Settings : Library_Record<40> {};
struct Job_Identity : Library_Record<144> {};
struct Module_List : Library_Record<48> {};
struct Page_Settings : Library_Record<96> {};
struct Borderless_Settings : Library_Record<12> {};
